// lumora-board as the serial board: the frames it answers on its pty, byte for byte, read and
// written here on a plain descriptor (not through the service's code), and its control lines.
#include "support/BoardProcess.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {
const QByteArray kProbe = QByteArray::fromHex("9923fe06c0aa");
const QByteArray kAck = QByteArray::fromHex("9923fe07c1aa");
} // namespace

class TestBoardSerial : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_tmp;
    BoardProcess m_board;
    int m_fd = -1;
    QByteArray m_in;

    void write(const QByteArray &bytes)
    {
        QCOMPARE(::write(m_fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    }
    // Waits until `size` bytes came, and takes them.
    QByteArray take(int size)
    {
        QTest::qWaitFor([&] {
            char buf[64];
            ssize_t n;
            while ((n = ::read(m_fd, buf, sizeof buf)) > 0)
                m_in.append(buf, int(n));
            return m_in.size() >= size;
        }, 10000);
        const QByteArray out = m_in.left(size);
        m_in.remove(0, size);
        return out;
    }
    // The board took the line (and said so).
    bool control(const QString &line)
    {
        m_board.send(line);
        QString reply;
        return m_board.waitLine("OK tty", 10000, &reply) && reply == "OK " + line;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString link = m_tmp.filePath("ttyBoard");
        QVERIFY(m_board.start(m_tmp.filePath("storage"), {"--serial-link", link, "--udp-address", "127.0.0.2"}));
        QVERIFY(m_board.waitLine("TTY READY " + link, 10000));
        m_fd = ::open(QFile::encodeName(link).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(m_fd >= 0);
        termios t{};
        QCOMPARE(::tcgetattr(m_fd, &t), 0);
        // Raw and without echo, or the probe would come back as an answer.
        QCOMPARE(t.c_lflag & (ECHO | ICANON), tcflag_t(0));
    }
    void cleanupTestCase()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    void answers()
    {
        write(kProbe);
        QCOMPARE(take(6).toHex(), QByteArray("9923fe0100aa"));
        write(kAck);
        QCOMPARE(take(9).toHex(), QByteArray("9923fe7f00000200aa"));
        QVERIFY(m_board.waitLine("TTY IN 9923fe07c1aa", 10000));
    }

    void controlLines()
    {
        QVERIFY(control("tty ready 00"));
        write(kProbe);
        QCOMPARE(take(6).toHex(), QByteArray("9923fe0000aa"));
        QVERIFY(control("tty ready 01"));

        QVERIFY(control("tty ip 192.168.1.100"));
        QVERIFY(control("tty iplength 8"));
        write(kAck);
        QCOMPARE(take(8).toHex(), QByteArray("9923fec0a8016400"));
        QVERIFY(control("tty iplength 9"));
        QVERIFY(control("tty ip 127.0.0.2"));

        // Noise before a frame is skipped; the frame after it is answered.
        write(QByteArray::fromHex("0102") + kProbe);
        QCOMPARE(take(6).toHex(), QByteArray("9923fe0100aa"));
        QVERIFY(m_board.waitLine("TTY NOISE 0102", 10000));

        // Muted, nothing comes back: the next answer is the one to the probe after it.
        QVERIFY(control("tty mute on"));
        write(kAck);
        QVERIFY(m_board.waitLine("TTY IN 9923fe07c1aa", 10000));
        QVERIFY(control("tty mute off"));
        write(kProbe);
        QCOMPARE(take(6).toHex(), QByteArray("9923fe0100aa"));

        QVERIFY(control("tty split on"));
        write(kAck);
        QCOMPARE(take(9).toHex(), QByteArray("9923fe7f00000200aa"));
        QVERIFY(control("tty split off"));

        QVERIFY(control("tty write 9923fe"));
        QCOMPARE(take(3).toHex(), QByteArray("9923fe"));
    }

    void refusedLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("status not hex") << "tty ready zz";
        QTest::newRow("status too big") << "tty ready 100";
        QTest::newRow("short address") << "tty ip 1.2.3";
        QTest::newRow("length 7") << "tty iplength 7";
        QTest::newRow("mute maybe") << "tty mute maybe";
        QTest::newRow("write nothing") << "tty write zz";
    }
    void refusedLines()
    {
        QFETCH(QString, line);
        m_board.send(line);
        QVERIFY(m_board.waitLine("ERR " + line, 10000));
    }
};

QTEST_GUILESS_MAIN(TestBoardSerial)
#include "tst_boardserial.moc"
