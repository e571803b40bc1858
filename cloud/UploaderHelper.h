#pragma once

#include <QList>
#include <QObject>
#include <QString>

class UploaderTask;

// The upload queue: at most three uploads run at once, the rest wait in list order. Dropped tasks
// are deleted once their thread has ended.
class UploaderHelper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UploaderHelper)
public:
    static constexpr int kMaxRunning = 3;

    static UploaderHelper *getInstance();

    bool addTask(QObject *owner, const QString &filePath, const QString &folderId, int loginFlag, bool isSyncTask);
    bool addNormalTask(QObject *owner, const QString &filePath, const QString &folderId, int loginFlag);
    bool addPausedTask(QObject *owner, const QString &filePath, const QString &folderId, qint64 processSize,
                       int loginFlag, const QString &uploadId);

    UploaderTask *findTask(const QString &taskId) const;
    QString taskJson(const QString &taskId) const;
    QString taskListJson() const;

    bool startTask(const QString &taskId);
    bool pauseTask(const QString &taskId);
    bool cancelTask(const QString &taskId);
    bool startAll();
    bool pauseAll();
    bool cancelAll();
    void clearTasks();
    int runningCount() const;
    // Every task's thread ends its run and is waited for; at the program's end.
    void stopThreads();

Q_SIGNALS:
    // In this order: the file's cloud URL, the local path, the cloud file id, the sync flag.
    void signalUploadFinish(QString fileUrl, QString filePath, QString fileId, bool isSyncTask);

public Q_SLOTS:
    void onStateChange(const QString &taskId, int state);
    void onUploadIdChange(const QString &taskId, const QString &uploadId);

private:
    UploaderHelper() = default;
    UploaderTask *makeTask(QObject *owner, const QString &filePath, const QString &folderId, int loginFlag);
    void fillSlot();
    void drop(UploaderTask *task);

    QList<UploaderTask *> m_tasks;
};
