#pragma once

#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

// Packs and unpacks the desktop archives off the GUI thread. Jobs wait in four parallel lists
// (path, kind, cloud url, cloud id); the loop sleeps until one is queued, and results go out as
// queued signals.
class SyncDataProcThread final : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncDataProcThread)
public:
    // SyncJobKind
    static constexpr const char *kPackJob = "0";
    static constexpr const char *kUnpackJob = "1";
    // The pause after each job taken.
    static constexpr int kPollIntervalMs = 5;

    explicit SyncDataProcThread(QObject *parent = nullptr);
    ~SyncDataProcThread() override;

    void addCompressJob(const QString &path);
    void addDecompressJob(const QString &fileUrl, const QString &path, const QString &fileId);
    // The loop ends after the job in hand and its pause; queued jobs are dropped.
    void stop();

Q_SIGNALS:
    void signalCompressSuccess(const QString &destPath);
    void signalDecompressionSuccess(const QString &destPath, const QString &fileUrl, const QString &fullpath,
                                    const QString &fileId);

protected:
    void run() override;

private:
    // Written by the GUI thread, read by the loop.
    std::atomic<bool> running{true};
    QMutex jobLock;
    QWaitCondition jobQueued;
    QStringList jobPaths;
    QStringList jobKinds;
    QStringList jobFileUrls;
    QStringList jobFileIds;
};
