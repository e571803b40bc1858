#pragma once

#include <QList>
#include <QObject>

class QTcpServer;
class QTcpSocket;
class TcpServerHelper;

// The one listening socket of the process, shared by every transfer that waits for a peer.
// Connections go to the waiting transfers first come, first served; the socket listens only
// while at least one transfer waits.
class TcpHelper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TcpHelper)
public:
    static TcpHelper *getInstance();

    // Starts listening when needed; false when the port could not be taken.
    bool addWaiting(TcpServerHelper *transfer);
    void removeWaiting(TcpServerHelper *transfer);
    bool isWaiting(const TcpServerHelper *transfer) const { return m_waiting.contains(const_cast<TcpServerHelper *>(transfer)); }
    // Whether one more transfer of that kind may wait: at most LinkSettings::maxWaiting() do, so a
    // flood of requests from the broker cannot make the board open a connection for each.
    bool hasRoom(int transferType) const;
    bool isListening() const;
    QTcpServer *server() const;

private Q_SLOTS:
    void onNewConnection();

private:
    TcpHelper() = default;
    QTcpServer *ensureServer();
    void stopWhenIdle();

    QList<TcpServerHelper *> m_waiting;
};
