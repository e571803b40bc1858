/*
 * Keeps a teacher's folders, files and shares in SQLite tables, and the bytes of uploaded files as
 * one blob per file on disk. Lookups filter by the owner's uuid, so an id belonging to someone
 * else behaves like one that doesn't exist. Adding or copying a file puts the bytes in place first
 * and inserts the row afterwards; removing one undoes both. The tables must exist before the other
 * methods are used, and each query runs on the connection the server gives the current thread.
 */
#include "sim/cloud/CloudDiskStore.h"

#include "sim/cloud/CloudServer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Makes the folder on each call, so callers can open or copy into the returned path at once, even
// in a fresh data folder.
QString blobDir(CloudServer &server)
{
    const QString dir = QDir(server.dataDir()).absoluteFilePath(QStringLiteral("resDir/cloud"));
    QDir().mkpath(dir);
    return dir;
}

// Files whose bytes the stand-in holds sit at "/cloud/<fileId>"; others point elsewhere as seeded.
QString ownBlob(CloudServer &server, const QString &fileId, const QString &accLocation)
{
    // The location must name this very file. For fileId "f1", "/cloud/f1" gives the blob path,
    // while "/cloud/f2" or a seeded location gives an empty string. copyFile() and removeFile()
    // rely on that to touch only bytes that belong to the row.
    return accLocation == QStringLiteral("/cloud/") + fileId ? blobDir(server) + QLatin1Char('/') + fileId : QString();
}

// Brings a table made with fewer columns up to date. SQLite's ADD COLUMN has no "if not exists"
// form, so the present columns are read first and only the absent ones are added; running it again
// changes nothing.
void addMissingColumns(CloudServer &server, const QString &table, const QList<QPair<QString, QString>> &columns)
{
    QSqlQuery q(server.db());
    QSet<QString> have;
    // Each row of table_info describes one column, and its field 1 is the column's name.
    if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        while (q.next())
            have.insert(q.value(1).toString());
    for (const auto &c : columns) {
        if (!have.contains(c.first))
            server.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, c.first, c.second));
    }
}

} // namespace

// Binds are positional, in the order of the question marks. No row, a failed query and a NULL
// value all come back as an empty string, so callers can't tell them apart; findFolder() and
// findFile() use empty to mean "not there".
QString CloudDiskStore::firstValue(const QString &sql, const QVariantList &binds) const
{
    QSqlQuery q(m_server.db());
    q.prepare(sql);
    for (const QVariant &b : binds)
        q.addBindValue(b);
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

// CREATE TABLE IF NOT EXISTS leaves an existing table as it is, whatever its columns. The later
// columns are therefore added in a second step, which has to follow the CREATE because it alters
// the table.
void CloudDiskStore::createTables(CloudServer &server)
{
    server.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS cloud_folders (folderId TEXT PRIMARY KEY, uuid TEXT,"
                               " loginFlag INTEGER, parentId TEXT, name TEXT, updated_at INTEGER)"));
    // A share goes from one teacher to another (to_uuid) or out as a link (to_uuid empty); "state"
    // is "pending" until the receiver accepts or ignores it.
    server.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS cloud_shares (shareId TEXT PRIMARY KEY, to_uuid TEXT,"
                               " loginFlag INTEGER, shareFilename TEXT, shareName TEXT, shareType TEXT,"
                               " shareTime TEXT)"));
    addMissingColumns(server, QStringLiteral("cloud_shares"),
                      {{"from_uuid", "TEXT"},
                       {"to_phone", "TEXT"},
                       {"shareFileid", "TEXT"},
                       {"shareFolderid", "TEXT"},
                       {"shareFilesize", "INTEGER DEFAULT 0"},
                       {"shareForm", "TEXT"},
                       {"shareValidity", "TEXT"},
                       {"sharePassword", "TEXT"},
                       {"link", "TEXT"},
                       {"created_at", "INTEGER"},
                       {"state", "TEXT DEFAULT 'pending'"}});
    server.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS transfer_files (fileId TEXT PRIMARY KEY, uuid TEXT, name TEXT,"
                               " size INTEGER, md5 TEXT, parentId TEXT, loginFlag INTEGER, accLocation TEXT)"));
    // Rows that were there before this column get NULL in it; fileEntries() has a fallback for
    // them.
    addMissingColumns(server, QStringLiteral("transfer_files"), {{"updated_at", "INTEGER"}});
}

QString CloudDiskStore::uuidOfUser(const QString &username) const
{
    return firstValue(QStringLiteral("SELECT uuid FROM users WHERE username = ?"), {username});
}

QString CloudDiskStore::userName(const QString &uuid) const
{
    return firstValue(QStringLiteral("SELECT name FROM users WHERE uuid = ?"), {uuid});
}

// Names compare by SQLite's default rule, which is case-sensitive: "Maths" and "maths" are two
// folders. An empty result means the name is free in that parent.
QString CloudDiskStore::findFolder(const QString &uuid, int loginFlag, const QString &parentId,
                                   const QString &name) const
{
    return firstValue(QStringLiteral("SELECT folderId FROM cloud_folders WHERE uuid = ? AND loginFlag = ? AND parentId = ?"
                                      " AND name = ?"), {uuid, loginFlag, parentId, name});
}

// Checks neither that the parent belongs to the teacher nor that the name is free. Callers settle
// that beforehand, for instance with isFolderOf() and freeName().
QString CloudDiskStore::makeFolder(const QString &uuid, int loginFlag, const QString &parentId, const QString &name)
{
    const QString id = CloudServer::newId();
    m_server.exec(QStringLiteral("INSERT INTO cloud_folders (folderId, uuid, loginFlag, parentId, name, updated_at)"
                                 " VALUES (?, ?, ?, ?, ?, ?)"),
                  {id, uuid, loginFlag, parentId, name, QDateTime::currentSecsSinceEpoch()});
    return id;
}

bool CloudDiskStore::isFolderOf(const QString &uuid, int loginFlag, const QString &folderId) const
{
    // The root is a fixed id and not a folder made by makeFolder(), so it has to be accepted
    // before the table is asked.
    if (folderId == QLatin1String(kRoot))
        return true;
    int flag = -1;
    QString parent;
    return folderInfo(uuid, folderId, &flag, &parent) && flag == loginFlag;
}

// The outputs are written only when the row is found. loginFlag and parentId must point to
// something; name may be null when the caller doesn't need it.
bool CloudDiskStore::folderInfo(const QString &uuid, const QString &folderId, int *loginFlag, QString *parentId,
                                QString *name) const
{
    QSqlQuery q(m_server.db());
    q.prepare(QStringLiteral("SELECT loginFlag, parentId, name FROM cloud_folders WHERE folderId = ? AND uuid = ?"));
    q.addBindValue(folderId);
    q.addBindValue(uuid);
    if (!q.exec() || !q.next())
        return false;
    *loginFlag = q.value(0).toInt();
    *parentId = q.value(1).toString();
    if (name)
        *name = q.value(2).toString();
    return true;
}

// With withTree the method calls itself for each folder, at one query per folder in the tree.
// Folders come oldest update first, and the name decides between equal times. A failed query gives
// an empty array.
QJsonArray CloudDiskStore::folders(const QString &uuid, int loginFlag, const QString &parentId, bool withTree) const
{
    QSqlQuery q(m_server.db());
    q.prepare(QStringLiteral("SELECT folderId, name, updated_at FROM cloud_folders WHERE uuid = ? AND loginFlag = ?"
                             " AND parentId = ? ORDER BY updated_at, name"));
    q.addBindValue(uuid);
    q.addBindValue(loginFlag);
    q.addBindValue(parentId);
    QJsonArray out;
    if (!q.exec())
        return out;
    while (q.next()) {
        // The recursive call below has its own QSqlQuery, so this one keeps its place among the
        // siblings.
        const QString id = q.value(0).toString();
        out.append(QJsonObject{{"folderId", id},
                               {"folderName", q.value(1).toString()},
                               {"folderUpdatetime", timeText(q.value(2).toLongLong())},
                               {"fileVoList", withTree ? folders(uuid, loginFlag, id, true) : QJsonArray()}});
    }
    return out;
}

// Walks the tree level by level, with the result list doubling as the queue. If A holds B and C,
// and B holds D, the list grows from A to A, B, C and ends as A, B, C, D. The starting id is
// always first, even when it has no subfolders. The area is not part of the filter, so starting
// from the root "0" gathers the teacher's folders of every area.
QStringList CloudDiskStore::subtree(const QString &uuid, const QString &folderId) const
{
    QStringList out{folderId};
    // An index is used because the list grows inside the loop, which would invalidate iterators.
    for (int i = 0; i < out.size(); ++i) {
        QSqlQuery q(m_server.db());
        q.prepare(QStringLiteral("SELECT folderId FROM cloud_folders WHERE uuid = ? AND parentId = ?"));
        q.addBindValue(uuid);
        q.addBindValue(out[i]);
        if (q.exec())
            while (q.next())
                out << q.value(0).toString();
    }
    return out;
}

namespace {

// Runs a query that the caller has prepared with kFileColumns and bound, but not executed. A
// failed query reads as an empty listing.
QJsonArray fileEntries(QSqlQuery &q)
{
    QJsonArray out;
    if (!q.exec())
        return out;
    while (q.next()) {
        const QString name = q.value(1).toString();
        // The type is what follows the last dot: "notes.tar.gz" gives "gz", while "README" has no
        // dot and gives an empty type.
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        // A row without a stored time is shown as updated now, so its time changes from one
        // listing to the next.
        const qint64 updated = q.value(4).isNull() ? QDateTime::currentSecsSinceEpoch() : q.value(4).toLongLong();
        out.append(QJsonObject{{"fileId", q.value(0).toString()},
                               {"fileName", name},
                               {"type", dot >= 0 ? name.mid(dot + 1) : QString()},
                               {"totalSize", double(q.value(2).toLongLong())},
                               {"accLocation", q.value(3).toString()},
                               {"location", q.value(3).toString()},
                               {"updateTime", CloudDiskStore::timeText(updated)}});
    }
    return out;
}

// fileEntries() reads these columns by position, 0 for fileId up to 4 for updated_at, so a change
// of order here needs the same change there.
constexpr const char *kFileColumns = "SELECT fileId, name, size, accLocation, updated_at FROM transfer_files";

} // namespace

// Ordering by rowid lists files in the order they were inserted.
QJsonArray CloudDiskStore::files(const QString &uuid, int loginFlag, const QString &folderId) const
{
    QSqlQuery q(m_server.db());
    q.prepare(QLatin1String(kFileColumns) + QStringLiteral(" WHERE uuid = ? AND loginFlag = ? AND parentId = ? ORDER BY rowid"));
    q.addBindValue(uuid);
    q.addBindValue(loginFlag);
    q.addBindValue(folderId);
    return fileEntries(q);
}

// Takes a list such as subtree() returns and joins the listings in that order, folder after
// folder. The area isn't checked, and a folder id given twice lists its files twice.
QJsonArray CloudDiskStore::filesIn(const QString &uuid, const QStringList &folderIds) const
{
    QJsonArray out;
    for (const QString &folder : folderIds) {
        QSqlQuery q(m_server.db());
        q.prepare(QLatin1String(kFileColumns) + QStringLiteral(" WHERE uuid = ? AND parentId = ? ORDER BY rowid"));
        q.addBindValue(uuid);
        q.addBindValue(folder);
        for (const QJsonValue &f : fileEntries(q))
            out.append(f);
    }
    return out;
}

// Like folderInfo(), it writes its outputs only on success and requires loginFlag and parentId;
// name and size may be null.
bool CloudDiskStore::fileInfo(const QString &uuid, const QString &fileId, int *loginFlag, QString *parentId,
                              QString *name, qint64 *size) const
{
    QSqlQuery q(m_server.db());
    q.prepare(QStringLiteral("SELECT loginFlag, parentId, name, size FROM transfer_files WHERE fileId = ? AND uuid = ?"));
    q.addBindValue(fileId);
    q.addBindValue(uuid);
    if (!q.exec() || !q.next())
        return false;
    *loginFlag = q.value(0).toInt();
    *parentId = q.value(1).toString();
    if (name)
        *name = q.value(2).toString();
    if (size)
        *size = q.value(3).toLongLong();
    return true;
}

QString CloudDiskStore::findFile(const QString &uuid, int loginFlag, const QString &parentId,
                                 const QString &name) const
{
    return firstValue(QStringLiteral("SELECT fileId FROM transfer_files WHERE uuid = ? AND loginFlag = ? AND parentId = ?"
                                      " AND name = ?"), {uuid, loginFlag, parentId, name});
}

// With an empty accLocation the bytes are stored as this file's own blob. Otherwise the given
// location is recorded as it stands and nothing is written to disk, the bytes serving only for the
// size and the MD5.
QString CloudDiskStore::addFile(const QString &uuid, int loginFlag, const QString &parentId, const QString &name,
                                const QByteArray &bytes, const QString &accLocation)
{
    const QString fileId = CloudServer::newId();
    QString location = accLocation;
    if (location.isEmpty()) {
        QFile out(blobDir(m_server) + QLatin1Char('/') + fileId);
        // Returning here, before the INSERT, keeps a file whose bytes could not be written out of
        // the listings.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return QString();
        location = QStringLiteral("/cloud/") + fileId;
    }
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
    if (!m_server.exec(QStringLiteral("INSERT INTO transfer_files (fileId, uuid, name, size, md5, parentId, loginFlag,"
                                      " accLocation, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {fileId, uuid, name, qint64(bytes.size()), md5, parentId, loginFlag, location,
                        QDateTime::currentSecsSinceEpoch()}))
        return QString();
    return fileId;
}

// The source must belong to fromUuid, otherwise the result is empty. The name and the target
// folder are taken as given, so the caller picks a free name first.
QString CloudDiskStore::copyFile(const QString &fromUuid, const QString &fileId, const QString &toUuid, int loginFlag,
                                 const QString &parentId, const QString &name)
{
    QSqlQuery q(m_server.db());
    q.prepare(QStringLiteral("SELECT size, md5, accLocation FROM transfer_files WHERE fileId = ? AND uuid = ?"));
    q.addBindValue(fileId);
    q.addBindValue(fromUuid);
    if (!q.exec() || !q.next())
        return QString();
    const QString newId = CloudServer::newId();
    QString location = q.value(2).toString();
    const QString blob = ownBlob(m_server, fileId, location);
    // A stored file gets a second blob under the new id, so that removing either file leaves the
    // other's bytes alone. A location that isn't the file's own blob is simply shared by both
    // rows.
    if (!blob.isEmpty()) {
        if (!QFile::copy(blob, blobDir(m_server) + QLatin1Char('/') + newId))
            return QString();
        location = QStringLiteral("/cloud/") + newId;
    }
    // The size and MD5 come from the source row, on which q is still positioned, so the bytes
    // needn't be read again.
    if (!m_server.exec(QStringLiteral("INSERT INTO transfer_files (fileId, uuid, name, size, md5, parentId, loginFlag,"
                                      " accLocation, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {newId, toUuid, name, q.value(0).toLongLong(), q.value(1).toString(), parentId, loginFlag,
                        location, QDateTime::currentSecsSinceEpoch()}))
        return QString();
    return newId;
}

// Does nothing when the file isn't this teacher's. Bytes are deleted only if they are the file's
// own blob; for a seeded location just the row goes.
void CloudDiskStore::removeFile(const QString &uuid, const QString &fileId)
{
    QSqlQuery q(m_server.db());
    q.prepare(QStringLiteral("SELECT accLocation FROM transfer_files WHERE fileId = ? AND uuid = ?"));
    q.addBindValue(fileId);
    q.addBindValue(uuid);
    if (!q.exec() || !q.next())
        return;
    const QString blob = ownBlob(m_server, fileId, q.value(0).toString());
    if (!blob.isEmpty())
        QFile::remove(blob);
    m_server.exec(QStringLiteral("DELETE FROM transfer_files WHERE fileId = ? AND uuid = ?"), {fileId, uuid});
}

// Adds up the recorded sizes over all areas. A copy counts in full again, and so does a file whose
// bytes lie elsewhere.
qint64 CloudDiskStore::usedBytes(const QString &uuid) const
{
    QSqlQuery q(m_server.db());
    // SUM over no rows is NULL; COALESCE turns that into 0 for a teacher without files.
    q.prepare(QStringLiteral("SELECT COALESCE(SUM(size), 0) FROM transfer_files WHERE uuid = ?"));
    q.addBindValue(uuid);
    return q.exec() && q.next() ? q.value(0).toLongLong() : 0;
}

// An unknown uuid gives 0, because firstValue() returns an empty string and that converts to 0.
qint64 CloudDiskStore::quota(const QString &uuid) const
{
    return firstValue(QStringLiteral("SELECT quota_max FROM users WHERE uuid = ?"), {uuid}).toLongLong();
}

// Tries the plain name first, then counts up until the lookup finds nothing. With "plan.txt" and
// "plan (1).txt" taken, the result is "plan (2).txt". The name is not reserved, so the caller must
// use it before anyone else can add an entry.
QString CloudDiskStore::freeName(const QString &uuid, int loginFlag, const QString &parentId, const QString &name,
                                 bool isFile) const
{
    const int dot = isFile ? name.lastIndexOf(QLatin1Char('.')) : -1;
    // Only a dot after the first character starts an extension. ".profile" has its dot at 0 and
    // becomes ".profile (1)", and a folder "v1.2" becomes "v1.2 (1)" because folders skip the
    // search for a dot.
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    QString candidate = name;
    for (int n = 1;; ++n) {
        const bool taken = isFile ? !findFile(uuid, loginFlag, parentId, candidate).isEmpty()
                                  : !findFolder(uuid, loginFlag, parentId, candidate).isEmpty();
        if (!taken)
            return candidate;
        candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ext);
    }
}

// Besides what the header lists, names made only of white space and names with control characters
// below 0x20 are refused. Trimming serves the emptiness test alone; the length is that of the
// untrimmed name in UTF-16 units.
bool CloudDiskStore::isValidName(const QString &name)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    if (name.trimmed().isEmpty() || name.size() > kMaxNameLength)
        return false;
    for (const QChar c : name) {
        if (forbidden.contains(c) || c.unicode() < 0x20)
            return false;
    }
    return true;
}

// Formats seconds since the epoch in the local time zone of the machine.
QString CloudDiskStore::timeText(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}
