/*
 * Runs the background worker that packs folders into archives and unpacks them, against real files
 * in a temporary folder. For each test init() builds a fresh folder, a started worker and a relay,
 * and cleanup() takes them down again. A test queues jobs, lets its event loop run until the relay
 * has passed the worker's signals on, then checks the signal arguments and the files on disk.
 */
#include "desktop/SyncDataProcThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The worker emits from its own thread. Its signals reach the test through queued connections
// to this relay, which lives on the test's thread, so the spies are only ever touched there.
class WorkerSignals : public QObject
{
    Q_OBJECT
public:
    explicit WorkerSignals(SyncDataProcThread *worker)
    {
        connect(worker, &SyncDataProcThread::signalCompressSuccess, this, &WorkerSignals::compressed,
                Qt::QueuedConnection);
        connect(worker, &SyncDataProcThread::signalDecompressionSuccess, this, &WorkerSignals::decompressed,
                Qt::QueuedConnection);
    }
Q_SIGNALS:
    void compressed(const QString &destPath);
    void decompressed(const QString &destPath, const QString &fileUrl, const QString &fullpath, const QString &fileId);
};

class TestSyncWorker : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void packJobsInOrder();
    void archiveNameStopsAtFirstDot();
    void unpackRestoresAndDeletesArchive();
    void missingArchiveReportsJob();
    void emptyPathConsumed();
    void stopWhileIdle();

private:
    // Creates the parent folders as needed and has the data on disk when it returns, as the file
    // closes with the function. A failed QVERIFY leaves only this helper, so the calling test goes
    // on, though it is marked as failed.
    static void writeFile(const QString &path, const QByteArray &data)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    QTemporaryDir *dir = nullptr;
    SyncDataProcThread *worker = nullptr;
    WorkerSignals *relay = nullptr;
};

void TestSyncWorker::init()
{
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    worker = new SyncDataProcThread;
    // The relay is connected before the thread starts and before any job is added, so no result
    // can go unheard.
    relay = new WorkerSignals(worker);
    worker->start();
}

void TestSyncWorker::cleanup()
{
    // The worker goes first: once its thread has ended, nothing can emit to the relay or write
    // into the folder while those two are removed. Qt Test also calls cleanup() after a failed
    // test, so a job may still be under way here.
    delete worker; // stops and waits
    worker = nullptr;
    delete relay;
    relay = nullptr;
    delete dir;
    dir = nullptr;
}

void TestSyncWorker::packJobsInOrder()
{
    writeFile(dir->filePath(QStringLiteral("first/a.txt")), "one");
    writeFile(dir->filePath(QStringLiteral("second/b.txt")), "two");
    QSignalSpy spy(relay, &WorkerSignals::compressed);
    worker->addCompressJob(dir->filePath(QStringLiteral("first")));
    worker->addCompressJob(dir->filePath(QStringLiteral("second")));
    // Waiting has to run the event loop, because the relay's queued signals are delivered only
    // there. The order of the two entries shows that jobs are handled first in, first out.
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 20000);
    // The archive lies beside the folder it was made from, not inside it.
    QCOMPARE(spy.at(0).at(0).toString(), dir->filePath(QStringLiteral("first.tar.gz")));
    QCOMPARE(spy.at(1).at(0).toString(), dir->filePath(QStringLiteral("second.tar.gz")));
    QVERIFY(QFileInfo(dir->filePath(QStringLiteral("first.tar.gz"))).size() > 0);
    QVERIFY(QFileInfo(dir->filePath(QStringLiteral("second.tar.gz"))).size() > 0);
}

void TestSyncWorker::archiveNameStopsAtFirstDot()
{
    writeFile(dir->filePath(QStringLiteral("a.b.c/x.txt")), "x");
    QSignalSpy spy(relay, &WorkerSignals::compressed);
    worker->addCompressJob(dir->filePath(QStringLiteral("a.b.c")));
    // A job that finishes before wait() begins is not missed: its queued signal stays pending
    // until this thread handles events.
    QVERIFY(spy.wait(20000));
    // The name is cut at the first dot of the folder's name, so "a.b.c" gives "a.tar.gz" and not
    // "a.b.tar.gz".
    QCOMPARE(spy.at(0).at(0).toString(), dir->filePath(QStringLiteral("a.tar.gz")));
    QVERIFY(QFile::exists(dir->filePath(QStringLiteral("a.tar.gz"))));
}

void TestSyncWorker::unpackRestoresAndDeletesArchive()
{
    // An archive of a folder "desk" holding one file, as the pack side makes it.
    writeFile(dir->filePath(QStringLiteral("src/desk/note.txt")), "hello");
    QProcess tar;
    // Running tar inside src stores the relative path desk/note.txt. The archive itself goes one
    // level higher, so the unpacked folder cannot be mistaken for the source in src/desk.
    tar.setWorkingDirectory(dir->filePath(QStringLiteral("src")));
    tar.start(QStringLiteral("tar"),
              {QStringLiteral("-czf"), dir->filePath(QStringLiteral("desk.tar.gz")), QStringLiteral("desk")});
    QVERIFY(tar.waitForFinished(20000));
    QCOMPARE(tar.exitCode(), 0);

    QSignalSpy spy(relay, &WorkerSignals::decompressed);
    const QString archive = dir->filePath(QStringLiteral("desk.tar.gz"));
    worker->addDecompressJob(QStringLiteral("https://127.0.0.1/f/desk"), archive, QStringLiteral("id-7"));
    QVERIFY(spy.wait(20000));
    const QList<QVariant> args = spy.at(0);
    // The first argument is the folder that was unpacked, the archive's path without ".tar.gz";
    // the other three return the job's own values so that a receiver can tell which job ended.
    QCOMPARE(args.at(0).toString(), dir->filePath(QStringLiteral("desk")));
    QCOMPARE(args.at(1).toString(), QStringLiteral("https://127.0.0.1/f/desk"));
    QCOMPARE(args.at(2).toString(), archive);
    QCOMPARE(args.at(3).toString(), QStringLiteral("id-7"));
    QFile note(dir->filePath(QStringLiteral("desk/note.txt")));
    QVERIFY(note.open(QIODevice::ReadOnly));
    QCOMPARE(note.readAll(), QByteArray("hello"));
    // A successful unpack uses the archive up.
    QVERIFY(!QFile::exists(archive));
}

void TestSyncWorker::missingArchiveReportsJob()
{
    QSignalSpy spy(relay, &WorkerSignals::decompressed);
    const QString archive = dir->filePath(QStringLiteral("gone.tar.gz"));
    worker->addDecompressJob(QStringLiteral("u-1"), archive, QStringLiteral("f-1"));
    QVERIFY(spy.wait(20000));
    // An empty destination is how a failure is told: the signal still comes, with the job's
    // values, so nobody waits for it in vain.
    QCOMPARE(spy.at(0).at(0).toString(), QString());
    QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("u-1"));
    QCOMPARE(spy.at(0).at(2).toString(), archive);
    QCOMPARE(spy.at(0).at(3).toString(), QStringLiteral("f-1"));
}

void TestSyncWorker::emptyPathConsumed()
{
    // A job without a path is used up without a signal; the next job still runs and reports.
    writeFile(dir->filePath(QStringLiteral("after/x")), "x");
    QSignalSpy packs(relay, &WorkerSignals::compressed);
    QSignalSpy unpacks(relay, &WorkerSignals::decompressed);
    worker->addDecompressJob(QStringLiteral("u"), QString(), QStringLiteral("f"));
    worker->addCompressJob(dir->filePath(QStringLiteral("after")));
    QVERIFY(packs.wait(20000));
    QCOMPARE(packs.at(0).at(0).toString(), dir->filePath(QStringLiteral("after.tar.gz")));
    // With jobs taken in the order they were added, a signal from the empty one would have arrived
    // before the pack signal, so a count of zero means something here.
    QCOMPARE(unpacks.count(), 0);
}

void TestSyncWorker::stopWhileIdle()
{
    QVERIFY(worker->isRunning());
    worker->stop();
    // An idle thread has to be woken to notice the stop. The time limit turns a thread that sleeps
    // on into a failure instead of a hang, and cleanup() then deletes a worker that has already
    // ended.
    QVERIFY(worker->wait(5000));
    QVERIFY(worker->isFinished());
}

// Queued signals and QProcess need a core application with an event loop, but no display.
QTEST_GUILESS_MAIN(TestSyncWorker)
#include "tst_syncworker.moc"
