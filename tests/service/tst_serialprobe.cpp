// The service's end of the serial handshake on a real pty: frames split across reads, cut short,
// merged, noise and addresses no bind can go to. The board's end is this test's.
#include "core/AppSettings.h"
#include "service/SerialHandshake.h"
#include "service/SerialProbe.h"
#include "support/LinkFixture.h"

#include <QSignalSpy>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using service::SerialProbe;

namespace {

// A pty pair: the service opens the far end through a link; the test plays the board on the
// near end and keeps the far end open, so closing the port never ends the pair.
class PtyBoard
{
public:
    explicit PtyBoard(const QString &link) : m_link(link)
    {
        char name[128] = {};
        termios raw{};
        ::cfmakeraw(&raw);
        if (::openpty(&m_near, &m_far, name, &raw, nullptr) != 0)
            return;
        ::fcntl(m_near, F_SETFL, ::fcntl(m_near, F_GETFL) | O_NONBLOCK);
        QFile::link(QString::fromLocal8Bit(name), link);
    }
    ~PtyBoard()
    {
        ::close(m_near);
        ::close(m_far);
        QFile::remove(m_link);
    }
    bool isValid() const { return m_near >= 0 && QFileInfo::exists(m_link); }
    void write(const QByteArray &bytes) { QCOMPARE(::write(m_near, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size())); }
    // What the service wrote so far.
    QByteArray received()
    {
        char buf[256];
        ssize_t n;
        while ((n = ::read(m_near, buf, sizeof buf)) > 0)
            m_in.append(buf, int(n));
        return m_in;
    }

private:
    QString m_link;
    int m_near = -1;
    int m_far = -1;
    QByteArray m_in;
};

// The quiet time when the frame's end is left to the probe; while a test sends a frame in parts
// it takes the longest quiet time and ends the frame itself, so a busy machine never splits it.
constexpr int kQuietMs = 400;
constexpr int kLongQuietMs = 10000;

} // namespace

class TestSerialProbe : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_link;

    // Writes the parts of one frame, each once the service has read the one before (its port
    // signals every read, after the probe took the bytes).
    static void writeParts(SerialProbe &probe, PtyBoard &board, const QList<QByteArray> &parts)
    {
        auto *port = probe.findChild<QSerialPort *>();
        QVERIFY(port);
        QSignalSpy reads(port, &QSerialPort::readyRead);
        for (const QByteArray &part : parts) {
            const int before = reads.count();
            board.write(part);
            QTRY_VERIFY_WITH_TIMEOUT(reads.count() > before, 10000);
        }
    }
    // One frame whose end the probe finds by its quiet time.
    static void writeFrame(SerialProbe &probe, PtyBoard &board, QSignalSpy &frames, const QByteArray &frame)
    {
        const int before = frames.count();
        writeParts(probe, board, {frame});
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() > before, 10000);
    }
    // One frame in parts under the long quiet time: every part must be in the open frame, which
    // the test then ends as the quiet time would.
    static void writeSplitFrame(SerialProbe &probe, PtyBoard &board, QSignalSpy &frames,
                                const QList<QByteArray> &parts)
    {
        const int before = frames.count();
        writeParts(probe, board, parts);
        if (QTest::currentTestFailed())
            return;
        auto *quiet = probe.findChild<QTimer *>(QStringLiteral("frameQuiet"));
        QVERIFY(quiet);
        QCOMPARE(frames.count(), before);
        QVERIFY(quiet->isActive());
        const int interval = quiet->interval();
        quiet->setInterval(0);
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() > before, 10000);
        quiet->setInterval(interval);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_link = m_dir.filePath("ttyBoard");
        writeLinkSettings({{"Serial/portName", m_link},
                           {"Serial/frameQuietMs", kQuietMs},
                           {"Serial/probeRepeatMs", 100},
                           {"Serial/fallbackMs", 600000}});
    }

    void openWritesProbe()
    {
        PtyBoard board(m_link);
        QVERIFY(board.isValid());
        SerialProbe probe;
        probe.checkIsSupportSerialPort();
        QVERIFY(probe.isPortOpen());
        QTRY_COMPARE(board.received(), service::SerialHandshake::ProbeFrame);
    }

    // Each row: frames the board sends one after another (each frame in parts), and the
    // address the service must report, or "" for none. A ready frame must bring the ack.
    void frames_data()
    {
        QTest::addColumn<QList<QList<QByteArray>>>("frames");
        QTest::addColumn<bool>("acked");
        QTest::addColumn<QString>("address");
        auto hex = [](const char *h) { return QByteArray::fromHex(h); };
        using Frames = QList<QList<QByteArray>>;
        QTest::newRow("ready whole") << Frames{{hex("9923fe0100aa")}} << true << "";
        QTest::newRow("ready in two") << Frames{{hex("9923"), hex("fe0100aa")}} << true << "";
        QTest::newRow("ready in three") << Frames{{hex("99"), hex("23"), hex("fe0100aa")}} << true << "";
        QTest::newRow("address whole") << Frames{{hex("9923fec0a8016400aa")}} << false << "192.168.1.100";
        QTest::newRow("address in two") << Frames{{hex("9923fe"), hex("c0a8016400aa")}} << false << "192.168.1.100";
        QTest::newRow("address last byte late") << Frames{{hex("9923fec0a8016400"), hex("aa")}} << false
                                                << "192.168.1.100";
        QTest::newRow("cut short, then whole")
            << Frames{{hex("9923fec0a801")}, {hex("9923fe0a00000500aa")}} << false << "10.0.0.5";
        QTest::newRow("garbage, then address")
            << Frames{{hex("deadbeef0102")}, {hex("9923fe0a00000500aa")}} << false << "10.0.0.5";
        QTest::newRow("noise flood, then address")
            << Frames{{QByteArray(100, char(0x99)), QByteArray(100, char(0x23))}, {hex("9923fe0a00000500aa")}}
            << false << "10.0.0.5";
        QTest::newRow("0.0.0.0, then address")
            << Frames{{hex("9923fe0000000000aa")}, {hex("9923fe0a00000500aa")}} << false << "10.0.0.5";
        QTest::newRow("broadcast, then address")
            << Frames{{hex("9923feffffffff00aa")}, {hex("9923fe0a00000500aa")}} << false << "10.0.0.5";
        QTest::newRow("merged, then address")
            << Frames{{hex("9923fe0100aa9923fec0a8016400aa")}, {hex("9923fe0a00000500aa")}} << false << "10.0.0.5";
        QTest::newRow("wrong head, then address")
            << Frames{{hex("9823fec0a8016400aa")}, {hex("9923fe0a00000500aa")}} << false << "10.0.0.5";
    }
    void frames()
    {
        QFETCH(QList<QList<QByteArray>>, frames);
        QFETCH(bool, acked);
        QFETCH(QString, address);
        PtyBoard board(m_link);
        QVERIFY(board.isValid());
        writeLinkSettings({{"Serial/frameQuietMs", kLongQuietMs}});
        SerialProbe probe;
        writeLinkSettings({{"Serial/frameQuietMs", kQuietMs}});
        QSignalSpy read(&probe, &SerialProbe::signalFrameRead);
        QSignalSpy addresses(&probe, &SerialProbe::signalAddress);
        probe.checkIsSupportSerialPort();
        QTRY_COMPARE(board.received(), service::SerialHandshake::ProbeFrame);
        for (const QList<QByteArray> &frame : frames) {
            writeSplitFrame(probe, board, read, frame);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(read.count(), frames.size());
        if (acked)
            QTRY_COMPARE(board.received(), service::SerialHandshake::ProbeFrame + service::SerialHandshake::AckFrame);
        else
            QCOMPARE(board.received(), service::SerialHandshake::ProbeFrame);
        QCOMPARE(probe.answered(), acked);
        if (address.isEmpty()) {
            QCOMPARE(addresses.count(), 0);
            QVERIFY(probe.isPortOpen());
        } else {
            QCOMPARE(addresses.count(), 1);
            QCOMPARE(addresses.first().first().toString(), address);
            QVERIFY(!probe.hasPort());
        }
    }

    // "Not yet" starts the probe repeat; the address frame ends it with the port, and no tick
    // touches the port after that.
    void probeRepeatEndsWithThePort()
    {
        PtyBoard board(m_link);
        QVERIFY(board.isValid());
        SerialProbe probe;
        QSignalSpy read(&probe, &SerialProbe::signalFrameRead);
        probe.checkIsSupportSerialPort();
        QTRY_COMPARE(board.received(), service::SerialHandshake::ProbeFrame);
        writeFrame(probe, board, read, QByteArray::fromHex("9923fe0000aa"));
        QVERIFY(probe.isProbing());
        QTRY_COMPARE(board.received().count(service::SerialHandshake::ProbeFrame), 3);
        QVERIFY(probe.answered());
        writeFrame(probe, board, read, QByteArray::fromHex("9923fe0100aa"));
        QVERIFY(!probe.isProbing());
        QTRY_VERIFY(board.received().endsWith(service::SerialHandshake::AckFrame));

        // Not yet again, then the address while the repeat runs.
        writeFrame(probe, board, read, QByteArray::fromHex("9923fe0000aa"));
        QVERIFY(probe.isProbing());
        writeFrame(probe, board, read, QByteArray::fromHex("9923fe7f00000200aa"));
        QVERIFY(!probe.hasPort());
        QVERIFY(!probe.isProbing());
    }

    void fallback()
    {
        writeLinkSettings({{"Serial/fallbackMs", 200}});
        {
            // No answer at all: the port closes and the fallback says so.
            PtyBoard board(m_link);
            SerialProbe probe;
            QSignalSpy fallback(&probe, &SerialProbe::signalFallback);
            probe.startHandshake();
            QVERIFY(probe.isPortOpen());
            QTRY_COMPARE(fallback.count(), 1);
            QCOMPARE(fallback.first().first().toBool(), false);
            QVERIFY(!probe.hasPort());
        }
        {
            // No port at all.
            SerialProbe probe;
            QSignalSpy fallback(&probe, &SerialProbe::signalFallback);
            probe.startHandshake();
            QVERIFY(!probe.isPortOpen());
            QTRY_COMPARE(fallback.count(), 1);
            QCOMPARE(fallback.first().first().toBool(), false);
        }
        writeLinkSettings({{"Serial/fallbackMs", 5000}});
        {
            // Once answered, a handshake's fallback is quiet and leaves the port.
            PtyBoard board(m_link);
            SerialProbe probe;
            QSignalSpy read(&probe, &SerialProbe::signalFrameRead);
            QSignalSpy fallback(&probe, &SerialProbe::signalFallback);
            probe.startHandshake();
            writeFrame(probe, board, read, QByteArray::fromHex("9923fe0000aa"));
            QTRY_COMPARE(fallback.count(), 1);
            QCOMPARE(fallback.first().first().toBool(), true);
            QVERIFY(probe.isPortOpen());
        }
        writeLinkSettings({{"Serial/fallbackMs", 600000}});
    }
};

QTEST_GUILESS_MAIN(TestSerialProbe)
#include "tst_serialprobe.moc"
