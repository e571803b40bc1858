// The file manager's copies with the board: against a real mosquitto, lumora-board on a temporary
// storage folder and the real framed stream, each flow end to end, the end of a task, cancelling
// in the middle, and the folder size thread.
#include "support/LinkFixture.h"
#include "support/MosquittoFixture.h"

#include "core/AppSettings.h"
#include "core/PublicUtils.h"
#include "filemanager/FileTransferFlows.h"
#include "filemanager/GetDirSizeThread.h"
#include "filemanager/TransferProgressWindow.h"
#include "messaging/MqttBusiness.h"
#include "messaging/TcpHelper.h"
#include "messaging/TcpServerHelper.h"
#include "platform/Registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QJsonObject>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The PC's address at both ends: it is written to the settings as windowsMac and given to the
// board as --pc-mac. initTestCase() also spells it without its colons, as 00E04C680123, in the log
// line it waits for, so the two literals change together.
const QString W = QStringLiteral("00:E0:4C:68:01:23");
// The board's address: the link is pointed at it with setAndroidMac(), and the topics whose
// requests lastRequest() reads end in it.
const QString A = QStringLiteral("0A:1B:2C:3D:4E:5F");
// The root as the board names it, with its closing slash, so the tests append names directly. On
// disk it is m_storage: kRoot + "收件/" is the folder m_storage + "/收件".
const QString kRoot = QStringLiteral("/storage/emulated/0/");
const QString kBoardIp = QStringLiteral("127.0.0.2");
using Names = FileTransferFlows::Names;
using Flow = FileTransferFlows::Flow;

// A tree with Chinese names: two files, a sub-folder of three files, and an empty file.
void makeTree(const QString &root)
{
    // The sizes here are counted again in windowsToBoard(): 70000 + 1300000 + 9000 + 512 = 1379512
    // bytes in 6 items, the five files and the sub-folder. A change to the tree has to be carried
    // over there.
    writeFile(root + QStringLiteral("/讲义.txt"), patternBytes(70000, 1));
    // Adds an item but no bytes, so a copy that skips empty files shows up in the item count and
    // in the tree digest.
    writeFile(root + QStringLiteral("/空.txt"), QByteArray());
    writeFile(root + QStringLiteral("/第一章/图 1.png"), patternBytes(1300000, 2)); // more than two blocks
    writeFile(root + QStringLiteral("/第一章/b.bin"), patternBytes(9000, 3));
    writeFile(root + QStringLiteral("/第一章/练习.doc"), patternBytes(512, 4));
}

// The data object of the last request the board received on topic with this type and action.
QJsonObject lastRequest(BoardFixture &board, const QString &topic, const QString &action)
{
    // A later match overwrites an earlier one, so the last request wins. Without a match the
    // object stays empty and its values are undefined, which makes a caller's comparison fail
    // instead of crash.
    QJsonObject found;
    for (const QString &l : board.lines()) {
        // The space after the topic is part of the match, so a longer topic that merely starts the
        // same way is passed over.
        if (!l.startsWith(QStringLiteral("RECV ") + topic + QLatin1Char(' ')))
            continue;
        // The JSON starts after "RECV " (5 characters), the topic and one space. For the cmd
        // topic, 13 characters plus the 17 of the address, that is 5 + 30 + 1 = 36.
        const QJsonObject env =
            QJsonDocument::fromJson(l.mid(5 + topic.size() + 1).toUtf8()).object();
        if (env.value(QStringLiteral("action")).toString() == action)
            found = env.value(QStringLiteral("data")).toObject();
    }
    return found;
}

// Every entry below a folder, hidden ones included: what a cut copy could leave behind.
QStringList everything(const QString &root)
{
    QStringList out;
    // Hidden takes in names that start with a dot, and System takes in broken links, which a plain
    // listing would leave out. An empty result therefore means that the folder is really empty.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    // The iterator promises no order, so the list is sorted to compare the same from run to run.
    out.sort();
    return out;
}

} // namespace

// Drives FileTransferFlows through its public calls and checks three places: the files on disk,
// the lines the board prints, and the windows and streams the flows hold. The broker, the board
// process and the link are started once and shared by the tests, while storage folder, PC folder
// and flows object are fresh for each one. A typical test notes the window ids, starts a flow,
// hands the old ids to follow(), waits for the board's TASK line and finishes with
// expectEndOfTask().
class TestTransferFlows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void progressNames_data();
    void progressNames();
    void dirSizes_data();
    void dirSizes();
    void windowsToBoard_data();
    void windowsToBoard();
    void boardToWindows_data();
    void boardToWindows();
    void listensBeforeAsking_data();
    void listensBeforeAsking();
    void saveDialogProposal_data();
    void saveDialogProposal();
    void withinBoard_data();
    void withinBoard();
    void cancelMidTransfer_data();
    void cancelMidTransfer();
    void closedBeforePeerFreesStream();
    void withoutLink();
    void tasksInOneMillisecondKeepApart();
    void screenshot();

private:
    // What follow() records about one window from its signals. It is filled in while the event
    // loop runs, so a test reads it after waiting.
    struct EndWatch
    {
        QString taskId;
        // Turns null by itself when the window is deleted, which is how the tests see that it has
        // gone.
        QPointer<TransferProgressWindow> window;
        bool closed = false;
        bool standsAfterClose = false; // still there once the events the close posted have run
        bool goneAfterClose = false;
        int interruptsWhileShown = 0;
    };
    // The task the flows started since `before`, its window fed with the link's reports and
    // watched from now on.
    std::shared_ptr<EndWatch> follow(const QStringList &before);
    void feed(TransferProgressWindow *w);
    void closeByButton(TransferProgressWindow *w);
    // Waits until the window of the task closed at 100 % and went, not before the delay, and the
    // cmd "interrupt" carried the id as text.
    void expectEndOfTask(const EndWatch &watch);
    bool boardLine(const QString &prefix, int timeoutMs = 30000);

    // Members are destroyed in reverse order, so the host, the link, the board and the broker go
    // before the folder their files lie in, and the board goes before the broker it was built
    // with.
    QTemporaryDir m_tmp;
    MosquittoFixture m_broker;
    std::unique_ptr<BoardFixture> m_board;
    std::unique_ptr<MqttBusiness> m_link;
    std::unique_ptr<QWidget> m_host;
    // Belongs to m_host: cleanup() resets the host and then just clears this pointer, without a
    // delete.
    FileTransferFlows *m_flows = nullptr;
    QString m_storage;
    QString m_pc;
    quint16 m_tcpPort = 0;
    // What the save dialog was asked, and what it answers.
    QStringList m_dialogAsked;
    // Empty stands for a cancelled dialog. init() clears it, so a test that wants a file saved
    // sets it before it calls copyToWindows().
    QString m_dialogAnswer;
};

// The order matters: the folders and settings come first, then the broker, then the board, and the
// link last, because each step uses the ports and paths fixed by the ones before it.
void TestTransferFlows::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    // Dropped files go to the trash and the desktop folder is proposed: both away from the real home.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_tmp.filePath(QStringLiteral("data"))));
    qputenv("HOME", QFile::encodeName(m_tmp.filePath(QStringLiteral("home"))));
    Registry::setDirectory(m_tmp.filePath(QStringLiteral("registry")));
    QVERIFY(m_broker.start());
    // One free port serves both ends: the settings give it to the program's stream, and --tcp-port
    // gives it to the board that connects there.
    m_tcpPort = freeTcpPort();
    // Has to precede the construction of the link, which takes the broker port from these
    // settings. withoutLink() builds on the same rule when it swaps the port around a second link.
    writeLinkSettings({{"Transfer/tcpPort", m_tcpPort},
                       {"Transfer/allowedPeer", kBoardIp},
                       {"BindAndroid/windowsMac", W},
                       {"Mqtt/brokerPort", m_broker.port()},
                       {"Mqtt/reconnectMs", 300}});
    m_storage = m_tmp.filePath(QStringLiteral("storage"));
    QVERIFY(QDir().mkpath(m_storage));
    // Reports come every 50 ms, close enough together for the cancel tests to catch a copy between
    // 0 and 100 %.
    m_board = std::make_unique<BoardFixture>(
        m_broker, m_storage,
        QStringList{"--mac", A, "--pc-mac", W, "--tcp-port", QString::number(m_tcpPort), "--udp-address", kBoardIp,
                    "--udp-port", QString::number(freeUdpPort()), "--progress-ms", "50"});
    QVERIFY(m_board->waitConnected());

    m_link = std::make_unique<MqttBusiness>();
    QVERIFY(m_link->setAndroidMac(A));
    m_link->subscribeAndroidStatus();
    PublicUtils::getInstance()->setMqttBusiness(m_link.get());
    QTRY_VERIFY_WITH_TIMEOUT(m_link->isConnected(), 10000);
    // the link hears the board's reports once its subscription stands
    const QString subscribed = QStringLiteral("00E04C680123_viveridurede 0 /edu/dsf/datatransfer/") + W + '\n';
    QTRY_VERIFY_WITH_TIMEOUT(m_broker.logCount(subscribed) >= 1, 10000);

    // The hook reads m_dialogAnswer when the dialog would open, not when it is installed, so one
    // installation serves all the tests. It also keeps the three texts it was asked with, for
    // saveDialogProposal().
    FileTransferFlows::setSaveDialog([this](QWidget *, const QString &caption, const QString &path,
                                            const QString &filter) {
        m_dialogAsked = QStringList{caption, path, filter};
        return m_dialogAnswer;
    });
}

void TestTransferFlows::init()
{
    // The board process keeps running across tests and works in this folder, so the folder is
    // emptied and made again under the same path instead of moving to a new one.
    QDir(m_storage).removeRecursively();
    QVERIFY(QDir().mkpath(m_storage));
    m_pc = m_tmp.filePath(QStringLiteral("pc"));
    QDir(m_pc).removeRecursively();
    QVERIFY(QDir().mkpath(m_pc));
    m_dialogAsked.clear();
    m_dialogAnswer.clear();
    // withoutLink() takes the shared link away and may stop at a failed check before it puts it
    // back, so each test starts by setting it again.
    PublicUtils::getInstance()->setMqttBusiness(m_link.get());
    m_host = std::make_unique<QWidget>();
    m_flows = new FileTransferFlows(m_host.get());
}

void TestTransferFlows::cleanup()
{
    // Takes down the flows together with their windows and streams before the checks below, so
    // nothing of this test is still copying when the next begins.
    m_host.reset();
    m_flows = nullptr;
    // Undoes the slow rate set by cancelMidTransfer() and screenshot(). It stands here, not in
    // those tests, because cleanup() also runs after a failed check.
    QVERIFY(m_board->send(QStringLiteral("transfer rate 0")));
    // The tests share one port and one TcpHelper. A stream still listening would disturb the next
    // test, and listensBeforeAsking() even starts by requiring that there is none.
    QTRY_VERIFY(!TcpHelper::getInstance()->isListening());
}

// Finds the new task as the id that was not in the earlier list, then hooks the window's signals.
// It has to be called right after the flow starts, before the event loop runs, or a quick copy
// could close its window unseen.
std::shared_ptr<TestTransferFlows::EndWatch> TestTransferFlows::follow(const QStringList &before)
{
    auto watch = std::make_shared<EndWatch>();
    // With several new ids the last one would win, so a caller starts one flow between taking the
    // list and calling this.
    for (const QString &id : m_flows->transferWindowIds())
        if (!before.contains(id))
            watch->taskId = id;
    watch->window = m_flows->transferWindow(watch->taskId);
    // No window means no flow was started. The watch comes back with a null window, and callers
    // check that before they go on.
    if (!watch->window)
        return watch;
    feed(watch->window);
    // The connections hold the watch: a caller may drop it before the window goes.
    connect(watch->window.data(), &TransferProgressWindow::signalTransferWindowClose, this,
            [this, watch](const QString &id) {
                // A window that gets 100 % twice signals its close twice. The first one counts, so
                // that the check queued below runs once.
                if (id != watch->taskId || watch->closed)
                    return;
                watch->closed = true;
                // Queued, so it looks at the window on a later turn of the event loop. A window
                // deleted while the signal was still being handled would already read as null here
                // and leave the flag false.
                QMetaObject::invokeMethod(
                    this, [watch] { watch->standsAfterClose = !watch->window.isNull(); }, Qt::QueuedConnection);
            });
    // Copies the closed flag at the moment of destruction, so a window that was deleted without
    // having signalled its close leaves goneAfterClose false.
    connect(watch->window.data(), &QObject::destroyed, this, [watch] { watch->goneAfterClose = watch->closed; });
    // Ends with the window: what the link sends while it still stands.
    connect(m_link.get(), &MqttBusiness::signalRequestSent, watch->window.data(),
            [watch](const QString &, const QString &action) {
                if (action == QLatin1String("interrupt"))
                    ++watch->interruptsWhileShown;
            });
    return watch;
}

void TestTransferFlows::feed(TransferProgressWindow *w)
{
    // A window without its form does not listen to the link by itself.
    if (!w->findChild<QProgressBar *>(QStringLiteral("progressBar")))
        connect(m_link.get(), &MqttBusiness::signalFileProgress, w, &TransferProgressWindow::setTransferProgress,
                Qt::UniqueConnection);
}

void TestTransferFlows::closeByButton(TransferProgressWindow *w)
{
    // A real click tests the button's wiring too. Without a button the slot is called directly, so
    // the rest of the flow can still be checked.
    if (auto *button = w->findChild<QAbstractButton *>(QStringLiteral("btnClose")))
        QTest::mouseClick(button, Qt::LeftButton);
    else
        w->on_btnClose_clicked();
}

bool TestTransferFlows::boardLine(const QString &prefix, int timeoutMs)
{
    // Matches the start of the line, so "TASK w2a <id> done" also accepts the item and byte counts
    // that follow. The task id in the prefix keeps lines of earlier tests from matching, as the
    // board's output runs through the whole program.
    return m_board->waitLine([&](const QString &l) { return l.startsWith(prefix); }, timeoutMs);
}

void TestTransferFlows::expectEndOfTask(const EndWatch &watch)
{
    // Needed after the window has gone, to check that the flows forgot the id and that the board
    // was told the same one.
    const QString taskId = watch.taskId;
    QTRY_VERIFY_WITH_TIMEOUT(watch.closed, 30000);
    // The window goes after its close, together with the interrupt: no interrupt left while it
    // stood. (Not timed: a loaded machine can stall the test between the program's handling of
    // the close and its own.)
    QTRY_VERIFY_WITH_TIMEOUT(!watch.window, 5000);
    QVERIFY(watch.standsAfterClose);
    QVERIFY(watch.goneAfterClose);
    // Zero together with the interrupt found below means that the interrupt went out when the
    // window was already gone, not when it closed.
    QCOMPARE(watch.interruptsWhileShown, 0);
    QVERIFY(!m_flows->transferWindowIds().contains(taskId));
    const QString cmdTopic = QStringLiteral("/edu/dsf/cmd/") + A;
    // The comparison is with a JSON string, so an id sent as a number fails even with the same
    // digits. The transfer requests are read through toVariant() instead, which takes either form.
    QTRY_VERIFY_WITH_TIMEOUT(lastRequest(*m_board, cmdTopic, QStringLiteral("interrupt"))
                                 .value(QStringLiteral("taskid")) == QJsonValue(taskId),
                             5000);
}

void TestTransferFlows::progressNames_data()
{
    QTest::addColumn<int>("flow");
    QTest::addColumn<QString>("src");
    QTest::addColumn<QString>("dest");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // Hides the file's A, which is the board's address. In the rows below A is the name shown for
    // the board's root.
    const QString A = FileTransferFlows::kAndroidName;
    // An empty source is shown under the board's name, and the target keeps its full path without
    // the closing slash.
    QTest::newRow("to windows") << int(Flow::ToWindows) << "" << "/home/t/桌面/" << "" << A << "/home/t/桌面";
    QTest::newRow("file into the root") << int(Flow::FromWindows) << "/home/t/课件/a.txt" << kRoot << "" << "/home/t/课件"
                                        << A;
    QTest::newRow("root without its slash") << int(Flow::FromWindows) << "/home/t/a.txt" << "/storage/emulated/0" << ""
                                            << "/home/t" << A;
    // For a source on the PC the window names the folder it lies in. The closing slash is no level
    // of its own: "/home/t/课件/" gives "/home/t", not "/home/t/课件".
    QTest::newRow("folder into a folder") << int(Flow::FromWindows) << "/home/t/课件/" << kRoot + "资料/" << ""
                                          << "/home/t" << "资料";
    QTest::newRow("drop on a folder") << int(Flow::AndroidDrop) << kRoot + "a.txt" << kRoot + "b" << "" << kRoot + "a.txt"
                                      << "b";
    QTest::newRow("drop without source") << int(Flow::AndroidDrop) << "" << kRoot + "b/" << "" << A << "b";
    // A paste takes its "from" out of the folder on view, not out of the source path: the file
    // lies in x, the view shows the root, and the root's name is expected. The next row turns this
    // round.
    QTest::newRow("paste shown in the root") << int(Flow::AndroidPaste) << kRoot + "x/a.txt" << kRoot + "x/" << kRoot
                                             << A << "x";
    QTest::newRow("paste shown in a folder") << int(Flow::AndroidPaste) << kRoot + "a.txt" << kRoot << kRoot + "课件"
                                             << "课件" << A;
}

void TestTransferFlows::progressNames()
{
    QFETCH(int, flow);
    QFETCH(QString, src);
    QFETCH(QString, dest);
    QFETCH(QString, current);
    QFETCH(QString, from);
    QFETCH(QString, to);
    // The rows carry the flow as an int and it is cast back here, so the enum need not be
    // registered as a test data type.
    const Names got = FileTransferFlows::progressNames(Flow(flow), src, dest, current);
    QCOMPARE(got.from, from);
    QCOMPARE(got.to, to);
}

void TestTransferFlows::dirSizes_data()
{
    QTest::addColumn<QString>("layout"); // what to make under the source
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("items");
    // Each size fills its own decimal place, so the total 54321 tells which file was missed: 50321
    // would mean the one of 4000. The six items are five files and one sub-folder; the source
    // folder itself does not count.
    QTest::newRow("two files and a folder of three") << "tree" << qint64(1 + 20 + 300 + 4000 + 50000) << qint64(6);
    QTest::newRow("one file") << "file" << qint64(777) << qint64(1);
    QTest::newRow("empty file") << "empty" << qint64(0) << qint64(1);
    QTest::newRow("hidden entries left out") << "hidden" << qint64(10) << qint64(1);
    // The two items are sub and sub/f. The link inside sub leads back to the source and adds
    // neither an item nor bytes.
    QTest::newRow("linked folder not followed") << "loop" << qint64(10) << qint64(2);
    QTest::newRow("empty folder") << "emptydir" << qint64(0) << qint64(0);
}

void TestTransferFlows::dirSizes()
{
    QFETCH(QString, layout);
    QFETCH(qint64, bytes);
    QFETCH(qint64, items);
    QString src = m_pc + QStringLiteral("/源");
    if (layout == QLatin1String("tree")) {
        writeFile(src + "/a.txt", QByteArray(1, 'a'));
        writeFile(src + "/b.txt", QByteArray(20, 'b'));
        writeFile(src + "/子/c", QByteArray(300, 'c'));
        writeFile(src + "/子/d", QByteArray(4000, 'd'));
        writeFile(src + "/子/e", QByteArray(50000, 'e'));
    } else if (layout == QLatin1String("file") || layout == QLatin1String("empty")) {
        src += QStringLiteral(".txt");
        // The expected byte count doubles as the size to write, so one branch makes both the 777
        // byte file and the empty one.
        writeFile(src, QByteArray(int(bytes), 'x'));
    } else if (layout == QLatin1String("hidden")) {
        writeFile(src + "/shown", QByteArray(10, 's'));
        writeFile(src + "/.hidden", QByteArray(99, 'h'));
        writeFile(src + "/.cache/inner", QByteArray(99, 'h'));
    } else if (layout == QLatin1String("loop")) {
        writeFile(src + "/sub/f", QByteArray(10, 'f'));
        // Points from inside the tree back to its top, so a walk that followed it would meet the
        // same folders again and again.
        QVERIFY(QFile::link(src, src + "/sub/up"));
    } else {
        QVERIFY(QDir().mkpath(src));
    }

    GetDirSizeThread thread;
    QThread *worker = nullptr;
    // A direct connection runs the lambda in the thread that emits, so it records where the result
    // was produced. With a queued one the test's own thread would be seen.
    connect(&thread, &GetDirSizeThread::signalGetDirSize, this, [&] { worker = QThread::currentThread(); },
            Qt::DirectConnection);
    QSignalSpy result(&thread, &GetDirSizeThread::signalGetDirSize);
    QVERIFY(thread.startGetDirSize(42, kRoot + "收件/", src));
    QVERIFY(result.wait(10000));
    // Once the thread has ended, its write to worker is complete and can be read here without a
    // lock.
    QVERIFY(thread.wait(5000));
    QVERIFY(worker && worker != QThread::currentThread());
    const QList<QVariant> args = result.takeFirst();
    QCOMPARE(args.at(0).value<GetDirSizeThread *>(), &thread);
    QCOMPARE(args.at(1).toLongLong(), 42);
    QCOMPARE(args.at(2).toString(), kRoot + "收件/");
    QCOMPARE(args.at(3).toString(), src);
    // The sizes arrive as a list of two, bytes first and then items.
    QCOMPARE(args.at(4).value<QList<qint64>>(), (QList<qint64>{bytes, items}));
}

void TestTransferFlows::windowsToBoard_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("destPath"); // "" drops on the view: the current folder
    QTest::newRow("folder tree into a folder") << true << kRoot + "收件/";
    QTest::newRow("file into the root") << false << "";
}

void TestTransferFlows::windowsToBoard()
{
    QFETCH(bool, folder);
    QFETCH(QString, destPath);
    QString src = m_pc + QStringLiteral("/课件");
    if (folder)
        makeTree(src);
    else
        writeFile(src += QStringLiteral(".txt"), patternBytes(123457, 9));
    // Made for both rows. When the file goes into the root, this folder lies beside it, so that
    // row compares the one file and not the whole directory.
    QVERIFY(QDir().mkpath(m_storage + "/收件"));
    const QString boardDir = destPath.isEmpty() ? m_storage : m_storage + "/收件";

    const QStringList before = m_flows->transferWindowIds();
    m_flows->copyWinToAndroid(src, destPath, kRoot);
    const auto watch = follow(before);
    const QString taskId = watch->taskId;
    QVERIFY(watch->window);
    // the window names where the copy goes: the root has no name of its own
    if (auto *title = watch->window->findChild<QLabel *>(QStringLiteral("lbTitle")))
        QVERIFY2(title->text().contains(folder ? QStringLiteral("收件") : FileTransferFlows::kAndroidName),
                 qPrintable(title->text()));

    QVERIFY(boardLine(QStringLiteral("TASK w2a %1 done").arg(taskId)));
    // Read after the board's done line, so the request is sure to be among the lines already
    // received.
    const QJsonObject request = lastRequest(*m_board, QStringLiteral("/edu/dsf/datatransfer/") + A, "w2a");
    QCOMPARE(request.value("taskid").toVariant().toLongLong(), taskId.toLongLong());
    // An empty target is replaced before sending: the request carries the folder on view, here the
    // root, and not an empty path.
    QCOMPARE(request.value("savepath").toString(), destPath.isEmpty() ? kRoot : destPath);
    const qint64 bytes = folder ? 70000 + 1300000 + 9000 + 512 : 123457;
    // The same count as in dirSizes(): five files and the sub-folder make 6, without the copied
    // folder itself, and a single file makes 1.
    QCOMPARE(request.value("filecount").toVariant().toLongLong(), folder ? 6 : 1);
    QCOMPARE(request.value("datasize").toVariant().toLongLong(), bytes);
    // the board found what the request announced
    QVERIFY(m_board->waitLine(
        [&](const QString &l) { return l == QStringLiteral("TASK w2a %1 done items=%2 bytes=%3").arg(taskId).arg(folder ? 6 : 1).arg(bytes); }, 1000));

    if (folder)
        QCOMPARE(treeDigest(boardDir + "/课件"), treeDigest(src));
    else
        QCOMPARE(treeDigest(boardDir).value("课件.txt"), treeDigest(m_pc).value("课件.txt"));
    expectEndOfTask(*watch);
    // the stream goes once the board has closed it
    QTRY_VERIFY_WITH_TIMEOUT(m_flows->transfers().isEmpty(), 5000);
}

void TestTransferFlows::boardToWindows_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("saveAs");
    QTest::newRow("folder tree under another name") << true << "副本";
    QTest::newRow("file under another name") << false << "out.txt";
}

void TestTransferFlows::boardToWindows()
{
    QFETCH(bool, folder);
    QFETCH(QString, saveAs);
    const QString name = folder ? QStringLiteral("课件") : QStringLiteral("讲义 1.txt");
    if (folder)
        makeTree(m_storage + "/" + name);
    else
        writeFile(m_storage + "/" + name, patternBytes(800000, 5));
    // The name differs from the source's in both rows, so a copy that kept the old name would not
    // be found under the chosen one.
    m_dialogAnswer = m_pc + "/" + saveAs;

    const QStringList before = m_flows->transferWindowIds();
    // The closing slash marks a folder in the path, while the name for the dialog goes without it.
    m_flows->copyToWindows(kRoot + name + (folder ? "/" : ""), name);
    const auto watch = follow(before);
    const QString taskId = watch->taskId;
    QVERIFY(watch->window);
    QCOMPARE(m_flows->transfers().size(), 1);

    QVERIFY(boardLine(QStringLiteral("TASK a2w %1 done").arg(taskId)));
    // The board's done line speaks for the board's side alone. The files are compared once this
    // side has dropped its stream as well.
    QTRY_VERIFY_WITH_TIMEOUT(m_flows->transfers().isEmpty(), 5000);
    if (folder)
        QCOMPARE(treeDigest(m_pc + "/" + saveAs), treeDigest(m_storage + "/" + name));
    else
        QCOMPARE(treeDigest(m_pc).value(saveAs), treeDigest(m_storage).value(name));
    QCOMPARE(everything(m_pc).filter(QStringLiteral(".part")), QStringList());
    expectEndOfTask(*watch);
}

void TestTransferFlows::listensBeforeAsking_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("board to windows") << "a2w";
    QTest::newRow("windows to board") << "w2a";
}

// The board connects as soon as the request reaches it, which can be before the call that sent it
// returns: the stream must already listen when the request leaves.
void TestTransferFlows::listensBeforeAsking()
{
    QFETCH(QString, kind);
    QVERIFY(!TcpHelper::getInstance()->isListening());
    QStringList listeningAtRequest;
    // Looks at the listener from inside the signal, while the call that sends the request has not
    // returned yet. Checking after the call would also pass if listening began too late.
    connect(m_link.get(), &MqttBusiness::signalRequestSent, this,
            [&](const QString &, const QString &action) {
                // The link asks for other things now and then (a listing); only the transfer counts.
                if (action == kind)
                    listeningAtRequest << action + (TcpHelper::getInstance()->isListening() ? " listening" : " closed");
            },
            Qt::DirectConnection);
    const QStringList before = m_flows->transferWindowIds();
    if (kind == QLatin1String("a2w")) {
        writeFile(m_storage + QStringLiteral("/讲义.txt"), patternBytes(5000, 6));
        m_dialogAnswer = m_pc + QStringLiteral("/讲义.txt");
        m_flows->copyToWindows(kRoot + QStringLiteral("讲义.txt"), QStringLiteral("讲义.txt"));
    } else {
        writeFile(m_pc + QStringLiteral("/讲义.txt"), patternBytes(5000, 6));
        m_flows->copyWinToAndroid(m_pc + QStringLiteral("/讲义.txt"), QString(), kRoot);
    }
    const auto watch = follow(before);
    QVERIFY(boardLine(QStringLiteral("TASK %1 %2 done").arg(kind, watch->taskId)));
    // The lambda writes to a local list, so it is cut off before the function ends. What follow()
    // connected is bound to the window and not to this object, so it stays in force.
    m_link->disconnect(this);
    // Exactly one entry is expected, so a request that was sent twice fails here too.
    QCOMPARE(listeningAtRequest, QStringList{kind + " listening"});
    expectEndOfTask(*watch);
}

void TestTransferFlows::saveDialogProposal_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("proposedName");
    QTest::addColumn<QString>("filter");
    QTest::newRow("file") << "讲义.txt" << "讲义.txt" << "(*.txt)";
    // The filter takes the last suffix alone, ".gz" and not ".tar.gz", while the name stays whole.
    QTest::newRow("two dots") << "a.tar.gz" << "a.tar.gz" << "(*.gz)";
    QTest::newRow("folder") << "课件" << "课件" << "";
    // Each slash becomes an underscore, so "../../逃.txt" turns into the single name ".._.._逃.txt",
    // which cannot lead out of the folder.
    QTest::newRow("climbing name stays in the desktop") << "../../逃.txt" << ".._.._逃.txt" << "(*.txt)";
    // A listing's JSON may end a name in half a character, which the file system drops.
    QTest::newRow("parent and a lone half") << QString("..") + QChar(0xd800) << ".._" << "(*._)";
    QTest::newRow("a lone half alone") << QString(QChar(0xd800)) << "_" << "";
}

void TestTransferFlows::saveDialogProposal()
{
    QFETCH(QString, name);
    QFETCH(QString, proposedName);
    QFETCH(QString, filter);
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    m_flows->copyToWindows(kRoot + name, name); // the dialog answers "": cancelled
    // The mock keeps the texts even when it answers with nothing, so the proposal can be checked
    // without starting a copy.
    QCOMPARE(m_dialogAsked, (QStringList{QStringLiteral("复制文件"), desktop + "/" + proposedName, filter}));
    // a cancelled dialog starts nothing
    QVERIFY(m_flows->transferWindowIds().isEmpty());
    QVERIFY(m_flows->transfers().isEmpty());
    QVERIFY(!TcpHelper::getInstance()->isListening());
}

void TestTransferFlows::withinBoard_data()
{
    QTest::addColumn<bool>("paste");
    QTest::newRow("folder dropped on a folder") << false;
    QTest::newRow("file pasted into a folder") << true;
}

void TestTransferFlows::withinBoard()
{
    QFETCH(bool, paste);
    makeTree(m_storage + "/课件");
    QVERIFY(QDir().mkpath(m_storage + "/备份"));
    const QString src = paste ? kRoot + "课件/讲义.txt" : kRoot + "课件/";
    // Set up before the flow starts, so a listing that arrives while the end of the task is
    // awaited is kept.
    QSignalSpy listing(m_link.get(), &MqttBusiness::signalPasteAndoidDirInfos);

    const QStringList before = m_flows->transferWindowIds();
    if (paste)
        m_flows->pasteWithinAndroid(src, kRoot + "备份/", kRoot + "课件/");
    else
        m_flows->moveToAndroidDir(src, kRoot + "备份/");
    const auto watch = follow(before);
    const QString taskId = watch->taskId;
    QVERIFY(watch->window);
    QVERIFY(m_flows->transfers().isEmpty()); // no stream: the board copies by itself

    // Here the end of the task also serves as the signal that the copy is complete, so the folders
    // are compared after it.
    expectEndOfTask(*watch);
    if (paste)
        QCOMPARE(treeDigest(m_storage + "/备份"), (QMap<QString, QString>{{"讲义.txt", treeDigest(m_storage + "/课件").value("讲义.txt")}}));
    else
        QCOMPARE(treeDigest(m_storage + "/备份/课件"), treeDigest(m_storage + "/课件"));
    const QJsonObject sent = lastRequest(*m_board, QStringLiteral("/edu/dsf/datatransfer/") + A, "a2a");
    QCOMPARE(sent.value("srcpath").toString(), src);
    QCOMPARE(sent.value("destpath").toString(), kRoot + "备份/");
    QCOMPARE(sent.value("taskid").toVariant().toLongLong(), taskId.toLongLong());

    // the board lists what it added, for the window to show
    QTRY_VERIFY_WITH_TIMEOUT(!listing.isEmpty(), 5000);
    const QList<QVariant> args = listing.takeFirst();
    QCOMPARE(args.at(0).toLongLong(), taskId.toLongLong());
    QCOMPARE(args.at(1).toString(), kRoot + "备份/");
    const auto entries = args.at(2).value<DirInfoList>();
    // One entry even for the folder with its five files: the listing names what was added at the
    // top of the target, not what lies below it.
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first()->getName(), paste ? QStringLiteral("讲义.txt") : QStringLiteral("课件"));
}

void TestTransferFlows::cancelMidTransfer_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("board to windows") << "a2w";
    QTest::newRow("windows to board") << "w2a";
    QTest::newRow("within the board") << "a2a";
}

void TestTransferFlows::cancelMidTransfer()
{
    QFETCH(QString, kind);
    // slow enough to be caught in the middle: 2 MB at 400 kB/s
    QVERIFY(m_board->send(QStringLiteral("transfer rate 400000")));
    const QByteArray big = patternBytes(2000000, 7);
    QVERIFY(QDir().mkpath(m_storage + "/收件"));
    const QStringList before = m_flows->transferWindowIds();
    if (kind == QLatin1String("a2w")) {
        writeFile(m_storage + "/大.bin", big);
        m_dialogAnswer = m_pc + "/大.bin";
        m_flows->copyToWindows(kRoot + "大.bin", "大.bin");
    } else if (kind == QLatin1String("w2a")) {
        writeFile(m_pc + "/大.bin", big);
        m_flows->copyWinToAndroid(m_pc + "/大.bin", kRoot + "收件/", kRoot);
    } else {
        writeFile(m_storage + "/大.bin", big);
        m_flows->moveToAndroidDir(kRoot + "大.bin", kRoot + "收件/");
    }
    const auto watch = follow(before);
    const QString taskId = watch->taskId;
    QPointer<TransferProgressWindow> w = watch->window;
    QVERIFY(w);
    QSignalSpy progress(m_link.get(), &MqttBusiness::signalFileProgress);
    // Argument 0 is the task and argument 2 the percentage. Both bounds matter: at 0 nothing may
    // have been written yet, and at 100 the window would close by itself.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(progress.cbegin(), progress.cend(),
                                         [&](const QList<QVariant> &a) {
                                             return a.at(0).toString() == taskId && a.at(2).toInt() > 0 &&
                                                    a.at(2).toInt() < 100;
                                         }),
                             20000);

    closeByButton(w);
    // The window hides at once, but its deletion comes later and is awaited below.
    QVERIFY(w->isHidden());
    QVERIFY(boardLine(QStringLiteral("TASK %1 %2 interrupted").arg(kind, taskId)));
    QTRY_VERIFY_WITH_TIMEOUT(!w, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(m_flows->transfers().isEmpty(), 5000);
    // nothing cut short is left under a name, on either side
    if (kind == QLatin1String("a2w"))
        QCOMPARE(everything(m_pc), QStringList());
    else
        QCOMPARE(everything(m_storage + "/收件"), QStringList());
    // Shows that the window was closed by the button in mid copy and not by a copy that finished
    // after all.
    QVERIFY(!m_board->lines().contains(QStringLiteral("PROGRESS %1 100").arg(taskId)));
    QCOMPARE(lastRequest(*m_board, QStringLiteral("/edu/dsf/cmd/") + A, "interrupt").value("taskid"),
             QJsonValue(taskId));
}

void TestTransferFlows::closedBeforePeerFreesStream()
{
    // the board has no such item and never connects
    m_dialogAnswer = m_pc + "/x.txt";
    const QStringList before = m_flows->transferWindowIds();
    m_flows->copyToWindows(kRoot + "没有.txt", "没有.txt");
    // The watch is dropped at once and just the id is kept. Its connections hold their own share
    // of it, so they stay valid.
    const QString taskId = follow(before)->taskId;
    QVERIFY(boardLine(QStringLiteral("TASK a2w %1 failed").arg(taskId)));
    // A failure on the board does not end the task here: the stream goes on waiting until the
    // window is closed.
    QCOMPARE(m_flows->transfers().size(), 1);
    QVERIFY(TcpHelper::getInstance()->isListening());

    closeByButton(m_flows->transferWindow(taskId));
    QTRY_VERIFY(m_flows->transferWindowIds().isEmpty());
    // a listener left waiting would take the peer of the next task
    QVERIFY(m_flows->transfers().isEmpty());
    QVERIFY(!TcpHelper::getInstance()->isListening());
}

void TestTransferFlows::withoutLink()
{
    PublicUtils::getInstance()->setMqttBusiness(nullptr);
    writeFile(m_pc + "/a.txt", "abc");

    m_flows->copyWinToAndroid(m_pc + "/a.txt", kRoot, kRoot);
    QVERIFY(m_flows->transferWindowIds().isEmpty()); // no size thread, no stream, no window
    QTest::qWait(50);                                // a size result would arrive in this time
    QVERIFY(m_flows->transferWindowIds().isEmpty());

    m_flows->moveToAndroidDir(kRoot + "a.txt", kRoot + "b/");
    QCOMPARE(m_flows->transferWindowIds().size(), 1); // the copy within waits in its window

    m_dialogAnswer = m_pc + "/b.txt";
    m_flows->copyToWindows(kRoot + "b.txt", "b.txt");
    // Without a link the copies that involve the board still open their windows. The copy from the
    // PC above opened none, as it would first have had to measure its source.
    QCOMPARE(m_flows->transferWindowIds().size(), 2);
    QVERIFY(m_flows->transfers().isEmpty()); // no request went out: nobody will connect

    // a link whose broker is away drops the requests: again no stream waits for a peer
    AppSettings::writeIniValue(QStringLiteral("Mqtt"), QStringLiteral("brokerPort"), QString::number(refusingTcpPort()));
    // Reads the refusing port while it is built, so the real one can be written back on the next
    // line. The shared pointer leaves this local object again before the function ends.
    MqttBusiness down;
    AppSettings::writeIniValue(QStringLiteral("Mqtt"), QStringLiteral("brokerPort"), QString::number(m_broker.port()));
    PublicUtils::getInstance()->setMqttBusiness(&down);
    m_flows->copyToWindows(kRoot + "b.txt", "b.txt");
    m_flows->copyWinToAndroid(m_pc + "/a.txt", kRoot, kRoot);
    // Two windows from before and two new ones: with a link present the copy from the PC opens its
    // window too, although the broker cannot be reached.
    QCOMPARE(m_flows->transferWindowIds().size(), 4);
    QTest::qWait(50);
    QVERIFY(m_flows->transfers().isEmpty());
    QVERIFY(!TcpHelper::getInstance()->isListening());

    // a source that is gone starts nothing either, with the link back
    PublicUtils::getInstance()->setMqttBusiness(m_link.get());
    m_flows->copyWinToAndroid(m_pc + "/gone.txt", kRoot, kRoot);
    QCOMPARE(m_flows->transferWindowIds().size(), 4);
}

void TestTransferFlows::tasksInOneMillisecondKeepApart()
{
    // Two calls in a row normally fall into the same millisecond, so an id made from the clock
    // alone would come out twice and the second window would take the place of the first.
    m_flows->moveToAndroidDir(kRoot + "a.txt", kRoot + "b/");
    m_flows->moveToAndroidDir(kRoot + "c.txt", kRoot + "b/");
    const QStringList ids = m_flows->transferWindowIds();
    QCOMPARE(ids.size(), 2);
    QVERIFY(ids.at(0) != ids.at(1));
    QVERIFY(m_flows->transferWindow(ids.at(0)) != m_flows->transferWindow(ids.at(1)));
    // The id is close to the current time in milliseconds. The minute of leeway covers a slow
    // machine and the step that keeps two ids apart.
    QVERIFY(qAbs(ids.at(0).toLongLong() - QDateTime::currentMSecsSinceEpoch()) < 60000);
}

void TestTransferFlows::screenshot()
{
    const QString shots = qEnvironmentVariable("LUMORA_SHOT_DIR");
    if (shots.isEmpty())
        QSKIP("LUMORA_SHOT_DIR not set");
    // a folder on its way to the board, caught in the middle
    QVERIFY(m_board->send(QStringLiteral("transfer rate 300000")));
    makeTree(m_pc + QStringLiteral("/第三单元 课件"));
    QVERIFY(QDir().mkpath(m_storage + "/收件"));
    const QStringList before = m_flows->transferWindowIds();
    m_flows->copyWinToAndroid(m_pc + QStringLiteral("/第三单元 课件"), kRoot + "收件/", kRoot);
    const auto watch = follow(before);
    QVERIFY(watch->window);
    // The space after the id ends the match, and any percentage will do. It shows that the board
    // has begun to report before the picture is taken.
    QVERIFY(boardLine(QStringLiteral("PROGRESS %1 ").arg(watch->taskId)));
    QTest::qWait(300);
    QVERIFY(watch->window->grab().save(shots + QStringLiteral("/transfer-progress.png")));
    // The copy would run for some 1379512 / 300000 = 4.6 seconds. Cancelling it, and waiting for
    // the board to confirm, keeps it out of cleanup().
    closeByButton(watch->window);
    QVERIFY(boardLine(QStringLiteral("TASK w2a %1 interrupted").arg(watch->taskId)));
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(TestTransferFlows)
#include "tst_transferflows.moc"
