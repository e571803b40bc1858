/*
 * Runs real downloads against a local server whose behaviour each test switches (throttled, cut,
 * held, ignoring ranges) and compares the resulting files with the served ones by checksum.
 * Progress travels from a task to its keeper and into the task table; the restart tests read the
 * row back and call addPausedTask, setSaveDir and startTask in that order. The queue, the database
 * and the server are shared by all tests, so cleanup empties the queue and resets the mode after
 * each. The executable also has a second role: started with TRANSFER_CHILD set, it performs one
 * download until killedProcessResumes kills it.
 */
#include "TransferStand.h"

#include "cloud/DownloadTask.h"
#include "cloud/DownloaderHelper.h"
#include "core/JsonGuard.h"

#include <QPointer>
#include <QProcess>
#include <QtTest>

#include <csignal>

namespace {

// The program as a separate process: one queued download whose progress goes to the task table,
// until the test kills it.
int runDownloadChild()
{
    // Settings file and database folder are the parent's and must be set before the databases
    // open; the parent watches this process through the shared table.
    AppSettings::setSettingsFilePath(qEnvironmentVariable("TRANSFER_CHILD_INI"));
    DataBase::getInstance()->setFolder(qEnvironmentVariable("TRANSFER_CHILD_DB"));
    // Ends with 2 when the databases do not open and with 3 when the queue refuses the task, so
    // the two setup failures can be told apart.
    if (!DataBase::getInstance()->openDatabases())
        return 2;
    TaskRowKeeper keeper;
    const QString url = qEnvironmentVariable("TRANSFER_CHILD_URL");
    qint64 stored = 0;
    QList<TaskInfo *> rows;
    DataBase::getInstance()->selectTasks(qEnvironmentVariable("TRANSFER_CHILD_UID"), 2, &rows);
    // Takes the size of the row with this URL and keeps the earlier value for others; without a
    // match it stays 0 and the download begins at the first byte. The number is copied out because
    // the rows are deleted next.
    for (TaskInfo *row : qAsConst(rows))
        stored = row->getTaskId() == url ? row->getProcessSize() : stored;
    qDeleteAll(rows);
    // As at sign-in: an unfinished row comes back paused with its size, and is started.
    DownloaderHelper *queue = DownloaderHelper::getInstance();
    if (!queue->addPausedTask(&keeper, url, qEnvironmentVariable("TRANSFER_CHILD_SIZE").toLongLong(),
                              qEnvironmentVariable("TRANSFER_CHILD_NAME"), stored))
        return 3;
    // Has to come before the start, so that the ".tmp" the previous run left in this folder is the
    // one continued.
    queue->findTask(url)->setSaveDir(qEnvironmentVariable("TRANSFER_CHILD_FOLDER"));
    queue->startTask(url);
    // Nothing here quits the event loop, so after a successful start the process lives until it is
    // killed.
    return QCoreApplication::exec();
}

} // namespace

// Downloads against the stand-in cloud: resume, reply outcomes, final names and the queue.
class TestDownload : public QObject
{
    Q_OBJECT

private:
    TransferStand m_stand;
    // Handed to tasks by pointer. As a member it outlives the tasks of each test, which a local
    // object would not do if a check returned early.
    TaskRowKeeper m_keeper;
    QRandomGenerator m_random;
    // Numbers folders and some served names, so that no test finds files left by an earlier one.
    int m_serial = 0;

    // For waits that depend on a transfer or a thread; the plain QTRY macros give up after five
    // seconds.
    static constexpr int kTimeoutMs = 30000;

    // A served file of the given size; returns its URL.
    QString serve(const QString &name, qint64 size)
    {
        // The content comes from a fresh random number each time, so two served files of equal
        // size still differ. An empty URL tells the caller that the file could not be written.
        if (!TransferStand::writeRandom(m_stand.served(name), size, m_random.generate()))
            return QString();
        return m_stand.fileUrl(name);
    }

    QString freshFolder()
    {
        const QString dir = m_stand.path(QStringLiteral("save%1").arg(++m_serial));
        QDir().mkpath(dir);
        return dir;
    }

    static DownloadState lastState(const QSignalSpy &spy)
    {
        // Argument 1 of the signal is the state. Before the first signal the answer is -1, so a
        // polling check goes on waiting and does not read the last element of an empty list.
        return spy.isEmpty() ? DownloadState(-1) : spy.last().at(1).value<DownloadState>();
    }

    void insertRow(const QString &url, const QString &name, qint64 size)
    {
        TaskInfo row;
        row.setUid(m_stand.uuid);
        row.setType(2);
        row.setTaskId(url);
        row.setFileName(name);
        row.setFileUrl(url);
        row.setFileSize(size);
        row.setStatus(QStringLiteral("processing"));
        // A failure here marks the test as failed but returns from this helper only; the caller
        // continues.
        QVERIFY(DataBase::getInstance()->insertTask(&row));
    }

    // The result points into the list, whose rows belong to the caller: it must be used before
    // qDeleteAll. Null means that no download row has this URL.
    TaskInfo *storedRow(const QString &url, QList<TaskInfo *> *rows)
    {
        DataBase::getInstance()->selectTasks(m_stand.uuid, 2, rows);
        for (TaskInfo *row : *rows) {
            if (row->getTaskId() == url)
                return row;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const quint32 seed = QRandomGenerator::global()->generate();
        // Sizes and interruption points differ from run to run; the printed seed is what
        // identifies a failing run.
        qInfo("random seed %u", seed);
        m_random.seed(seed);
        QVERIFY2(m_stand.start(), qPrintable(m_stand.cloud().error()));
    }

    void init() { QVERIFY(m_stand.mode({})); }

    void cleanup()
    {
        DownloaderHelper::getInstance()->cancelAll();
        // Cancelling is not finished when cancelAll returns. An empty queue reports an empty
        // string, and waiting for it keeps a late task from running into the next test's server
        // mode.
        QTRY_COMPARE_WITH_TIMEOUT(DownloaderHelper::getInstance()->taskListJson(), QString(), kTimeoutMs);
        QVERIFY(m_stand.mode({}));
    }

    // Cut connections, pauses and restarts from the task table at random points, with the stored
    // size left behind or ahead of the ".tmp": the file still ends byte for byte like the source.
    void resumeAcrossInterruptions()
    {
        const qint64 size = 3000000 + m_random.bounded(100000);
        const QString url = serve(QStringLiteral("big.bin"), size);
        const QString folder = freshFolder();
        const QString tmp = folder + QStringLiteral("/big.bin.tmp");
        insertRow(url, QStringLiteral("big.bin"), size);
        DownloaderHelper *queue = DownloaderHelper::getInstance();

        // 1. the connection drops
        const qint64 cut = 100000 + m_random.bounded(900000);
        QVERIFY(m_stand.mode({{"cutAfter", double(cut)}}));
        QVERIFY(queue->addNormalTask(&m_keeper, url, size, QStringLiteral("big.bin"), folder, QString()));
        // The pointer turns null when the queue deletes the task, which the later waits for !task
        // rely on.
        QPointer<DownloadTask> task = queue->findTask(url);
        QVERIFY(task);
        QTRY_COMPARE_WITH_TIMEOUT(task->state(), Fail, kTimeoutMs);
        // The state changes before the thread has ended. Waiting for the thread makes sure that
        // the sizes compared below no longer move.
        QTRY_VERIFY(!task->isRunning());
        QCOMPARE(task->processSize(), cut);
        QCOMPARE(QFileInfo(tmp).size(), cut);

        // 2. and 3. paused at a random point, the second time followed by a restart
        for (int round = 0; round < 2; ++round) {
            QVERIFY(m_stand.mode({{"throttle", 4000000}}));
            const qint64 before = task->processSize();
            // A new spy in each round, made before the start, so that the Stop of the previous
            // round cannot satisfy the wait below.
            QSignalSpy states(task.data(), &DownloadTask::signalStateChange);
            QVERIFY(queue->startTask(url));
            // There is always enough file left to pause in: at worst 999999 + 2 * 599999 =
            // 2199997, plus what arrives before the pause takes effect, against at least 3000000.
            const qint64 target = before + 100000 + m_random.bounded(500000);
            QTRY_VERIFY_WITH_TIMEOUT(task->processSize() >= target, kTimeoutMs);
            QVERIFY(queue->pauseTask(url));
            QTRY_COMPARE_WITH_TIMEOUT(lastState(states), Stop, kTimeoutMs);
            QCOMPARE(QFileInfo(tmp).size(), task->processSize());
        }

        // The program ends; the row keeps the last reported size. The ".tmp" got longer meanwhile.
        const qint64 reported = task->processSize();
        // Stands for the end of the program: the task objects go, while the row and the ".tmp"
        // stay for the restart.
        queue->clearTasks();
        QTRY_VERIFY(!task);
        {
            QFile f(tmp);
            QVERIFY(f.open(QIODevice::Append));
            // These bytes lie beyond the stored size and are not the source's. The resume must
            // drop or overwrite them, or the final checksum differs.
            f.write(QByteArray(12345, 'J'));
        }
        QList<TaskInfo *> rows;
        TaskInfo *row = storedRow(url, &rows);
        QVERIFY(row);
        QCOMPARE(row->getProcessSize(), reported);
        // The row's values are passed on before its list is deleted; the restored task begins as
        // stopped and runs only after startTask.
        QVERIFY(queue->addPausedTask(&m_keeper, url, row->getFileSize(), row->getFileName(), row->getProcessSize()));
        qDeleteAll(rows);
        rows.clear();
        task = queue->findTask(url);
        QCOMPARE(task->state(), Stop);
        QCOMPARE(m_keeper.downloadWords.last(), QStringLiteral("stop"));
        task->setSaveDir(folder); // the restored task's folder is the download folder; the test keeps its own

        // Once more, then a restart whose row claims more than the ".tmp" holds.
        QVERIFY(m_stand.mode({{"throttle", 4000000}}));
        QVERIFY(queue->startTask(url));
        QTRY_VERIFY_WITH_TIMEOUT(task->processSize() >= reported + 100000, kTimeoutMs);
        QVERIFY(queue->pauseTask(url));
        QTRY_COMPARE_WITH_TIMEOUT(task->state(), Stop, kTimeoutMs);
        QTRY_VERIFY(!task->isRunning());
        const qint64 second = task->processSize();
        queue->clearTasks();
        QTRY_VERIFY(!task);
        // Now the row is 50000 bytes ahead of the file. Continuing at the row's size would leave a
        // hole, so the resume has to go by what the ".tmp" really holds.
        QVERIFY(QFile::resize(tmp, second - 50000));
        QVERIFY(queue->addPausedTask(&m_keeper, url, size, QStringLiteral("big.bin"), second));
        task = queue->findTask(url);
        task->setSaveDir(folder);

        QVERIFY(m_stand.mode({}));
        // The finish signal carries the URL, the final path and the id given when the task was
        // added, in that order.
        QSignalSpy finished(queue, &DownloaderHelper::signalTaskFinish);
        QVERIFY(queue->startTask(url));
        QVERIFY(finished.wait(kTimeoutMs));
        const QString path = finished.last().at(1).toString();
        QCOMPARE(path, folder + QStringLiteral("/big.bin"));
        QCOMPARE(QFileInfo(path).size(), size);
        QCOMPARE(TransferStand::md5(path), TransferStand::md5(m_stand.served(QStringLiteral("big.bin"))));
        QVERIFY(!QFile::exists(tmp));
        QTRY_VERIFY(!task); // deleted once its thread ended
    }

    // A server that sends the whole file for a ranged request: the part is not kept twice.
    void rangeIgnored()
    {
        const qint64 size = 1500000;
        const QString url = serve(QStringLiteral("whole.bin"), size);
        const QString folder = freshFolder();
        // A task without the queue: the test itself starts it, stops it and starts it again.
        DownloadTask task;
        task.setUrl(url);
        task.setFileSize(size);
        task.setSaveDir(folder);
        QVERIFY(m_stand.mode({{"throttle", 3000000}}));
        task.startTask();
        QTRY_VERIFY_WITH_TIMEOUT(task.processSize() > 300000, kTimeoutMs);
        task.stopTask();
        // The same object is started again below, so its first thread must have ended, and the
        // size read next must be final.
        QTRY_VERIFY_WITH_TIMEOUT(task.isFinished(), kTimeoutMs);
        const qint64 resumed = task.processSize();

        QVERIFY(m_stand.mode({{"ignoreRange", true}}));
        // Empties the server's log, so that the count of one covers the resumed run alone.
        QVERIFY(m_stand.cloud().clearRequests());
        QSignalSpy states(&task, &DownloadTask::signalStateChange);
        task.startTask();
        QTRY_COMPARE_WITH_TIMEOUT(lastState(states), Success, kTimeoutMs);
        const QJsonArray requests = m_stand.cloud().requests(QStringLiteral("/gateway/resDir/whole.bin"));
        // One request is enough: the task copes with the full reply and does not ask again.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).toObject().value("headers").toObject().value("range").toString(),
                 QStringLiteral("bytes=%1-").arg(resumed));
        // If the old part were kept in front of the full body the file would be too long, for
        // example 400000 + 1500000 = 1900000 bytes.
        QCOMPARE(QFileInfo(task.fullPath()).size(), size);
        QCOMPARE(TransferStand::md5(task.fullPath()), TransferStand::md5(m_stand.served(QStringLiteral("whole.bin"))));
    }

    void rangeHeader_data()
    {
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<qint64>("already");
        QTest::addColumn<QString>("range");
        // An announced size of 0 means unknown, and then no range is asked for, not even when a
        // part exists; that part is replaced by the whole file.
        QTest::newRow("size unknown") << qint64(0) << qint64(0) << QString();
        QTest::newRow("first run") << qint64(20000) << qint64(0) << "bytes=0-";
        QTest::newRow("resumed at 4096") << qint64(20000) << qint64(4096) << "bytes=4096-";
        QTest::newRow("size unknown, old part") << qint64(0) << qint64(4096) << QString();
    }
    void rangeHeader()
    {
        QFETCH(qint64, announced);
        QFETCH(qint64, already);
        QFETCH(QString, range);
        const QString name = QStringLiteral("r%1.bin").arg(++m_serial);
        const QString url = serve(name, 20000);
        const QString folder = freshFolder();
        // The part is cut from the source itself, so the checksum holds only if the rest joins at
        // the right byte: 4096 + 15904 = 20000.
        if (already > 0) {
            QFile source(m_stand.served(name));
            QVERIFY(source.open(QIODevice::ReadOnly));
            QFile part(folder + QLatin1Char('/') + name + QStringLiteral(".tmp"));
            QVERIFY(part.open(QIODevice::WriteOnly));
            part.write(source.read(already));
        }
        QVERIFY(m_stand.cloud().clearRequests());
        DownloadTask task;
        task.setUrl(url);
        task.setFileSize(announced);
        task.setProcessSize(already);
        task.setSaveDir(folder);
        QSignalSpy states(&task, &DownloadTask::signalStateChange);
        task.startTask();
        QTRY_COMPARE_WITH_TIMEOUT(lastState(states), Success, kTimeoutMs);
        const QJsonObject headers =
            m_stand.cloud().requests(QStringLiteral("/gateway/resDir/") + name).at(0).toObject().value("headers").toObject();
        QCOMPARE(headers.value("range").toString(), range);
        // The file request carries no header named access_token.
        QCOMPARE(headers.contains("access_token"), false);
        QCOMPARE(TransferStand::md5(task.fullPath()), TransferStand::md5(m_stand.served(name)));
    }

    void outcomes_data()
    {
        QTest::addColumn<QJsonObject>("mode");
        QTest::addColumn<QString>("served");   // empty: the URL names no file
        QTest::addColumn<qint64>("announced"); // -1: the served size
        QTest::addColumn<bool>("wholeTmp");    // the ".tmp" already holds the whole file
        QTest::addColumn<int>("state");
        QTest::newRow("redirect") << QJsonObject{{"redirect", "http://127.0.0.1:9/elsewhere.bin"}} << "o1.bin" << qint64(-1) << false << int(Fail);
        QTest::newRow("no such file") << QJsonObject{} << QString() << qint64(100) << false << int(Fail);
        QTest::newRow("cut mid-body") << QJsonObject{{"cutAfter", 5000}} << "o2.bin" << qint64(-1) << false << int(Fail);
        // With no announced size to compare against, the break has to be noticed from the reply
        // itself.
        QTest::newRow("cut, size unknown") << QJsonObject{{"cutAfter", 5000}} << "o3.bin" << qint64(0) << false << int(Fail);
        // The reply is complete, but 40000 bytes arrive where 50000 were announced, and that
        // counts as a failure.
        QTest::newRow("announced size wrong") << QJsonObject{} << "o4.bin" << qint64(50000) << false << int(Fail);
        // The range would start at byte 40000 while the last one is 39999, so the server answers
        // 416; as the part is already whole, this is a success.
        QTest::newRow("416 on a whole file") << QJsonObject{} << "o5.bin" << qint64(-1) << true << int(Success);
    }
    void outcomes()
    {
        QFETCH(QJsonObject, mode);
        QFETCH(QString, served);
        QFETCH(qint64, announced);
        QFETCH(bool, wholeTmp);
        QFETCH(int, state);
        const qint64 size = 40000;
        const QString name = served.isEmpty() ? QStringLiteral("missing.bin") : served;
        const QString url = served.isEmpty() ? m_stand.fileUrl(name) : serve(name, size);
        const QString folder = freshFolder();
        const QString tmp = folder + QLatin1Char('/') + name + QStringLiteral(".tmp");
        DownloadTask task;
        task.setUrl(url);
        // -1 becomes the real 40000, while 0 is passed on and keeps its meaning of unknown.
        task.setFileSize(announced < 0 ? size : announced);
        task.setSaveDir(folder);
        if (wholeTmp) {
            QVERIFY(QFile::copy(m_stand.served(name), tmp));
            task.setProcessSize(size);
        }
        QVERIFY(m_stand.mode(mode));
        QSignalSpy states(&task, &DownloadTask::signalStateChange);
        QSignalSpy reports(&task, &DownloadTask::signalTaskChange);
        task.startTask();
        // Signals and thread end are waited for together, because either may be seen first.
        QTRY_VERIFY_WITH_TIMEOUT(task.isFinished() && states.size() >= 2, kTimeoutMs);
        QCOMPARE(int(lastState(states)), state);
        QCOMPARE(states.size(), 2); // "processing" at the start, one end report
        QCOMPARE(reports.last().at(2).toString(), stateWord(state));
        const QString target = folder + QLatin1Char('/') + name;
        if (state == Success) {
            QCOMPARE(TransferStand::md5(target), TransferStand::md5(m_stand.served(name)));
        } else {
            QVERIFY(!QFile::exists(target));
            // A ".tmp" that does not exist has size 0 here, which must then be the task's size
            // too.
            QCOMPARE(QFileInfo(tmp).size(), task.processSize()); // the part stays for a resume
        }
    }

    // A taken target keeps its file: the download lands beside it as "<ms>_name", and that is the
    // path reported. Without an explicit name the URL's is made unique against the target folder.
    void finalNames()
    {
        const QString url = serve(QStringLiteral("a.txt"), 3000);
        const QString folder = freshFolder();
        {
            QFile old(folder + QStringLiteral("/a.txt"));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        QSignalSpy finished(DownloaderHelper::getInstance(), &DownloaderHelper::signalTaskFinish);
        QVERIFY(DownloaderHelper::getInstance()->addNormalTask(nullptr, url, 3000, QStringLiteral("a.txt"), folder, "f1"));
        QVERIFY(finished.wait(kTimeoutMs));
        const QString path = finished.last().at(1).toString();
        // Current times in milliseconds have 13 digits; the slash and the end anchor leave no room
        // for anything else in the name.
        QVERIFY2(QRegularExpression(QStringLiteral("/\\d{13}_a\\.txt$")).match(path).hasMatch(), qPrintable(path));
        QCOMPARE(TransferStand::md5(path), TransferStand::md5(m_stand.served(QStringLiteral("a.txt"))));
        QCOMPARE(finished.last().at(2).toString(), QStringLiteral("f1"));
        QFile old(folder + QStringLiteral("/a.txt"));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));

        DownloadTask derived;
        derived.setUrl(m_stand.fileUrl(QStringLiteral("a.txt")));
        derived.setSaveDir(folder);
        // Nothing is downloaded for this: the name is worked out from the URL and the folder,
        // where "a.txt" still lies. The number begins at 1 and has no space before it.
        QCOMPARE(derived.fileName(), QStringLiteral("a(1).txt"));
        DownloadTask climbing;
        // "%2E%2E" decodes to "..", so the URL and the explicit name both try to climb; only the
        // folder of the resulting path matters.
        climbing.setUrl(m_stand.cloud().gatewayBase() + QStringLiteral("/resDir/x/%2E%2E"));
        climbing.setFileName(QStringLiteral("../../evil.sh"));
        climbing.setSaveDir(folder);
        QCOMPARE(QFileInfo(climbing.fullPath()).path(), folder);
    }

    // A name from the cloud's JSON is written inside the target folder, however it was escaped:
    // "\\ud800" alone decodes to half a character that the file system never sees.
    void cloudNamesStayInFolder_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("stored");
        // Each slash turns into an underscore and the dots stay, which leaves one plain name.
        QTest::newRow("climbing path") << QByteArray(R"({"fileName":"../../evil.sh"})") << ".._.._evil.sh";
        // If the half character were simply lost on the way to the disk, ".." would remain and
        // mean the parent folder; the underscore in its place prevents that.
        QTest::newRow("parent and a lone half") << QByteArray(R"({"fileName":"..\ud800"})") << ".._";
        QTest::newRow("a lone half alone") << QByteArray(R"({"fileName":"\ud800"})") << "_";
        QTest::newRow("itself and a lone half") << QByteArray(R"({"fileName":".\ud800"})") << "._";
    }
    void cloudNamesStayInFolder()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, stored);
        const QString name = JsonGuard::parse(json).object().value(QStringLiteral("fileName")).toString();
        // Guards the test itself: if parsing dropped the half character, the row with nothing else
        // in it would test an empty name.
        QVERIFY(!name.isEmpty());
        const QString folder = freshFolder();
        // Read after freshFolder has raised the number, so each row serves a file of its own.
        const QString source = QStringLiteral("named%1.bin").arg(m_serial);
        const QString url = serve(source, 5000);
        QSignalSpy finished(DownloaderHelper::getInstance(), &DownloaderHelper::signalTaskFinish);
        QVERIFY(DownloaderHelper::getInstance()->addNormalTask(nullptr, url, 5000, name, folder, QString()));
        QVERIFY(finished.wait(kTimeoutMs));
        const QString path = finished.last().at(1).toString();
        QCOMPARE(path, folder + QLatin1Char('/') + stored);
        QCOMPARE(TransferStand::md5(path), TransferStand::md5(m_stand.served(source)));
        // Hidden entries must be listed because these names can begin with a dot. The exact list
        // also shows that no ".tmp" is left.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{stored});
    }

    // Two queued downloads with one name into one folder get two targets.
    void reservedNames()
    {
        const QString one = serve(QStringLiteral("n1.bin"), 30000);
        const QString two = serve(QStringLiteral("n2.bin"), 40000);
        const QString folder = freshFolder();
        DownloaderHelper *queue = DownloaderHelper::getInstance();
        QSignalSpy finished(queue, &DownloaderHelper::signalTaskFinish);
        QVERIFY(queue->addNormalTask(nullptr, one, 30000, QStringLiteral("same.bin"), folder, QString()));
        QVERIFY(queue->addNormalTask(nullptr, two, 40000, QStringLiteral("same.bin"), folder, QString()));
        // The URL identifies a task, so a second one for it is refused even under another name.
        QVERIFY(!queue->addNormalTask(nullptr, two, 40000, QStringLiteral("other.bin"), folder, QString()));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, kTimeoutMs);
        // Either download may finish first, so the paths are looked up by URL and not by order.
        QHash<QString, QString> byUrl;
        for (const QList<QVariant> &f : qAsConst(finished))
            byUrl.insert(f.at(0).toString(), f.at(1).toString());
        QCOMPARE(byUrl.value(one), folder + QStringLiteral("/same.bin"));
        // The first file need not be on disk yet when the second is added: names promised to
        // queued tasks count as taken.
        QCOMPARE(byUrl.value(two), folder + QStringLiteral("/same(1).bin"));
        QCOMPARE(TransferStand::md5(byUrl.value(one)), TransferStand::md5(m_stand.served(QStringLiteral("n1.bin"))));
        QCOMPARE(TransferStand::md5(byUrl.value(two)), TransferStand::md5(m_stand.served(QStringLiteral("n2.bin"))));
    }

    // Three at a time in list order; a freed place goes to the first waiting or failed task.
    void queueOrder()
    {
        DownloaderHelper *queue = DownloaderHelper::getInstance();
        QCOMPARE(queue->taskListJson(), QString());
        const QString folder = freshFolder();
        // Far smaller than the rest, so it ends first: at 400000 bytes a second it needs 0.05
        // seconds, a file of 3000000 at least 7.5.
        const QString a = serve(QStringLiteral("qa.bin"), 20000);
        QStringList urls{a};
        for (const char *n : {"qb.bin", "qc.bin", "qd.bin", "qe.bin"})
            urls << serve(QLatin1String(n), 3000000);
        QVERIFY(m_stand.mode({{"throttle", 400000}}));
        QSignalSpy finished(queue, &DownloaderHelper::signalTaskFinish);
        for (int i = 0; i < 4; ++i)
            QVERIFY(queue->addNormalTask(nullptr, urls[i], i == 0 ? 20000 : 3000000, QString(), folder, QString()));
        // Looks the task up on each call, because a finished one is removed from the queue and a
        // kept pointer would dangle; -1 stands for gone.
        auto stateOf = [&](int i) { return queue->findTask(urls[i]) ? queue->findTask(urls[i])->state() : DownloadState(-1); };
        QCOMPARE(queue->runningCount(), 3);
        QCOMPARE(stateOf(3), Wait);

        QVERIFY(finished.wait(kTimeoutMs)); // the small one
        QCOMPARE(finished.last().at(0).toString(), a);
        QTRY_COMPARE(stateOf(3), Processing);
        QCOMPARE(queue->runningCount(), 3);

        QVERIFY(queue->addNormalTask(nullptr, urls[4], 3000000, QString(), folder, QString()));
        QCOMPARE(stateOf(4), Wait);
        QVERIFY(queue->pauseTask(urls[2]));
        // Checked without waiting: pausing gives the place away at once, although the paused
        // task's thread may still be winding down.
        QCOMPARE(stateOf(4), Processing);
        QSignalSpy waitReport(queue->findTask(urls[2]), &DownloadTask::signalTaskChange);
        // The old thread must end before the spy is cleared, or its late report could follow
        // "wait" and be taken for the last one.
        QTRY_VERIFY(!queue->findTask(urls[2])->isRunning());
        waitReport.clear();
        // Succeeds although all three places are in use; the task then queues up as waiting.
        QVERIFY(queue->startTask(urls[2]));
        QCOMPARE(stateOf(2), Wait);
        QCOMPARE(waitReport.last().at(2).toString(), QStringLiteral("wait"));

        const QJsonArray list = QJsonDocument::fromJson(queue->taskListJson().toUtf8()).array();
        // Five were added and the finished one has left the list.
        QCOMPARE(list.size(), 4);
        // The keys come out in alphabetical order. The list leaves out "filepath", which the
        // single task's JSON below does have.
        QCOMPARE(list.at(0).toObject().keys(),
                 (QStringList{"fileName", "fileSize", "percent", "processSize", "speed", "status", "taskid"}));
        const QJsonObject one = QJsonDocument::fromJson(queue->taskJson(urls[1]).toUtf8()).object();
        QCOMPARE(one.value("filepath").toString(), folder + QStringLiteral("/qb.bin"));
        QCOMPARE(one.value("status").toString(), QStringLiteral("processing"));
        QVERIFY(!queue->startTask(QStringLiteral("https://127.0.0.1/none")));
    }

    // Signing out cancels the desktop-archive download (its part goes) and only stops the others.
    void stopAllAtSignOut()
    {
        DownloaderHelper *queue = DownloaderHelper::getInstance();
        const QString folder = freshFolder();
        const QString sync = serve(QStringLiteral("s.tar.gz"), 3000000);
        const QString disk = serve(QStringLiteral("d.bin"), 3000000);
        QVERIFY(m_stand.mode({{"throttle", 1000000}}));
        // The final true marks the download that stopAll cancels; the one added through
        // addNormalTask is merely stopped.
        QVERIFY(queue->addTask(nullptr, sync, 3000000, QString(), folder, "id", true));
        QVERIFY(queue->addNormalTask(nullptr, disk, 3000000, QString(), folder, QString()));
        // Both need bytes on disk first, or the missing and the remaining ".tmp" below would prove
        // nothing.
        QTRY_VERIFY_WITH_TIMEOUT(queue->findTask(sync)->processSize() > 0 && queue->findTask(disk)->processSize() > 0,
                                 kTimeoutMs);
        QPointer<DownloadTask> syncTask = queue->findTask(sync);
        QVERIFY(queue->stopAll());
        QTRY_VERIFY_WITH_TIMEOUT(!syncTask, kTimeoutMs); // cancelled, dropped and deleted
        QVERIFY(!QFile::exists(folder + QStringLiteral("/s.tar.gz.tmp")));
        QTRY_COMPARE_WITH_TIMEOUT(queue->findTask(disk)->state(), Stop, kTimeoutMs);
        QTRY_VERIFY(!queue->findTask(disk)->isRunning());
        QVERIFY(QFileInfo(folder + QStringLiteral("/d.bin.tmp")).size() > 0);
    }

    // The program is killed twice at random points while it downloads; each time the next start
    // restores the task from its row, whose size lags what reached the ".tmp".
    void killedProcessResumes()
    {
        // Each run is held before the end, however late the kill comes on a loaded machine: a
        // finished download would have no ".tmp" left to check.
        const qint64 size = 8000000 + m_random.bounded(100000);
        const QString name = QStringLiteral("killed.bin");
        const QString url = serve(name, size);
        const QString folder = freshFolder();
        insertRow(url, name, size);
        qint64 killedAt = 0;
        for (int round = 0; round < 2; ++round) {
            // At 3 MB/s the 2 MB and more before the hold take longer than one progress report.
            const qint64 holdAt = killedAt + 2000000 + m_random.bounded(1000000);
            // The first hold is at 2999999 at most, and the row cannot pass it, so the second is
            // at 5999998 at most, still below the 8000000 of the smallest file.
            QVERIFY(m_stand.mode({{"throttle", 3000000}, {"holdAt", holdAt}}));
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("TRANSFER_CHILD", "1");
            env.insert("TRANSFER_CHILD_INI", AppSettings::settingsFilePath());
            env.insert("TRANSFER_CHILD_DB", DataBase::getInstance()->folder());
            env.insert("TRANSFER_CHILD_URL", url);
            env.insert("TRANSFER_CHILD_SIZE", QString::number(size));
            env.insert("TRANSFER_CHILD_NAME", name);
            env.insert("TRANSFER_CHILD_FOLDER", folder);
            env.insert("TRANSFER_CHILD_UID", m_stand.uuid);
            child.setProcessEnvironment(env);
            // The child's error output appears in the test's own, so its messages are seen when it
            // fails to start the download.
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QVERIFY(m_stand.cloud().clearRequests());
            child.start(QCoreApplication::applicationFilePath(), QStringList());
            QVERIFY(child.waitForStarted());
            // Reads the table afresh on each call, because another process writes it. A missing
            // row gives -1, which never counts as progress.
            auto stored = [&] {
                QList<TaskInfo *> rows;
                TaskInfo *row = storedRow(url, &rows);
                const qint64 n = row ? row->getProcessSize() : -1;
                qDeleteAll(rows);
                return n;
            };
            // Killed once the row has moved on, wherever the file stands by then.
            QTRY_VERIFY_WITH_TIMEOUT(stored() > killedAt, kTimeoutMs);
            ::kill(pid_t(child.processId()), SIGKILL);
            // Only after the process is gone do the row and the ".tmp" stop changing.
            QVERIFY(child.waitForFinished());
            const QJsonArray requests = m_stand.cloud().requests(QStringLiteral("/gateway/resDir/") + name);
            // The first round must ask for "bytes=0-", the second for exactly the size the row
            // held at the first kill.
            QCOMPARE(requests.at(0).toObject().value("headers").toObject().value("range").toString(),
                     QStringLiteral("bytes=%1-").arg(killedAt));
            // Read again after the kill, since the row may have moved on since the check that
            // triggered it.
            killedAt = stored();
            // The row may lag behind the file but never lead it, so each byte it counts can be
            // kept.
            QVERIFY(QFileInfo(folder + QLatin1Char('/') + name + QStringLiteral(".tmp")).size() >= killedAt);
            if (round == 0) {
                // The next start resumes from the row; let it run in the child again.
                TaskInfo row;
                row.setTaskId(url);
                row.setProcessSize(killedAt);
                row.setStatus(QStringLiteral("stop"));
                DataBase::getInstance()->updateTaskProgress(&row);
            }
        }
        // The second restart happens here: the row restores the task, paused, and it is started.
        QList<TaskInfo *> rows;
        TaskInfo *row = storedRow(url, &rows);
        QVERIFY(row);
        DownloaderHelper *queue = DownloaderHelper::getInstance();
        QVERIFY(queue->addPausedTask(&m_keeper, url, row->getFileSize(), row->getFileName(), row->getProcessSize()));
        qDeleteAll(rows);
        queue->findTask(url)->setSaveDir(folder);
        // Also lifts the hold; with it in place this last run would stop before the end of the
        // file.
        QVERIFY(m_stand.mode({}));
        QSignalSpy finished(queue, &DownloaderHelper::signalTaskFinish);
        QVERIFY(queue->startTask(url));
        QVERIFY(finished.wait(kTimeoutMs));
        const QString path = finished.last().at(1).toString();
        QCOMPARE(QFileInfo(path).size(), size);
        QCOMPARE(TransferStand::md5(path), TransferStand::md5(m_stand.served(name)));
    }

    void finishedList()
    {
        // Removes the finished rows of earlier tests, so that the list starts out empty; with no
        // rows it is "[]" and not an empty string.
        DataBase::getInstance()->deleteTasksByStatus(m_stand.uuid);
        QCOMPARE(DownloaderHelper::getInstance()->finishedListJson(), QStringLiteral("[]"));
        TaskInfo row;
        row.setUid(m_stand.uuid);
        // An upload row on purpose: the list of finished tasks comes from the download helper but
        // covers uploads as well.
        row.setType(1);
        row.setTaskId(QStringLiteral("/x/a.pdf12"));
        row.setFileName(QStringLiteral("a.pdf"));
        row.setFileSize(7);
        row.setFolderId(QStringLiteral("12"));
        row.setLoginFlag(6);
        row.setStatus(QStringLiteral("success"));
        row.setUpdateTime(QStringLiteral("2026-01-02 03:04:05"));
        QVERIFY(DataBase::getInstance()->insertTask(&row));
        const QJsonArray list = QJsonDocument::fromJson(DownloaderHelper::getInstance()->finishedListJson().toUtf8()).array();
        QCOMPARE(list.size(), 1);
        // Whole objects are compared, so an additional key would fail as well. The task id appears
        // as "id", and the time key is written in lower case.
        QCOMPARE(list.at(0).toObject(), (QJsonObject{{"id", "/x/a.pdf12"}, {"fileName", "a.pdf"}, {"fileSize", 7},
                                                     {"type", 1}, {"loginFlag", 6}, {"folderId", "12"},
                                                     {"updatetime", "2026-01-02 03:04:05"}}));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Decided before any test runs. killedProcessResumes starts this same program without
    // arguments, so the environment variable is all that separates the two roles.
    if (qEnvironmentVariableIsSet("TRANSFER_CHILD"))
        return runDownloadChild();
    TestDownload test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_download.moc"
#include "moc_TransferStand.cpp"
