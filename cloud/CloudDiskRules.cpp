/*
 * Holds stateless checks and conversions: free space and quota tests, the search for an unused
 * file name, JSON listings and selections turned into FileEntry lists, and TaskInfo rows filled
 * from task JSON. Listing entries pass through folderFileUrl() and sizeOf(), and both row fillers
 * begin with fillCommon() before setting what differs between download and upload. Malformed
 * entries are skipped or read as empty or 0, with no error reported. File existence comes in as a
 * callback and the time as a string, so nothing here asks the disk or the clock itself.
 */
#include "cloud/CloudDiskRules.h"

#include "core/JsonGuard.h"
#include "core/TaskInfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QUrl>

namespace CloudDiskRules
{

namespace
{
// Bounds the calls of exists(): n runs from 2 to 9999, so at most 9998 names are looked up.
constexpr int kMaxNameTries = 10000;
constexpr const char *kCloudDomainWord = "halomar.";

// JSON numbers arrive as doubles; a fraction is dropped, -5 becomes 0, and so does anything that
// is not a number, the string "12" included.
qint64 sizeOf(const QJsonValue &v)
{
    return v.isDouble() ? qMax<qint64>(0, qint64(v.toDouble())) : 0;
}
} // namespace

// Leaving exactly kKeepFreeBytes still fits: with 102500 free, 100 needed leaves 102400 and
// passes, while 101 fails.
bool fitsOnDisk(qint64 freeBytes, qint64 neededBytes)
{
    return freeBytes - neededBytes > kKeepFreeBytes - 1;
}

// Filling the quota to the last byte is allowed: of 100 with 60 used, 40 pending pass and 41
// exceed it.
bool exceedsQuota(qint64 usedBytes, qint64 maxBytes, qint64 pendingBytes)
{
    return maxBytes < usedBytes + pendingBytes;
}

QString uniqueDownloadName(const QString &folder, const QString &name,
                           const std::function<bool(const QString &path)> &exists)
{
    if (name.isEmpty())
        return name;
    // Splits at the last dot, so "a.tar.gz" becomes "a.tar (2).gz" and ".profile" becomes "
    // (2).profile".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString suffix = dot < 0 ? QString() : name.mid(dot);
    QString candidate = name;
    // Tests the current candidate before making the next. If "a.txt" and "a (2).txt" exist, n = 2
    // and n = 3 each replace the name, and "a (3).txt" ends the loop.
    for (int n = 2; n < kMaxNameTries && exists(folder + QLatin1Char('/') + candidate); ++n)
        candidate = base + QStringLiteral(" (%1)").arg(n) + suffix;
    return candidate;
}

bool isWebAddress(const QString &url)
{
    const QUrl u(url, QUrl::StrictMode);
    return u.isValid() && !u.host().isEmpty() &&
           (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https"));
}

QString folderFileUrl(const QString &accLocation, const QString &gatewayBase)
{
    // Only a web address may stand for itself; everything else is a path on the cloud's files.
    if (accLocation.contains(QLatin1String(kCloudDomainWord)) && isWebAddress(accLocation))
        return accLocation;
    // No slash is put in between, so the location brings its own: "/a/b.bin" becomes gatewayBase +
    // "/resDir/a/b.bin".
    return gatewayBase + QStringLiteral("/resDir") + accLocation;
}

// Data that is not an array gives an empty list. The limit counts accepted entries, so skipped
// ones do not use it up.
QList<FileEntry> parseFolderFiles(const QJsonValue &data, const QString &gatewayBase)
{
    QList<FileEntry> out;
    for (const QJsonValue &v : data.toArray()) {
        if (out.size() >= kMaxFolderFiles)
            break;
        const QJsonObject o = v.toObject();
        const QJsonValue name = o.value(QStringLiteral("fileName"));
        const QJsonValue location = o.value(QStringLiteral("accLocation"));
        const QJsonValue size = o.value(QStringLiteral("totalSize"));
        if (!name.isString() || !location.isString() || !size.isDouble())
            continue;
        out.append({folderFileUrl(location.toString(), gatewayBase), name.toString(), sizeOf(size)});
    }
    return out;
}

qint64 totalSize(const QList<FileEntry> &files)
{
    qint64 sum = 0;
    for (const FileEntry &f : files)
        sum += f.size;
    return sum;
}

Selection parseSelection(const QString &text)
{
    Selection out;
    const QJsonObject o = JsonGuard::parse(text.toUtf8()).object();
    for (const QJsonValue &v : o.value(QStringLiteral("files")).toArray()) {
        if (out.files.size() >= kMaxSelection)
            break;
        const QJsonObject f = v.toObject();
        // Only the URL is required here; a missing name stays empty and a missing size counts 0,
        // whereas parseFolderFiles() drops such entries.
        if (!f.value(QStringLiteral("url")).isString())
            continue;
        out.files.append({f.value(QStringLiteral("url")).toString(), f.value(QStringLiteral("name")).toString(),
                          sizeOf(f.value(QStringLiteral("size")))});
    }
    // Folders have a limit of their own, apart from the one for files.
    for (const QJsonValue &v : o.value(QStringLiteral("folders")).toArray()) {
        if (out.folders.size() >= kMaxSelection)
            break;
        if (v.isString() && !v.toString().isEmpty())
            out.folders << v.toString();
    }
    return out;
}

namespace
{
// Sets the columns that downloads and uploads share. Missing keys give empty strings and zeros,
// and the chunk counters go back to their start, size 0 and part 1.
void fillCommon(TaskInfo *row, const QJsonObject &task, const QString &uid, const QString &now)
{
    row->setUid(uid);
    row->setTaskId(task.value(QStringLiteral("taskid")).toString());
    row->setFileName(task.value(QStringLiteral("fileName")).toString());
    row->setFileSize(sizeOf(task.value(QStringLiteral("fileSize"))));
    row->setProcessSize(sizeOf(task.value(QStringLiteral("processSize"))));
    row->setSpeed(task.value(QStringLiteral("speed")).toString());
    row->setStatus(task.value(QStringLiteral("status")).toString());
    row->setCurrentChunkSize(0);
    row->setCurrentPartCount(1);
    row->setUpdateTime(now);
}
} // namespace

// Type 2 marks a download, whose task id doubles as its file URL. The key here is "filepath" in
// lower case, unlike "filePath" for uploads.
void fillDownloadRow(TaskInfo *row, const QJsonObject &task, const QString &uid, const QString &now)
{
    fillCommon(row, task, uid, now);
    row->setType(2);
    row->setFileUrl(row->getTaskId());
    row->setFilePath(task.value(QStringLiteral("filepath")).toString());
    row->setFolderId(QString());
    row->setLoginFlag(0);
}

// Type 1 marks an upload. Its "filePath" value goes into the file URL column, and the file path
// column is not set here.
void fillUploadRow(TaskInfo *row, const QJsonObject &task, const QString &uid, int loginFlag, const QString &now)
{
    fillCommon(row, task, uid, now);
    row->setType(1);
    row->setFileUrl(task.value(QStringLiteral("filePath")).toString());
    row->setFolderId(task.value(QStringLiteral("folderId")).toString());
    row->setLoginFlag(loginFlag);
    row->setUploadId(task.value(QStringLiteral("uploadId")).toString());
}

// Leaves uid, type, file name and file size alone, so a report needs only the task id and the
// values that change.
void fillProgressRow(TaskInfo *row, const QString &taskId, qint64 processed, const QString &status,
                     const QString &speed, const QString &now)
{
    row->setTaskId(taskId);
    row->setProcessSize(processed);
    row->setStatus(status);
    row->setSpeed(speed);
    row->setCurrentChunkSize(0);
    row->setCurrentPartCount(1);
    row->setUpdateTime(now);
}

} // namespace CloudDiskRules
