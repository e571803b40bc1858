/*
 * Exercises the PC's side of the UDP binding exchange on two levels. Table rows feed text, adapter
 * lists and environment lists straight into the message class and the static helpers, without a
 * socket. The other tests open a helper's socket and talk to it over loopback from a board
 * process, an in-process board or a bare socket, then watch the bind signal. These share one port
 * and one set of link settings, which initTestCase writes before any helper exists.
 */
#include "messaging/IpMsgProtocol.h"
#include "messaging/IpMsgUdpHelper.h"
#include "messaging/IpMsgUtils.h"
#include "sim/board/BoardUdp.h"
#include "support/BoardProcess.h"
#include "support/LinkFixture.h"

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <memory>

// QFETCH and addColumn pass values through QVariant, so the adapter type has to be known to the
// meta-type system before QList<IpMsgAdapter> can be a table column.
Q_DECLARE_METATYPE(IpMsgAdapter)

namespace {
const QString kBoardIp = QStringLiteral("127.0.0.2");
const QString kBoardMac = QStringLiteral("0A:1B:2C:3D:4E:5F");
const QString kPcMac = QStringLiteral("00:E0:4C:68:01:23");
// Written to the settings as the repeat interval. The waits below are multiples of it, so changing
// it here keeps them in proportion.
constexpr int kRepeatMs = 300;

// The line end goes between lines only; the last line gets none unless the list ends with an empty
// string, as block() makes it do.
QString crlf(const QStringList &lines)
{
    return lines.join(QStringLiteral("\r\n"));
}

// A block of "ipconfig /all" for one Ethernet adapter.
QStringList block(const QString &title, const QStringList &body)
{
    // Each empty string becomes a blank line once joined: one under the title and one closing the
    // block. Two body lines therefore give five lines in all.
    return QStringList{QStringLiteral("以太网适配器 ") + title + QStringLiteral(":"), QString()} + body + QStringList{QString()};
}
} // namespace

class IpMsgTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void parse_data();
    void parse();
    void toMessage();
    void ipconfigText_data();
    void ipconfigText();
    void adapterChoice_data();
    void adapterChoice();
    void userName_data();
    void userName();
    void answerExtra_data();
    void answerExtra();

    void bindToBoard_data();
    void bindToBoard();
    void answersThatAreIgnored_data();
    void answersThatAreIgnored();
    void searchBroadcastOnce();
    void ownBroadcastIgnoredAndIdleOperation();

private:
    // Stays 0 until initTestCase picks a port. It must equal Transfer/udpPort in the settings,
    // since tests send to it while the helper opens whatever the settings name.
    quint16 m_port = 0;
};

void IpMsgTest::initTestCase()
{
    m_port = freeUdpPort();
    writeLinkSettings({{"Transfer/udpPort", m_port},
                       {"Transfer/broadcastAddress", kBoardIp},
                       {"Transfer/udpRepeatMs", kRepeatMs},
                       {"BindAndroid/windowsMac", kPcMac}});
}

void IpMsgTest::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("command");
    QTest::addColumn<QString>("extra");
    // The extra is everything after the fifth colon, so the five colons inside the MAC do not
    // split it further.
    QTest::newRow("answer with MAC") << "1:17:android:board:5:10.0.0.2|AA:BB:CC:DD:EE:FF" << true << 5ll
                                     << "10.0.0.2|AA:BB:CC:DD:EE:FF";
    QTest::newRow("five fields") << "1:17:a:b:3" << true << 3ll << "";
    QTest::newRow("empty extra") << "1:17:a:b:3:" << true << 3ll << "";
    // A command that is not a number reads as 0 and leaves the message valid; only a lack of
    // fields makes it invalid.
    QTest::newRow("command not a number") << "1:17:a:b:x:e" << true << 0ll << "e";
    QTest::newRow("too few fields") << "1:2:3" << false << 0ll << "";
    QTest::newRow("empty") << "" << false << 0ll << "";
}

void IpMsgTest::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, command);
    QFETCH(QString, extra);
    const IpMsgProtocol m(text);
    QCOMPARE(m.isValid(), valid);
    QCOMPARE(m.getCommandNo(), command);
    QCOMPARE(m.getExtra(), extra);
}

void IpMsgTest::toMessage()
{
    IpMsgProtocol m;
    m.setVersion("1");
    m.setSenderName("teacher");
    m.setSenderHost("pc:1"); // a colon of ours must not shift the fields
    m.setCommandNo(2);
    m.setExtra("192.168.1.10|00:E0:4C:68:01:23");
    // The host "pc:1" is sent as "pc_1". Had the colon stayed, the fifth field would be "1" and a
    // reader would take the command for 1 instead of 2.
    QVERIFY(QRegularExpression("^1:\\d{13}:teacher:pc_1:2:192\\.168\\.1\\.10\\|00:E0:4C:68:01:23$")
                .match(m.toMessage())
                .hasMatch());
    const IpMsgProtocol back(m.toMessage());
    QCOMPARE(back.getCommandNo(), 2);
    QCOMPARE(back.getPacketNo(), m.getPacketNo());
    QCOMPARE(back.getExtra(), m.getExtra());
}

void IpMsgTest::ipconfigText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ip");
    // The address line ends in "(首选) ", which the expected value lacks, so these rows also cover
    // cutting that suffix off.
    const QStringList usb = block("以太网 2", {"   描述. . . . . . . . . . . . . . . : Realtek USB GbE Family Controller",
                                             "   IPv4 地址 . . . . . . . . . . . . : 192.168.100.2(首选) "});
    const QStringList wired = block("以太网", {"   描述. . . . . . . . . . . . . . . : Intel(R) Ethernet I219-V",
                                             "   IPv4 地址 . . . . . . . . . . . . : 10.1.2.3(首选) "});
    // This adapter still shows an address although its medium is disconnected, so it has to be
    // passed over because of its state, not for want of an address.
    const QStringList off = block("以太网 3", {"   媒体状态  . . . . . . . . . . . . : 媒体已断开连接",
                                             "   IPv4 地址 . . . . . . . . . . . . : 10.9.9.9"});
    const QStringList virt = block("vEthernet", {"   描述. . . . . . . . . . . . . . . : Hyper-V Virtual Ethernet Adapter",
                                               "   IPv4 地址 . . . . . . . . . . . . : 172.16.0.1(首选) "});
    // The order matters: if the last address simply won, this text would give 10.1.2.3.
    QTest::newRow("usb wins over a later wired one") << crlf(QStringList() << "Windows IP 配置" << "" << usb << wired) << "192.168.100.2";
    QTest::newRow("last wired one") << crlf(QStringList() << wired << block("以太网 4", {"   IPv4 地址 . . : 10.4.4.4"})) << "10.4.4.4";
    QTest::newRow("disconnected adds nothing") << crlf(QStringList() << wired << off) << "10.1.2.3";
    QTest::newRow("virtual adds nothing") << crlf(QStringList() << wired << virt) << "10.1.2.3";
    QTest::newRow("only virtual") << crlf(virt) << "";
    QTest::newRow("no ethernet title") << crlf({"无线局域网适配器 WLAN:", "", "   IPv4 地址 . . : 10.0.0.5", ""}) << "";
}

void IpMsgTest::ipconfigText()
{
    QFETCH(QString, text);
    QFETCH(QString, ip);
    QCOMPARE(IpMsgUtils::localIpFromIpconfig(text), ip);
}

void IpMsgTest::adapterChoice_data()
{
    QTest::addColumn<QList<IpMsgAdapter>>("adapters");
    QTest::addColumn<QString>("ip");
    // As the rows use them, the three flags are down, virtual and USB, in that order.
    const IpMsgAdapter usb{"usb0", false, false, true, {"192.168.100.2"}};
    const IpMsgAdapter wired{"eth0", false, false, false, {"10.1.2.3"}};
    const IpMsgAdapter wired2{"eth1", false, false, false, {"10.4.4.4", "10.4.4.5"}};
    const IpMsgAdapter down{"eth2", true, false, false, {"10.9.9.9"}};
    const IpMsgAdapter bridge{"br0", false, true, false, {"172.16.0.1"}};
    QTest::newRow("usb first") << QList<IpMsgAdapter>{usb, wired} << "192.168.100.2";
    QTest::newRow("usb last") << QList<IpMsgAdapter>{wired, usb} << "192.168.100.2";
    QTest::newRow("last address of the last wired") << QList<IpMsgAdapter>{wired, wired2} << "10.4.4.5";
    // The skipped adapters come after the wired one on purpose: counted in, the bridge would win
    // with 172.16.0.1.
    QTest::newRow("down and virtual skipped") << QList<IpMsgAdapter>{wired, down, bridge} << "10.1.2.3";
    QTest::newRow("none") << QList<IpMsgAdapter>{down, bridge} << "";
}

void IpMsgTest::adapterChoice()
{
    QFETCH(QList<IpMsgAdapter>, adapters);
    QFETCH(QString, ip);
    QCOMPARE(IpMsgUtils::chooseLocalIp(adapters), ip);
}

void IpMsgTest::userName_data()
{
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QString>("name");
    QTest::newRow("USERNAME wins whatever precedes it") << QStringList{"USER=u", "USERDOMAIN=d", "USERNAME=teacher"} << "teacher";
    QTest::newRow("USER next") << QStringList{"HOME=/h", "USER=u"} << "u";
    // "USERNAME=a=b" has two equals signs and is not used at all, not even as "a", so the search
    // moves on to HOSTNAME.
    QTest::newRow("two = go on to the next pattern") << QStringList{"USERNAME=a=b", "HOSTNAME=board"} << "board";
    QTest::newRow("nothing") << QStringList{"HOME=/h", "LANG=C"} << "";
}

void IpMsgTest::userName()
{
    QFETCH(QStringList, env);
    QFETCH(QString, name);
    QCOMPARE(IpMsgUtils::userNameFrom(env), name);
}

void IpMsgTest::answerExtra_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("good") << "10.0.0.2|AA:BB:CC:DD:EE:FF" << true;
    QTest::newRow("lower-case MAC") << "10.0.0.2|aa:bb:cc:dd:ee:ff" << true;
    QTest::newRow("mixed-case MAC") << "10.0.0.2|Aa:bB:cc:DD:ee:0f" << true;
    // "#" is a wildcard in MQTT topics, and a board's MAC becomes part of topic names later on.
    QTest::newRow("topic characters in MAC") << "10.0.0.2|AA:BB:CC:DD:EE:F#" << false;
    QTest::newRow("short MAC") << "10.0.0.2|AA:BB:CC:DD:EE" << false;
    QTest::newRow("no bar") << "10.0.0.2 AA:BB:CC:DD:EE:FF" << false;
    QTest::newRow("two bars") << "10.0.0.2|AA:BB:CC:DD:EE:FF|x" << false;
    QTest::newRow("bad address") << "10.0.0.256|AA:BB:CC:DD:EE:FF" << false;
    QTest::newRow("host name") << "board|AA:BB:CC:DD:EE:FF" << false;
    // This and the next row are well-formed IPv4 addresses, yet neither can be the address of a
    // single board.
    QTest::newRow("broadcast") << "255.255.255.255|AA:BB:CC:DD:EE:FF" << false;
    QTest::newRow("any") << "0.0.0.0|AA:BB:CC:DD:EE:FF" << false;
}

void IpMsgTest::answerExtra()
{
    QFETCH(QString, extra);
    QFETCH(bool, accepted);
    QString ip, mac;
    QCOMPARE(IpMsgUdpHelper::parseAnswer(extra, &ip, &mac), accepted);
    // The outputs are compared only after acceptance. Joining them again must give the input
    // exactly, which also proves that the case of the MAC is kept.
    if (accepted)
        QCOMPARE(ip + '|' + mac, extra);
}

void IpMsgTest::bindToBoard_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("boardMac");
    // Both answers bind. They differ in what follows: after 5 the helper falls silent, after 3 it
    // goes on sending.
    QTest::newRow("answer 5 stops the repeat") << 5 << kBoardMac;
    QTest::newRow("answer 3 keeps repeating") << 3 << kBoardMac;
    QTest::newRow("a lower-case MAC binds as written") << 5 << kBoardMac.toLower();
}

void IpMsgTest::bindToBoard()
{
    QFETCH(int, answer);
    QFETCH(QString, boardMac);
    QTemporaryDir storage;
    BoardProcess board;
    QVERIFY(board.start(storage.path(),
                        {"--udp-address", kBoardIp, "--udp-port", QString::number(m_port), "--udp-answer",
                         QString::number(answer), "--mac", boardMac, "--tcp-port", QString::number(refusingTcpPort())}));

    IpMsgUdpHelper binder;
    // The spy has to exist before startBind, because the answer can arrive while waitLine is still
    // waiting for the board's output.
    QSignalSpy bound(&binder, &IpMsgUdpHelper::signalBindSuccess);
    binder.doOperation(IpMsgUdpHelper::OpenSocket);
    binder.startBind(kBoardIp);
    QString line;
    QVERIFY(board.waitLine("UDP ", 5 * kRepeatMs, &line));
    // Drops the first two space-separated words of the board's line and keeps the rest as the
    // datagram's text, spaces included.
    const QString text = line.section(' ', 2);
    // The four values are escaped because names and addresses may contain dots, and they are
    // filled in by one arg() call, so a "%2" inside a user name is not replaced in turn.
    const QString expected = QStringLiteral("^1:\\d{13}:%1:%2:2:%3\\|%4$")
                                 .arg(QRegularExpression::escape(IpMsgUtils::getInstance()->getUserName()),
                                      QRegularExpression::escape(QHostInfo::localHostName()),
                                      QRegularExpression::escape(IpMsgUtils::getInstance()->getLocalIp()),
                                      QRegularExpression::escape(kPcMac));
    QVERIFY2(QRegularExpression(expected).match(text).hasMatch(), qPrintable(text));

    QVERIFY(bound.count() > 0 || bound.wait(5 * kRepeatMs)); // it may have come while the line was awaited
    QCOMPARE(bound.first(), QVariantList({kBoardIp, boardMac}));
    // Three intervals, 900 ms, without a datagram show that the repeat has stopped; in the other
    // case a further one must come within the same time.
    if (answer == 5)
        QVERIFY(!board.waitLine("UDP ", 3 * kRepeatMs));
    else
        QVERIFY(board.waitLine("UDP ", 3 * kRepeatMs));
    binder.stopTimer();
    binder.doOperation(IpMsgUdpHelper::Idle);
    binder.doOperation(IpMsgUdpHelper::CloseSocket);
}

void IpMsgTest::answersThatAreIgnored_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("text");
    QTest::newRow("bad MAC") << kBoardIp << "1:1:a:b:5:127.0.0.2|0a:1b:2c:3d:4e:zz";
    QTest::newRow("no bar") << kBoardIp << "1:1:a:b:5:127.0.0.2";
    QTest::newRow("too few fields") << kBoardIp << "1:1:5";
    // This answer is well formed and differs only in its sender, so the source address alone
    // decides.
    QTest::newRow("from another host than the bind target") << "127.0.0.3" << "1:1:a:b:5:127.0.0.3|0A:1B:2C:3D:4E:5F";
}

void IpMsgTest::answersThatAreIgnored()
{
    QFETCH(QString, from);
    QFETCH(QString, text);
    IpMsgUdpHelper binder;
    QSignalSpy bound(&binder, &IpMsgUdpHelper::signalBindSuccess);
    binder.doOperation(IpMsgUdpHelper::OpenSocket);
    binder.startBind(kBoardIp);
    QUdpSocket peer;
    // Port 0 takes any free port. The good answer below also comes from such a port, so the helper
    // goes by the sender's address and not by its port.
    QVERIFY(peer.bind(QHostAddress(from), 0));
    peer.writeDatagram(text.toUtf8(), QHostAddress::LocalHost, m_port);
    // A good answer from the bind target afterwards is still taken: the bad one was skipped.
    peer.close();
    QUdpSocket target;
    QVERIFY(target.bind(QHostAddress(kBoardIp), 0));
    target.writeDatagram(QByteArray("1:1:a:b:3:127.0.0.2|0A:1B:2C:3D:4E:5F"), QHostAddress::LocalHost, m_port);
    QVERIFY(bound.wait(2000));
    // Both datagrams went to the same socket, the bad one first, so a single signal with the good
    // values means the bad one was dropped.
    QCOMPARE(bound.count(), 1);
    QCOMPARE(bound.first(), QVariantList({kBoardIp, kBoardMac}));
}

void IpMsgTest::searchBroadcastOnce()
{
    // The broadcast address is the board's loopback address here, never a real broadcast.
    BoardUdp board(QHostAddress(kBoardIp), m_port, kBoardIp, kBoardMac);
    board.setAnswerCommand(0);
    QSignalSpy atBoard(&board, &BoardUdp::datagramReceived);
    IpMsgUdpHelper binder;
    binder.doOperation(IpMsgUdpHelper::OpenSocket);
    binder.doOperation(IpMsgUdpHelper::SendReconnect);
    binder.setBroadcastMode(false);
    binder.setBroadcastMode(false); // the tick is connected once: one datagram per tick
    QVERIFY(atBoard.wait(2000));
    // The part between ":4:" and the bar may not hold a colon, so 4 must be the command field
    // directly before the extra.
    QVERIFY(QRegularExpression(":4:[^:]*\\|" + kPcMac + "$").match(atBoard.first().at(0).toString()).hasMatch());
    QTRY_VERIFY_WITH_TIMEOUT(atBoard.count() >= 3, 10 * kRepeatMs);
    binder.stopTimer();
    // An answer to a search may come from anyone: the board answers now.
    QSignalSpy bound(&binder, &IpMsgUdpHelper::signalBindSuccess);
    board.setAnswerCommand(5);
    binder.doOperation(IpMsgUdpHelper::SendSearch);
    QVERIFY(bound.wait(2000));
    QCOMPARE(bound.first(), QVariantList({kBoardIp, kBoardMac}));
    // Stopping the timer earlier makes this count meaningful: two silent intervals afterwards show
    // that a search sends once and does not restart the repeat.
    const int sent = atBoard.count();
    QVERIFY(!atBoard.wait(2 * kRepeatMs));
    QCOMPARE(atBoard.count(), sent);
}

void IpMsgTest::ownBroadcastIgnoredAndIdleOperation()
{
    IpMsgUdpHelper binder;
    QSignalSpy bound(&binder, &IpMsgUdpHelper::signalBindSuccess);
    binder.doOperation(IpMsgUdpHelper::OpenSocket);
    binder.doOperation(IpMsgUdpHelper::Idle);
    // The PC's own search, delivered back on the shared port, is not an answer.
    QUdpSocket self;
    // Both datagrams carry a valid address and MAC, and no bind target is set, so neither their
    // form nor their sender is what rules them out.
    self.writeDatagram(QByteArray("1:1:a:b:1:127.0.0.1|00:E0:4C:68:01:23"), QHostAddress::LocalHost, m_port);
    self.writeDatagram(QByteArray("1:1:a:b:4:127.0.0.1|00:E0:4C:68:01:23"), QHostAddress::LocalHost, m_port);
    QVERIFY(!bound.wait(500));
    // Without a socket nothing is sent and nothing breaks.
    binder.doOperation(IpMsgUdpHelper::CloseSocket);
    binder.doOperation(IpMsgUdpHelper::SendSearch);
    binder.doOperation(999);
}

// A QCoreApplication is enough here, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(IpMsgTest)
#include "tst_ipmsg.moc"
