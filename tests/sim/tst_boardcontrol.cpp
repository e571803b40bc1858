// BoardFixture::send against a real lumora-board: every kind of control line counts as taken
// when the board says so, and a refused line fails at once.
#include "support/BoardProcess.h"
#include "support/MosquittoFixture.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

class TestBoardControl : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void acceptedLines_data();
    void acceptedLines();
    void refusedLineFailsAtOnce();
    void portLineMovesLaterTransfers();
    void macOptions_data();
    void macOptions();

private:
    QTemporaryDir tmp;
    MosquittoFixture broker;
    QTcpServer pc; // where the board's file streams go
    std::unique_ptr<BoardFixture> board;
};

void TestBoardControl::initTestCase()
{
    QVERIFY(tmp.isValid());
    QVERIFY(broker.start());
    QVERIFY(pc.listen(QHostAddress::LocalHost, 0));
    quint16 udpPort;
    {
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        udpPort = probe.localPort();
    }
    QDir().mkpath(tmp.filePath(QStringLiteral("storage/in")));
    board = std::make_unique<BoardFixture>(
        broker, tmp.filePath(QStringLiteral("storage")),
        QStringList{QStringLiteral("--tcp-port"), QString::number(pc.serverPort()), QStringLiteral("--udp-port"),
                    QString::number(udpPort)});
    QVERIFY(board->waitConnected());
}

void TestBoardControl::acceptedLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("streams"); // the line opens a file stream to the PC
    // MQTT lines answer with their verb, udp and tcp lines with the whole line
    QTest::newRow("status") << QStringLiteral("status on") << false;
    QTest::newRow("progress") << QStringLiteral("progress 1711600000123 30 报告.pdf") << false;
    QTest::newRow("udp answer") << QStringLiteral("udp answer 3") << false;
    QTest::newRow("udp mac") << QStringLiteral("udp mac 0A:1B:2C:3D:4E:60") << false;
    QTest::newRow("tcp recv") << QStringLiteral("tcp recv in") << true;
    QTest::newRow("tcp raw, blanks around") << QStringLiteral("  tcp raw 00  ") << true;
}

void TestBoardControl::acceptedLines()
{
    QFETCH(QString, line);
    QFETCH(bool, streams);
    // twice: each answer counts for its own line only
    for (int round = 0; round < 2; ++round) {
        QVERIFY(board->send(line));
        if (streams) {
            // send() runs the event loop, which may already have taken the connection in
            QTRY_VERIFY_WITH_TIMEOUT(pc.hasPendingConnections(), 10000);
            delete pc.nextPendingConnection();
        }
    }
}

void TestBoardControl::refusedLineFailsAtOnce()
{
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!board->send(QStringLiteral("udp answer"), 60000));
    QVERIFY2(clock.elapsed() < 30000, "waited for an answer the board had already refused");
    QVERIFY(!board->send(QStringLiteral("tcp nonsense x"), 60000));
    QVERIFY(!board->send(QStringLiteral("tcp port 0"), 60000));
    QVERIFY(!board->send(QStringLiteral("tcp port 70000"), 60000));
    // the board still takes lines after refusing one
    QVERIFY(board->send(QStringLiteral("udp answer 5")));
}

// "tcp port" sends the transfers after it to another port of the PC, and back again.
void TestBoardControl::portLineMovesLaterTransfers()
{
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::LocalHost, 0));
    QVERIFY(board->send(QStringLiteral("tcp port %1").arg(other.serverPort())));
    QVERIFY(board->send(QStringLiteral("tcp recv in")));
    QTRY_VERIFY_WITH_TIMEOUT(other.hasPendingConnections(), 10000);
    delete other.nextPendingConnection();
    QVERIFY(!pc.hasPendingConnections());
    QVERIFY(board->send(QStringLiteral("tcp port %1").arg(pc.serverPort())));
    QVERIFY(board->send(QStringLiteral("tcp recv in")));
    QTRY_VERIFY_WITH_TIMEOUT(pc.hasPendingConnections(), 10000);
    delete pc.nextPendingConnection();
    QVERIFY(!other.hasPendingConnections());
}

void TestBoardControl::macOptions_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("upper case") << "--mac" << "0A:1B:2C:3D:4E:5F" << true;
    QTest::newRow("lower case") << "--mac" << "0a:1b:2c:3d:4e:5f" << true;
    QTest::newRow("PC's, lower case") << "--pc-mac" << "00:e0:4c:68:01:23" << true;
    QTest::newRow("dashes") << "--mac" << "0A-1B-2C-3D-4E-5F" << false;
    QTest::newRow("not hex") << "--mac" << "0A:1B:2C:3D:4E:ZZ" << false;
    QTest::newRow("topic characters") << "--pc-mac" << "00:E0:4C:68:01:2#" << false;
}

void TestBoardControl::macOptions()
{
    QFETCH(QString, option);
    QFETCH(QString, mac);
    QFETCH(bool, accepted);
    const QString storage = tmp.filePath(QStringLiteral("mac-storage"));
    QDir().mkpath(storage);
    const QStringList args{option, mac, QStringLiteral("--udp-port"), QStringLiteral("0"), QStringLiteral("--tcp-port"),
                           QString::number(pc.serverPort())};
    if (accepted) {
        BoardProcess other;
        QVERIFY(other.start(storage, args));
        return;
    }
    QProcess other;
    other.start(qEnvironmentVariable("LUMORA_BIN_DIR") + QStringLiteral("/lumora-board"),
                QStringList{QStringLiteral("--storage"), storage} + args);
    QVERIFY(other.waitForFinished(30000));
    QCOMPARE(other.exitStatus(), QProcess::NormalExit);
    QCOMPARE(other.exitCode(), 2);
    QVERIFY(other.readAllStandardError().contains(mac.toUtf8()));
}

QTEST_MAIN(TestBoardControl)
#include "tst_boardcontrol.moc"
