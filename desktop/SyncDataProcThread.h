#pragma once

#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

// Packs and unpacks the desktop archives off the GUI thread. Jobs wait in parallel lists (path,
// kind, cloud url, cloud id, restore target, size bound); the loop sleeps until one is queued, and
// results go out as queued signals.
class SyncDataProcThread final : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncDataProcThread)
public:
    // SyncJobKind
    static constexpr const char *kPackJob = "0";
    static constexpr const char *kUnpackJob = "1";
    // The settings archive: unpacked within a bound and its store checked before anything of it
    // goes near the teacher's store.
    static constexpr const char *kRestoreJob = "2";
    // The pause after each job taken.
    static constexpr int kPollIntervalMs = 5;

    explicit SyncDataProcThread(QObject *parent = nullptr);
    ~SyncDataProcThread() override;

    void addCompressJob(const QString &path);
    void addDecompressJob(const QString &fileUrl, const QString &path, const QString &fileId);
    // target: the teacher's store file; maxBytes bounds what the archive may unpack to.
    void addRestoreJob(const QString &fileUrl, const QString &path, const QString &fileId, const QString &target,
                       qint64 maxBytes);
    // The loop ends after the job in hand and its pause; queued jobs are dropped.
    void stop();

Q_SIGNALS:
    void signalCompressSuccess(const QString &destPath);
    void signalDecompressionSuccess(const QString &destPath, const QString &fileUrl, const QString &fullpath,
                                    const QString &fileId);
    // prepared: the checked store beside the target, to be renamed over it; empty when refused.
    void signalRestorePrepared(const QString &prepared, const QString &fileUrl, const QString &fullpath,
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
    QStringList jobTargets;
    QList<qint64> jobLimits;
};
