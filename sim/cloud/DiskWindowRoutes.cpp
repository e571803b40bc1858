#include "sim/cloud/CloudDiskStore.h"
#include "sim/cloud/CloudRoutes.h"
#include "sim/cloud/CloudServer.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSqlQuery>

// What the cloud-disk window asks of the cloud itself: the files of one folder (a folder download)
// and the teacher's quota (before an upload), plus the update installers with their detached
// signatures. The disk itself is CloudDiskStore's: uploads, seeded files and the page's changes
// all count.
namespace
{

// A file name that stays one name inside its folder of the stand-in's data.
bool plainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
}

// quotas: [{"username", "maxSize"}]: the most a teacher's cloud disk holds, in bytes.
QString seedQuotas(CloudServer &server, const QJsonValue &value)
{
    if (!value.isArray())
        return QStringLiteral("\"quotas\" must be an array");
    CloudDiskStore store(server);
    for (const QJsonValue &v : value.toArray()) {
        const QJsonObject o = v.toObject();
        const QString uuid = store.uuidOfUser(o.value(QStringLiteral("username")).toString());
        if (uuid.isEmpty() || !o.value(QStringLiteral("maxSize")).isDouble())
            return QStringLiteral("a quota needs a known username and a number maxSize");
        QString error;
        if (!server.exec(QStringLiteral("UPDATE users SET quota_max = ? WHERE uuid = ?"),
                         {qint64(o.value(QStringLiteral("maxSize")).toDouble()), uuid}, &error))
            return error;
    }
    return QString();
}

// folderFiles: [{"username", "loginFlag", "folderId", "folderName", "parentId"?, "files": [{"name",
// "base64"} or {"name", "size"} (zeros)]}]: a folder of the given id, made when missing.
QString seedFolderFiles(CloudServer &server, const QJsonValue &value)
{
    if (!value.isArray())
        return QStringLiteral("\"folderFiles\" must be an array");
    CloudDiskStore store(server);
    for (const QJsonValue &v : value.toArray()) {
        const QJsonObject o = v.toObject();
        const QString uuid = store.uuidOfUser(o.value(QStringLiteral("username")).toString());
        const QString folderId = o.value(QStringLiteral("folderId")).toString();
        const int loginFlag = o.value(QStringLiteral("loginFlag")).toInt(6);
        if (uuid.isEmpty() || folderId.isEmpty())
            return QStringLiteral("folder files need a known username and a folderId");
        QString error;
        if (!server.exec(
                QStringLiteral("INSERT OR IGNORE INTO cloud_folders (folderId, uuid, loginFlag, parentId, name,"
                               " updated_at) VALUES (?, ?, ?, ?, ?, ?)"),
                {folderId, uuid, loginFlag,
                 o.value(QStringLiteral("parentId")).toString(QLatin1String(CloudDiskStore::kRoot)),
                 o.value(QStringLiteral("folderName")).toString(folderId), QDateTime::currentSecsSinceEpoch()},
                &error))
            return error;
        for (const QJsonValue &fv : o.value(QStringLiteral("files")).toArray()) {
            const QJsonObject f = fv.toObject();
            const QString name = f.value(QStringLiteral("name")).toString();
            if (name.isEmpty())
                return QStringLiteral("a folder file needs a name");
            const QByteArray bytes =
                f.contains(QStringLiteral("base64"))
                    ? QByteArray::fromBase64(f.value(QStringLiteral("base64")).toString().toLatin1())
                    : QByteArray(int(qMax<qint64>(0, qint64(f.value(QStringLiteral("size")).toDouble()))), '\0');
            if (store.addFile(uuid, loginFlag, folderId, name, bytes).isEmpty())
                return QStringLiteral("cannot store a folder file");
        }
    }
    return QString();
}

// installers: [{"name", "base64", "signature"?}]: served at "/gateway/resDir/updates/<name>", the
// signature (base64 of its bytes) at the same address + ".sig"; without one there is no ".sig".
QString seedInstallers(CloudServer &server, const QJsonValue &value)
{
    if (!value.isArray())
        return QStringLiteral("\"installers\" must be an array");
    const QString dir = QDir(server.dataDir()).absoluteFilePath(QStringLiteral("resDir/updates"));
    for (const QJsonValue &v : value.toArray()) {
        const QJsonObject o = v.toObject();
        const QString name = o.value(QStringLiteral("name")).toString();
        if (!plainName(name))
            return QStringLiteral("an installer needs a plain file name");
        const QString path = dir + QLatin1Char('/') + name;
        if (!writeFile(path, QByteArray::fromBase64(o.value(QStringLiteral("base64")).toString().toLatin1())))
            return QStringLiteral("cannot store an installer");
        QFile::remove(path + QStringLiteral(".sig"));
        if (o.contains(QStringLiteral("signature")) &&
            !writeFile(path + QStringLiteral(".sig"),
                       QByteArray::fromBase64(o.value(QStringLiteral("signature")).toString().toLatin1())))
            return QStringLiteral("cannot store a signature");
    }
    return QString();
}

} // namespace

void registerDiskWindowRoutes(CloudServer &server)
{
    server.registerSeeder(QStringLiteral("quotas"), seedQuotas);
    server.registerSeeder(QStringLiteral("folderFiles"), seedFolderFiles);
    server.registerSeeder(QStringLiteral("installers"), seedInstallers);

    // The files right in one folder (not those of its subfolders), for a folder download.
    server.api(Verb::Post, "/gateway/basic/uploader/get/files/byfolderId", [](CloudCall &call) {
        CloudReply failure;
        const QString uuid = call.requireUser(&failure);
        if (uuid.isEmpty())
            return failure;
        const QString folderId = call.id("folderId", CloudMembers::Need::Required);
        QJsonArray files;
        for (const QJsonValue &v : CloudDiskStore(call.server).filesIn(uuid, {folderId})) {
            const QJsonObject f = v.toObject();
            files.append(QJsonObject{{"fileName", f.value(QStringLiteral("fileName"))},
                                     {"accLocation", f.value(QStringLiteral("accLocation"))},
                                     {"totalSize", f.value(QStringLiteral("totalSize"))}});
        }
        return CloudReply::ok(files);
    });

    // Used and most bytes of the teacher's cloud disk; with "loginFlag", used counts that area only.
    server.api(Verb::Post, "/gateway/basic/uploader/countCloudDiskSize", [](CloudCall &call) {
        CloudReply failure;
        const QString uuid = call.requireUser(&failure);
        if (uuid.isEmpty())
            return failure;
        CloudDiskStore store(call.server);
        qint64 usedSize = 0;
        if (call.has("loginFlag")) {
            QSqlQuery used(call.db());
            used.prepare(QStringLiteral("SELECT COALESCE(SUM(size), 0) FROM transfer_files WHERE uuid = ?"
                                        " AND loginFlag = ?"));
            used.addBindValue(uuid);
            used.addBindValue(call.integer("loginFlag"));
            usedSize = used.exec() && used.next() ? used.value(0).toLongLong() : 0;
        } else {
            usedSize = store.usedBytes(uuid);
        }
        return CloudReply::ok(QJsonObject{{"usedSize", double(usedSize)}, {"maxSize", double(store.quota(uuid))}});
    });
}
