/*
 * Shares one listening server among the transfers that wait for a peer. addWaiting() queues a
 * transfer and opens the port if needed; each incoming connection goes to the first queued
 * transfer that accepts its address, which then leaves the queue. When the queue runs empty the
 * server stops listening, but the object stays with PublicUtils for the next transfer.
 */
#include "messaging/TcpHelper.h"

#include "core/PublicUtils.h"
#include "messaging/LinkSettings.h"
#include "messaging/TcpServerHelper.h"

#include <QTcpServer>
#include <QTcpSocket>

TcpHelper *TcpHelper::getInstance()
{
    static TcpHelper *s = new TcpHelper;
    return s;
}

QTcpServer *TcpHelper::server() const
{
    return PublicUtils::getInstance()->getTcpServer();
}

bool TcpHelper::isListening() const
{
    return server() && server()->isListening();
}

QTcpServer *TcpHelper::ensureServer()
{
    QTcpServer *s = server();
    if (!s) {
        s = new QTcpServer;
        PublicUtils::getInstance()->setTcpServer(s);
    }
    // Connect once, however many times the server is reused.
    connect(s, &QTcpServer::newConnection, this, &TcpHelper::onNewConnection, Qt::UniqueConnection);
    return s;
}

bool TcpHelper::hasRoom(int transferType) const
{
    int waiting = 0;
    for (const TcpServerHelper *t : m_waiting)
        waiting += t->transferType() == transferType ? 1 : 0;
    // Counts transfers already queued, so it must be asked before addWaiting(): with a limit of 3,
    // the third still fits and the fourth does not.
    return waiting < LinkSettings::maxWaiting();
}

bool TcpHelper::addWaiting(TcpServerHelper *transfer)
{
    if (!m_waiting.contains(transfer))
        m_waiting.append(transfer);
    QTcpServer *s = ensureServer();
    if (s->isListening())
        return true;
    // If this fails the transfer stays queued, and the next addWaiting() tries the port again.
    if (!s->listen(QHostAddress::Any, LinkSettings::tcpPort())) {
        qWarning("listening on TCP port %u failed: %s", LinkSettings::tcpPort(), qPrintable(s->errorString()));
        return false;
    }
    return true;
}

void TcpHelper::removeWaiting(TcpServerHelper *transfer)
{
    m_waiting.removeAll(transfer);
    stopWhenIdle();
}

void TcpHelper::stopWhenIdle()
{
    if (m_waiting.isEmpty() && server() && server()->isListening())
        server()->close();
}

void TcpHelper::onNewConnection()
{
    QTcpServer *s = server();
    // One signal may stand for several connections, so the queue is emptied here.
    while (s && s->hasPendingConnections()) {
        QTcpSocket *socket = s->nextPendingConnection();
        if (!socket)
            break;
        TcpServerHelper *taker = nullptr;
        for (TcpServerHelper *t : qAsConst(m_waiting)) {
            if (t->acceptsPeer(socket->peerAddress())) {
                taker = t;
                break;
            }
        }
        if (!taker) {
            qWarning("TCP connection from %s refused: no transfer waits for it",
                     qPrintable(socket->peerAddress().toString()));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Taken off the list before the hand-over, so one transfer cannot get two connections, and
        // slots run by the hand-over may change the list because the search over it has ended.
        m_waiting.removeAll(taker);
        taker->onTcpClintConnect(socket);
    }
    // Transfers taken above bypass removeWaiting(), so the idle check is made here.
    stopWhenIdle();
}
