// The service's controller end to end against a real broker and lumora-board as the serial
// board on a pty: the handshake, the announcement the desktop binds by, the service's own
// binding, and the pictures it receives while no desktop runs.
#include "core/AppSettings.h"
#include "messaging/TcpHelper.h"
#include "service/MqttBusiness.h"
#include "service/PublicUtils.h"
#include "service/SerialProbe.h"
#include "service/ServieceUtil.h"
#include "support/LinkFixture.h"
#include "support/MosquittoFixture.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using service::ServieceUtil;

namespace {

// The PC's address, given to the service as its own and to the board as its peer. It ends the
// topic the service announces on, so both sides must get the same value.
const QString W = QStringLiteral("00:E0:4C:68:01:23");
// The board's address, which the service has to learn by binding; the topic for picture answers
// ends in it.
const QString A = QStringLiteral("0A:1B:2C:3D:4E:5F");
const QString kSerialTopic = QStringLiteral("/edu/dsf/cmd/SerialPort/") + W;
const QString kPicOut = QStringLiteral("/edu/dsf/cmd/annotat/pic/") + A;
// These fragments are matched as plain text, so key order and spacing count, down to the four
// spaces before androidIp.
const QString kUse = QStringLiteral(R"("type":"SerialPort","action":"use")");
const QString kAddress = QStringLiteral(R"("data":{    "androidIp": "127.0.0.2"}})");
// The sender's uuid starts with the PC's address without its colons.
const QString kUnUse = QStringLiteral(R"("action":"unUse","sender":{"uuid":"00E04C680123_HmMessageCenter")");
const QString kNoAddress = QStringLiteral(R"("data":{    "androidIp": ""}})");
// An upper bound for waits on the broker and the board. A wait ends as soon as its condition
// holds, so only a failure takes this long.
constexpr int kEventMs = 15000;

// Asks the settings rather than the controller, so a check through it shows that a value was
// stored.
QString ini(const char *group, const char *key)
{
    QString v;
    AppSettings::readIniValue(QLatin1String(group), QLatin1String(key), v);
    return v;
}

// Paths relative to the root, sorted because the iterator promises no order. A missing root gives
// an empty list.
QStringList filesBelow(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace

class TestController : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_tmp;
    MosquittoFixture m_broker;
    // Members are destroyed in reverse order, so the board goes before the broker it was given and
    // before the folder that holds its files.
    std::unique_ptr<BoardFixture> m_board;
    QString m_link;

    // The count covers the board's whole output, not just lines after the call, so a caller
    // waiting for new ones adds to countLines: with 4 seen and 3 more wanted, it asks for 7. The
    // counter lives in the lambda and keeps its value from line to line.
    bool boardSaw(const QString &line, int count = 1)
    {
        return m_board->waitLine([&, seen = 0](const QString &l) mutable { return l == line && ++seen >= count; },
                                 kEventMs);
    }
    static bool has(const WatchedMessage &m, const QString &a, const QString &b)
    {
        const QString text = QString::fromUtf8(m.payload);
        return text.contains(a) && text.contains(b);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_broker.start());
        m_link = m_tmp.filePath("ttyBoard");
        // Both ports are chosen up front, because the service's settings and the board's arguments
        // must name the same ones.
        const quint16 udp = freeUdpPort();
        const quint16 tcp = freeTcpPort();
        // Written before any controller exists. The desktop's process name carries this test's own
        // process id, so no real process matches and the service sees no desktop running. Short
        // delays and repeats keep the cases quick.
        writeLinkSettings({{"BindAndroid/windowsMac", W},
                           {"Mqtt/brokerPort", m_broker.port()},
                           {"Mqtt/reconnectMs", 300},
                           {"Service/startDelayMs", 0},
                           {"Service/assumeUsbAdapter", "1"},
                           {"Service/desktopProcess", QStringLiteral("LumoraC%1").arg(QCoreApplication::applicationPid())},
                           {"Serial/portName", m_link},
                           {"Serial/fallbackMs", 1500},
                           {"Serial/probeRepeatMs", 300},
                           {"Transfer/udpPort", udp},
                           {"Transfer/tcpPort", tcp},
                           {"Transfer/udpRepeatMs", 300},
                           {"Setting/dataRoot", m_tmp.filePath("data")},
                           {"Cloud/gatewayBase", "https://127.0.0.1:9/gateway"}});
        m_board = std::make_unique<BoardFixture>(
            m_broker, m_tmp.filePath("storage"),
            QStringList{"--mac", A, "--pc-mac", W, "--udp-address", "127.0.0.2", "--udp-port", QString::number(udp),
                        "--tcp-port", QString::number(tcp), "--serial-link", m_link});
        QVERIFY(m_board->waitConnected());
        // The link to the pty has to exist before a controller tries to open it as its port.
        QVERIFY(m_board->waitLine([](const QString &l) { return l.startsWith("TTY READY"); }));
    }

    void init()
    {
        // brokerBreakDuringBinding leaves the broker stopped, so the next case has to start it
        // again.
        if (!m_broker.isRunning())
            QVERIFY(m_broker.restart());
        // Connected now, not only once: a case before may have restarted the broker.
        QVERIFY(QTest::qWaitFor(
            [this] { return m_board->countLines("CONNECTED") > m_board->countLines("DISCONNECTED"); }, kEventMs));
        // A retained announcement from an earlier case would reach a new watch at once and pass
        // for this case's first message.
        m_broker.clearRetained(kSerialTopic);
        // Undoes the modes that cases switch on: not ready, mute, split answers and unanswered
        // binds.
        for (const char *line : {"tty ready 01", "tty mute off", "tty split off", "udp answer 5"})
            QVERIFY(m_board->send(QLatin1String(line)));
        // Emptied so that waiting for androidMac shows a binding made in this case, not one stored
        // before.
        writeLinkSettings({{"BindAndroid/androidip", ""}, {"BindAndroid/androidMac", ""}});
    }

    void handshakeAnnouncesAndBinds()
    {
        // Subscribed before the controller is created, so its first announcement can't be missed.
        MqttWatch watch(m_broker, kSerialTopic);
        QVERIFY(watch.ready());
        ServieceUtil controller;
        // TTY IN is what the board reads, TTY OUT what it sends. The service probes, the board
        // says ready, the service acknowledges, and the board sends its address as the four bytes
        // after 9923fe: 7f000002, the one kAddress holds in dotted form.
        QVERIFY(boardSaw("TTY IN 9923fe06c0aa"));
        QVERIFY(boardSaw("TTY OUT 9923fe0100aa"));
        QVERIFY(boardSaw("TTY IN 9923fe07c1aa"));
        QVERIFY(boardSaw("TTY OUT 9923fe7f00000200aa"));
        QVERIFY(watch.waitFor(kSerialTopic, 1, kEventMs));
        QVERIFY(has(watch.on(kSerialTopic).first(), kUse, kAddress));
        // A reader that arrives after the announcement still gets it, so the message is retained
        // and a desktop started later can bind by it.
        QVERIFY(m_broker.readOne(kSerialTopic, 5, true).contains(kAddress.toUtf8()));
        // The port is given up once the address is in.
        QVERIFY(!controller.serialProbe()->hasPort());

        // Its own binding: the bind request to the address the board gave, then the settings.
        QVERIFY(m_board->waitLine([](const QString &l) { return l.startsWith("UDP 127.0.0.1 ") && l.contains(":2:"); },
                                  kEventMs));
        // Only androidMac is waited for. The address is compared right after it, so it must be
        // stored by the time androidMac appears.
        QTRY_COMPARE_WITH_TIMEOUT(ini("BindAndroid", "androidMac"), A, kEventMs);
        QCOMPARE(ini("BindAndroid", "androidip"), QStringLiteral("127.0.0.2"));
        QCOMPARE(controller.getAndroidMac(), A);
        // The board's retained "on" reaches the link now that it follows the Android status.
        QTRY_VERIFY_WITH_TIMEOUT(service::PublicUtils::getInstance()->isAndroidConnected(), kEventMs);
        QTRY_VERIFY(!controller.isBinding());
    }

    void notReadyProbesAgain()
    {
        QVERIFY(m_board->send("tty ready 00"));
        // Counted before the controller starts, so the three probes awaited below are its own: the
        // first and at least two repeats.
        const int probes = m_board->countLines("TTY IN 9923fe06c0aa");
        MqttWatch watch(m_broker, kSerialTopic);
        QVERIFY(watch.ready());
        ServieceUtil controller;
        QVERIFY(boardSaw("TTY IN 9923fe06c0aa", probes + 3));
        QVERIFY(m_board->send("tty ready 01"));
        QVERIFY(boardSaw("TTY IN 9923fe07c1aa", m_board->countLines("TTY IN 9923fe07c1aa") + 1));
        QVERIFY(watch.waitFor(kSerialTopic, 1, kEventMs));
        QVERIFY(has(watch.on(kSerialTopic).first(), kUse, kAddress));
        // The ready answer must end the repeat, or probes would go on after the handshake.
        QVERIFY(!controller.serialProbe()->isProbing());
    }

    void splitAnswersStillCount()
    {
        // The announcement carries the right address only if the service joins the parts of each
        // answer.
        QVERIFY(m_board->send("tty split on"));
        MqttWatch watch(m_broker, kSerialTopic);
        QVERIFY(watch.ready());
        ServieceUtil controller;
        QVERIFY(watch.waitFor(kSerialTopic, 1, kEventMs));
        QVERIFY(has(watch.on(kSerialTopic).first(), kUse, kAddress));
    }

    void unansweredSaysUnUse_data()
    {
        // With the port, it opens but nothing answers; without it, opening fails. Both must end in
        // the same announcement.
        QTest::addColumn<bool>("port");
        QTest::newRow("board silent") << true;
        QTest::newRow("no such port") << false;
    }
    void unansweredSaysUnUse()
    {
        QFETCH(bool, port);
        QVERIFY(m_board->send("tty mute on"));
        if (!port)
            writeLinkSettings({{"Serial/portName", m_tmp.filePath("no-such-tty")}});
        MqttWatch watch(m_broker, kSerialTopic);
        QVERIFY(watch.ready());
        ServieceUtil controller;
        // The service gives up after Serial/fallbackMs, 1500 ms here, well inside this wait.
        QVERIFY(watch.waitFor(kSerialTopic, 1, kEventMs));
        QVERIFY(has(watch.on(kSerialTopic).first(), kUnUse, kNoAddress));
        QVERIFY(m_broker.readOne(kSerialTopic, 5, true).contains(kNoAddress.toUtf8()));
        QVERIFY(!controller.serialProbe()->hasPort());
        // init() does not reset the port name, so it is put back here for the cases that follow.
        writeLinkSettings({{"Serial/portName", m_link}});
    }

    // A second broker connection after a completed handshake probes again; with the board
    // silent then, nothing says "unUse": a board answered once.
    void reconnectProbesAgain()
    {
        MqttWatch watch(m_broker, kSerialTopic);
        QVERIFY(watch.ready());
        ServieceUtil controller;
        QVERIFY(watch.waitFor(kSerialTopic, 1, kEventMs));
        QSignalSpy fallback(controller.serialProbe(), &service::SerialProbe::signalFallback);
        QVERIFY(m_board->send("tty mute on"));
        // Taken before the restart, so one line more than this is a probe caused by the new
        // connection.
        const int probes = m_board->countLines("TTY IN 9923fe06c0aa");
        QVERIFY(m_broker.restart());
        QVERIFY(boardSaw("TTY IN 9923fe06c0aa", probes + 1));
        QTRY_VERIFY_WITH_TIMEOUT(!fallback.isEmpty(), kEventMs);
        // The argument tells whether a board has answered: true here from the first handshake,
        // although it is silent now.
        QCOMPARE(fallback.last().first().toBool(), true);
        // Checked after the fallback, the moment at which "unUse" would be announced; any earlier,
        // its absence would prove little.
        for (const WatchedMessage &m : watch.on(kSerialTopic))
            QVERIFY(!QString::fromUtf8(m.payload).contains("unUse"));
    }

    // The broker breaks while the service binds (which clears the address the board gave):
    // the address that answers is stored, never an empty one.
    void brokerBreakDuringBinding()
    {
        // With bind requests unanswered, the service stays in its binding long enough for the
        // broker to be stopped under it.
        QVERIFY(m_board->send("udp answer 0"));
        MqttWatch watch(m_broker, kSerialTopic);
        QVERIFY(watch.ready());
        ServieceUtil controller;
        QVERIFY(watch.waitFor(kSerialTopic, 1, kEventMs));
        QTRY_VERIFY(controller.isBinding());
        m_broker.stop();
        // The board may answer only after the controller's copy of the address is gone, so the
        // address stored below can't come from that copy. Binding runs over UDP and needs no
        // broker.
        QTRY_COMPARE_WITH_TIMEOUT(controller.getAndroidIp(), QString(), kEventMs);
        QVERIFY(m_board->send("udp answer 5"));
        QTRY_COMPARE_WITH_TIMEOUT(ini("BindAndroid", "androidMac"), A, kEventMs);
        QCOMPARE(ini("BindAndroid", "androidip"), QStringLiteral("127.0.0.2"));
    }

    // With no desktop running, a picture request gets a folder of its own, an answer, the
    // board's pictures and a finish per item (and one for the end).
    void picturesArrive()
    {
        ServieceUtil controller;
        // The picture exchange runs on a topic named after the board, so the binding comes first.
        QTRY_COMPARE_WITH_TIMEOUT(ini("BindAndroid", "androidMac"), A, kEventMs);
        MqttWatch watch(m_broker, kPicOut);
        QVERIFY(watch.ready());
        const QString root = m_tmp.filePath("data/禾朗学堂/截屏");
        // Leftovers would spoil the count of exactly one file below.
        QDir(root).removeRecursively();
        const int finishes = m_board->countLines("FINISH 1711600000000");
        QVERIFY(m_board->send("ask 1711600000000 1"));
        QVERIFY(watch.waitFor(kPicOut, 1, kEventMs));
        QVERIFY(QString::fromUtf8(watch.on(kPicOut).first().payload)
                    .contains(R"("action":"answer","sender":{"uuid":"00E04C680123_HmMessageCenter")"));
        // The board numbers its finishes. One picture brings two, one for the item and one for the
        // end, so with none before the awaited line ends in 2.
        QVERIFY(m_board->waitLine([&](const QString &l) { return l == "FINISH 1711600000000 " + QString::number(finishes + 2); },
                                  kEventMs));
        const QStringList files = filesBelow(root);
        QCOMPARE(files.size(), 1);
        // The folder is named by the time to the second, such as 2030-05-20-09-30-00, and the file
        // by the id in the request.
        QVERIFY2(QRegularExpression(R"(^\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d/批注1711600000000\.png$)").match(files.first()).hasMatch(),
                 qPrintable(files.first()));
        // A finished receiver must be dropped, or it would go on counting as a waiting one.
        QTRY_COMPARE(controller.receiverCount(), 0);
    }

    void twoAsksInOneSecondKeepTheirFolders()
    {
        // With this off the controller makes no link, so the calls below are the only source of
        // receivers.
        writeLinkSettings({{"Service/assumeUsbAdapter", "0"}});
        const QString root = m_tmp.filePath("data/禾朗学堂/批注");
        QDir(root).removeRecursively();
        ServieceUtil controller;
        QTRY_VERIFY(!controller.link());
        // The second argument picks the folder's word. Two calls in a row normally fall in the
        // same second, where the time alone would give both the same folder, so the service has to
        // tell them apart.
        controller.onAnnotatSavePath(1, 0);
        controller.onAnnotatSavePath(2, 0);
        QCOMPARE(controller.receiverCount(), 2);
        const QStringList folders = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(folders.size(), 2);
        writeLinkSettings({{"Service/assumeUsbAdapter", "1"}});
    }

    // A receiver whose peer never comes gives the port back; only so many wait at once.
    void waitingReceiversAreBounded()
    {
        // At most two receivers may wait, each for 800 ms, so the limit and the timeout both show
        // quickly.
        writeLinkSettings({{"Service/assumeUsbAdapter", "0"}, {"Transfer/receiverTimeoutMs", 800},
                           {"Transfer/maxWaiting", 2}});
        ServieceUtil controller;
        controller.onAnnotatSavePath(10, 2);
        controller.onAnnotatSavePath(11, 2);
        // One more than the limit: 10 and 11 keep waiting and this one is turned away, so the
        // count stays at 2.
        controller.onAnnotatSavePath(12, 2);
        QCOMPARE(controller.receiverCount(), 2);
        QVERIFY(TcpHelper::getInstance()->isListening());
        QTRY_COMPARE_WITH_TIMEOUT(controller.receiverCount(), 0, kEventMs);
        // The port is held only while a receiver waits; the last timeout closes it.
        QVERIFY(!TcpHelper::getInstance()->isListening());
        controller.onAnnotatSavePath(13, 7); // no word: directly below the data root
        // Timed-out receivers free their places, so a new request is taken again.
        QCOMPARE(controller.receiverCount(), 1);
        // init() leaves these settings alone, so they are set back to roomier values here.
        writeLinkSettings({{"Service/assumeUsbAdapter", "1"}, {"Transfer/receiverTimeoutMs", 60000},
                           {"Transfer/maxWaiting", 8}});
    }
};

// No widgets here, so a QCoreApplication is enough and the cases run without a display.
QTEST_GUILESS_MAIN(TestController)
#include "tst_controller.moc"
