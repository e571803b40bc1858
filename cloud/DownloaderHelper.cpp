/*
 * Keeps the list of downloads and decides which of them run, with the url serving as each task's
 * id. New tasks pass through makeTask, which settles the target file name, and addTask starts them
 * at once while fewer than kMaxRunning are Processing. Tasks report back through onStateChange,
 * which removes finished ones and hands the slot to startNext. The list has no lock, so calls
 * belong on the thread this object lives in.
 */
#include "cloud/DownloaderHelper.h"

#include "cloud/DownloadTask.h"
#include "cloud/TransferRules.h"
#include "core/DataBase.h"
#include "core/PublicUtils.h"
#include "core/TaskInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

DownloaderHelper *DownloaderHelper::getInstance()
{
    // The post routine calls getInstance() again only when the application object is being
    // destroyed; by then the static is set, so the initialiser is not entered twice.
    static DownloaderHelper *s = [] {
        // As the upload queue: no thread of it outlives the application object.
        qAddPostRoutine([] { getInstance()->stopThreads(); });
        return new DownloaderHelper;
    }();
    return s;
}

void DownloaderHelper::stopThreads()
{
    // The search goes over the children and not m_tasks, because drop() takes a task off the list
    // while its thread may still be running.
    for (DownloadTask *task : findChildren<DownloadTask *>(QString(), Qt::FindDirectChildrenOnly)) {
        task->requestInterruption();
        task->quit();
        task->wait();
    }
}

DownloadTask *DownloaderHelper::makeTask(QObject *receiver, const QString &url, qint64 size, const QString &fileName,
                                         const QString &saveDir, const QString &fileId, bool isSyncTask)
{
    auto *task = new DownloadTask(this);
    task->setUrl(url);
    task->setFileSize(size);
    task->setFileName(fileName);
    task->setSaveDir(saveDir);
    task->setFileId(fileId);
    task->setSyncTask(isSyncTask);
    task->setReceiver(receiver);
    connect(task, &DownloadTask::signalStateChange, this, &DownloaderHelper::onStateChange);
    // The name and folder must be set by now, as reserveTarget reads the full path, and the append
    // comes after it so that the task does not clash with itself.
    reserveTarget(task);
    m_tasks.append(task);
    return task;
}

// Two queued downloads must never write one ".tmp": a later task whose target is already held by
// another gets the first free "name(n).ext" in that folder.
void DownloaderHelper::reserveTarget(DownloadTask *task)
{
    const QString path = task->fullPath();
    const QString folder = QFileInfo(path).path();
    QStringList held;
    bool clash = false;
    for (DownloadTask *other : qAsConst(m_tasks)) {
        const QString otherPath = other->fullPath();
        if (QFileInfo(otherPath).path() == folder)
            held << QFileInfo(otherPath).fileName();
        clash = clash || otherPath == path;
    }
    // A file that merely exists on disk is no clash; disk names count only once another task holds
    // the same path. With a.txt queued and a(1).txt on disk, a second a.txt must avoid both.
    if (!clash)
        return;
    held << QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    task->setFileName(TransferRules::uniqueFileName(task->fileName(), held));
}

bool DownloaderHelper::addTask(QObject *receiver, const QString &url, qint64 size, const QString &fileName,
                               const QString &saveDir, const QString &fileId, bool isSyncTask)
{
    if (findTask(url))
        return false;
    DownloadTask *task = makeTask(receiver, url, size, fileName, saveDir, fileId, isSyncTask);
    // With no free slot the task just stays in the list, and true still means it was added.
    if (runningCount() < kMaxRunning)
        task->startTask();
    return true;
}

bool DownloaderHelper::addNormalTask(QObject *receiver, const QString &url, qint64 size, const QString &fileName,
                                     const QString &saveDir, const QString &fileId)
{
    return addTask(receiver, url, size, fileName, saveDir, fileId, false);
}

bool DownloaderHelper::addPausedTask(QObject *receiver, const QString &url, qint64 size, const QString &fileName,
                                     qint64 processSize)
{
    if (findTask(url))
        return false;
    DownloadTask *task = makeTask(receiver, url, size, fileName, QString(), QString(), false);
    task->setProcessSize(processSize);
    task->stopTask();
    return true;
}

bool DownloaderHelper::startTask(const QString &taskId)
{
    DownloadTask *task = findTask(taskId);
    if (!task)
        return false;
    if (runningCount() >= kMaxRunning)
        task->setWaiting();
    else
        task->startTask();
    return true;
}

bool DownloaderHelper::pauseTask(const QString &taskId)
{
    DownloadTask *task = findTask(taskId);
    if (!task)
        return false;
    task->stopTask();
    startNext();
    return true;
}

bool DownloaderHelper::cancelTask(const QString &taskId)
{
    DownloadTask *task = findTask(taskId);
    if (!task)
        return false;
    task->cancelTask();
    // onStateChange drops a cancelled task without starting another, so the freed slot is filled
    // here.
    startNext();
    return true;
}

bool DownloaderHelper::startAll()
{
    const QList<DownloadTask *> tasks = m_tasks;
    for (DownloadTask *task : tasks) {
        const DownloadState s = task->state();
        if (s != Wait && s != Stop && s != Fail)
            continue;
        // Counted anew for each task, as every start can use up a slot.
        if (runningCount() >= kMaxRunning)
            task->setWaiting();
        else
            task->startTask();
    }
    return true;
}

bool DownloaderHelper::pauseAll()
{
    // No startNext here: it would start a waiting task while the others are being paused.
    const QList<DownloadTask *> tasks = m_tasks;
    for (DownloadTask *task : tasks)
        task->stopTask();
    return true;
}

bool DownloaderHelper::cancelAll()
{
    // cancelTask can lead through onStateChange to drop(), which shortens m_tasks, so the loop
    // runs over a copy.
    const QList<DownloadTask *> tasks = m_tasks;
    for (DownloadTask *task : tasks)
        task->cancelTask();
    return true;
}

bool DownloaderHelper::stopAll()
{
    const QList<DownloadTask *> tasks = m_tasks;
    for (DownloadTask *task : tasks) {
        if (task->isSyncTask())
            task->cancelTask();
        else
            task->stopTask();
    }
    return true;
}

void DownloaderHelper::clearTasks()
{
    const QList<DownloadTask *> tasks = m_tasks;
    for (DownloadTask *task : tasks)
        drop(task);
}

void DownloaderHelper::drop(DownloadTask *task)
{
    m_tasks.removeAll(task);
    disconnect(task, nullptr, this, nullptr);
    // Destroying a QThread that is still running aborts the program, so a live one is deleted when
    // it finishes. The idle one also goes by deleteLater, because drop() can be running inside
    // that task's own signal.
    if (task->isRunning())
        connect(task, &QThread::finished, task, &QObject::deleteLater);
    else
        task->deleteLater();
}

DownloadTask *DownloaderHelper::findTask(const QString &taskId) const
{
    if (taskId.isEmpty())
        return nullptr;
    for (DownloadTask *task : m_tasks) {
        if (task->taskId() == taskId)
            return task;
    }
    return nullptr;
}

int DownloaderHelper::runningCount() const
{
    int n = 0;
    for (DownloadTask *task : m_tasks)
        n += task->state() == Processing ? 1 : 0;
    return n;
}

void DownloaderHelper::startNext()
{
    if (runningCount() >= kMaxRunning)
        return;
    // The states have the same order as m_tasks, so the index found in them picks the task; a
    // negative index means none can start. One call starts at most one task.
    QList<int> states;
    for (DownloadTask *task : qAsConst(m_tasks))
        states << task->state();
    const int i = TransferRules::firstStartable(states);
    if (i >= 0)
        m_tasks.at(i)->startTask();
}

namespace {

QJsonObject taskObject(DownloadTask *task)
{
    // Sizes go out as JSON numbers held in a double, exact up to 2^53 bytes.
    return QJsonObject{{"taskid", task->taskId()},
                       {"fileName", task->fileName()},
                       {"fileSize", double(task->fileSize())},
                       {"processSize", double(task->processSize())},
                       {"percent", QString()},
                       {"speed", task->speedText()},
                       {"status", task->stateText()}};
}

} // namespace

QString DownloaderHelper::taskJson(const QString &taskId) const
{
    DownloadTask *task = findTask(taskId);
    if (!task)
        return QString();
    QJsonObject o = taskObject(task);
    o.insert(QStringLiteral("filepath"), task->fullPath());
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString DownloaderHelper::taskListJson() const
{
    // An empty queue gives an empty string, not "[]"; finishedListJson gives "[]" when it has no
    // rows.
    if (m_tasks.isEmpty())
        return QString();
    QJsonArray list;
    for (DownloadTask *task : m_tasks)
        list.append(taskObject(task));
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

QString DownloaderHelper::finishedListJson() const
{
    const QString uid = PublicUtils::getInstance()->getUserInfo()->getUuid();
    QList<TaskInfo *> rows;
    DataBase::getInstance()->selectTasks(uid, 2, &rows);
    DataBase::getInstance()->selectTasks(uid, 1, &rows);
    QJsonArray list;
    for (TaskInfo *row : qAsConst(rows)) {
        if (row->getStatus() == QLatin1String("success")) {
            list.append(QJsonObject{{"id", row->getTaskId()},
                                    {"fileName", row->getFileName()},
                                    {"fileSize", double(row->getFileSize())},
                                    {"type", row->getType()},
                                    {"loginFlag", row->getLoginFlag()},
                                    {"folderId", row->getFolderId()},
                                    {"updatetime", row->getUpdateTime()}});
        }
    }
    qDeleteAll(rows);
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

void DownloaderHelper::onStateChange(const QString &url, DownloadState state)
{
    DownloadTask *task = findTask(url);
    if (!task)
        return;
    // Other states leave the task in the list, so a stopped or failed one can be started again.
    if (state == Cancel) {
        drop(task);
    } else if (state == Success) {
        // Emitted while the task is still listed, so a directly connected slot can look it up by
        // url, but cannot add the same url again yet.
        Q_EMIT signalTaskFinish(url, task->fullPath(), task->fileId(), task->isSyncTask());
        drop(task);
        startNext();
    }
}
