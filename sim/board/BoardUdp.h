#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>

class QUdpSocket;

// The Android side's end of the binding datagrams: answers searches, bind and reconnect
// requests with its own address and MAC.
class BoardUdp final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoardUdp)
public:
    BoardUdp(const QHostAddress &bindAddress, quint16 port, const QString &ownIp, const QString &ownMac,
             QObject *parent = nullptr);

    bool isBound() const;
    // 5 (stop repeating), 3 (keep repeating) or 0 (stay silent).
    void setAnswerCommand(int command) { m_answer = command; }
    void setOwnMac(const QString &mac) { m_mac = mac; }

Q_SIGNALS:
    void datagramReceived(const QString &text, const QString &fromAddress);

private:
    void onReadyRead();

    QUdpSocket *m_socket = nullptr;
    QString m_ip;
    QString m_mac;
    int m_answer = 5;
};
