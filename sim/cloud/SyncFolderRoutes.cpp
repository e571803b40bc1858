/*
 * Handles the folder, file and share requests of the cloud disk, and takes in usage reports. Each
 * cloud-disk route first gets the caller's uuid from requireUser, then passes it with loginFlag,
 * which picks the area, to a CloudDiskStore made for that call; the database holds all state. Two
 * seeders fill the same tables from JSON, so seeded files and shares appear through the ordinary
 * routes. Tables are created before the seeders and routes are registered. The usage route stands
 * apart, with a table of its own and no sign-in.
 */
#include "sim/cloud/CloudDiskStore.h"
#include "sim/cloud/CloudRoutes.h"
#include "sim/cloud/CloudServer.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QSqlQuery>

// Folders of the cloud disk, the file listing of a folder, file deletion and the received shares.
// Files themselves are the rows the chunked upload's merge writes (transfer_files), so an uploaded
// archive shows up in its folder's listing at once.
namespace {

// The text of newFileFolder's reply with code 2004, for a name already taken in the same parent.
constexpr const char *kNameExists = "文件夹名重复";
using Need = CloudMembers::Need;

// {"syncFiles": [{"username", "name", "base64", "accLocation"?}]}: files in the teacher's sync
// folder (made when missing); a given accLocation is listed as it is, else the bytes are served.
QString seedSyncFiles(CloudServer &server, const QJsonValue &value)
{
    // A seeder returns an empty string for success and an error text otherwise. Entries are
    // handled in order, and the first bad one ends the run, by which time those before it have
    // been stored.
    if (!value.isArray())
        return QStringLiteral("\"syncFiles\" must be an array");
    CloudDiskStore store(server);
    for (const QJsonValue &v : value.toArray()) {
        const QJsonObject o = v.toObject();
        const QString uuid = store.uuidOfUser(o.value(QStringLiteral("username")).toString());
        const QString name = o.value(QStringLiteral("name")).toString();
        if (uuid.isEmpty() || name.isEmpty())
            return QStringLiteral("a sync file needs a known username and a name");
        const QString syncName = QStringLiteral("禾朗学堂");
        // Looked up before it is made, so several files for one user, or a second seeding, share
        // one folder instead of adding another of the same name.
        QString folder = store.findFolder(uuid, 6, QLatin1String(CloudDiskStore::kRoot), syncName);
        if (folder.isEmpty())
            folder = store.makeFolder(uuid, 6, QLatin1String(CloudDiskStore::kRoot), syncName);
        // A missing "base64" gives zero bytes and so an empty file, which suits an entry that
        // carries just an accLocation.
        const QByteArray bytes = QByteArray::fromBase64(o.value(QStringLiteral("base64")).toString().toLatin1());
        // addFile returns the new file's id, and an empty one means failure. A missing accLocation
        // is passed on as empty text.
        if (store.addFile(uuid, 6, folder, name, bytes, o.value(QStringLiteral("accLocation")).toString()).isEmpty())
            return QStringLiteral("cannot store a sync file");
    }
    return QString();
}

// {"shares": [{"username" (receiver), "loginFlag", "shareFilename", "shareName", "shareType"}]}:
// a share that names nothing real. With "from" (the sharer's username) the shared item is made in
// the sharer's area first: a file of "base64" bytes (shareType "1"), or a folder (shareType "2") with
// "files": [{"name", "base64"}].
QString seedShares(CloudServer &server, const QJsonValue &value)
{
    // Works like seedSyncFiles: an empty result means success, and the first bad entry ends the
    // run.
    if (!value.isArray())
        return QStringLiteral("\"shares\" must be an array");
    CloudDiskStore store(server);
    for (const QJsonValue &v : value.toArray()) {
        const QJsonObject o = v.toObject();
        const QString uuid = store.uuidOfUser(o.value(QStringLiteral("username")).toString());
        if (uuid.isEmpty())
            return QStringLiteral("a share needs a known receiving username");
        // A missing loginFlag becomes 0. The same value is used for the share and for the item
        // made in the sharer's area.
        const int loginFlag = o.value(QStringLiteral("loginFlag")).toInt();
        // The type must be a JSON string: the default also replaces a value that is not text, so a
        // numeric 2 is taken as "1" and makes a file.
        const QString type = o.value(QStringLiteral("shareType")).toString(QStringLiteral("1"));
        const QString name = o.value(QStringLiteral("shareFilename")).toString();
        QString sharerName = o.value(QStringLiteral("shareName")).toString();
        // These stay empty, and size stays 0, for an entry without "from"; the share row is then
        // written with no item behind it.
        QString fromUuid, fileId, folderId;
        qint64 size = 0;
        if (o.contains(QStringLiteral("from"))) {
            fromUuid = store.uuidOfUser(o.value(QStringLiteral("from")).toString());
            // The name is required just here, because an item is about to be created under it; an
            // entry without "from" may leave it out.
            if (fromUuid.isEmpty() || name.isEmpty())
                return QStringLiteral("a share from a teacher needs a known \"from\" and a name");
            // A shareName in the entry wins; the sharer's own name fills in when there is none.
            if (sharerName.isEmpty())
                sharerName = store.userName(fromUuid);
            const QString root = QLatin1String(CloudDiskStore::kRoot);
            if (type == QLatin1String("2")) {
                // The item is made under the name freeName returns, while the share row below
                // keeps the name from the entry, so the two can differ. The last argument is false
                // here for a folder and true for a file.
                folderId = store.makeFolder(fromUuid, loginFlag, root, store.freeName(fromUuid, loginFlag, root, name, false));
                // Without "files" the loop does not run and an empty folder is shared. The files
                // go into the new folder under the names given, without freeName.
                for (const QJsonValue &f : o.value(QStringLiteral("files")).toArray()) {
                    const QJsonObject file = f.toObject();
                    const QByteArray bytes = QByteArray::fromBase64(file.value(QStringLiteral("base64")).toString().toLatin1());
                    if (store.addFile(fromUuid, loginFlag, folderId, file.value(QStringLiteral("name")).toString(), bytes)
                            .isEmpty())
                        return QStringLiteral("cannot store a shared folder's file");
                }
            } else {
                const QByteArray bytes = QByteArray::fromBase64(o.value(QStringLiteral("base64")).toString().toLatin1());
                fileId = store.addFile(fromUuid, loginFlag, root, store.freeName(fromUuid, loginFlag, root, name, true), bytes);
                if (fileId.isEmpty())
                    return QStringLiteral("cannot store a shared file");
                // Set for a file alone; a shared folder is recorded with size 0, whatever its
                // files hold.
                size = bytes.size();
            }
        }
        QString error;
        // At most one of shareFileid and shareFolderid is filled, according to the type. The state
        // 'pending' is what makes selectFileList show the share to its receiver. The twelve values
        // must keep the order of the columns; state, the thirteenth, is written in the text.
        if (!server.exec(QStringLiteral("INSERT INTO cloud_shares (shareId, from_uuid, to_uuid, loginFlag, shareFilename,"
                                        " shareName, shareType, shareTime, shareFileid, shareFolderid, shareFilesize,"
                                        " created_at, state) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'pending')"),
                         {CloudServer::newId(), fromUuid, uuid, loginFlag, name, sharerName, type,
                          CloudDiskStore::timeText(QDateTime::currentSecsSinceEpoch()), fileId, folderId, size,
                          QDateTime::currentSecsSinceEpoch()},
                         &error))
            return error;
    }
    return QString();
}

} // namespace

void registerSyncFolderRoutes(CloudServer &server)
{
    {
        // The tables must exist before a seeder or a route uses them. The inner block lets go of
        // the lock before the registrations below.
        auto guard = server.lock();
        CloudDiskStore::createTables(server);
    }
    // The first argument is the key in the seed JSON whose value the function is given.
    server.registerSeeder(QStringLiteral("syncFiles"), seedSyncFiles);
    server.registerSeeder(QStringLiteral("shares"), seedShares);

    server.api(Verb::Post, "/gateway/basic/uploader/newFileFolder", [](CloudCall &call) {
        CloudReply failure;
        // An empty uuid means the caller is not signed in, and failure then holds the reply to
        // send. The cloud-disk routes below begin the same way, so nothing is read or changed for
        // an unknown caller.
        const QString uuid = call.requireUser(&failure);
        if (uuid.isEmpty())
            return failure;
        CloudDiskStore store(call.server);
        // Trimmed before the checks, so " Maths " is stored as "Maths" and clashes with an
        // existing "Maths".
        const QString name = call.text("folderName", Need::Required).trimmed();
        // The doubled d belongs to the key the request uses. A missing or empty parent becomes
        // "0", as with folderId in the listings below.
        const QString parentId = call.id("folderParentidd");
        const QString parent = parentId.isEmpty() ? QStringLiteral("0") : parentId;
        const int loginFlag = int(call.integer("loginFlag", Need::Required));
        if (!CloudDiskStore::isValidName(name))
            return CloudReply::fail(400, QStringLiteral("folderName missing or invalid"));
        // The parent has to be the caller's own and in the same area, or the new folder would hang
        // under one the caller cannot list. This comes before the name check, which looks inside
        // that parent.
        if (!store.isFolderOf(uuid, loginFlag, parent))
            return CloudReply::fail(404, QStringLiteral("no such folder"));
        if (!store.findFolder(uuid, loginFlag, parent, name).isEmpty())
            return CloudReply::fail(2004, QString::fromUtf8(kNameExists));
        return CloudReply::ok(QJsonObject{{"folderId", store.makeFolder(uuid, loginFlag, parent, name)}});
    });

    server.api(Verb::Post, "/gateway/basic/uploader/select/file/list/son/isExit", [](CloudCall &call) {
        CloudReply failure;
        const QString uuid = call.requireUser(&failure);
        if (uuid.isEmpty())
            return failure;
        const QString folderId = call.id("folderId");
        const QString parent = folderId.isEmpty() ? QStringLiteral("0") : folderId;
        const int loginFlag = int(call.integer("loginFlag", Need::Required));
        // Despite the ending of the path, the answer is the list of subfolders and not a yes or
        // no; an empty list means there are none.
        return CloudReply::ok(QJsonObject{{"tFileInfos", CloudDiskStore(call.server).folders(uuid, loginFlag, parent)}});
    });

    server.api(Verb::Post, "/gateway/basic/uploader/select/file/list", [](CloudCall &call) {
        CloudReply failure;
        const QString uuid = call.requireUser(&failure);
        if (uuid.isEmpty())
            return failure;
        CloudDiskStore store(call.server);
        const QString folderId = call.id("folderId");
        const QString folder = folderId.isEmpty() ? QStringLiteral("0") : folderId;
        const int loginFlag = int(call.integer("loginFlag", Need::Required));
        // The files and subfolders of one folder come in a single reply, both taken with the same
        // uuid, area and folder.
        return CloudReply::ok(QJsonObject{{"file", store.files(uuid, loginFlag, folder)},
                                          {"fileFolder", store.folders(uuid, loginFlag, folder)}});
    });

    // Only the caller's own files go; unknown or empty ids are passed over.
    server.api(Verb::Post, "/gateway/basic/uploader/deleteFile", [](CloudCall &call) {
        CloudReply failure;
        const QString uuid = call.requireUser(&failure);
        if (uuid.isEmpty())
            return failure;
        CloudDiskStore store(call.server);
        // The uuid goes along with each id so that the store can tell whose file it is. The result
        // of a removal is not looked at, so the reply is the same whether all the files went or
        // none.
        for (const QString &id : call.ids("fileIds", Need::Required)) {
            if (!id.isEmpty())
                store.removeFile(uuid, id);
        }
        return CloudReply::ok();
    });

    // The shares waiting for the caller in one area. The move dialog asks the same call for the
    // area's folder tree, so it comes along.
    server.api(Verb::Post, "/gateway/basic/uploader/selectFileList", [](CloudCall &call) {
        CloudReply failure;
        const QString uuid = call.requireUser(&failure);
        if (uuid.isEmpty())
            return failure;
        const int loginFlag = int(call.integer("loginFlag", Need::Required));
        QSqlQuery q(call.db());
        // A row whose state is NULL counts as pending through COALESCE; a plain comparison with
        // 'pending' would leave it out. Shares come in the order they were stored.
        q.prepare(QStringLiteral("SELECT shareId, shareFilename, shareName, shareType, shareTime, shareFileid,"
                                 " shareFolderid, shareFilesize FROM cloud_shares WHERE to_uuid = ? AND loginFlag = ?"
                                 " AND COALESCE(state, 'pending') = 'pending' ORDER BY rowid"));
        q.addBindValue(uuid);
        q.addBindValue(loginFlag);
        // Stays empty when the query fails, so the caller then sees no shares rather than an
        // error.
        QJsonArray shares;
        if (q.exec())
            while (q.next())
                shares.append(QJsonObject{{"shareId", q.value(0).toString()},
                                          {"shareFilename", q.value(1).toString()},
                                          {"shareName", q.value(2).toString()},
                                          {"shareType", q.value(3).toString()},
                                          {"shareTime", q.value(4).toString()},
                                          {"shareFileid", q.value(5).toString()},
                                          {"shareFolderid", q.value(6).toString()},
                                          {"shareFilesize", double(q.value(7).toLongLong())}});
        // The folders start from "0", the parent used when a request names none. The extra true
        // sets this call apart from the other folders() calls here, which leave that argument at
        // its default.
        return CloudReply::ok(
            QJsonObject{{"shareList", shares},
                        {"fileFolder", CloudDiskStore(call.server).folders(uuid, loginFlag, QStringLiteral("0"), true)}});
    });
}

void registerUsageRoutes(CloudServer &server)
{
    {
        // Held just while the table is created, and released before the route is registered.
        auto guard = server.lock();
        server.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS usage_reports (seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                                   " pfId TEXT, type INTEGER, userId TEXT, received_at INTEGER)"));
    }
    // No token: the start report is sent before anyone signs in.
    server.api(Verb::Post, "/gateway/basic/appUse/hero/save/soft/data", [](CloudCall &call) {
        // All three fields are required, but userId is stored as sent and is not looked up among
        // the users.
        const QString pfId = call.text("pfId", Need::Required);
        const qint64 type = call.integer("type", Need::Required);
        const QString userId = call.text("userId", Need::Required);
        // Each report adds a row, so repeated ones are kept; seq gives their order of arrival, and
        // received_at is the server's clock in seconds.
        call.server.exec(QStringLiteral("INSERT INTO usage_reports (pfId, type, userId, received_at) VALUES (?, ?, ?, ?)"),
                         {pfId, type, userId, QDateTime::currentSecsSinceEpoch()});
        return CloudReply::ok();
    });
}
