#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QJsonValue;
class TaskInfo;

// What the cloud-disk window decides without a widget or a socket.
namespace CloudDiskRules
{

// A download goes ahead only while this much of the drive stays free afterwards.
constexpr qint64 kKeepFreeBytes = 102400;
// Peers decide how long their lists are; beyond these counts the rest is left out.
constexpr int kMaxFolderFiles = 5000;
constexpr int kMaxSelection = 5000;

bool fitsOnDisk(qint64 freeBytes, qint64 neededBytes);
bool exceedsQuota(qint64 usedBytes, qint64 maxBytes, qint64 pendingBytes);

// report.pdf, report (2).pdf, report (3).pdf ... the first whose folder + "/" + name does not
// exist; a name without "." gets " (n)" at its end; an empty name comes back as it is.
QString uniqueDownloadName(const QString &folder, const QString &name,
                           const std::function<bool(const QString &path)> &exists);

// An http or https address with a host: the only kind the page may hand over for a download or
// a video.
bool isWebAddress(const QString &url);
// A file of a folder listing: an address on the cloud's own domain as it is, anything else a path
// below the gateway's file root.
QString folderFileUrl(const QString &accLocation, const QString &gatewayBase);

struct FileEntry {
    QString url;
    QString name;
    qint64 size = 0;
};

// "data" of the folder listing: objects with "fileName", "accLocation" and a number "totalSize";
// other entries are skipped, negative sizes count 0, file URLs per folderFileUrl.
QList<FileEntry> parseFolderFiles(const QJsonValue &data, const QString &gatewayBase);
qint64 totalSize(const QList<FileEntry> &files);

// The page's mixed selection {"files": [{"url", "name", "size"}], "folders": [ids]}; text that is
// not JSON gives empty lists.
struct Selection {
    QList<FileEntry> files;
    QStringList folders;
};
Selection parseSelection(const QString &text);

// Task-table rows from a task's JSON text (the queues' taskJson), stamped with uid and now.
void fillDownloadRow(TaskInfo *row, const QJsonObject &task, const QString &uid, const QString &now);
void fillUploadRow(TaskInfo *row, const QJsonObject &task, const QString &uid, int loginFlag, const QString &now);
// The columns a progress report rewrites.
void fillProgressRow(TaskInfo *row, const QString &taskId, qint64 processed, const QString &status,
                     const QString &speed, const QString &now);

} // namespace CloudDiskRules
