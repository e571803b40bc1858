#include "sim/cloud/CloudRoutes.h"
#include "sim/cloud/CloudServer.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSqlQuery>

// Folders of the cloud disk, the file listing of a folder, file deletion and the received shares.
// Files themselves are the rows the chunked upload's merge writes (transfer_files), so an uploaded
// archive shows up in its folder's listing at once.
namespace {

constexpr const char *kNameExists = "文件夹名重复";
using Need = CloudMembers::Need;

QString userUuid(CloudServer &server, const QString &username)
{
    QSqlQuery q(server.db());
    q.prepare(QStringLiteral("SELECT uuid FROM users WHERE username = ?"));
    q.addBindValue(username);
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

QString findFolder(CloudServer &server, const QString &uuid, int loginFlag, const QString &parentId,
                   const QString &name)
{
    QSqlQuery q(server.db());
    q.prepare(QStringLiteral("SELECT folderId FROM cloud_folders WHERE uuid = ? AND loginFlag = ? AND parentId = ?"
                             " AND name = ?"));
    q.addBindValue(uuid);
    q.addBindValue(loginFlag);
    q.addBindValue(parentId);
    q.addBindValue(name);
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

QString makeFolder(CloudServer &server, const QString &uuid, int loginFlag, const QString &parentId,
                   const QString &name)
{
    const QString id = CloudServer::newId();
    server.exec(QStringLiteral("INSERT INTO cloud_folders (folderId, uuid, loginFlag, parentId, name, updated_at)"
                               " VALUES (?, ?, ?, ?, ?, ?)"),
                {id, uuid, loginFlag, parentId, name, QDateTime::currentSecsSinceEpoch()});
    return id;
}

QString timeText(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QJsonArray foldersIn(CloudServer &server, const QString &uuid, int loginFlag, const QString &parentId)
{
    QSqlQuery q(server.db());
    q.prepare(QStringLiteral("SELECT folderId, name, updated_at FROM cloud_folders WHERE uuid = ? AND loginFlag = ?"
                             " AND parentId = ? ORDER BY updated_at, name"));
    q.addBindValue(uuid);
    q.addBindValue(loginFlag);
    q.addBindValue(parentId);
    QJsonArray out;
    if (q.exec())
        while (q.next())
            out.append(QJsonObject{{"folderId", q.value(0).toString()},
                                   {"folderName", q.value(1).toString()},
                                   {"folderUpdatetime", timeText(q.value(2).toLongLong())},
                                   {"fileVoList", QJsonArray()}});
    return out;
}

QJsonArray filesIn(CloudServer &server, const QString &uuid, int loginFlag, const QString &folderId)
{
    QSqlQuery q(server.db());
    q.prepare(QStringLiteral("SELECT fileId, name, size, accLocation FROM transfer_files WHERE uuid = ?"
                             " AND loginFlag = ? AND parentId = ? ORDER BY rowid"));
    q.addBindValue(uuid);
    q.addBindValue(loginFlag);
    q.addBindValue(folderId);
    QJsonArray out;
    if (q.exec())
        while (q.next()) {
            const QString name = q.value(1).toString();
            const int dot = name.lastIndexOf(QLatin1Char('.'));
            out.append(QJsonObject{{"fileId", q.value(0).toString()},
                                   {"fileName", name},
                                   {"type", dot >= 0 ? name.mid(dot + 1) : QString()},
                                   {"totalSize", double(q.value(2).toLongLong())},
                                   {"accLocation", q.value(3).toString()},
                                   {"location", q.value(3).toString()},
                                   {"updateTime", timeText(QDateTime::currentSecsSinceEpoch())}});
        }
    return out;
}

// {"syncFiles": [{"username", "name", "base64", "accLocation"?}]}: files in the teacher's sync
// folder (made when missing); a given accLocation is listed as it is, else the bytes are served.
QString seedSyncFiles(CloudServer &server, const QJsonValue &value)
{
    if (!value.isArray())
        return QStringLiteral("\"syncFiles\" must be an array");
    for (const QJsonValue &v : value.toArray()) {
        const QJsonObject o = v.toObject();
        const QString uuid = userUuid(server, o.value(QStringLiteral("username")).toString());
        const QString name = o.value(QStringLiteral("name")).toString();
        if (uuid.isEmpty() || name.isEmpty())
            return QStringLiteral("a sync file needs a known username and a name");
        const QString syncName = QStringLiteral("禾朗学堂");
        QString folder = findFolder(server, uuid, 6, QStringLiteral("0"), syncName);
        if (folder.isEmpty())
            folder = makeFolder(server, uuid, 6, QStringLiteral("0"), syncName);
        const QByteArray bytes = QByteArray::fromBase64(o.value(QStringLiteral("base64")).toString().toLatin1());
        const QString fileId = CloudServer::newId();
        QString accLocation = o.value(QStringLiteral("accLocation")).toString();
        if (accLocation.isEmpty()) {
            const QString dir = QDir(server.dataDir()).absoluteFilePath(QStringLiteral("resDir/cloud"));
            QDir().mkpath(dir);
            QFile out(dir + QLatin1Char('/') + fileId);
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
                return QStringLiteral("cannot store a sync file");
            accLocation = QStringLiteral("/cloud/") + fileId;
        }
        const QString md5 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
        QString error;
        if (!server.exec(QStringLiteral("INSERT INTO transfer_files (fileId, uuid, name, size, md5, parentId, loginFlag,"
                                        " accLocation) VALUES (?, ?, ?, ?, ?, ?, 6, ?)"),
                         {fileId, uuid, name, qint64(bytes.size()), md5, folder, accLocation}, &error))
            return error;
    }
    return QString();
}

// {"shares": [{"username" (receiver), "loginFlag", "shareFilename", "shareName", "shareType"}]}.
QString seedShares(CloudServer &server, const QJsonValue &value)
{
    if (!value.isArray())
        return QStringLiteral("\"shares\" must be an array");
    for (const QJsonValue &v : value.toArray()) {
        const QJsonObject o = v.toObject();
        const QString uuid = userUuid(server, o.value(QStringLiteral("username")).toString());
        if (uuid.isEmpty())
            return QStringLiteral("a share needs a known receiving username");
        QString error;
        if (!server.exec(QStringLiteral("INSERT INTO cloud_shares (shareId, to_uuid, loginFlag, shareFilename, shareName,"
                                        " shareType, shareTime) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                         {CloudServer::newId(), uuid, o.value(QStringLiteral("loginFlag")).toInt(),
                          o.value(QStringLiteral("shareFilename")).toString(),
                          o.value(QStringLiteral("shareName")).toString(),
                          o.value(QStringLiteral("shareType")).toString(QStringLiteral("1")),
                          timeText(QDateTime::currentSecsSinceEpoch())},
                         &error))
            return error;
    }
    return QString();
}

} // namespace

void registerSyncFolderRoutes(CloudServer &server)
{
    {
        auto guard = server.lock();
        server.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS cloud_folders (folderId TEXT PRIMARY KEY, uuid TEXT,"
                                   " loginFlag INTEGER, parentId TEXT, name TEXT, updated_at INTEGER)"));
        server.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS cloud_shares (shareId TEXT PRIMARY KEY, to_uuid TEXT,"
                                   " loginFlag INTEGER, shareFilename TEXT, shareName TEXT, shareType TEXT,"
                                   " shareTime TEXT)"));
    }
    server.registerSeeder(QStringLiteral("syncFiles"), seedSyncFiles);
    server.registerSeeder(QStringLiteral("shares"), seedShares);

    server.api(Verb::Post, "/gateway/basic/uploader/newFileFolder", [](CloudCall &call) {
        CloudReply failure;
        const QString uuid = call.requireUser(&failure);
        if (uuid.isEmpty())
            return failure;
        const QString name = call.text("folderName", Need::Required).trimmed();
        const QString parentId = call.id("folderParentidd");
        const QString parent = parentId.isEmpty() ? QStringLiteral("0") : parentId;
        const int loginFlag = int(call.integer("loginFlag", Need::Required));
        if (name.isEmpty() || name.contains(QLatin1Char('/')))
            return CloudReply::fail(400, QStringLiteral("folderName missing or invalid"));
        if (!findFolder(call.server, uuid, loginFlag, parent, name).isEmpty())
            return CloudReply::fail(2004, QString::fromUtf8(kNameExists));
        return CloudReply::ok(QJsonObject{{"folderId", makeFolder(call.server, uuid, loginFlag, parent, name)}});
    });

    server.api(Verb::Post, "/gateway/basic/uploader/select/file/list/son/isExit", [](CloudCall &call) {
        CloudReply failure;
        const QString uuid = call.requireUser(&failure);
        if (uuid.isEmpty())
            return failure;
        const QString folderId = call.id("folderId");
        const QString parent = folderId.isEmpty() ? QStringLiteral("0") : folderId;
        const int loginFlag = int(call.integer("loginFlag", Need::Required));
        return CloudReply::ok(QJsonObject{{"tFileInfos", foldersIn(call.server, uuid, loginFlag, parent)}});
    });

    server.api(Verb::Post, "/gateway/basic/uploader/select/file/list", [](CloudCall &call) {
        CloudReply failure;
        const QString uuid = call.requireUser(&failure);
        if (uuid.isEmpty())
            return failure;
        const QString folderId = call.id("folderId");
        const QString folder = folderId.isEmpty() ? QStringLiteral("0") : folderId;
        const int loginFlag = int(call.integer("loginFlag", Need::Required));
        return CloudReply::ok(QJsonObject{{"file", filesIn(call.server, uuid, loginFlag, folder)},
                                          {"fileFolder", foldersIn(call.server, uuid, loginFlag, folder)}});
    });

    // Only the caller's own files go; unknown or empty ids are passed over.
    server.api(Verb::Post, "/gateway/basic/uploader/deleteFile", [](CloudCall &call) {
        CloudReply failure;
        const QString uuid = call.requireUser(&failure);
        if (uuid.isEmpty())
            return failure;
        for (const QString &id : call.ids("fileIds", Need::Required)) {
            if (id.isEmpty())
                continue;
            QSqlQuery q(call.db());
            q.prepare(QStringLiteral("SELECT accLocation FROM transfer_files WHERE fileId = ? AND uuid = ?"));
            q.addBindValue(id);
            q.addBindValue(uuid);
            if (!q.exec() || !q.next())
                continue;
            const QString loc = q.value(0).toString();
            if (loc == QStringLiteral("/cloud/") + id)
                QFile::remove(QDir(call.server.dataDir()).absoluteFilePath(QStringLiteral("resDir") + loc));
            call.server.exec(QStringLiteral("DELETE FROM transfer_files WHERE fileId = ? AND uuid = ?"), {id, uuid});
        }
        return CloudReply::ok();
    });

    // The shares waiting for the caller in one area; the same call also gives the area's folders.
    server.api(Verb::Post, "/gateway/basic/uploader/selectFileList", [](CloudCall &call) {
        CloudReply failure;
        const QString uuid = call.requireUser(&failure);
        if (uuid.isEmpty())
            return failure;
        const int loginFlag = int(call.integer("loginFlag", Need::Required));
        QSqlQuery q(call.db());
        q.prepare(QStringLiteral("SELECT shareId, shareFilename, shareName, shareType, shareTime FROM cloud_shares"
                                 " WHERE to_uuid = ? AND loginFlag = ? ORDER BY rowid"));
        q.addBindValue(uuid);
        q.addBindValue(loginFlag);
        QJsonArray shares;
        if (q.exec())
            while (q.next())
                shares.append(QJsonObject{{"shareId", q.value(0).toString()},
                                          {"shareFilename", q.value(1).toString()},
                                          {"shareName", q.value(2).toString()},
                                          {"shareType", q.value(3).toString()},
                                          {"shareTime", q.value(4).toString()},
                                          {"shareFileid", QString()},
                                          {"shareFolderid", QString()},
                                          {"shareFilesize", 0}});
        return CloudReply::ok(QJsonObject{{"shareList", shares},
                                          {"fileFolder", foldersIn(call.server, uuid, loginFlag, QStringLiteral("0"))}});
    });
}

void registerUsageRoutes(CloudServer &server)
{
    {
        auto guard = server.lock();
        server.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS usage_reports (seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                                   " pfId TEXT, type INTEGER, userId TEXT, received_at INTEGER)"));
    }
    // No token: the start report is sent before anyone signs in.
    server.api(Verb::Post, "/gateway/basic/appUse/hero/save/soft/data", [](CloudCall &call) {
        const QString pfId = call.text("pfId", Need::Required);
        const qint64 type = call.integer("type", Need::Required);
        const QString userId = call.text("userId", Need::Required);
        call.server.exec(QStringLiteral("INSERT INTO usage_reports (pfId, type, userId, received_at) VALUES (?, ?, ?, ?)"),
                         {pfId, type, userId, QDateTime::currentSecsSinceEpoch()});
        return CloudReply::ok();
    });
}
