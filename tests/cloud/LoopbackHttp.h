/*
 * Gives tests an HTTP server whose every answer byte they control. A new connection gets a Peer
 * with its own input buffer; arriving bytes collect there until a whole request is present, which
 * is then recorded, passed to the handler and answered. It all runs on Qt signals, so the thread
 * that owns the object must process events.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>

// An HTTP/1.1 server on 127.0.0.1 whose answers the test writes byte for byte: each request
// (head and Content-Length body) goes to the handler, which says what is sent back and what the
// connection does afterwards.
class LoopbackHttp
{
public:
    struct Request
    {
        int connection = 0; // 1 for the first connection accepted
        QByteArray method;
        QByteArray target;
        QByteArray head; // request line and header lines, as they came
        QByteArray body;
        // The first matching line wins. Splitting at '\n' leaves a '\r' on each line, which
        // trimmed() removes. A missing header gives an empty value, which read() turns into a
        // length of 0.
        QByteArray header(const QByteArray &name) const
        {
            for (const QByteArray &line : head.split('\n')) {
                const int colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                    return line.mid(colon + 1).trimmed();
            }
            return {};
        }
    };
    enum class After { Keep, Close, Silent }; // Silent: nothing more is read or written
    struct Answer
    {
        QByteArray bytes;
        After after = After::Keep;
    };
    using Handler = std::function<Answer(const Request &)>;

    explicit LoopbackHttp(Handler handler)
        : m_handler(std::move(handler))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
    }

    ~LoopbackHttp()
    {
        // The sockets go with the server, after the table their signals would reach.
        for (QTcpSocket *s : m_server.findChildren<QTcpSocket *>())
            QObject::disconnect(s, nullptr, nullptr, nullptr);
    }

    // Port 0 lets the system pick a free one, so base() is of use only after this has returned
    // true.
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

    QList<Request> requests;
    int connections = 0;

private:
    struct Peer
    {
        QByteArray in;
        int index = 0;
        bool silent = false;
    };

    void accept()
    {
        // One signal may stand for several waiting connections, hence the loop.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(&m_server);
            const int index = ++connections;
            m_peers[socket].index = index;
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                m_peers.remove(socket);
                socket->deleteLater();
            });
        }
    }

    void read(QTcpSocket *socket)
    {
        Peer &peer = m_peers[socket];
        // Later bytes are taken off the socket and dropped; the connection stays open, but they
        // reach neither requests nor the handler.
        if (peer.silent) {
            socket->readAll();
            return;
        }
        peer.in += socket->readAll();
        // One arrival may hold part of a request or several at once, so the loop runs until the
        // buffer has no complete request left.
        for (;;) {
            const int end = peer.in.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request r;
            r.connection = peer.index;
            // Keeps the line end of the last header line, so the search for "\r\n" below succeeds
            // even without headers. For "GET / HTTP/1.1" and an empty line, end is 14 and head has
            // 16 bytes.
            r.head = peer.in.left(end + 2);
            const QList<QByteArray> first = r.head.left(r.head.indexOf("\r\n")).split(' ');
            r.method = first.value(0);
            r.target = first.value(1);
            const qint64 length = r.header("Content-Length").toLongLong();
            // Nothing has been removed yet, so the next arrival parses the same head again. With
            // end at 60 and a length of 5, 69 bytes are needed.
            if (peer.in.size() < end + 4 + length)
                return;
            r.body = peer.in.mid(end + 4, int(length));
            peer.in.remove(0, int(end + 4 + length));
            // Recorded before the handler runs, so the handler already finds its request at the
            // end of the list.
            requests << r;
            const Answer answer = m_handler(r);
            socket->write(answer.bytes);
            if (answer.after == After::Close) {
                // Bytes still waiting are sent first. The disconnected signal may come from within
                // this call and remove the peer, so the reference must not be used afterwards.
                socket->disconnectFromHost();
                return;
            }
            if (answer.after == After::Silent) {
                peer.silent = true;
                return;
            }
        }
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, Peer> m_peers;
    Handler m_handler;
};
