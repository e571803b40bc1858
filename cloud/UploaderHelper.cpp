/*
 * Keeps the list of uploads and decides which of them may run. A task enters through makeTask,
 * which connects its signals to the queue, and is known by its path and folder id joined together.
 * Starting, pausing and cancelling change the task's state at once, and runningCount reads those
 * states to tell whether a slot is free. A task's own reports come back through onStateChange,
 * which announces a success, takes ended tasks out of the list and lets fillSlot start a waiting
 * one.
 */
#include "cloud/UploaderHelper.h"

#include "cloud/DownloadState.h"
#include "cloud/TransferRules.h"
#include "cloud/UploaderTask.h"
#include "core/DataBase.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

UploaderHelper *UploaderHelper::getInstance()
{
    static UploaderHelper *s = [] {
        // The queue lives to the end of the process; its threads must not: they read globals
        // that go after the application object.
        qAddPostRoutine([] { getInstance()->stopThreads(); });
        return new UploaderHelper;
    }();
    return s;
}

void UploaderHelper::stopThreads()
{
    // Dropped tasks whose run is still ending are children too.
    for (UploaderTask *task : findChildren<UploaderTask *>(QString(), Qt::FindDirectChildrenOnly)) {
        task->requestInterruption();
        // Ends a run that sits in its event loop. An MD5 run has no loop, so wait() lasts until
        // the sum returns.
        task->quit();
        task->wait();
    }
}

UploaderTask *UploaderHelper::makeTask(QObject *owner, const QString &filePath, const QString &folderId,
                                       int loginFlag)
{
    auto *task = new UploaderTask(this);
    task->setFilePath(filePath);
    task->setFolderId(folderId);
    task->setLoginFlag(loginFlag);
    task->setReceiver(owner);
    connect(task, &UploaderTask::signalStateChange, this, &UploaderHelper::onStateChange);
    connect(task, &UploaderTask::signalUploadIdChange, this, &UploaderHelper::onUploadIdChange);
    m_tasks.append(task);
    return task;
}

bool UploaderHelper::addTask(QObject *owner, const QString &filePath, const QString &folderId, int loginFlag,
                             bool isSyncTask)
{
    // The same file may be queued for two folders, since the ids differ; the same file and folder
    // twice is refused.
    if (findTask(filePath + folderId))
        return false;
    UploaderTask *task = makeTask(owner, filePath, folderId, loginFlag);
    task->setSyncTask(isSyncTask);
    if (runningCount() < kMaxRunning)
        task->startNewTask();
    return true;
}

bool UploaderHelper::addNormalTask(QObject *owner, const QString &filePath, const QString &folderId, int loginFlag)
{
    return addTask(owner, filePath, folderId, loginFlag, false);
}

bool UploaderHelper::addPausedTask(QObject *owner, const QString &filePath, const QString &folderId,
                                   qint64 processSize, int loginFlag, const QString &uploadId)
{
    if (findTask(filePath + folderId))
        return false;
    UploaderTask *task = makeTask(owner, filePath, folderId, loginFlag);
    // Size and upload id go in before pauseTask, so that a report sent by it already carries the
    // restored progress. The MD5 is not restored; the first start computes it.
    task->setProcessSize(processSize);
    task->setUploadId(uploadId);
    task->pauseTask();
    return true;
}

UploaderTask *UploaderHelper::findTask(const QString &taskId) const
{
    if (taskId.isEmpty())
        return nullptr;
    for (UploaderTask *task : m_tasks) {
        if (task->taskId() == taskId)
            return task;
    }
    return nullptr;
}

QString UploaderHelper::taskJson(const QString &taskId) const
{
    UploaderTask *task = findTask(taskId);
    if (!task)
        return QString();
    // QJsonObject writes its keys in ascending order, which is the order the page expects.
    const QJsonObject o{{"taskid", task->taskId()},
                        {"fileName", task->fileName()},
                        {"fileSize", double(task->fileSize())},
                        {"filePath", task->filePath()},
                        {"folderId", task->folderId()},
                        {"processSize", double(task->processSize())},
                        {"percent", QString()},
                        {"speed", task->speedText()},
                        {"status", task->stateText()},
                        {"uploadId", task->uploadId()}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString UploaderHelper::taskListJson() const
{
    if (m_tasks.isEmpty())
        return QString();
    QJsonArray list;
    for (UploaderTask *task : m_tasks) {
        list.append(QJsonObject{{"fileName", task->fileName()},
                                {"fileSize", double(task->fileSize())},
                                {"percent", QString()},
                                {"processSize", double(task->processSize())},
                                {"speed", task->speedText()},
                                {"status", task->stateText()},
                                {"taskid", task->taskId()}});
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// Counts states, not threads: a task waiting for its upload id counts though it has no thread,
// while a paused one whose run is still ending does not.
int UploaderHelper::runningCount() const
{
    int n = 0;
    for (UploaderTask *task : m_tasks)
        n += task->state() == Processing ? 1 : 0;
    return n;
}

void UploaderHelper::fillSlot()
{
    if (runningCount() >= kMaxRunning)
        return;
    // The states stand in list order, so the index found in them is also the task's index in
    // m_tasks. One call starts at most one task.
    QList<int> states;
    for (UploaderTask *task : qAsConst(m_tasks))
        states << task->state();
    const int i = TransferRules::firstStartable(states);
    if (i >= 0)
        m_tasks.at(i)->startTask();
}

bool UploaderHelper::startTask(const QString &taskId)
{
    UploaderTask *task = findTask(taskId);
    if (!task)
        return false;
    if (runningCount() > kMaxRunning - 1)
        task->resetToWait();
    else
        task->startTask();
    return true;
}

bool UploaderHelper::pauseTask(const QString &taskId)
{
    UploaderTask *task = findTask(taskId);
    if (!task)
        return false;
    task->pauseTask();
    // pauseTask has already set the state to Stop, so the slot counts as free here although the
    // paused run may still be ending.
    fillSlot();
    return true;
}

bool UploaderHelper::cancelTask(const QString &taskId)
{
    UploaderTask *task = findTask(taskId);
    if (!task)
        return false;
    // The task stays in the list until its clean-up run ends and reports Cancel; onStateChange
    // drops it then.
    task->cancelTask();
    fillSlot();
    return true;
}

bool UploaderHelper::startAll()
{
    const QList<UploaderTask *> tasks = m_tasks;
    for (UploaderTask *task : tasks) {
        const int s = task->state();
        if (s != Wait && s != Stop && s != Fail)
            continue;
        // Counted anew for each task, because startTask sets Processing at once. With five stopped
        // tasks and none running, the first three start and the other two are set to Wait.
        if (runningCount() > kMaxRunning - 1)
            task->resetToWait();
        else
            task->startTask();
    }
    return true;
}

bool UploaderHelper::pauseAll()
{
    // No fillSlot in this loop: it could start a waiting task just as all are being paused.
    const QList<UploaderTask *> tasks = m_tasks;
    for (UploaderTask *task : tasks)
        task->pauseTask();
    return true;
}

bool UploaderHelper::cancelAll()
{
    // Walks a copy, because drop removes from m_tasks during the loop. The clean-up runs go on
    // after the tasks have left the list.
    const QList<UploaderTask *> tasks = m_tasks;
    for (UploaderTask *task : tasks) {
        task->cancelTask();
        drop(task);
    }
    return true;
}

void UploaderHelper::clearTasks()
{
    const QList<UploaderTask *> tasks = m_tasks;
    for (UploaderTask *task : tasks)
        drop(task);
}

// A dropped task may still have a run (or its clean-up) on the way: it goes once nothing of it
// is left running.
void UploaderHelper::drop(UploaderTask *task)
{
    m_tasks.removeAll(task);
    // From here the queue no longer hears the task, so an upload dropped while running can still
    // finish but brings no signalUploadFinish.
    disconnect(task, &UploaderTask::signalStateChange, this, &UploaderHelper::onStateChange);
    connect(task, &UploaderTask::signalStateChange, task, [task](const QString &, int state) {
        if (state != Processing && !task->isRunning())
            task->deleteLater();
    });
    // Covers a task that has already ended and may never report again. deleteLater is needed
    // because drop can be called from inside the task's own signal.
    const int s = task->state();
    if (!task->isRunning() && s != Processing)
        task->deleteLater();
}

void UploaderHelper::onStateChange(const QString &taskId, int state)
{
    UploaderTask *task = findTask(taskId);
    if (!task)
        return;
    // A failed task matches neither branch: it stays in the list and can be started again by its
    // id.
    if (state == Cancel) {
        drop(task);
    } else if (state == Success) {
        Q_EMIT signalUploadFinish(task->fileUrl(), task->filePath(), task->fileId(), task->isSyncTask());
        drop(task);
        fillSlot();
    }
}

void UploaderHelper::onUploadIdChange(const QString &taskId, const QString &uploadId)
{
    // Stored so that an upload taken up again through addPausedTask can be given the id it had.
    DataBase::getInstance()->updateTaskUploadId(taskId, uploadId);
}
