/*
 * Runs archive jobs one at a time, in the order they were queued, on a thread of its own. The add
 * calls append one entry to each of the six lists under jobLock and wake run, which takes the
 * first entries under the same lock, works with the lock released and emits the signal of that
 * kind. Entry n of each list belongs to job n, so an append or a take has to cover all six.
 * Clearing running ends the loop.
 */
#include "desktop/SyncDataProcThread.h"

#include "core/FileUtils.h"
#include "core/StoreCandidate.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

SyncDataProcThread::SyncDataProcThread(QObject *parent) : QThread(parent) {}

SyncDataProcThread::~SyncDataProcThread()
{
    // stop has to come first: wait alone would block for good on a loop asleep for want of jobs. A
    // job in hand is still finished before wait returns.
    stop();
    wait();
}

void SyncDataProcThread::addCompressJob(const QString &path)
{
    QMutexLocker lock(&jobLock);
    jobPaths.append(path);
    jobKinds.append(QLatin1String(kPackJob));
    // Fills a place this kind does not use. Without it the lists would differ in length and the
    // next job's url would slide onto this one.
    jobFileUrls.append(QStringLiteral(" "));
    jobFileIds.append(QStringLiteral(" "));
    jobTargets.append(QString());
    jobLimits.append(-1);
    jobQueued.wakeOne();
}

void SyncDataProcThread::addDecompressJob(const QString &fileUrl, const QString &path, const QString &fileId)
{
    QMutexLocker lock(&jobLock);
    jobPaths.append(path);
    jobKinds.append(QLatin1String(kUnpackJob));
    jobFileUrls.append(fileUrl);
    jobFileIds.append(fileId);
    jobTargets.append(QString());
    jobLimits.append(-1);
    jobQueued.wakeOne();
}

void SyncDataProcThread::addRestoreJob(const QString &fileUrl, const QString &path, const QString &fileId,
                                       const QString &target, qint64 maxBytes)
{
    QMutexLocker lock(&jobLock);
    jobPaths.append(path);
    jobKinds.append(QLatin1String(kRestoreJob));
    jobFileUrls.append(fileUrl);
    jobFileIds.append(fileId);
    jobTargets.append(target);
    jobLimits.append(maxBytes);
    jobQueued.wakeOne();
}

void SyncDataProcThread::stop()
{
    QMutexLocker lock(&jobLock);
    running.store(false);
    jobQueued.wakeAll();
}

void SyncDataProcThread::run()
{
    while (running.load()) {
        QString path;
        QString kind;
        QString fileUrl;
        QString fileId;
        QString target;
        qint64 limit = -1;
        {
            QMutexLocker lock(&jobLock);
            // Tested again after each wake, since a wait can end with no job queued and stop wakes
            // the loop too.
            while (running.load() && jobPaths.isEmpty() && jobKinds.isEmpty() && jobFileUrls.isEmpty() &&
                   jobFileIds.isEmpty())
                jobQueued.wait(&jobLock);
            if (!running.load())
                break;
            if (!jobPaths.isEmpty())
                path = jobPaths.takeFirst();
            if (!jobKinds.isEmpty())
                kind = jobKinds.takeFirst();
            if (!jobFileUrls.isEmpty())
                fileUrl = jobFileUrls.takeFirst();
            if (!jobFileIds.isEmpty())
                fileId = jobFileIds.takeFirst();
            if (!jobTargets.isEmpty())
                target = jobTargets.takeFirst();
            if (!jobLimits.isEmpty())
                limit = jobLimits.takeFirst();
        }
        // tar runs outside the lock, so the GUI thread can queue while it works.
        if (!path.isEmpty()) {
            if (kind == QLatin1String(kPackJob)) {
                Q_EMIT signalCompressSuccess(FileUtils::tarGz(path));
            } else if (kind == QLatin1String(kUnpackJob)) {
                const QString folder = FileUtils::untarGz(path);
                QFile::remove(path);
                Q_EMIT signalDecompressionSuccess(folder, fileUrl, path, fileId);
            } else if (kind == QLatin1String(kRestoreJob)) {
                // An empty folder counts as a failed unpack: prepare is skipped and the signal
                // carries an empty path.
                const bool unpacked = !FileUtils::untarGz(path, limit).isEmpty();
                QFile::remove(path);
                const QString prepared =
                    unpacked ? StoreCandidate::prepare(QFileInfo(path).absolutePath(), target, limit) : QString();
                Q_EMIT signalRestorePrepared(prepared, fileUrl, path, fileId);
            }
        }
        if (running.load())
            msleep(kPollIntervalMs);
    }
}
