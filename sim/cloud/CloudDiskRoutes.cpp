/*
 * Answers the cloud-disk page's calls on folders, files and shares, and serves a small HTML
 * preview page. registerCloudDiskRoutes ties each path to a handler; signedIn wraps the page's
 * handlers, finds the caller's uuid and gives them a CloudDiskStore for that call. The handlers
 * look ids up under that uuid, then read or change the disk through the store or with SQL on the
 * same tables. A share by phone is a pending row in cloud_shares until its receiver accepts it,
 * which copies the content, or ignores it. The preview does not pass through signedIn and takes
 * the server lock itself.
 */
#include "sim/cloud/CloudDiskStore.h"
#include "sim/cloud/CloudRoutes.h"
#include "sim/cloud/CloudServer.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUrl>

#include <algorithm>
#include <functional>

// What the cloud-disk web page calls beyond the sync folder's routes: the sorted and searched
// listing, renames, recursive deletes, moves, shares by phone and by link, and accepting or
// ignoring received shares. Also the stand-in of the cloud's document preview service.
namespace {

using Need = CloudMembers::Need;

// Sorts a listing the way the page asks: orderName 0 name, 1 update time, 2 size (folders, which
// have none, by name); orderType 0 descending, 1 ascending.
void sortEntries(QJsonArray *entries, bool folders, int orderName, int orderType)
{
    // Folder and file entries carry their name and time under different keys.
    const QString nameKey = folders ? QStringLiteral("folderName") : QStringLiteral("fileName");
    const QString timeKey = folders ? QStringLiteral("folderUpdatetime") : QStringLiteral("updateTime");
    std::vector<QJsonObject> list;
    for (const QJsonValue &v : *entries)
        list.push_back(v.toObject());
    const auto byName = [&](const QJsonObject &a, const QJsonObject &b) {
        return a.value(nameKey).toString().localeAwareCompare(b.value(nameKey).toString()) < 0;
    };
    // Entries equal in time or size fall back to the name, and that follows the chosen direction
    // too: with orderName 2 and orderType 0, two files of 10 bytes named "a" and "b" come out as
    // "b", "a". An unknown orderName sorts by name. Times are compared as text, so their order
    // rests on a format that puts the larger units first.
    std::stable_sort(list.begin(), list.end(), [&](const QJsonObject &a, const QJsonObject &b) {
        bool less = false;
        bool greater = false;
        if (orderName == 1) {
            less = a.value(timeKey).toString() < b.value(timeKey).toString();
            greater = b.value(timeKey).toString() < a.value(timeKey).toString();
        } else if (orderName == 2 && !folders) {
            less = a.value(QStringLiteral("totalSize")).toDouble() < b.value(QStringLiteral("totalSize")).toDouble();
            greater = b.value(QStringLiteral("totalSize")).toDouble() < a.value(QStringLiteral("totalSize")).toDouble();
        }
        if (!less && !greater) {
            less = byName(a, b);
            greater = byName(b, a);
        }
        // Returning greater rather than "not less" gives false for equal entries in both
        // directions, as std::stable_sort requires. Values other than 1 sort descending.
        return orderType == 1 ? less : greater;
    });
    QJsonArray out;
    for (const QJsonObject &o : list)
        out.append(o);
    *entries = out;
}

bool matches(const QJsonObject &entry, const QString &key, const QString &query)
{
    return entry.value(key).toString().contains(query, Qt::CaseInsensitive);
}

// Copies another teacher's folder, with everything below it, under the caller's parent folder.
bool copyFolder(CloudDiskStore &store, const QString &fromUuid, const QString &folderId, const QString &toUuid,
                int loginFlag, const QString &parentId, const QString &name)
{
    // The new folder comes first because its id is the parent for everything copied below. The
    // name is used as given, so the caller picks a free one for the top folder; the levels below
    // keep their names.
    const QString copy = store.makeFolder(toUuid, loginFlag, parentId, name);
    for (const QJsonValue &v : store.filesIn(fromUuid, {folderId})) {
        const QJsonObject f = v.toObject();
        if (store.copyFile(fromUuid, f.value(QStringLiteral("fileId")).toString(), toUuid, loginFlag, copy,
                           f.value(QStringLiteral("fileName")).toString())
                .isEmpty())
            return false;
    }
    // The source folder may lie in another area than the copy, so its own flag is looked up for
    // listing its subfolders, while loginFlag stays the target's.
    int flag = 0;
    QString parent;
    if (!store.folderInfo(fromUuid, folderId, &flag, &parent))
        return false;
    for (const QJsonValue &v : store.folders(fromUuid, flag, folderId)) {
        const QJsonObject sub = v.toObject();
        // Each subfolder is copied in the same way, with the new folder as its parent; one failure
        // ends the whole copy with false.
        if (!copyFolder(store, fromUuid, sub.value(QStringLiteral("folderId")).toString(), toUuid, loginFlag, copy,
                        sub.value(QStringLiteral("folderName")).toString()))
            return false;
    }
    return true;
}

// Adds up the files of the folder's whole subtree. Sizes pass through JSON as doubles, which are
// exact for whole numbers up to 2^53.
qint64 folderBytes(CloudDiskStore &store, const QString &uuid, const QString &folderId)
{
    qint64 total = 0;
    for (const QJsonValue &f : store.filesIn(uuid, store.subtree(uuid, folderId)))
        total += qint64(f.toObject().value(QStringLiteral("totalSize")).toDouble());
    return total;
}

// What acceptShare needs from a row of cloud_shares.
struct Share
{
    QString fromUuid;
    // The area the item was shared from, and also the one the receiver's copy goes into.
    int loginFlag = 0;
    // "1" for a file, with fileId set, or "2" for a folder, with folderId set; the other id is
    // empty.
    QString type;
    QString fileId;
    QString folderId;
    // The name when the share was made; a later rename by the sharer does not reach it.
    QString name;
};

// Finds a share that still waits for this receiver; a row without a state counts as pending. An
// unknown id, another user's share, one already accepted or ignored and a failed query all give
// false, and *share is then left as it was.
bool pendingShare(CloudServer &server, const QString &shareId, const QString &toUuid, Share *share)
{
    QSqlQuery q(server.db());
    q.prepare(QStringLiteral("SELECT from_uuid, loginFlag, shareType, shareFileid, shareFolderid, shareFilename"
                             " FROM cloud_shares WHERE shareId = ? AND to_uuid = ? AND COALESCE(state, 'pending') = 'pending'"));
    q.addBindValue(shareId);
    q.addBindValue(toUuid);
    if (!q.exec() || !q.next())
        return false;
    *share = {q.value(0).toString(), q.value(1).toInt(), q.value(2).toString(),
              q.value(3).toString(), q.value(4).toString(), q.value(5).toString()};
    return true;
}

using Handler = std::function<CloudReply(CloudCall &, CloudDiskStore &, const QString &uuid)>;

// Every page call needs a signed-in teacher.
ApiHandler signedIn(Handler handler)
{
    // The handler is captured by value because the returned function is called long after signedIn
    // has ended.
    return [handler](CloudCall &call) {
        CloudReply failure;
        // With no user, requireUser leaves the answer in failure and the handler is not run.
        const QString uuid = call.requireUser(&failure);
        if (uuid.isEmpty())
            return failure;
        CloudDiskStore store(call.server);
        return handler(call, store, uuid);
    };
}

CloudReply listFolder(CloudCall &call, CloudDiskStore &store, const QString &uuid)
{
    const int orderName = int(call.integer("orderName", Need::Required));
    const int orderType = int(call.integer("orderType", Need::Required));
    const QString parent = call.id("parentId", Need::Required);
    const int loginFlag = int(call.integer("loginFlag", Need::Required));
    // A query of blanks only becomes empty and gives the plain listing.
    const QString query = call.text("query").trimmed();
    // The folder must belong to the caller and lie in the given area.
    if (!store.isFolderOf(uuid, loginFlag, parent))
        return CloudReply::fail(404, QStringLiteral("no such folder"));
    QJsonArray folders;
    QJsonArray files;
    if (query.isEmpty()) {
        folders = store.folders(uuid, loginFlag, parent);
        files = store.files(uuid, loginFlag, parent);
    } else {
        // A search looks through the folder and everything below it.
        QStringList todo{parent};
        for (int i = 0; i < todo.size(); ++i) {
            for (const QJsonValue &v : store.folders(uuid, loginFlag, todo[i])) {
                // Each subfolder is queued whether or not its own name matches, otherwise matches
                // below it would be missed.
                todo << v.toObject().value(QStringLiteral("folderId")).toString();
                if (matches(v.toObject(), QStringLiteral("folderName"), query))
                    folders.append(v);
            }
            for (const QJsonValue &v : store.files(uuid, loginFlag, todo[i]))
                if (matches(v.toObject(), QStringLiteral("fileName"), query))
                    files.append(v);
        }
    }
    // Folders and files are sorted apart and sent as two lists, so they do not mix in the order.
    sortEntries(&folders, true, orderName, orderType);
    sortEntries(&files, false, orderName, orderType);
    return CloudReply::ok(QJsonObject{{"fileFolder", folders}, {"file", files}});
}

CloudReply renameFolder(CloudCall &call, CloudDiskStore &store, const QString &uuid)
{
    const QString id = call.id("folderId", Need::Required);
    const QString name = call.text("folderName", Need::Required).trimmed();
    int loginFlag = 0;
    QString parent;
    // This lookup proves that the folder is the caller's and also yields the area and parent in
    // which the new name has to be free.
    if (!store.folderInfo(uuid, id, &loginFlag, &parent))
        return CloudReply::fail(404, QStringLiteral("no such folder"));
    if (!CloudDiskStore::isValidName(name))
        return CloudReply::fail(400, QStringLiteral("folderName missing or invalid"));
    const QString other = store.findFolder(uuid, loginFlag, parent, name);
    // Finding the folder itself is no clash, so saving the name it already has succeeds and only
    // renews updated_at.
    if (!other.isEmpty() && other != id)
        return CloudReply::fail(2004, QStringLiteral("文件夹名重复"));
    call.server.exec(QStringLiteral("UPDATE cloud_folders SET name = ?, updated_at = ? WHERE folderId = ? AND uuid = ?"),
                     {name, QDateTime::currentSecsSinceEpoch(), id, uuid});
    return CloudReply::ok();
}

// Works like renameFolder, but the page calls the fields "id" and "filename" here, and the name is
// checked against files only.
CloudReply renameFile(CloudCall &call, CloudDiskStore &store, const QString &uuid)
{
    const QString id = call.id("id", Need::Required);
    const QString name = call.text("filename", Need::Required).trimmed();
    int loginFlag = 0;
    QString parent;
    if (!store.fileInfo(uuid, id, &loginFlag, &parent))
        return CloudReply::fail(404, QStringLiteral("no such file"));
    if (!CloudDiskStore::isValidName(name))
        return CloudReply::fail(400, QStringLiteral("filename missing or invalid"));
    const QString other = store.findFile(uuid, loginFlag, parent, name);
    if (!other.isEmpty() && other != id)
        return CloudReply::fail(2004, QStringLiteral("文件名重复"));
    call.server.exec(QStringLiteral("UPDATE transfer_files SET name = ?, updated_at = ? WHERE fileId = ? AND uuid = ?"),
                     {name, QDateTime::currentSecsSinceEpoch(), id, uuid});
    return CloudReply::ok();
}

// A folder goes with everything below it; ids that are not the caller's are passed over.
CloudReply deleteFolders(CloudCall &call, CloudDiskStore &store, const QString &uuid)
{
    for (const QString &id : call.ids("folderIds", Need::Required)) {
        int loginFlag = 0;
        QString parent;
        // This also covers an id that went with an earlier one: for the ids A and B with B inside
        // A, deleting A takes B along and B is then skipped.
        if (!store.folderInfo(uuid, id, &loginFlag, &parent))
            continue;
        // Taken once before anything is deleted, so that the files and the folder rows are removed
        // from the same list.
        const QStringList all = store.subtree(uuid, id);
        for (const QJsonValue &f : store.filesIn(uuid, all))
            store.removeFile(uuid, f.toObject().value(QStringLiteral("fileId")).toString());
        for (const QString &folder : all)
            call.server.exec(QStringLiteral("DELETE FROM cloud_folders WHERE folderId = ? AND uuid = ?"), {folder, uuid});
    }
    return CloudReply::ok();
}

// Entries keep their area; one whose name is taken in the target gets a free one.
CloudReply moveFiles(CloudCall &call, CloudDiskStore &store, const QString &uuid)
{
    const QStringList ids = call.ids("fileIds", Need::Required);
    const QString target = call.id("folderId", Need::Required);
    for (const QString &id : ids) {
        int loginFlag = 0;
        QString parent, name;
        // A file already in the target is left alone; otherwise freeName could meet the file's own
        // name there and needlessly change it.
        if (!store.fileInfo(uuid, id, &loginFlag, &parent, &name) || parent == target)
            continue;
        // Checked for each file, since the target has to lie in that file's own area.
        if (!store.isFolderOf(uuid, loginFlag, target))
            return CloudReply::fail(404, QStringLiteral("no such folder"));
        // The name is picked just before each update, so of two files with the same name moved
        // together the second is checked against a folder that already holds the first. A move
        // leaves updated_at as it is.
        call.server.exec(QStringLiteral("UPDATE transfer_files SET parentId = ?, name = ? WHERE fileId = ? AND uuid = ?"),
                         {target, store.freeName(uuid, loginFlag, target, name, true), id, uuid});
    }
    return CloudReply::ok();
}

// Only the moved folder's own row changes. What lies below refers to it by folderId and so comes
// along.
CloudReply moveFolders(CloudCall &call, CloudDiskStore &store, const QString &uuid)
{
    const QStringList ids = call.ids("sourceIds", Need::Required);
    const QString target = call.id("destId", Need::Required);
    for (const QString &id : ids) {
        int loginFlag = 0;
        QString parent, name;
        if (!store.folderInfo(uuid, id, &loginFlag, &parent, &name) || parent == target)
            continue;
        if (!store.isFolderOf(uuid, loginFlag, target))
            return CloudReply::fail(404, QStringLiteral("no such folder"));
        // With B inside A, moving A into B would make each the other's parent, and neither could
        // be reached from the root any more.
        if (store.subtree(uuid, id).contains(target))
            return CloudReply::fail(400, QStringLiteral("a folder cannot move into itself"));
        call.server.exec(QStringLiteral("UPDATE cloud_folders SET parentId = ?, name = ? WHERE folderId = ? AND uuid = ?"),
                         {target, store.freeName(uuid, loginFlag, target, name, false), id, uuid});
    }
    return CloudReply::ok();
}

// By phone: {"sharePersons", "shareValidity": 99, "shareForm": 0, ...} with numbers; by link the form
// and the validity come as texts and a private link ("1") carries a 4-character password.
CloudReply share(CloudCall &call, CloudDiskStore &store, const QString &uuid)
{
    const int loginFlag = int(call.integer("loginFlag", Need::Required));
    const int type = int(call.integer("shareType", Need::Required));
    // Phone shares send their form and validity as numbers, links as texts.
    const bool byPhone = call.json().value(QStringLiteral("shareForm")).isDouble();
    QStringList phones;
    int phoneValidity = 0;
    QString linkForm, validity;
    if (byPhone) {
        for (const QJsonValue &v : call.array("sharePersons", Need::Required)) {
            if (!v.isString())
                call.refuse("sharePersons", "an array of texts");
            phones << v.toString();
        }
        phoneValidity = int(call.integer("shareValidity", Need::Required));
    } else {
        linkForm = call.text("shareForm", Need::Required);
        validity = call.text("shareValidity", Need::Required);
    }
    QString fileId, folderId, name;
    qint64 size = 0;
    if (type == 1) {
        fileId = call.id("shareFileid", Need::Required);
        // The lookup fills in the item's real area. A file that exists but lies in another area
        // than loginFlag says is answered as not found.
        int flag = -1;
        QString parent;
        if (!store.fileInfo(uuid, fileId, &flag, &parent, &name, &size) || flag != loginFlag)
            return CloudReply::fail(404, QStringLiteral("no such file"));
    } else if (type == 2) {
        folderId = call.id("shareFolderid", Need::Required);
        int flag = -1;
        QString parent;
        if (!store.folderInfo(uuid, folderId, &flag, &parent, &name) || flag != loginFlag)
            return CloudReply::fail(404, QStringLiteral("no such folder"));
        // A folder's share records the summed size of its files at this moment.
        size = folderBytes(store, uuid, folderId);
    } else {
        return CloudReply::fail(400, QStringLiteral("shareType must be 1 or 2"));
    }

    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString sharer = store.userName(uuid);
    // Writes one pending row. A share by phone names its receiver, while a link share leaves uuid
    // and phone empty. The item's name and the sharer's name are stored as they are now. The type
    // goes in as text, the form in which acceptShare compares it.
    const auto record = [&](const QString &toUuid, const QString &toPhone, const QString &form, const QString &validity,
                            const QString &password, const QString &link) {
        const QString shareId = CloudServer::newId();
        call.server.exec(QStringLiteral("INSERT INTO cloud_shares (shareId, from_uuid, to_uuid, to_phone, loginFlag,"
                                        " shareFilename, shareName, shareType, shareTime, shareFileid, shareFolderid,"
                                        " shareFilesize, shareForm, shareValidity, sharePassword, link, created_at, state)"
                                        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'pending')"),
                         {shareId, uuid, toUuid, toPhone, loginFlag, name, sharer, QString::number(type),
                          CloudDiskStore::timeText(now), fileId, folderId, size, form, validity, password, link, now});
        return shareId;
    };

    if (byPhone) {
        // Eleven digits, the first of them a 1.
        static const QRegularExpression phoneRule(QStringLiteral("^1[0-9]{10}$"));
        if (call.integer("shareForm") != 0 || phones.isEmpty())
            return CloudReply::fail(400, QStringLiteral("a share by phone has shareForm 0 and sharePersons"));
        // The receivers are gathered before the first row is written, so if the third of three
        // numbers is unknown, the first two get no share either.
        QStringList receivers;
        for (const QString &phone : phones) {
            if (!phoneRule.match(phone).hasMatch())
                return CloudReply::fail(400, QStringLiteral("手机号码格式不正确"));
            const QString to = store.uuidOfUser(phone);
            if (to.isEmpty())
                return CloudReply::fail(2008, QStringLiteral("账号不存在"));
            receivers << to;
        }
        // Both lists were filled in step, so receivers[i] is the user of phones[i]. A number given
        // twice gets two shares.
        for (int i = 0; i < phones.size(); ++i)
            record(receivers[i], phones[i], QStringLiteral("0"), QString::number(phoneValidity), QString(), QString());
        return CloudReply::ok();
    }
    static const QStringList validities{QStringLiteral("99"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")};
    if ((linkForm != QLatin1String("1") && linkForm != QLatin1String("2")) || !validities.contains(validity))
        return CloudReply::fail(400, QStringLiteral("shareForm \"1\" or \"2\", shareValidity \"99\", \"3\", \"2\" or \"1\""));
    // Stays empty for form "2", which takes no password.
    QString passwordHash;
    if (linkForm == QLatin1String("1")) {
        // Small letters without "o" and digits without "0": "a1b2" passes, "a0b2" and "A1b2" do
        // not.
        static const QRegularExpression passwordRule(QStringLiteral("^[a-np-z1-9]{4}$"));
        const QString password = call.text("sharePassword", Need::Required);
        if (!passwordRule.match(password).hasMatch())
            return CloudReply::fail(400, QStringLiteral("sharePassword must be 4 letters or digits"));
        // The row gets the result of hashPassword, not the password as typed.
        passwordHash = CloudServer::hashPassword(password);
    }
    const QString host = QString::fromStdString(call.req.get_header_value("Host"));
    // The link uses the host name under which the request came in, and its 8 characters come from
    // a new id, not from the shareId.
    const QString link = QStringLiteral("https://%1/share/%2").arg(host, CloudServer::newId().left(8));
    // With no receiver in the row, pendingShare cannot find a link share for a signed-in user, and
    // sharePersons leaves it out.
    record(QString(), QString(), linkForm, validity, passwordHash, link);
    return CloudReply::ok(link);
}

CloudReply sharePersons(CloudCall &call, CloudDiskStore &, const QString &uuid)
{
    const int loginFlag = int(call.integer("loginFlag", Need::Required));
    QSqlQuery q(call.db());
    // Gives one entry for each phone, the latest share first: after shares to X, Y and X again the
    // answer is X, Y. The LEFT JOIN keeps phones whose user no longer exists, with an empty name.
    // Link shares have no phone and are filtered out.
    q.prepare(QStringLiteral("SELECT s.to_phone, COALESCE(u.name, ''), MAX(s.created_at) AS last FROM cloud_shares s"
                             " LEFT JOIN users u ON u.uuid = s.to_uuid WHERE s.from_uuid = ? AND s.loginFlag = ?"
                             " AND COALESCE(s.to_phone, '') <> '' GROUP BY s.to_phone ORDER BY last DESC"));
    q.addBindValue(uuid);
    q.addBindValue(loginFlag);
    QJsonArray out;
    if (q.exec())
        while (q.next())
            out.append(QJsonObject{{"mobile", q.value(0).toString()}, {"name", q.value(1).toString()}});
    return CloudReply::ok(out);
}

// The shared file or folder is copied into the receiver's area root, if it still exists and fits.
CloudReply acceptShare(CloudCall &call, CloudDiskStore &store, const QString &uuid)
{
    const QString shareId = call.id("shareId", Need::Required);
    // The field that is present tells the kind of share, and the id is then read from that field.
    const bool isFolder = call.has("folderId");
    const QStringList ids = call.ids(isFolder ? "folderId" : "fileId", Need::Required);
    Share s;
    if (!pendingShare(call.server, shareId, uuid, &s))
        return CloudReply::fail(404, QStringLiteral("分享已失效"));
    // Although the ids come as a list, it must hold exactly one, equal to the id in the share's
    // row, and the kind must agree with the recorded type.
    if (ids.size() != 1 || ids.first() != (isFolder ? s.folderId : s.fileId) || s.type != (isFolder ? "2" : "1"))
        return CloudReply::fail(400, QStringLiteral("the id is not the share's"));
    const QString root = QLatin1String(CloudDiskStore::kRoot);
    int flag = 0;
    QString parent;
    qint64 size = 0;
    // Looked up in the sharer's disk, since the share holds only a reference and the item may have
    // been deleted meanwhile.
    const bool exists = isFolder ? store.folderInfo(s.fromUuid, s.folderId, &flag, &parent)
                                 : store.fileInfo(s.fromUuid, s.fileId, &flag, &parent, nullptr, &size);
    if (s.fromUuid.isEmpty() || !exists)
        return CloudReply::fail(404, QStringLiteral("分享的文件已不存在"));
    // The present size counts here, not the one recorded when the share was made.
    if (isFolder)
        size = folderBytes(store, s.fromUuid, s.folderId);
    // A copy that fills the quota exactly is still accepted: with 60 of 100 bytes used, 40 more
    // fit and 41 do not.
    if (store.usedBytes(uuid) + size > store.quota(uuid))
        return CloudReply::fail(400, QStringLiteral("接收失败，剩余空间不足"));
    // The copy gets the name recorded in the share, or a free one if the receiver's root already
    // has it. copyFolder answers with true, copyFile with a new id that is empty on failure.
    const bool copied =
        isFolder ? copyFolder(store, s.fromUuid, s.folderId, uuid, s.loginFlag, root,
                              store.freeName(uuid, s.loginFlag, root, s.name, false))
                 : !store.copyFile(s.fromUuid, s.fileId, uuid, s.loginFlag, root,
                                   store.freeName(uuid, s.loginFlag, root, s.name, true))
                        .isEmpty();
    if (!copied)
        return CloudReply::fail(500, QStringLiteral("接收失败"));
    // Marked only after the copy has worked, so a failed one stays pending and can be tried again.
    // A second accept finds no pending share and gets 404.
    call.server.exec(QStringLiteral("UPDATE cloud_shares SET state = 'accepted' WHERE shareId = ?"), {shareId});
    return CloudReply::ok();
}

CloudReply ignoreShare(CloudCall &call, CloudDiskStore &, const QString &uuid)
{
    const QString shareId = call.id("shareId", Need::Required);
    // The to_uuid condition keeps a caller from changing another user's share. An id that matches
    // no row changes nothing and is still answered with ok.
    call.server.exec(QStringLiteral("UPDATE cloud_shares SET state = 'ignored' WHERE shareId = ? AND to_uuid = ?"),
                     {shareId, uuid});
    return CloudReply::ok();
}

// File names and file text are placed inside the page's markup, where a "<" in them would
// otherwise start a tag.
QString htmlText(const QString &s)
{
    return s.toHtmlEscaped();
}

// The preview service's stand-in: a page naming the file; a text file shows its start.
void preview(CloudServer &server, const httplib::Request &req, httplib::Response &res)
{
    // 65536 bytes. The cut goes by bytes, so it may split the last UTF-8 character.
    constexpr qint64 kShownBytes = 64 * 1024;
    // The page sends the file's address in base64. Malformed input decodes to nothing, which
    // leaves the path empty and ends in the 404 page.
    const QString address = QString::fromUtf8(
        QByteArray::fromBase64(QByteArray::fromStdString(req.get_param_value("url")), QByteArray::AbortOnBase64DecodingErrors));
    // Host and query of the address are dropped; only the path picks the file.
    const QString path = QUrl(address).path();
    const QString marker = QStringLiteral("/gateway/resDir");
    QString name, accLocation;
    qint64 size = 0;
    if (path.startsWith(marker)) {
        // Held only while the database is read and released at the end of this block, before the
        // file is opened.
        auto guard = server.lock();
        QSqlQuery q(server.db());
        q.prepare(QStringLiteral("SELECT name, size, accLocation FROM transfer_files WHERE accLocation = ? LIMIT 1"));
        // The rest after the marker has to equal a stored accLocation: "/gateway/resDir/a/b.txt"
        // looks for "/a/b.txt".
        q.addBindValue(path.mid(marker.size()));
        if (q.exec() && q.next()) {
            name = q.value(0).toString();
            size = q.value(1).toLongLong();
            accLocation = q.value(2).toString();
        }
    }
    QString body;
    // The name is still empty when the address was unreadable, the path lacks the marker or no row
    // matched, so one page answers these cases.
    if (name.isEmpty()) {
        res.status = 404;
        res.set_header("X-Standin-Fault", "missing"); // keeps the status: the page shows in a frame
        body = QStringLiteral("<p>文件不存在或已被删除</p>");
    } else {
        body = QStringLiteral("<h1>%1</h1><p>%2 字节</p>").arg(htmlText(name)).arg(size);
        const QString file = server.dataDir() + QStringLiteral("/resDir") + accLocation;
        QFile f(file);
        // A location with ".." could lead out of resDir, so it is not opened. That file, one
        // without the .txt ending and one that cannot be opened get the plain note instead.
        if (name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) && !accLocation.contains(QLatin1String(".."))
            && f.open(QIODevice::ReadOnly))
            body += QStringLiteral("<pre>%1</pre>").arg(htmlText(QString::fromUtf8(f.read(kShownBytes))));
        else
            body += QStringLiteral("<p>此类文件在本地环境中只显示文件信息。</p>");
        res.status = 200;
    }
    // The body goes in with a single arg call, so a "%1" inside the shown text is not replaced
    // again.
    const QString page = QStringLiteral("<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>预览</title>"
                                        "<style>body{font-family:sans-serif;margin:32px;color:#333}pre{white-space:pre-wrap;"
                                        "background:#f6f7f9;padding:16px;border-radius:8px}</style></head><body>%1</body></html>")
                             .arg(body);
    // Nothing may be loaded or run from the page; the exception for inline styles is needed for
    // its own style block.
    res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    res.set_content(page.toStdString(), "text/html;charset=UTF-8");
}

// {"diskFiles": [{"username", "loginFlag" (6), "parentId" ("0"), "name", "base64", "updatedAt" (epoch
// seconds, now)}]}: files in a teacher's cloud disk.
QString seedDiskFiles(CloudServer &server, const QJsonValue &value)
{
    // An empty return value means success, other text is the error message.
    if (!value.isArray())
        return QStringLiteral("\"diskFiles\" must be an array");
    CloudDiskStore store(server);
    for (const QJsonValue &v : value.toArray()) {
        const QJsonObject o = v.toObject();
        const QString uuid = store.uuidOfUser(o.value(QStringLiteral("username")).toString());
        const QString name = o.value(QStringLiteral("name")).toString();
        // The defaults also step in when a value has the wrong JSON type, such as a text for
        // loginFlag.
        const int loginFlag = o.value(QStringLiteral("loginFlag")).toInt(6);
        const QString parent = o.value(QStringLiteral("parentId")).toString(QLatin1String(CloudDiskStore::kRoot));
        // An unknown username has given an empty uuid by now, and the folder is checked against
        // that teacher and area.
        if (uuid.isEmpty() || name.isEmpty() || !store.isFolderOf(uuid, loginFlag, parent))
            return QStringLiteral("a disk file needs a known username, a name and the teacher's folder");
        const QByteArray bytes = QByteArray::fromBase64(o.value(QStringLiteral("base64")).toString().toLatin1());
        const QString id = store.addFile(uuid, loginFlag, parent, name, bytes);
        if (id.isEmpty())
            return QStringLiteral("cannot store a disk file");
        // Only an entry that brings its own time overrides the one the file got when it was added.
        if (o.contains(QStringLiteral("updatedAt")))
            server.exec(QStringLiteral("UPDATE transfer_files SET updated_at = ? WHERE fileId = ?"),
                        {qint64(o.value(QStringLiteral("updatedAt")).toDouble()), id});
    }
    return QString();
}

} // namespace

// The preview route keeps a reference to server, so server must outlive its routes.
void registerCloudDiskRoutes(CloudServer &server)
{
    server.registerSeeder(QStringLiteral("diskFiles"), seedDiskFiles);
    // A std::string, so that the + below joins paths instead of adding pointers.
    const std::string base = "/gateway/basic/uploader/";
    server.api(Verb::Post, base + "cloud/selectFileList", signedIn(listFolder));
    server.api(Verb::Post, base + "changeFileFolder", signedIn(renameFolder));
    server.api(Verb::Post, base + "fileRename", signedIn(renameFile));
    server.api(Verb::Post, base + "delFileFolder", signedIn(deleteFolders));
    server.api(Verb::Post, base + "moveFile", signedIn(moveFiles));
    server.api(Verb::Post, base + "moveFileFolder", signedIn(moveFolders));
    server.api(Verb::Post, base + "shareFile", signedIn(share));
    server.api(Verb::Post, base + "selectSharePerson", signedIn(sharePersons));
    server.api(Verb::Post, base + "acceptFile", signedIn(acceptShare));
    server.api(Verb::Post, base + "ignoreFile", signedIn(ignoreShare));
    // The preview works on the bare HTTP request and response, because it answers with HTML and
    // sets its own status and headers rather than returning a CloudReply.
    server.raw(
        Verb::Get, "/preview/onlinePreview",
        [&server](const httplib::Request &req, httplib::Response &res) { preview(server, req, res); }, true);
}
