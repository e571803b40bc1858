#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QTimer;
class QUdpSocket;

// Finds the board's Android side by IP-messenger datagrams and learns its address and MAC.
class IpMsgUdpHelper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IpMsgUdpHelper)
public:
    enum Command { Search = 1, Bind = 2, Answer = 3, Reconnect = 4, AnswerStop = 5 };
    enum Operation {
        OpenSocket = 1000,
        CloseSocket = 1010,
        SendSearch = 1020,
        Idle = 1030,
        SendBind = 1040,
        SendReconnect = 1050
    };

    explicit IpMsgUdpHelper(QObject *parent = nullptr);
    ~IpMsgUdpHelper() override;

    void doOperation(int operation);
    void doOperationTo(int operation, const QString &targetIp);
    void setBroadcastMode(bool search);
    void startBind(const QString &ip);
    void stopTimer();

    // An answer's extra field "ip|MAC" with a dotted IPv4 address and six hex pairs of either case.
    static bool parseAnswer(const QString &extra, QString *ip, QString *mac);

public Q_SLOTS:
    void onProcessPendingDatagrams();

Q_SIGNALS:
    void signalBindSuccess(QString anIp, QString anMac);

private:
    void sendCommand(int command, const QString &targetIp);
    void ensureTimer();
    bool senderAccepted(const QHostAddress &from) const;

    QUdpSocket *m_socket = nullptr;
    QTimer *m_timer = nullptr;
    bool m_searchMode = true;
    bool m_tickConnected = false;
    // Answers to a search may come from anyone; answers to a bind only from the address asked.
    bool m_broadcasting = false;
    QList<QHostAddress> m_bindTargets;
};
