/*
 * Sends search, bind and reconnect requests over one UDP socket and turns the answers into
 * signalBindSuccess. OpenSocket has to come first, because sendCommand() does nothing without a
 * socket. A timer repeats the requests through doOperation() and doOperationTo() until stopTimer()
 * is called or an AnswerStop arrives. Sending also records whom was asked, and senderAccepted()
 * checks each answer against that record.
 */
#include "messaging/IpMsgUdpHelper.h"

#include "core/PublicUtils.h"
#include "messaging/IpMsgProtocol.h"
#include "messaging/IpMsgUtils.h"
#include "messaging/LinkSettings.h"

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QTimer>
#include <QUdpSocket>

namespace {
// Brings an IPv4 address and its IPv6-mapped form to one value, since QHostAddress compares the
// two as different. An address without an IPv4 form comes back unchanged.
QHostAddress plainV4(const QHostAddress &a)
{
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : a;
}
} // namespace

IpMsgUdpHelper::IpMsgUdpHelper(QObject *parent)
    : QObject(parent)
{
}

IpMsgUdpHelper::~IpMsgUdpHelper()
{
    // The timer has no parent, so it must be deleted here by hand.
    if (m_timer)
        m_timer->stop();
    delete m_timer;
    if (m_socket)
        m_socket->abort();
    delete m_socket;
}

void IpMsgUdpHelper::doOperation(int operation)
{
    // An empty target makes sendCommand() use the broadcast address.
    doOperationTo(operation, QString());
}

void IpMsgUdpHelper::doOperationTo(int operation, const QString &targetIp)
{
    switch (operation) {
    case OpenSocket:
        // A second OpenSocket keeps the socket that is already there.
        if (!m_socket) {
            m_socket = new QUdpSocket(this);
            if (!m_socket->bind(QHostAddress::AnyIPv4, LinkSettings::udpPort(),
                                QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
                qWarning("binding UDP port %u failed: %s", LinkSettings::udpPort(),
                         qPrintable(m_socket->errorString()));
            connect(m_socket, &QUdpSocket::readyRead, this, &IpMsgUdpHelper::onProcessPendingDatagrams);
        }
        break;
    case CloseSocket:
        if (m_socket) {
            m_socket->abort();
            delete m_socket;
            m_socket = nullptr;
        }
        // The record of asked addresses ends with the socket, so a reopened one starts fresh. The
        // timer is not stopped here; its ticks find no socket in sendCommand() and send nothing.
        m_broadcasting = false;
        m_bindTargets.clear();
        break;
    case SendSearch:
        sendCommand(Search, targetIp);
        break;
    case SendBind:
        sendCommand(Bind, targetIp);
        break;
    case SendReconnect:
        sendCommand(Reconnect, targetIp);
        break;
    default:
        break;
    }
}

void IpMsgUdpHelper::sendCommand(int command, const QString &targetIp)
{
    if (!m_socket)
        return;
    QHostAddress target;
    if (targetIp.isEmpty()) {
        target = QHostAddress(LinkSettings::broadcastAddress());
        m_broadcasting = true;
    } else {
        target = QHostAddress(targetIp);
        // Only a bind narrows the accepted senders, and the address is noted before the datagram
        // leaves so that its answer finds it in the list.
        if (command == Bind && !target.isNull() && !m_bindTargets.contains(plainV4(target)))
            m_bindTargets.append(plainV4(target));
    }
    // Text that is no IP address gives a null address, and nothing is sent.
    if (target.isNull())
        return;
    IpMsgProtocol msg;
    msg.setVersion(QStringLiteral("1"));
    msg.setSenderName(IpMsgUtils::getInstance()->getUserName());
    msg.setSenderHost(QHostInfo::localHostName());
    msg.setCommandNo(command);
    // The same "ip|MAC" form that parseAnswer() expects from the other side.
    msg.setExtra(IpMsgUtils::getInstance()->getLocalIp() + QLatin1Char('|') + PublicUtils::getWindowsMac());
    m_socket->writeDatagram(msg.toMessage().toUtf8(), target, LinkSettings::udpPort());
}

void IpMsgUdpHelper::ensureTimer()
{
    if (m_timer)
        return;
    m_timer = new QTimer;
    // The interval is read once, when the timer is made; a later change of the setting does not
    // reach a running helper.
    m_timer->setInterval(LinkSettings::repeatIntervalMs());
}

void IpMsgUdpHelper::setBroadcastMode(bool search)
{
    m_searchMode = search;
    m_broadcasting = true;
    ensureTimer();
    // Connected once only. The tick reads m_searchMode when it fires, so a later call can switch
    // between search and reconnect without a second connection. The first request goes out after
    // one full interval, not at once.
    if (!m_tickConnected) {
        m_tickConnected = true;
        connect(m_timer, &QTimer::timeout, this, [this] { doOperation(m_searchMode ? SendSearch : SendReconnect); });
    }
    if (!m_timer->isActive())
        m_timer->start();
}

void IpMsgUdpHelper::startBind(const QString &ip)
{
    ensureTimer();
    const QHostAddress target(ip);
    if (!target.isNull() && !m_bindTargets.contains(plainV4(target)))
        m_bindTargets.append(plainV4(target));
    // Each call adds one more request per tick, as the owners expect.
    connect(m_timer, &QTimer::timeout, this, [this, ip] { doOperationTo(SendBind, ip); });
    if (!m_timer->isActive())
        m_timer->start();
}

void IpMsgUdpHelper::stopTimer()
{
    if (m_timer && m_timer->isActive())
        m_timer->stop();
}

bool IpMsgUdpHelper::parseAnswer(const QString &extra, QString *ip, QString *mac)
{
    // Either case: the MAC is kept as the board wrote it, since its topics carry it that way.
    static const QRegularExpression kMac(QStringLiteral("^[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}$"));
    static const QRegularExpression kIp(QStringLiteral("^(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])"
                                                       "(\\.(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])){3}$"));
    // Both outputs are written only on success. The pattern refuses octets such as "256" or "01",
    // and any number of "|" other than one fails.
    const QStringList parts = extra.split(QLatin1Char('|'));
    if (parts.size() != 2 || !kIp.match(parts.at(0)).hasMatch() || !kMac.match(parts.at(1)).hasMatch())
        return false;
    const QHostAddress a(parts.at(0));
    // These are well-formed addresses that cannot belong to a single host.
    if (a.isNull() || a == QHostAddress::AnyIPv4 || a == QHostAddress::Broadcast || a.isMulticast())
        return false;
    *ip = parts.at(0);
    *mac = parts.at(1);
    return true;
}

bool IpMsgUdpHelper::senderAccepted(const QHostAddress &from) const
{
    // Before any bind target is noted, answers from everywhere pass. After a broadcast they do so
    // until CloseSocket clears the flag.
    if (m_broadcasting || m_bindTargets.isEmpty())
        return true;
    return m_bindTargets.contains(plainV4(from));
}

void IpMsgUdpHelper::onProcessPendingDatagrams()
{
    // The socket is tested on each round because a receiver of signalBindSuccess may have closed
    // it.
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram dgram = m_socket->receiveDatagram();
        const QString text = QString::fromUtf8(dgram.data());
        if (text.isEmpty())
            return;
        const IpMsgProtocol msg(text);
        if (!msg.isValid())
            continue;
        const qint64 cmd = msg.getCommandNo();
        // Requests use this same port, so a broadcast of our own can arrive here too; it carries
        // command 1, 2 or 4 and is dropped.
        if (cmd != Answer && cmd != AnswerStop)
            continue;
        QString ip, mac;
        if (!parseAnswer(msg.getExtra(), &ip, &mac) || !senderAccepted(dgram.senderAddress()))
            continue;
        // Stopped before the signal, so that a receiver which starts the timer again is not
        // undone.
        if (cmd == AnswerStop)
            stopTimer();
        Q_EMIT signalBindSuccess(ip, mac);
    }
}
