/*
 * Binds one UDP socket, passes every datagram on as a signal and then answers those whose fifth
 * colon-separated field is 1, 2 or 4. The signal goes out before the text is checked, so listeners
 * also see malformed datagrams, and a slot that runs directly can still change the answer command
 * for the reply that follows.
 */
#include "sim/board/BoardUdp.h"

#include <QDateTime>
#include <QNetworkDatagram>
#include <QStringList>
#include <QUdpSocket>

BoardUdp::BoardUdp(const QHostAddress &bindAddress, quint16 port, const QString &ownIp, const QString &ownMac,
                   QObject *parent)
    : QObject(parent)
    , m_socket(new QUdpSocket(this))
    , m_ip(ownIp)
    , m_mac(ownMac)
{
    // The PC holds the wildcard address on the same port; the more specific address wins.
    if (!m_socket->bind(bindAddress, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        qWarning("board: UDP bind %s:%u failed", qPrintable(bindAddress.toString()), port);
    connect(m_socket, &QUdpSocket::readyRead, this, &BoardUdp::onReadyRead);
}

bool BoardUdp::isBound() const
{
    return m_socket->state() == QAbstractSocket::BoundState;
}

void BoardUdp::onReadyRead()
{
    // One readyRead can stand for several queued datagrams, so the loop drains them.
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_socket->receiveDatagram();
        const QString text = QString::fromUtf8(d.data());
        Q_EMIT datagramReceived(text, d.senderAddress().toString());
        const QStringList f = text.split(QLatin1Char(':'));
        if (f.size() < 5)
            continue;
        // Text that is no number gives 0, which is no accepted command.
        const int cmd = f.at(4).toInt();
        if ((cmd != 1 && cmd != 2 && cmd != 4) || m_answer == 0)
            continue;
        const QString reply = QStringLiteral("1:%1:android:board:%2:%3|%4")
                                  .arg(QDateTime::currentMSecsSinceEpoch())
                                  .arg(m_answer)
                                  .arg(m_ip, m_mac);
        m_socket->writeDatagram(reply.toUtf8(), d.senderAddress(), quint16(d.senderPort()));
    }
}
