/*
 * Runs real transfers over loopback between the PC-side TcpServerHelper and either a simulated
 * board process or a bare socket. A test creates a Transfer, which waits at the shared TcpHelper
 * listener, then makes the board connect and send or receive. It judges the outcome by the
 * recorded signals and by comparing directory trees. The port and the allowed peer address are set
 * once for all tests, while the board process and the temporary folder are new for each. Transfers
 * are local to a test, so they are gone before cleanup checks that the listener has closed.
 */
#include "core/AppSettings.h"
#include "messaging/TcpFrameHeader.h"
#include "messaging/TcpHelper.h"
#include "messaging/TcpServerHelper.h"
#include "sim/board/BoardTcp.h"
#include "support/BoardProcess.h"
#include "support/LinkFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTextCodec>

#include <memory>
#include <vector>

#include <unistd.h>
#include <utime.h>

namespace {
// The board uses its own loopback address, so the PC side can tell it from other local peers. It
// is also the value of Transfer/allowedPeer.
const QString kBoardIp = QStringLiteral("127.0.0.2");

// Adds the length, its own four digits included: the 13 bytes of ":a.txt:1f4:1:" give 0011. The
// text is not checked, so tests can announce names and sizes that a proper sender would not write.
QByteArray rawHeader(const QByteArray &gbkText)
{
    return QByteArray::number(gbkText.size() + 4, 16).rightJustified(4, '0') + gbkText;
}

QByteArray gbk(const QString &s)
{
    return QTextCodec::codecForName("GBK")->fromUnicode(s);
}

// What a receiver sees: "type:name" per item, file content skipped.
QStringList itemsOf(QByteArray bytes)
{
    QStringList out;
    while (bytes.size() >= 4) {
        const int len = bytes.left(4).toInt(nullptr, 16);
        // The text starts and ends with a colon, so the split gives five parts: empty, name, size,
        // type, empty. The value calls return an empty string for missing parts, so a header that
        // is only half there gives a wrong entry and the caller tries again.
        const QStringList f = QTextCodec::codecForName("GBK")->toUnicode(bytes.mid(4, len - 4)).split(':');
        bytes.remove(0, len);
        out << f.value(3) + ':' + f.value(1);
        if (f.value(3) == QLatin1String("1"))
            bytes.remove(0, f.value(2).toInt(nullptr, 16));
    }
    return out;
}

// Sets access and modification time together. Writing into a folder changes the folder's own time,
// so call this after the content is in place.
void setMtime(const QString &path, qint64 secondsAgo)
{
    const time_t t = time_t(QDateTime::currentSecsSinceEpoch() - secondsAgo);
    const utimbuf times{t, t};
    QVERIFY(::utime(QFile::encodeName(path).constData(), &times) == 0);
}

// A PC-side transfer with spies on every signal.
struct Transfer
{
    Transfer(qlonglong id, int type, const QStringList &paths, const QString &saveName = QString())
        : t(new TcpServerHelper(id, type, paths, saveName, QStringLiteral("teacher"), QString()))
        , connected(t.get(), &TcpServerHelper::signalClintConnect)
        , success(t.get(), &TcpServerHelper::signalRecvFileSuccess)
        , disconnected(t.get(), &TcpServerHelper::signalDisconnect)
        , progress(t.get(), &TcpServerHelper::signalRecvFileProgress)
    {
        // A sender does nothing by itself once the board is connected: the handler of this signal
        // has to start it. Receiving types need no call here.
        QObject::connect(t.get(), &TcpServerHelper::signalClintConnect, t.get(),
                         [](TcpServerHelper *h, int type, const QStringList &list, const QString &) {
                             if (type == TcpServerHelper::SendApk || type == TcpServerHelper::SendFiles)
                                 h->sendFiles(list);
                             else if (type == TcpServerHelper::SendFolders)
                                 h->sendFolders(list);
                         });
    }
    QStringList successPaths() const
    {
        // The third argument of the success signal is the path of what was saved.
        QStringList out;
        for (const auto &args : success)
            out << args.at(2).toString();
        return out;
    }
    // Must stay declared before the spies. Members are built in this order and destroyed in
    // reverse, so the helper exists for as long as the spies watch it.
    std::unique_ptr<TcpServerHelper> t;
    QSignalSpy connected, success, disconnected, progress;
};
} // namespace

class TcpStreamTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void goldenFileOnWire();
    void folderOrder();
    void treeToBoard();
    void treeFromBoard_data();
    void treeFromBoard();
    void saveNameFirstLevelOnly();
    void twoFilesReportThreeSuccesses();
    void hostileNames();
    void badHeaders_data();
    void badHeaders();
    void cancelKeepsStreamInStep_data();
    void cancelKeepsStreamInStep();
    void finishedFileReplacesOlder();
    void cutOrRefusedFileLeavesNothing_data();
    void cutOrRefusedFileLeavesNothing();
    void twoWaitingTwoClients();
    void foreignPeerRefused();
    void manySmallFilesLeaveTheLoopFree();
    void receiversGiveUp_data();
    void receiversGiveUp();
    void waitingBoundedPerKind();

private:
    // Lives as long as the test object, unlike m_tmp, so dropped files pile up here from one test
    // to the next.
    QTemporaryDir m_trash;
    std::unique_ptr<QTemporaryDir> m_tmp;
    quint16 m_port = 0;
    std::unique_ptr<BoardProcess> m_board;
    // Runs one control line on the board and waits for its transfer to end with the given word.
    bool boardDoes(const QString &command, const QString &outcome = QStringLiteral("TCP sent"));
    QString storage() const { return m_tmp->path() + QStringLiteral("/board"); }
    QString pc() const { return m_tmp->path() + QStringLiteral("/pc"); }
    void makeTree(const QString &root);
};

void TcpStreamTest::initTestCase()
{
    // Dropped files go to the trash: keep it out of the real home.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_trash.path()));
    m_port = freeTcpPort();
    writeLinkSettings({{"Transfer/tcpPort", m_port}, {"Transfer/allowedPeer", kBoardIp}});
}

void TcpStreamTest::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    QDir().mkpath(storage());
    QDir().mkpath(pc());
    m_board = std::make_unique<BoardProcess>();
    QVERIFY(m_board->start(storage(), {"--udp-address", kBoardIp, "--udp-port", QString::number(freeUdpPort()),
                                       "--pc-host", "127.0.0.1", "--tcp-port", QString::number(m_port)}));
}

bool TcpStreamTest::boardDoes(const QString &command, const QString &outcome)
{
    m_board->send(command);
    QString line;
    // Any final "TCP " line ends the wait, so a transfer that ends otherwise fails at once with
    // its line logged instead of using up the 60 seconds.
    if (!m_board->waitLine(QStringLiteral("TCP "), 60000, &line))
        return false;
    if (!line.startsWith(outcome))
        qWarning("board: %s", qPrintable(line));
    return line.startsWith(outcome);
}

void TcpStreamTest::cleanup()
{
    // The board stops first because its storage lies inside m_tmp, which is removed last. The
    // check between them catches a test that leaves the listener open for the next one.
    m_board.reset();
    QTRY_VERIFY(!TcpHelper::getInstance()->isListening());
    m_tmp.reset();
}

// Covers nesting, an empty file, an empty folder, non-ASCII names and files of very different
// sizes. The second argument of patternBytes differs, so mixed-up contents would show in the
// digest.
void TcpStreamTest::makeTree(const QString &root)
{
    writeFile(root + QStringLiteral("/课件/第一章/讲义.txt"), patternBytes(70000, 1));
    writeFile(root + QStringLiteral("/课件/空.txt"), QByteArray());
    writeFile(root + QStringLiteral("/课件/big.bin"), patternBytes(1300000, 2)); // more than two blocks
    QDir().mkpath(root + QStringLiteral("/课件/空文件夹"));
    writeFile(root + QStringLiteral("/课件/a.txt"), "plain");
}

void TcpStreamTest::goldenFileOnWire()
{
    const QByteArray body = patternBytes(500, 3);
    writeFile(pc() + "/a.txt", body);
    Transfer tr(11, TcpServerHelper::SendFiles, {pc() + "/a.txt"});
    QTcpSocket peer;
    // Without the bind the connection would come from another loopback address than the one set as
    // the allowed peer.
    peer.bind(QHostAddress(kBoardIp), 0);
    peer.connectToHost(QHostAddress::LocalHost, m_port);
    // 17 bytes of header, 500 of content and 11 of end item, 528 in all.
    const QByteArray expected = QByteArray("0011:a.txt:1f4:1:") + body + QByteArray("000b:.:0:3:");
    QByteArray got;
    // Each try adds what has arrived since the last one. The exact comparison afterwards also
    // fails on surplus bytes.
    QTRY_VERIFY((got += peer.readAll()).size() >= expected.size());
    QCOMPARE(got, expected);
    QCOMPARE(tr.connected.count(), 1);
}

void TcpStreamTest::folderOrder()
{
    const QString top = pc() + QStringLiteral("/top");
    QDir().mkpath(top + "/old_dir");
    QDir().mkpath(top + "/new_dir");
    writeFile(top + "/old_dir/x.txt", "x");
    writeFile(top + "/old.txt", "old");
    writeFile(top + "/new.txt", "new");
    writeFile(top + "/c:d.txt", "colon");
    writeFile(top + "/.hidden", "h");
    QFile::link(pc(), top + "/linked_dir"); // a link back up would loop for ever
    // The ages are set last, because creating x.txt has just renewed the time of old_dir. They
    // differ by 50 seconds or more, so the order is never a tie.
    setMtime(top + "/old_dir", 400);
    setMtime(top + "/new_dir", 300);
    setMtime(top + "/old.txt", 200);
    setMtime(top + "/c:d.txt", 100);
    setMtime(top + "/new.txt", 50);

    Transfer tr(12, TcpServerHelper::SendFolders, {top});
    QTcpSocket peer;
    peer.bind(QHostAddress(kBoardIp), 0);
    peer.connectToHost(QHostAddress::LocalHost, m_port);
    // Folders come before files, each group newest first, and each folder closes with its own end
    // item. The hidden file and the link are left out, and c:d.txt travels as c_d.txt because a
    // colon would split the header.
    const QStringList expected = {"2:top", "2:new_dir", "3:.", "2:old_dir", "1:x.txt", "3:.",
                                  "1:new.txt", "1:c_d.txt", "1:old.txt", "3:."};
    QByteArray got;
    QTRY_COMPARE(itemsOf(got += peer.readAll()), expected);
}

void TcpStreamTest::treeToBoard()
{
    makeTree(pc());
    Transfer tr(13, TcpServerHelper::SendFolders, {pc() + QStringLiteral("/课件")});
    QVERIFY(boardDoes("tcp recv in", "TCP received"));
    QCOMPARE(treeDigest(storage() + "/in"), treeDigest(pc()));
    QTRY_COMPARE(tr.disconnected.count(), 1); // the board closes when the top folder ends
    // The success signal belongs to receiving; a sender sees the end only through the disconnect.
    QCOMPARE(tr.success.count(), 0);
}

void TcpStreamTest::treeFromBoard_data()
{
    QTest::addColumn<bool>("bytePerWrite");
    QTest::newRow("as it comes") << false;
    QTest::newRow("one byte per write") << true;
}

void TcpStreamTest::treeFromBoard()
{
    QFETCH(bool, bytePerWrite);
    makeTree(storage());
    if (bytePerWrite)
        QFile::resize(storage() + QStringLiteral("/课件/big.bin"), 3000); // keep the slow path short
    const QString save = pc() + "/save";
    Transfer tr(14, TcpServerHelper::RecvFiles, {save});
    QVERIFY(boardDoes(bytePerWrite ? QStringLiteral("tcp send-slow 课件") : QStringLiteral("tcp send 课件")));
    QTRY_COMPARE_WITH_TIMEOUT(tr.disconnected.count(), 1, 10000);
    QCOMPARE(treeDigest(save), treeDigest(storage()));
    // A received folder reports one success with the path of the top folder; the files inside it
    // report none.
    QCOMPARE(tr.successPaths(), QStringList{save + QStringLiteral("/课件")});
    // Here wait has to time out: a second disconnect within 300 ms would mean that the end was
    // reported twice.
    QVERIFY(!tr.disconnected.wait(300)); // the board's close after the end item adds nothing
    QCOMPARE(tr.disconnected.count(), 1);
    QCOMPARE(tr.disconnected.first().at(0).toLongLong(), 14);
    // The empty file reports its completion like any other.
    bool emptyDone = false;
    // Argument 3 is the file name and argument 7 the percentage. With 0 of 0 bytes no content ever
    // arrives to bring the progress to 100.
    for (const auto &args : tr.progress)
        emptyDone = emptyDone || (args.at(3).toString() == QStringLiteral("空.txt") && args.at(7).toInt() == 100);
    QVERIFY(emptyDone);
}

void TcpStreamTest::saveNameFirstLevelOnly()
{
    writeFile(storage() + "/d/inner.txt", "in");
    const QString save = pc() + "/save";
    Transfer tr(15, TcpServerHelper::RecvFiles, {save}, QStringLiteral("改名"));
    QVERIFY(boardDoes("tcp send d"));
    QTRY_COMPARE(tr.disconnected.count(), 1);
    // The save name replaces the top folder's name d, while inner.txt below it keeps its own.
    QCOMPARE(treeDigest(save).keys(), QStringList({QStringLiteral("改名"), QStringLiteral("改名/inner.txt")}));
    QCOMPARE(tr.successPaths(), QStringList{save + QStringLiteral("/改名")});

    // A save name that is not one plain component is not used.
    Transfer bad(16, TcpServerHelper::RecvFiles, {save + "2"}, QStringLiteral("../up"));
    QVERIFY(boardDoes("tcp send d"));
    QTRY_COMPARE(bad.disconnected.count(), 1);
    QCOMPARE(bad.successPaths(), QStringList{save + "2/d"});
    // Joined to the folder save2, the name ../up would have landed here.
    QVERIFY(!QFileInfo::exists(pc() + "/up"));
}

void TcpStreamTest::twoFilesReportThreeSuccesses()
{
    writeFile(storage() + "/one.txt", "1");
    writeFile(storage() + "/two.txt", "22");
    const QString save = pc() + "/save";
    Transfer tr(17, TcpServerHelper::RecvPictures, {save});
    QVERIFY(boardDoes("tcp send one.txt two.txt"));
    QTRY_COMPARE(tr.disconnected.count(), 1);
    // The end item reports the last file once more, so two files give three successes. Code that
    // counts successes has to allow for the repeat.
    QCOMPARE(tr.successPaths(), QStringList({save + "/one.txt", save + "/two.txt", save + "/two.txt"}));
    QCOMPARE(tr.disconnected.count(), 1);
}

void TcpStreamTest::hostileNames()
{
    // The target lies one level deeper than the folder checked below, so a file saved as ../e
    // would show up in that digest.
    const QString save = pc() + "/save/inner";
    QDir().mkpath(save + "/blocked.txt"); // a folder where a file is announced
    writeFile(pc() + "/outside.txt", "keep");
    QFile::link(pc() + "/outside.txt", save + "/link.txt");
    QByteArray s;
    // Each refused file still announces and sends three bytes. They have to be read and dropped,
    // or xyz would be taken for the next header's length.
    for (const char *name : {"../e", "a/b", "..", "x\\y", "blocked.txt", "link.txt"})
        s += rawHeader(gbk(QStringLiteral(":%1:3:1:").arg(QString::fromLatin1(name)))) + "xyz";
    // The refused folder holds a file and a folder, so two end items follow. Levels must be
    // counted while skipping: otherwise the second one would end the whole transfer before ok.txt.
    s += rawHeader(":..:0:2:") + rawHeader(":in.txt:3:1:") + "abc" + rawHeader(":deeper:0:2:") + rawHeader(":.:0:3:")
         + rawHeader(":.:0:3:");
    s += rawHeader(":ok.txt:5:1:") + "hello" + rawHeader(":.:0:3:");

    Transfer tr(18, TcpServerHelper::RecvFiles, {save});
    QVERIFY(boardDoes("tcp raw " + QString::fromLatin1(s.toHex())));
    QTRY_COMPARE(tr.disconnected.count(), 1);
    QCOMPARE(treeDigest(pc() + "/save").keys(),
             QStringList({"inner", "inner/blocked.txt", "inner/link.txt", "inner/ok.txt"}));
    QFile ok(save + "/ok.txt");
    QVERIFY(ok.open(QIODevice::ReadOnly));
    QCOMPARE(ok.readAll(), QByteArray("hello"));
    QFile outside(pc() + "/outside.txt");
    QVERIFY(outside.open(QIODevice::ReadOnly));
    QCOMPARE(outside.readAll(), QByteArray("keep"));
    QVERIFY(QDir(pc()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries) == QStringList({"outside.txt", "save"}));
    QCOMPARE(tr.successPaths(), QStringList({save + "/ok.txt", save + "/ok.txt"}));
}

void TcpStreamTest::badHeaders_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("successes");
    const QByteArray okFile = rawHeader(":ok.txt:2:1:") + "ok" + rawHeader(":.:0:3:");
    // 0x80000000 is 2147483648, one above the largest int. Only three bytes follow, so the file
    // must not count as received.
    QTest::newRow("size 80000000, peer stops early") << rawHeader(":big:80000000:1:") + "abc" << 0;
    // A valid file follows the bad header, and zero successes show that nothing after a broken
    // size is accepted.
    QTest::newRow("size -1") << rawHeader(":neg:-1:1:") + "abc" + okFile << 0;
    QTest::newRow("size not hex") << rawHeader(":n:12q:1:") + "abc" + okFile << 0;
    // A length includes its own four digits, so 3 is impossible and the start of the next header
    // cannot be known.
    QTest::newRow("length 0003") << QByteArray("0003abc") + okFile << 0;
    QTest::newRow("length zzzz") << QByteArray("zzzz") << 0;
    // A status group of value 0 is text; the stream goes on after it.
    QTest::newRow("group 0000 then a file") << QByteArray("0000") + okFile << 2;
    // The text splits into four parts, but its length of 9 is right, so the reader knows where the
    // next header starts and goes on.
    QTest::newRow("not five parts then a file") << rawHeader(":x:y:") + okFile << 2;
}

void TcpStreamTest::badHeaders()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, successes);
    Transfer tr(19, TcpServerHelper::RecvFiles, {pc() + "/save"});
    m_board->send("tcp raw " + QString::fromLatin1(stream.toHex()));
    // Any outcome line will do here, since it is the PC side that is being judged.
    QVERIFY(m_board->waitLine("TCP ", 10000));
    QTRY_COMPARE(tr.disconnected.count(), 1);
    QCOMPARE(tr.success.count(), successes);
    QCOMPARE(tr.disconnected.count(), 1);
}

void TcpStreamTest::cancelKeepsStreamInStep_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("large file, in many pieces") << 900000;
    // Six bytes can arrive together with their header, so the cancel has to work on that path too,
    // not only between pieces.
    QTest::newRow("small file, whole with its header") << 6;
}

void TcpStreamTest::cancelKeepsStreamInStep()
{
    QFETCH(int, size);
    // Receiving: the file at the cancelled position is dropped, its bytes still read.
    writeFile(storage() + "/one.bin", patternBytes(size, 4));
    writeFile(storage() + "/two.txt", "second");
    const QString save = pc() + "/save";
    const QDir trash(m_trash.path() + "/Trash/files");
    // The unfinished file carries a hidden name built from its own, .one.bin. plus more, hence the
    // pattern and the Hidden filter.
    const auto trashed = [&trash] { return trash.entryList({".one.bin.*"}, QDir::Files | QDir::Hidden).size(); };
    // The trash outlives the rows, so the second row still finds the first row's file and only the
    // difference counts.
    const int trashedBefore = trashed();
    Transfer rx(24, TcpServerHelper::RecvFiles, {save});
    // Set before the board connects, so the file at position 0 is cancelled from its first byte.
    rx.t->setCancelPosition(0);
    QVERIFY(boardDoes("tcp send one.bin two.txt"));
    QTRY_COMPARE(rx.disconnected.count(), 1);
    QCOMPARE(treeDigest(save).keys(), QStringList{"two.txt"});
    QCOMPARE(treeDigest(save).value("two.txt"), treeDigest(storage()).value("two.txt"));
    QCOMPARE(rx.successPaths(), QStringList({save + "/two.txt", save + "/two.txt"}));
    // what had come of the dropped file went to the trash
    QCOMPARE(trashed(), trashedBefore + 1);

    // Sending: a cancelled file that has not started is left out whole.
    writeFile(pc() + "/out/a.txt", "a");
    writeFile(pc() + "/out/b.txt", "b");
    writeFile(pc() + "/out/c.txt", "c");
    Transfer tx(25, TcpServerHelper::SendFiles, {pc() + "/out/a.txt", pc() + "/out/b.txt", pc() + "/out/c.txt"});
    tx.t->setCancelFileName(pc() + "/out/b.txt");
    QVERIFY(boardDoes("tcp recv in", "TCP received"));
    QCOMPARE(treeDigest(storage() + "/in").keys(), QStringList({"a.txt", "c.txt"}));
}

void TcpStreamTest::finishedFileReplacesOlder()
{
    // The older file is replaced, not written into: a second name of it keeps the old bytes.
    writeFile(storage() + "/report.txt", "the new report");
    const QString save = pc() + "/save";
    writeFile(save + "/report.txt", "older");
    // A hard link gives the same file two names. Writing into report.txt would change kept.txt as
    // well, whereas putting a new file in its place leaves the old bytes under the second name.
    QCOMPARE(::link(QFile::encodeName(save + "/report.txt").constData(), QFile::encodeName(pc() + "/kept.txt").constData()),
             0);
    Transfer tr(27, TcpServerHelper::RecvFiles, {save});
    QVERIFY(boardDoes("tcp send report.txt"));
    QTRY_COMPARE(tr.disconnected.count(), 1);
    QCOMPARE(tr.successPaths().value(0), save + "/report.txt");
    QCOMPARE(treeDigest(save).keys(), QStringList{"report.txt"}); // nothing hidden left beside it
    QCOMPARE(treeDigest(save).value("report.txt"), treeDigest(storage()).value("report.txt"));
    QFile kept(pc() + "/kept.txt");
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("older"));
}

void TcpStreamTest::cutOrRefusedFileLeavesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QByteArray>("before"); // an older file of that name, or a link target when "link"
    QTest::addColumn<QString>("progress"); // what the progress signal may have said last
    // f4240 is hex for 1,000,000, but only 4096 bytes follow before the board closes.
    const QByteArray cut = rawHeader(":report.docx:f4240:1:") + patternBytes(4096, 7); // 1,000,000 announced
    QTest::newRow("cut mid-file") << "report.docx" << cut << QByteArray() << "report.docx";
    QTest::newRow("cut mid-file over an older file") << "report.docx" << cut << QByteArray("older") << "report.docx";
    QTest::newRow("link to a missing file outside")
        << "dangle.txt" << rawHeader(":dangle.txt:3:1:") + "abc" + rawHeader(":.:0:3:") << QByteArray("link") << "";
}

void TcpStreamTest::cutOrRefusedFileLeavesNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, stream);
    QFETCH(QByteArray, before);
    QFETCH(QString, progress);
    const QString save = pc() + "/save";
    const QString outside = pc() + "/made-outside.txt";
    QDir().mkpath(save);
    // The link points to a file that does not exist. Opening it for writing would follow it and
    // create that file outside the save folder.
    if (before == "link")
        QVERIFY(QFile::link(outside, save + "/" + name));
    else if (!before.isEmpty())
        writeFile(save + "/" + name, before);
    const QMap<QString, QString> start = treeDigest(save);

    auto tr = std::make_unique<Transfer>(26, TcpServerHelper::RecvFiles, QStringList{save});
    QVERIFY(boardDoes("tcp raw " + QString::fromLatin1(stream.toHex())));
    QTRY_COMPARE(tr->disconnected.count(), 1);
    QCOMPARE(tr->success.count(), 0);
    if (!progress.isEmpty()) {
        // Proves that the cut file had really begun, so that finding nothing left is not simply
        // because nothing was started.
        QVERIFY(!tr->progress.isEmpty());
        QCOMPARE(tr->progress.last().at(3).toString(), progress);
    }
    // Nothing new under its name or beside it, while the transfer is still there and after.
    QCOMPARE(treeDigest(save), start);
    tr.reset();
    QCOMPARE(treeDigest(save), start);
    QVERIFY(!QFileInfo::exists(outside));
    if (before == "link")
        QVERIFY(QFileInfo(save + "/" + name).isSymLink());
}

void TcpStreamTest::twoWaitingTwoClients()
{
    writeFile(storage() + "/f.txt", "f");
    auto first = std::make_unique<Transfer>(21, TcpServerHelper::RecvFiles, QStringList{pc() + "/first"});
    Transfer second(22, TcpServerHelper::RecvFiles, {pc() + "/second"});
    QVERIFY(boardDoes("tcp send f.txt"));
    QTRY_COMPARE(first->disconnected.count(), 1);
    // The board's connection goes to the transfer that has waited longest, and the second does not
    // notice it.
    QCOMPARE(second.connected.count(), 0);
    first.reset(); // ending one transfer leaves the listener to the other
    QVERIFY(TcpHelper::getInstance()->isListening());
    QVERIFY(boardDoes("tcp send f.txt"));
    QTRY_COMPARE(second.disconnected.count(), 1);
    QCOMPARE(second.connected.count(), 1);
    QCOMPARE(second.successPaths().value(0), pc() + "/second/f.txt");
    // The second transfer still exists here. The listener stays open for waiting transfers, not
    // for living ones.
    QVERIFY(!TcpHelper::getInstance()->isListening()); // nobody waits any more
}

void TcpStreamTest::foreignPeerRefused()
{
    writeFile(pc() + "/secret.txt", "secret");
    Transfer tr(23, TcpServerHelper::SendFiles, {pc() + "/secret.txt"});
    QTcpSocket stranger;
    stranger.bind(QHostAddress(QStringLiteral("127.0.0.3")), 0);
    stranger.connectToHost(QHostAddress::LocalHost, m_port);
    QTRY_COMPARE(stranger.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(stranger.readAll(), QByteArray());
    // A refused peer does not use up the waiting transfer, so the board can still collect the file
    // afterwards.
    QCOMPARE(tr.connected.count(), 0);
    QVERIFY(boardDoes("tcp recv in", "TCP received"));
    QCOMPARE(treeDigest(storage() + "/in"), treeDigest(pc()));
}

// A whole stream of small files is in the socket before the receiver reads any of it, as when a
// board sends faster than files are made: it is handled in slices, and the event loop runs
// between them long before the last file.
void TcpStreamTest::manySmallFilesLeaveTheLoopFree()
{
    constexpr int kFiles = 2000;
    QByteArray s;
    for (int i = 0; i < kFiles; ++i)
        s += rawHeader(QStringLiteral(":f%1.txt:3:1:").arg(i).toLatin1()) + QByteArray::number(i % 1000).rightJustified(3, '0');
    s += rawHeader(":.:0:3:");
    const QString save = pc() + "/save";
    Transfer tr(24, TcpServerHelper::RecvFiles, {save});
    // Stays at -1 if the timer never fires, which the check for more than 0 turns into a failure.
    int filesWhenLoopRan = -1;
    QObject::connect(tr.t.get(), &TcpServerHelper::signalRecvFileSuccess, tr.t.get(), [&] {
        // The spy was connected first, so it has already counted this signal and size 1 means the
        // first file. The zero timer fires on the next pass of the event loop and notes how many
        // files were done by then.
        if (tr.success.size() == 1)
            QTimer::singleShot(0, [&] { filesWhenLoopRan = tr.success.size(); });
    });
    m_board->send("tcp raw " + QString::fromLatin1(s.toHex()));
    // Holds back event handling here until the board is done; otherwise the files would be
    // received as they arrive and the slicing would not be tested.
    QVERIFY(m_board->waitLineHoldingEvents(QStringLiteral("TCP "), 30000));
    QTRY_COMPARE_WITH_TIMEOUT(tr.disconnected.count(), 1, 60000);
    QCOMPARE(tr.success.size(), kFiles + 1); // the end item reports the last file once more
    // Fewer than 1000 of the 2000 files may be done when the loop first runs. Handling them all in
    // one go would give a count near the total.
    QVERIFY2(filesWhenLoopRan > 0 && filesWhenLoopRan < kFiles / 2, qPrintable(QString::number(filesWhenLoopRan)));
    QCOMPARE(treeDigest(save).size(), kFiles);
    // The content is the number modulo 1000 in three digits, so file 1234 holds 234. That catches
    // contents shifted from one file to another.
    for (const int i : {0, 1234, 1999}) {
        QFile f(save + QStringLiteral("/f%1.txt").arg(i));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray::number(i % 1000).rightJustified(3, '0'));
    }
}

void TcpStreamTest::receiversGiveUp_data()
{
    QTest::addColumn<QString>("peer"); // what the board does
    QTest::newRow("no peer ever connects") << QString();
    QTest::newRow("the peer falls silent inside a file") << QStringLiteral("half");
}

// A receiver anyone could have asked for ends by itself: no peer, or a peer that stops sending,
// within Transfer/receiverTimeoutMs. What it had begun is not left behind.
void TcpStreamTest::receiversGiveUp()
{
    QFETCH(QString, peer);
    // Written before the transfer is created, so that the short limit applies to it.
    AppSettings::writeIniValue(QStringLiteral("Transfer"), QStringLiteral("receiverTimeoutMs"), QStringLiteral("600"));
    // The guard also runs when a failed check returns early, so 600 does not stay set for later
    // tests.
    const auto restore = qScopeGuard(
        [] { AppSettings::writeIniValue(QStringLiteral("Transfer"), QStringLiteral("receiverTimeoutMs"), QString()); });
    const QString save = pc() + "/save";
    Transfer tr(25, TcpServerHelper::RecvPictures, {save});
    QVERIFY(TcpHelper::getInstance()->isWaiting(tr.t.get()));
    QTcpSocket silent;
    if (peer == QLatin1String("half")) {
        silent.bind(QHostAddress(kBoardIp), 0);
        silent.connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(silent.waitForConnected(10000));
        // 0x100 announces 256 bytes, of which only 40 are sent. The socket then stays open, so
        // only the time limit can end the transfer.
        silent.write(rawHeader(":pic.png:100:1:") + QByteArray(40, 'p'));
        QTRY_COMPARE(tr.connected.count(), 1);
        // Waits until the file has begun, so the check for an empty folder below really tests the
        // removal.
        QTRY_VERIFY(!tr.progress.isEmpty());
    }
    QTRY_COMPARE_WITH_TIMEOUT(tr.disconnected.count(), 1, 20000);
    // Tells giving up from an ordinary end, as both send the disconnect signal.
    QVERIFY(tr.t->gaveUp());
    QVERIFY(!TcpHelper::getInstance()->isWaiting(tr.t.get()));
    QVERIFY(!TcpHelper::getInstance()->isListening());
    QCOMPARE(tr.success.count(), 0);
    QCOMPARE(QDir(save).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    if (peer == QLatin1String("half"))
        QTRY_COMPARE(silent.state(), QAbstractSocket::UnconnectedState);
}

// However many receivers a flood of requests starts, at most Transfer/maxWaiting of one kind wait;
// the others end at once, and other kinds still find room.
void TcpStreamTest::waitingBoundedPerKind()
{
    AppSettings::writeIniValue(QStringLiteral("Transfer"), QStringLiteral("maxWaiting"), QStringLiteral("3"));
    const auto restore =
        qScopeGuard([] { AppSettings::writeIniValue(QStringLiteral("Transfer"), QStringLiteral("maxWaiting"), QString()); });
    std::vector<std::unique_ptr<Transfer>> pictures;
    // Five of one kind against a limit of three: numbers 0 to 2 wait, 3 and 4 are refused.
    for (int i = 0; i < 5; ++i)
        pictures.push_back(std::make_unique<Transfer>(30 + i, TcpServerHelper::RecvPictures,
                                                      QStringList{pc() + QStringLiteral("/p%1").arg(i)}));
    // Created after the picture limit is already used up, so it can wait only if each kind is
    // counted separately.
    Transfer item(40, TcpServerHelper::RecvFiles, {pc() + "/item"});
    for (int i = 3; i < 5; ++i)
        QTRY_COMPARE(pictures[i]->disconnected.count(), 1);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(pictures[i]->t->gaveUp(), i >= 3);
        QCOMPARE(TcpHelper::getInstance()->isWaiting(pictures[i]->t.get()), i < 3);
        QCOMPARE(QFileInfo::exists(pc() + QStringLiteral("/p%1").arg(i)), i < 3); // nothing made for the refused
    }
    QVERIFY(TcpHelper::getInstance()->isWaiting(item.t.get()));
    QCOMPARE(pictures[0]->disconnected.count(), 0);
    // The first that waits takes the board's stream as before.
    writeFile(storage() + "/one.png", "png");
    // Three picture receivers and the file receiver are waiting. The stream goes to p0, the oldest
    // of them.
    QVERIFY(boardDoes("tcp send one.png"));
    QTRY_COMPARE(pictures[0]->disconnected.count(), 1);
    QCOMPARE(pictures[0]->successPaths().value(0), pc() + "/p0/one.png");
}

QTEST_GUILESS_MAIN(TcpStreamTest)
#include "tst_tcpstream.moc"
