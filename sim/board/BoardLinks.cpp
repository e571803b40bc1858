/*
 * Turns command-line options and control lines into work for one UDP end and one TCP end. The
 * constructor reads the options once, builds both ends and relays their signals as line() texts
 * that start with "UDP" or "TCP". From then on command() maps a text line to a call on one of the
 * ends and hands the stored PC host and port to each transfer. A port set by a control line
 * therefore counts from the next transfer on and leaves a running one alone.
 */
#include "sim/board/BoardLinks.h"

#include "sim/board/BoardTcp.h"
#include "sim/board/BoardUdp.h"

#include <QCommandLineParser>
#include <QDir>

namespace {
const QCommandLineOption kUdpAddress(QStringLiteral("udp-address"),
                                     QStringLiteral("Address of the binding answers; the PC holds the wildcard."),
                                     QStringLiteral("ip"), QStringLiteral("127.0.0.2"));
const QCommandLineOption kUdpPort(QStringLiteral("udp-port"), QStringLiteral("UDP port of the binding."),
                                  QStringLiteral("port"), QStringLiteral("65533"));
const QCommandLineOption kUdpAnswer(QStringLiteral("udp-answer"),
                                    QStringLiteral("Answer command: 5 (stops the PC's repeat), 3, or 0 (silent)."),
                                    QStringLiteral("cmd"), QStringLiteral("5"));
const QCommandLineOption kPcHost(QStringLiteral("pc-host"), QStringLiteral("The PC's address for the file stream."),
                                 QStringLiteral("ip"), QStringLiteral("127.0.0.1"));
const QCommandLineOption kTcpPort(QStringLiteral("tcp-port"), QStringLiteral("The PC's TCP port of the file stream."),
                                  QStringLiteral("port"), QStringLiteral("65533"));
} // namespace

QList<QCommandLineOption> BoardLinks::options()
{
    return {kUdpAddress, kUdpPort, kUdpAnswer, kPcHost, kTcpPort};
}

const char *BoardLinks::commandHelp()
{
    return "  udp answer 5|3|0              how binding requests are answered\n"
           "  udp mac MAC                   the MAC put into answers\n"
           "  tcp send PATH...              send files/folders of the storage to the PC\n"
           "  tcp send-slow PATH...         the same, one byte per write\n"
           "  tcp recv FOLDER               receive items from the PC into the storage folder\n"
           "  tcp raw HEX                   send these bytes to the PC and close\n"
           "  tcp port PORT                 the PC's port for the transfers that follow\n";
}

// Both ends get this object as parent, so Qt deletes them with it and the raw pointers need no
// clean-up here. An empty storage name stands for the current directory.
BoardLinks::BoardLinks(const QCommandLineParser &parser, const QString &storage, const QString &ownMac,
                       QObject *parent)
    : QObject(parent)
    , m_pcHost(parser.value(kPcHost))
    , m_tcpPort(quint16(parser.value(kTcpPort).toUInt()))
{
    const QString udpIp = parser.value(kUdpAddress);
    m_udp = new BoardUdp(QHostAddress(udpIp), quint16(parser.value(kUdpPort).toUInt()), udpIp, ownMac, this);
    m_udp->setAnswerCommand(parser.value(kUdpAnswer).toInt());
    connect(m_udp, &BoardUdp::datagramReceived, this,
            [this](const QString &text, const QString &from) { Q_EMIT line(QStringLiteral("UDP %1 %2").arg(from, text)); });
    // Transfers leave from the board's own address, the one the PC expects them from.
    m_tcp = new BoardTcp(QHostAddress(udpIp), storage.isEmpty() ? QDir::currentPath() : storage, this);
    connect(m_tcp, &BoardTcp::finished, this,
            [this](const QString &what, const QString &detail) { Q_EMIT line(QStringLiteral("TCP %1 %2").arg(what, detail)); });
}

// Splits the line at runs of spaces and picks the call by the first words and the number of
// arguments. A known word with unfitting arguments also falls through to false: "tcp port 70000"
// fails the range test and matches no later branch. A path with a space in it arrives as two
// items, since there is no quoting.
bool BoardLinks::command(const QString &text)
{
    const QStringList a = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (a.size() < 2 || (a[0] != QLatin1String("udp") && a[0] != QLatin1String("tcp")))
        return false;
    // Words after the first two; the size test above makes a[0] and a[1] valid for the tests that
    // follow.
    const QStringList args = a.mid(2);
    if (a[0] == QLatin1String("udp") && a[1] == QLatin1String("answer") && args.size() == 1)
        m_udp->setAnswerCommand(args[0].toInt());
    else if (a[0] == QLatin1String("udp") && a[1] == QLatin1String("mac") && args.size() == 1)
        m_udp->setOwnMac(args[0]);
    else if (a[1] == QLatin1String("send") && !args.isEmpty())
        m_tcp->sendItems(m_pcHost, m_tcpPort, args);
    else if (a[1] == QLatin1String("send-slow") && !args.isEmpty())
        m_tcp->sendItems(m_pcHost, m_tcpPort, args, true);
    else if (a[1] == QLatin1String("recv") && args.size() == 1)
        m_tcp->receiveInto(m_pcHost, m_tcpPort, args[0]);
    else if (a[1] == QLatin1String("port") && args.size() == 1 && args[0].toUInt() > 0 && args[0].toUInt() < 65536)
        m_tcpPort = quint16(args[0].toUInt());
    else if (a[1] == QLatin1String("raw") && args.size() == 1)
        m_tcp->sendRaw(m_pcHost, m_tcpPort, QByteArray::fromHex(args[0].toLatin1()));
    else
        return false;
    // "OK" says that the line was understood and passed on. How a transfer ended is told
    // separately, by the "TCP" line that comes from BoardTcp::finished.
    Q_EMIT line(QStringLiteral("OK ") + text);
    return true;
}
