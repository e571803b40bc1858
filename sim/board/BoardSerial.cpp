/*
 * Plays the board's side of a serial line on a pseudo-terminal pair and reports the traffic as
 * text lines. Once the event loop runs, open() creates the pair and publishes the far end as a
 * link; from then on incoming bytes go through onReadable(), which cuts them into 6-byte frames,
 * to answer(), which picks the reply, and to writeFrame(). Text commands change the fields that
 * later answers are built from, so they affect the next frame and not one already sent.
 */
#include "sim/board/BoardSerial.h"

#include <QCommandLineParser>
#include <QFile>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

// The frames, written here on their own (not through the service's code).
namespace {
// Lengths are given explicitly so that these are taken as raw bytes and not as text ended by a
// NUL.
const QByteArray kHead("\x99\x23\xfe", 3);
const QByteArray kProbe("\x99\x23\xfe\x06\xc0\xaa", 6);
const QByteArray kAck("\x99\x23\xfe\x07\xc1\xaa", 6);
constexpr int kFrameLength = 6;
constexpr int kSplitGapMs = 10;

const QCommandLineOption kSerialLink(QStringLiteral("serial-link"),
                                     QStringLiteral("Be the serial board on a pty pair; the service opens this "
                                                    "link to the pty (its Serial/portName)."),
                                     QStringLiteral("path"));
} // namespace

QList<QCommandLineOption> BoardSerial::options()
{
    return {kSerialLink};
}

const char *BoardSerial::commandHelp()
{
    return "Serial board (with --serial-link; every frame in and out is reported as TTY IN/OUT HEX):\n"
           "  tty ready HEX                 status byte of the answer to a probe (01 ready, 00 not yet)\n"
           "  tty ip A.B.C.D                the address in the address frame (default --udp-address)\n"
           "  tty iplength 8|9              length of the address frame\n"
           "  tty mute on|off               answer nothing\n"
           "  tty split on|off              write each answer in two parts, 10 ms apart\n"
           "  tty write HEX                 write these bytes in one write\n";
}

// The parser must also know the udp-address option, which options() here does not add. Opening
// waits for the event loop, because a line emitted inside the constructor would come before anyone
// could connect to the signal.
BoardSerial::BoardSerial(const QCommandLineParser &parser, QObject *parent)
    : QObject(parent), m_link(parser.value(kSerialLink)), m_ip(parser.value(QStringLiteral("udp-address")))
{
    if (!m_link.isEmpty())
        QTimer::singleShot(0, this, &BoardSerial::open);
}

BoardSerial::~BoardSerial()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_farFd >= 0)
        ::close(m_farFd);
    if (!m_link.isEmpty())
        QFile::remove(m_link);
}

void BoardSerial::open()
{
    char name[128] = {};
    termios raw{};
    ::cfmakeraw(&raw);
    ::cfsetspeed(&raw, B115200);
    // Raw and without echo: an echo would hand the service its own probe back as an answer.
    if (::openpty(&m_fd, &m_farFd, name, &raw, nullptr) != 0) {
        Q_EMIT line(QStringLiteral("TTY ERROR no pty: ") + QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    ::fcntl(m_fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_farFd, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    // Linking fails if the name already exists, so whatever a previous run left there has to go
    // first.
    QFile::remove(m_link);
    if (!QFile::link(QString::fromLocal8Bit(name), m_link)) {
        Q_EMIT line(QStringLiteral("TTY ERROR cannot link ") + m_link);
        return;
    }
    // Reading starts after the link exists; a failed open leaves no notifier, and therefore no
    // answers.
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &BoardSerial::onReadable);
    Q_EMIT line(QStringLiteral("TTY READY ") + m_link);
}

void BoardSerial::onReadable()
{
    char buf[256];
    // Drains the descriptor completely. This relies on open() having made it non-blocking:
    // otherwise the read after the last byte would hang the event loop.
    for (;;) {
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n <= 0)
            break;
        m_in.append(buf, int(n));
    }
    // The service writes whole 6-byte frames; anything before a frame's start is noise.
    for (;;) {
        // Without a head in the buffer everything in it is reported and dropped, so the three head
        // bytes have to arrive together.
        const int start = m_in.indexOf(kHead);
        if (start < 0) {
            if (!m_in.isEmpty())
                Q_EMIT line(QStringLiteral("TTY NOISE ") + QString::fromLatin1(m_in.toHex()));
            m_in.clear();
            return;
        }
        if (start > 0) {
            Q_EMIT line(QStringLiteral("TTY NOISE ") + QString::fromLatin1(m_in.left(start).toHex()));
            m_in.remove(0, start);
        }
        // An incomplete frame stays in m_in, and the next read appends to it.
        if (m_in.size() < kFrameLength)
            return;
        const QByteArray frame = m_in.left(kFrameLength);
        m_in.remove(0, kFrameLength);
        Q_EMIT line(QStringLiteral("TTY IN ") + QString::fromLatin1(frame.toHex()));
        answer(frame);
    }
}

// Frames other than the probe and the acknowledgement get no reply. When muted, incoming frames
// are still reported, since onReadable() does that before calling here.
void BoardSerial::answer(const QByteArray &frame)
{
    if (m_mute)
        return;
    if (frame == kProbe) {
        QByteArray ready = kHead;
        // The second byte needs the char overload of append, as a NUL inside a C string would end
        // it.
        ready.append(char(m_status)).append('\0').append('\xaa');
        writeFrame(ready);
    } else if (frame == kAck) {
        const quint32 ip = QHostAddress(m_ip).toIPv4Address();
        QByteArray address = kHead;
        // Highest byte first: the value 0x0a000005 goes out as 0a 00 00 05. With the 3-byte head
        // and the zero byte that makes 8 bytes, and the optional last byte makes 9.
        for (int shift = 24; shift >= 0; shift -= 8)
            address.append(char((ip >> shift) & 0xff));
        address.append('\0');
        if (m_ipFrameLength == 9)
            address.append('\xaa');
        writeFrame(address);
    }
}

void BoardSerial::writeFrame(const QByteArray &frame)
{
    if (m_fd < 0)
        return;
    Q_EMIT line(QStringLiteral("TTY OUT ") + QString::fromLatin1(frame.toHex()));
    if (!m_split) {
        (void)::write(m_fd, frame.constData(), size_t(frame.size()));
        return;
    }
    // A 9-byte frame is split into 4 and 5 bytes, a 6-byte one into 3 and 3. The rest is copied
    // into the timer's lambda, because the caller's frame is gone when it fires.
    const int half = frame.size() / 2;
    (void)::write(m_fd, frame.constData(), size_t(half));
    const QByteArray rest = frame.mid(half);
    QTimer::singleShot(kSplitGapMs, this, [this, rest] {
        if (m_fd >= 0)
            (void)::write(m_fd, rest.constData(), size_t(rest.size()));
    });
}

// Returns false both for lines that are not ours and for a bad argument, and in both cases leaves
// the state unchanged. Exactly three words are required.
bool BoardSerial::command(const QString &text)
{
    const QStringList a = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (a.size() != 3 || a[0] != QLatin1String("tty"))
        return false;
    const QString &verb = a[1];
    const QString &arg = a[2];
    bool ok = true;
    if (verb == QLatin1String("ready")) {
        const uint v = arg.toUInt(&ok, 16);
        // Must fit one byte: "1ff" parses as 511 and is refused.
        ok = ok && v <= 0xff;
        if (ok)
            m_status = quint8(v);
    } else if (verb == QLatin1String("ip")) {
        ok = arg.split(QLatin1Char('.')).size() == 4 && QHostAddress(arg).protocol() == QAbstractSocket::IPv4Protocol;
        if (ok)
            m_ip = arg;
    } else if (verb == QLatin1String("iplength")) {
        ok = arg == QLatin1String("8") || arg == QLatin1String("9");
        if (ok)
            m_ipFrameLength = arg.toInt();
    } else if (verb == QLatin1String("mute") || verb == QLatin1String("split")) {
        ok = arg == QLatin1String("on") || arg == QLatin1String("off");
        // The conditional yields the member itself, so one assignment serves both flags.
        if (ok)
            (verb == QLatin1String("mute") ? m_mute : m_split) = arg == QLatin1String("on");
    } else if (verb == QLatin1String("write")) {
        // Goes straight to the descriptor, so neither mute nor split applies here. Text that
        // yields no bytes is refused, as is a write before the pty is open.
        const QByteArray bytes = QByteArray::fromHex(arg.toLatin1());
        ok = !bytes.isEmpty() && m_fd >= 0;
        if (ok) {
            Q_EMIT line(QStringLiteral("TTY OUT ") + QString::fromLatin1(bytes.toHex()));
            (void)::write(m_fd, bytes.constData(), size_t(bytes.size()));
        }
    } else {
        return false;
    }
    if (!ok)
        return false;
    Q_EMIT line(QStringLiteral("OK ") + text);
    return true;
}
