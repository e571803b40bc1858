/*
 * Stores desktop items, pages, settings and edit times in one SQLite file per user, and transfer
 * tasks in a second file that users share. ensureOpen opens both files and creates missing tables;
 * after that the other methods bind their values into SQL through common helpers. Qt ties a
 * connection to its thread, so calls work only on the thread that opened the store and otherwise
 * return false or 0. Transactions cover the user file alone, and deletions or setting changes
 * outside one are followed by a VACUUM.
 */
#include "core/DataBase.h"

#include "core/DesktopItemInfo.h"
#include "core/PictureDecoder.h"
#include "core/PictureEncoder.h"
#include "core/PublicUtils.h"
#include "core/SafeName.h"
#include "core/SettingInfo.h"
#include "core/TaskInfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <QMutexLocker>
#include <QPixmap>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

namespace {

// Serves both as the connection name and as the file name without ".db".
const char *const kTaskConnection = "taskinfo";

// Milliseconds since 1970 in UTC, so a change of time zone does not reorder rows sorted by
// updatetime.
qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Texts are bound as empty rather than NULL, so that a condition on an empty text still matches.
QVariant text(const QString &s)
{
    return s.isNull() ? QVariant(QString::fromLatin1("")) : QVariant(s);
}

// Prepares the statement, binds the values in order and runs it; the query keeps any result.
bool execBound(QSqlQuery &q, const QString &sql, const QVariantList &values)
{
    // Values are matched by position: the first one fills the first "?", so each caller's list has
    // to follow the placeholders of its statement.
    q.prepare(sql);
    for (const QVariant &value : values)
        q.addBindValue(value);
    return q.exec();
}

// For statements without a result to read, since the query ends with this call.
bool execBound(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    return execBound(q, sql, values);
}

QByteArray encodePicture(const QPixmap &picture, const char *format)
{
    return PictureEncoder::encode(picture, format);
}

// Bytes that are not a picture of that format, or larger than the use allows (the store may
// come from the cloud), leave *out as it was.
bool decodePicture(const QByteArray &bytes, const char *format, PictureDecoder::Use use, QPixmap *out)
{
    const QImage image = PictureDecoder::decode(bytes, use, format);
    if (image.isNull())
        return false;
    *out = QPixmap::fromImage(image);
    if (use != PictureDecoder::Use::Thumbnail)
        PictureEncoder::remember(*out, format, bytes);
    return true;
}

// The appearance columns from bgType to image, in table order, shared by insert and update.
void bindSettingValues(QSqlQuery &q, const SettingInfo *setting)
{
    // Ten values for ten placeholders. insertSetting binds three before them, 13 in all;
    // updateSetting binds one before and one after, 12 in all. A new column here has to be added
    // to both statements at the same place.
    q.addBindValue(setting->getBgType());
    q.addBindValue(text(setting->getBackground()));
    q.addBindValue(text(setting->getContent()));
    q.addBindValue(text(setting->getFont()));
    q.addBindValue(setting->getFontSize());
    q.addBindValue(setting->getFontColor());
    // The flags are stored inverted; archives from other installs rely on it.
    q.addBindValue(setting->isBold() ? 0 : 1);
    q.addBindValue(setting->isItalic() ? 0 : 1);
    q.addBindValue(setting->isUnderline() ? 0 : 1);
    q.addBindValue(encodePicture(setting->getImage(), "JPEG"));
}

bool hasSequenceTable(const QSqlDatabase &db)
{
    // sqlite_master can be queried in any database, whereas a delete from an absent
    // sqlite_sequence would fail.
    QSqlQuery q(db);
    return execBound(q, QStringLiteral("select count(*) from sqlite_master where type='table' and name=?"),
                     {QStringLiteral("sqlite_sequence")})
        && q.next() && q.value(0).toInt() > 0;
}

// Takes the connection of that name when this thread already has one, else adds it.
bool attach(const QString &name, const QString &path, QSqlDatabase *db)
{
    // The second argument false keeps Qt from opening the connection at once, since its path is
    // set only below.
    if (QSqlDatabase::contains(name)) {
        *db = QSqlDatabase::database(name, false);
        if (!db->isValid()) // it belongs to another thread
            return false;
    } else {
        *db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    }
    // A new path counts only from the next open(), so attach has to run before openDatabases opens
    // the connection.
    db->setDatabaseName(path);
    return true;
}

// Closes the connection and takes its name out of Qt's list. An invalid handle is skipped, so the
// failure paths of openDatabases may call this for both databases.
void release(QSqlDatabase *db)
{
    if (!db->isValid())
        return;
    // The name is saved and the handle emptied first, because removeDatabase expects that no
    // QSqlDatabase still refers to the connection.
    const QString name = db->connectionName();
    db->close();
    *db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

} // namespace

DataBase::DataBase(QObject *parent) : QObject(parent) {}

DataBase::~DataBase()
{
    // On a thread other than the owner the connections are left alone, as they may only be used
    // where they were opened.
    if (usable())
        closeDatabases();
}

DataBase *DataBase::getInstance()
{
    // Created at the first call and kept in a static pointer; nothing here deletes it, so the
    // destructor does not run by itself at exit.
    static DataBase *s = new DataBase;
    return s;
}

// Matters for the next opening. A store that is already open stays on its files, while the path
// methods follow the new folder at once.
void DataBase::setFolder(const QString &folder)
{
    m_folder = folder;
}

QString DataBase::folder() const
{
    return m_folder.isEmpty() ? QCoreApplication::applicationDirPath() : m_folder;
}

QString DataBase::userConnectionName() const
{
    // The user info must exist, as it is used without a null check. If safeName leaves "anna"
    // unchanged, the connection is "anna_1" and the file "anna_1.db"; the suffix also keeps the
    // name apart from "taskinfo".
    return safeName(PublicUtils::getInstance()->getUserInfo()->username) + QStringLiteral("_1");
}

QString DataBase::userDatabasePath() const
{
    return folder() + QLatin1Char('/') + userConnectionName() + QStringLiteral(".db");
}

QString DataBase::taskDatabasePath() const
{
    // The path holds no user name, so users of the same folder share this file and the uid column
    // tells their tasks apart.
    return folder() + QLatin1Char('/') + QLatin1String(kTaskConnection) + QStringLiteral(".db");
}

bool DataBase::usable() const
{
    // Both parts are needed: isOpen() is true on other threads too, but the connections can be
    // used only on m_owner.
    return opened && QThread::currentThread() == m_owner;
}

bool DataBase::isOpen() const
{
    return opened;
}

// The column is spelled "backgroud" in the table, so queries have to use that spelling. The
// taskinfo statement must stay last, because createTables picks the database by position.
QStringList DataBase::createStatements()
{
    return {
        QStringLiteral("create table desktop(id int64 primary key,uid varchar,hashcode int,x int,y int,width int, "
                       "height int,page int,type int,name varchar,path varchar,icon blob,updatetime int64,url "
                       "varchar,fileid varchar)"),
        QStringLiteral("create table editInfo(hashcode int primary key,uid varchar,updatetime int64)"),
        QStringLiteral("create table settingInfo(hashcode int primary key,uid varchar,updatetime int64,bgType "
                       "int,backgroud varchar,content varchar,font varchar,fontsize int,fontcolor int,bold "
                       "int,italic int,underline int,image blob)"),
        QStringLiteral("create table pageInfo(id int64 primary key,pageName varchar)"),
        QStringLiteral("create table taskinfo(id int primary key,taskid varchar,uid varchar,type int,fileName "
                       "varchar,fileUrl varchar,fileSize int,processSize int,percent int, speed varchar,status "
                       "varchar,currentPartCount int,currentChunkSize int,folderid varchar,loginFlag int,filePath "
                       "varchar,updateTime varchar,uploadId varchar)"),
    };
}

bool DataBase::openDatabases()
{
    // On the owner thread a second call returns true and changes nothing; on another thread it
    // returns false.
    if (opened)
        return usable(); // an open store is not re-pointed to another user until it is closed
    // Absolute paths: the same files as relative names under the application folder, without
    // depending on the process's working folder.
    if (!attach(userConnectionName(), userDatabasePath(), &m_userDb))
        return false;
    if (!attach(QLatin1String(kTaskConnection), taskDatabasePath(), &m_taskDb)) {
        // Undoes the first attach, so that a failed opening leaves no half-registered pair behind
        // and can be tried again.
        release(&m_userDb);
        return false;
    }
    if (!m_userDb.open() || !m_taskDb.open()) {
        release(&m_userDb);
        release(&m_taskDb);
        return false;
    }
    // Set only after both files are open; from here on usable() answers true on this thread.
    m_owner = QThread::currentThread();
    opened = true;
    return true;
}

bool DataBase::createTables()
{
    if (!usable())
        return false;
    const QStringList statements = createStatements();
    bool ok = true;
    for (int i = 0; i < statements.size(); ++i) {
        // With five statements, i = 0 to 3 go to the user file and i = 4, taskinfo, goes to the
        // task file.
        QSqlQuery q(i + 1 < statements.size() ? m_userDb : m_taskDb);
        // A failure does not end the loop: if one table exists already, the missing ones are still
        // created. The result is true only when all of them were new.
        if (!q.exec(statements.at(i)))
            ok = false;
    }
    return ok;
}

bool DataBase::ensureOpen()
{
    // Tables are attempted only when this call did the opening. The result depends on usable(),
    // not on createTables, so existing tables do not count as a failure.
    if (!opened && openDatabases())
        createTables(); // fails harmlessly on files that already hold the tables
    return usable();
}

bool DataBase::closeDatabases()
{
    if (!usable())
        return false;
    // A transaction still open is committed here rather than rolled back, and this must come
    // before release closes the connection.
    m_userDb.commit();
    release(&m_userDb);
    m_taskDb.commit();
    release(&m_taskDb);
    m_inTransaction = false;
    // After this, ensureOpen can open the store again, for the user name and folder set by then
    // and on whichever thread calls it.
    opened = false;
    m_owner = nullptr;
    return true;
}

QString DataBase::databaseFileMd5() const
{
    // The path is built from the current user name and folder, so after a change of either it
    // names a different file from the one still open.
    return PublicUtils::getFileMd5(userDatabasePath());
}

bool DataBase::beginTransaction()
{
    // Transactions do not nest: a second begin returns false and leaves the first running. The
    // flag is set only once the driver has accepted the start.
    if (!usable() || m_inTransaction || !m_userDb.transaction())
        return false;
    m_inTransaction = true;
    return true;
}

bool DataBase::commitTransaction()
{
    // When the commit fails the flag stays set, so rollbackTransaction can still be called.
    if (!usable() || !m_inTransaction || !m_userDb.commit())
        return false;
    m_inTransaction = false;
    return true;
}

bool DataBase::rollbackTransaction()
{
    if (!usable() || !m_inTransaction)
        return false;
    // Cleared before the driver answers, so the store counts as outside a transaction even if the
    // rollback reports failure.
    m_inTransaction = false;
    return m_userDb.rollback();
}

void DataBase::compact()
{
    // VACUUM cannot run inside a transaction, and once per row would rewrite the file per row.
    if (m_inTransaction)
        return;
    // Works on the user file only and takes no lock, which lets methods that already hold m_mutex
    // call it. The outcome is ignored, as the rows are already written.
    QSqlQuery q(m_userDb);
    q.exec(QStringLiteral("VACUUM"));
}

bool DataBase::insertDesktopItem(const QString &uid, DesktopItemInfo *item)
{
    if (!usable() || !item)
        return false;
    // An id that is already in the table breaks the primary key, and the insert returns false. The
    // icon is stored as PNG bytes, the format selectDesktopItems asks for.
    return execBound(m_userDb,
                     QStringLiteral("insert into desktop(id,uid,hashcode,x,y,width,height,page,type,name,path,icon,"
                                    "updatetime,url,fileid) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                     {item->getId(), text(uid), PublicUtils::hashCode(uid), item->getX(), item->getY(),
                      item->getWidth(), item->getHeight(), item->getPage(), item->getType(), text(item->getName()),
                      text(item->getPath()), encodePicture(item->getIcon(), "png"), now(), text(item->getUrl()),
                      text(item->getFileId())});
}

bool DataBase::selectDesktopItems(const QString &uid, QList<DesktopItemInfo *> *out, QObject *parent)
{
    if (!usable() || !out)
        return false;
    QSqlQuery q(m_userDb);
    // rowid keeps rows written in the same millisecond in the order they were written
    q.prepare(QStringLiteral("select id,x,y,width,height,page,type,name,path,icon,url,fileid from desktop "
                             "where hashcode=? order by updatetime asc,rowid asc"));
    // Rows are found by the hash of uid, the same value insertDesktopItem stored.
    q.addBindValue(PublicUtils::hashCode(uid));
    if (!q.exec())
        return false;
    while (q.next()) {
        // Items are appended to what *out already holds. parent owns them; if it is null, the
        // caller has to delete them.
        auto *item = new DesktopItemInfo(parent);
        item->setId(q.value(0).toLongLong());
        item->setX(q.value(1).toInt());
        item->setY(q.value(2).toInt());
        item->setWidth(q.value(3).toInt());
        item->setHeight(q.value(4).toInt());
        item->setPage(q.value(5).toInt());
        item->setType(q.value(6).toInt());
        item->setName(q.value(7).toString());
        item->setPath(q.value(8).toString());
        QPixmap icon;
        // An icon that cannot be decoded does not drop the row; the item is returned with the icon
        // it was constructed with.
        if (decodePicture(q.value(9).toByteArray(), "png", PictureDecoder::Use::Icon, &icon))
            item->setIcon(icon);
        item->setUrl(q.value(10).toString());
        item->setFileId(q.value(11).toString());
        out->append(item);
    }
    return true;
}

int DataBase::countDesktopItemsOfPage(const QString &uid, int page)
{
    if (!usable())
        return 0;
    QSqlQuery q(m_userDb);
    // next() moves to the single row that count(*) returns; without it no value can be read. A
    // failed query gives 0, just like an empty page.
    if (!execBound(q, QStringLiteral("select count(*) from desktop where hashcode=? and page=?"),
                   {PublicUtils::hashCode(uid), page})
        || !q.next())
        return 0;
    return q.value(0).toInt();
}

bool DataBase::updateDesktopItemPosition(qint64 id, int x, int y, int page)
{
    if (!usable())
        return false;
    // updatetime changes too, so a moved item goes to the end of selectDesktopItems: with A
    // written at 100 and B at 200, moving A at 300 gives B, A.
    return execBound(m_userDb, QStringLiteral("update desktop set x=?,y=?,page=?,updatetime=? where id=?"),
                     {x, y, page, now(), id});
}

bool DataBase::updateDesktopItemUpload(qint64 id, const QString &url, const QString &fileId)
{
    if (!usable())
        return false;
    // Refreshes updatetime as well, which moves the item to the end of the list order.
    execBound(m_userDb, QStringLiteral("update desktop set url=?,updatetime=?,fileid=? where id=?"),
              {text(url), now(), text(fileId), id});
    return true;
}

bool DataBase::deleteDesktopItem(qint64 id)
{
    if (!usable() || !execBound(m_userDb, QStringLiteral("delete from desktop where id=?"), {id}))
        return false;
    // Does nothing inside beginTransaction, so deleting many items in one transaction avoids a
    // VACUUM per item.
    compact();
    return true;
}

bool DataBase::insertEditInfo(const QString &uid)
{
    if (!usable() || uid.isEmpty())
        return false;
    // hashcode is the primary key, so a second insert for the same uid returns false and the first
    // time stays.
    return execBound(m_userDb, QStringLiteral("insert into editInfo(hashcode,uid,updatetime) values(?,?,?)"),
                     {PublicUtils::hashCode(uid), uid, now()});
}

qint64 DataBase::selectEditInfo(const QString &uid)
{
    if (!usable())
        return 0;
    QSqlQuery q(m_userDb);
    // 0 stands for no row as well as for a failed query.
    if (!execBound(q, QStringLiteral("select updatetime from editInfo where hashcode=?"), {PublicUtils::hashCode(uid)})
        || !q.next())
        return 0;
    return q.value(0).toLongLong();
}

bool DataBase::insertPage(qint64 id, const QString &pageName)
{
    if (!usable())
        return false;
    return execBound(m_userDb, QStringLiteral("insert into pageInfo(id,pageName) values(?,?)"), {id, text(pageName)});
}

bool DataBase::selectPages(QList<qint64> *ids, QStringList *names)
{
    if (!usable() || !ids || !names)
        return false;
    QSqlQuery q(m_userDb);
    // "int64 primary key" does not make id an alias of SQLite's rowid, so this order follows
    // insertion, not id: pages added as 30, 10 come back as 30, 10.
    if (!q.exec(QStringLiteral("select id,pageName from pageInfo order by rowid")))
        return false;
    while (q.next()) {
        // Both lists grow together, so index i of one belongs to index i of the other if they had
        // equal lengths before.
        ids->append(q.value(0).toLongLong());
        names->append(q.value(1).toString());
    }
    return true;
}

bool DataBase::renamePage(qint64 id, const QString &pageName)
{
    QMutexLocker lock(&m_mutex);
    if (!usable())
        return false;
    // true tells that the store was usable; an id without a row gives true as well.
    execBound(m_userDb, QStringLiteral("update pageInfo set pageName=? where id=?"), {text(pageName), id});
    return true;
}

bool DataBase::deletePage(qint64 id)
{
    QMutexLocker lock(&m_mutex);
    // An id that matches no row is no error: the statement succeeds and the result is true.
    return usable() && execBound(m_userDb, QStringLiteral("delete from pageInfo where id=?"), {id});
}

bool DataBase::clearPages()
{
    QMutexLocker lock(&m_mutex);
    if (!usable())
        return false;
    QSqlQuery q(m_userDb);
    if (!q.exec(QStringLiteral("delete from pageInfo")))
        return false;
    // No key is AUTOINCREMENT, so the sequence table is normally absent; its absence is no failure.
    if (hasSequenceTable(m_userDb)) {
        // Reuses the query that ran the delete above; prepare replaces its earlier statement.
        q.prepare(QStringLiteral("delete from sqlite_sequence where name=?"));
        q.addBindValue(QStringLiteral("pageInfo"));
        if (!q.exec())
            return false;
    }
    compact();
    return true;
}

bool DataBase::replacePages(const QList<qint64> &ids, const QStringList &names)
{
    QMutexLocker lock(&m_mutex);
    // Lists of different lengths are refused before anything is deleted, as each id needs its
    // name.
    if (!usable() || ids.size() != names.size())
        return false;
    // Inside a caller's transaction the rows simply join it.
    const bool own = m_userDb.transaction();
    // Rolls back only a transaction started here. In a caller's transaction the partial changes
    // stay until the caller rolls back.
    auto fail = [&] {
        if (own)
            m_userDb.rollback();
        return false;
    };
    QSqlQuery q(m_userDb);
    // Delete and inserts share one transaction, so a failure brings the old pages back. With ids
    // 5, 5 the second insert breaks the primary key and, if the transaction is our own, the former
    // list returns.
    if (!q.exec(QStringLiteral("delete from pageInfo")))
        return fail();
    q.prepare(QStringLiteral("insert into pageInfo(id,pageName) values(?,?)"));
    for (int i = 0; i < ids.size(); ++i) {
        // After each exec the binding position starts again at the first placeholder, so one
        // prepared statement serves all rows.
        q.addBindValue(ids.at(i));
        q.addBindValue(text(names.at(i)));
        if (!q.exec())
            return fail();
    }
    // Releases the statement before the commit, so that it does not keep the database busy.
    q.finish();
    if (own) {
        if (!m_userDb.commit())
            return fail();
        // Only after the commit: m_inTransaction does not know of the transaction started here, so
        // compact would not hold back by itself.
        compact();
    }
    return true;
}

bool DataBase::insertSetting(const QString &uid, SettingInfo *setting)
{
    QMutexLocker lock(&m_mutex);
    if (!usable() || !setting)
        return false;
    QSqlQuery q(m_userDb);
    q.prepare(QStringLiteral("insert into settingInfo(hashcode,uid,updatetime,bgType,backgroud,content,font,"
                             "fontsize,fontcolor,bold,italic,underline,image) values(?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    // The hash is the primary key, so a user has at most one row, and inserting a second one
    // returns false; updateSetting changes the existing row.
    q.addBindValue(PublicUtils::hashCode(uid));
    q.addBindValue(text(uid));
    q.addBindValue(now());
    bindSettingValues(q, setting);
    return q.exec();
}

bool DataBase::selectSetting(const QString &uid, SettingInfo *out)
{
    QMutexLocker lock(&m_mutex);
    if (!usable() || !out)
        return false;
    QSqlQuery q(m_userDb);
    q.prepare(QStringLiteral("select bgType,backgroud,content,font,fontsize,fontcolor,bold,italic,underline,image "
                             "from settingInfo where hashcode=?"));
    q.addBindValue(PublicUtils::hashCode(uid));
    if (!q.exec())
        return false;
    // Runs at most once, as hashcode is unique. Without a row *out stays as it was and the result
    // is still true, so callers cannot tell from it that settings exist.
    while (q.next()) {
        out->setBgType(q.value(0).toInt());
        out->setBackground(q.value(1).toString());
        out->setContent(q.value(2).toString());
        out->setFont(q.value(3).toString());
        out->setFontSize(q.value(4).toInt());
        out->setFontColor(q.value(5).toInt());
        // Undoes the inversion made by bindSettingValues: bold is stored as 0, and 0 == 0 gives
        // true again.
        out->setBold(q.value(6).toInt() == 0);
        out->setItalic(q.value(7).toInt() == 0);
        out->setUnderline(q.value(8).toInt() == 0);
        QPixmap image;
        // If the bytes cannot be decoded as JPEG, *out keeps the image it had.
        if (decodePicture(q.value(9).toByteArray(), "JPEG", PictureDecoder::Use::Picture, &image))
            out->setImage(image);
    }
    return true;
}

bool DataBase::updateSetting(int hashcode, SettingInfo *setting)
{
    QMutexLocker lock(&m_mutex);
    if (!usable() || !setting)
        return false;
    QSqlQuery q(m_userDb);
    q.prepare(QStringLiteral("update settingInfo set updatetime=?,bgType=?,backgroud=?,content=?,font=?,fontsize=?,"
                             "fontcolor=?,bold=?,italic=?,underline=?,image=? where hashcode=?"));
    q.addBindValue(now());
    bindSettingValues(q, setting);
    // Bound last, for the "?" in the where clause. Callers pass the hash itself, which has to be
    // PublicUtils::hashCode of the uid used in insertSetting.
    q.addBindValue(hashcode);
    if (q.exec())
        compact();
    return true;
}

bool DataBase::updateSettingBackground(int hashcode, const QString &background)
{
    QMutexLocker lock(&m_mutex);
    if (!usable())
        return false;
    // Changes the background text and the time only; bgType and the stored image remain.
    if (execBound(m_userDb, QStringLiteral("update settingInfo set updatetime=?,backgroud=? where hashcode=?"),
                  {now(), text(background), hashcode}))
        compact();
    return true;
}

bool DataBase::insertTask(TaskInfo *task)
{
    QMutexLocker lock(&m_mutex);
    if (!usable() || !task)
        return false;
    // The key is the hash of the task id, so inserting the same task twice returns false, and so
    // does a different id with an equal hash.
    return execBound(m_taskDb,
                     QStringLiteral("insert into taskinfo(id,taskid,uid,type,fileName,fileUrl,fileSize,processSize,"
                                    "percent,speed,status,currentPartCount,currentChunkSize,folderid,loginFlag,"
                                    "filePath,updateTime,uploadId) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                     {PublicUtils::hashCode(task->getTaskId()), text(task->getTaskId()), text(task->getUid()),
                      task->getType(), text(task->getFileName()), text(task->getFileUrl()), task->getFileSize(),
                      task->getProcessSize(), task->getPercent(), text(task->getSpeed()), text(task->getStatus()),
                      task->getCurrentPartCount(), task->getCurrentChunkSize(), text(task->getFolderId()),
                      task->getLoginFlag(), text(task->getFilePath()), text(task->getUpdateTime()),
                      text(task->getUploadId())});
}

bool DataBase::selectTasks(const QString &uid, int type, QList<TaskInfo *> *out)
{
    QMutexLocker lock(&m_mutex);
    if (!usable() || !out)
        return false;
    QSqlQuery q(m_taskDb);
    q.prepare(QStringLiteral("select taskid,uid,type,fileName,fileUrl,fileSize,processSize,percent,speed,status,"
                             "currentPartCount,currentChunkSize,folderid,loginFlag,filePath,updateTime,uploadId "
                             "from taskinfo where uid=? and type=? order by rowid"));
    // Bound through text() as in insertTask, so that tasks stored with a null uid are found again.
    q.addBindValue(text(uid));
    q.addBindValue(type);
    if (!q.exec())
        return false;
    while (q.next()) {
        // Owned by this object, not by the list: a task lives until the caller deletes it or the
        // DataBase object is destroyed.
        auto *task = new TaskInfo(this);
        // The indexes follow the select list, not the table, which starts with the id column left
        // out here.
        task->setTaskId(q.value(0).toString());
        task->setUid(q.value(1).toString());
        task->setType(q.value(2).toInt());
        task->setFileName(q.value(3).toString());
        task->setFileUrl(q.value(4).toString());
        task->setFileSize(q.value(5).toLongLong());
        task->setProcessSize(q.value(6).toLongLong());
        task->setPercent(q.value(7).toInt());
        task->setSpeed(q.value(8).toString());
        task->setStatus(q.value(9).toString());
        task->setCurrentPartCount(q.value(10).toLongLong());
        task->setCurrentChunkSize(q.value(11).toLongLong());
        task->setFolderId(q.value(12).toString());
        task->setLoginFlag(q.value(13).toInt());
        task->setFilePath(q.value(14).toString());
        task->setUpdateTime(q.value(15).toString());
        task->setUploadId(q.value(16).toString());
        out->append(task);
    }
    return true;
}

// The row key is a 32-bit hash of the task id, so the id itself is part of every condition:
// two ids with the same hash never reach each other's row.
bool DataBase::updateTaskProgress(TaskInfo *task)
{
    QMutexLocker lock(&m_mutex);
    if (!usable() || !task)
        return false;
    // Writes only the values that change during a transfer; file path and upload id have their own
    // methods.
    execBound(m_taskDb,
              QStringLiteral("update taskinfo set processSize=?,percent=?,speed=?,status=?,currentPartCount=?,"
                             "currentChunkSize=?,updateTime=? where id=? and taskid=?"),
              {task->getProcessSize(), task->getPercent(), text(task->getSpeed()), text(task->getStatus()),
               task->getCurrentPartCount(), task->getCurrentChunkSize(), text(task->getUpdateTime()),
               PublicUtils::hashCode(task->getTaskId()), text(task->getTaskId())});
    return true;
}

bool DataBase::updateTaskUploadId(const QString &taskId, const QString &uploadId)
{
    QMutexLocker lock(&m_mutex);
    // The id finds the row by its key and taskid confirms it. With no matching row the statement
    // still succeeds and gives true.
    return usable()
        && execBound(m_taskDb, QStringLiteral("update taskinfo set uploadId=? where id=? and taskid=?"),
                     {text(uploadId), PublicUtils::hashCode(taskId), text(taskId)});
}

bool DataBase::updateTaskFilePath(const QString &taskId, const QString &filePath)
{
    QMutexLocker lock(&m_mutex);
    return usable()
        && execBound(m_taskDb, QStringLiteral("update taskinfo set filePath=? where id=? and taskid=?"),
                     {text(filePath), PublicUtils::hashCode(taskId), text(taskId)});
}

bool DataBase::deleteTask(const QString &taskId)
{
    QMutexLocker lock(&m_mutex);
    // No compact() follows, since that works on the user file and not on the task file.
    return usable()
        && execBound(m_taskDb, QStringLiteral("delete from taskinfo where id=? and taskid=?"),
                     {PublicUtils::hashCode(taskId), text(taskId)});
}

bool DataBase::deleteTasksByStatus(const QString &uid)
{
    QMutexLocker lock(&m_mutex);
    // Removes only tasks of this uid whose status is exactly "success", whatever their type; other
    // statuses stay.
    return usable()
        && execBound(m_taskDb, QStringLiteral("delete from taskinfo where uid=? and status=?"),
                     {text(uid), QStringLiteral("success")});
}
