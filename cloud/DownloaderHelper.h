#pragma once

#include "cloud/DownloadState.h"

#include <QList>
#include <QObject>
#include <QString>

class DownloadTask;

// The download queue: at most three downloads run at once, the rest wait in list order.
// Tasks leave the list on cancel and success (or clearTasks) and are deleted once their thread
// has ended.
class DownloaderHelper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloaderHelper)
public:
    static constexpr int kMaxRunning = 3;

    static DownloaderHelper *getInstance();

    bool addTask(QObject *receiver, const QString &url, qint64 size, const QString &fileName, const QString &saveDir,
                 const QString &fileId, bool isSyncTask);
    bool addNormalTask(QObject *receiver, const QString &url, qint64 size, const QString &fileName,
                       const QString &saveDir, const QString &fileId);
    bool addPausedTask(QObject *receiver, const QString &url, qint64 size, const QString &fileName,
                       qint64 processSize);

    bool startTask(const QString &taskId);
    bool pauseTask(const QString &taskId);
    bool cancelTask(const QString &taskId);
    bool startAll();
    bool pauseAll();
    bool cancelAll();
    bool stopAll();
    void clearTasks();
    // Every task's thread ends its run and is waited for; at the program's end.
    void stopThreads();

    DownloadTask *findTask(const QString &taskId) const;
    int runningCount() const;
    QString taskJson(const QString &taskId) const;
    QString taskListJson() const;
    QString finishedListJson() const;

Q_SIGNALS:
    void signalTaskFinish(QString url, QString fullPath, QString fileId, bool isSyncTask);

public Q_SLOTS:
    void onStateChange(const QString &url, DownloadState state);

private:
    DownloaderHelper() = default;
    DownloadTask *makeTask(QObject *receiver, const QString &url, qint64 size, const QString &fileName,
                           const QString &saveDir, const QString &fileId, bool isSyncTask);
    void reserveTarget(DownloadTask *task);
    void startNext();
    void drop(DownloadTask *task);

    QList<DownloadTask *> m_tasks;
};
