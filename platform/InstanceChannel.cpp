#include "platform/InstanceChannel.h"

#include "platform/RuntimeDir.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr char kAccepted = 1;
constexpr char kNotHandled = 0;
constexpr int kRetryPauseMs = 50;
const char *const kBufferProperty = "lumoraFrameBuffer";

bool peerIsSameUser(QLocalSocket *socket)
{
    ucred cred{};
    socklen_t len = sizeof(cred);
    const int fd = int(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::geteuid();
}

} // namespace

InstanceChannel::InstanceChannel(const QString &name, QObject *parent)
    : QObject(parent), m_path(serverPathFor(name)), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::onNewConnection);
}

InstanceChannel::~InstanceChannel()
{
    close();
}

QString InstanceChannel::serverPathFor(const QString &name)
{
    return RuntimeDir::path() + QLatin1Char('/') + name;
}

bool InstanceChannel::listen()
{
    if (m_server->isListening())
        return true;
    QLocalServer::removeServer(m_path);
    return m_server->listen(m_path);
}

void InstanceChannel::close()
{
    if (m_server->isListening())
        m_server->close();
}

bool InstanceChannel::isListening() const
{
    return m_server->isListening();
}

QByteArray InstanceChannel::encodeFrame(quint32 dwData, const QByteArray &payload)
{
    QByteArray frame(kHeaderSize, Qt::Uninitialized);
    qToBigEndian<quint32>(dwData, frame.data());
    qToBigEndian<quint32>(quint32(payload.size()), frame.data() + 4);
    return frame + payload;
}

int InstanceChannel::decodeFrame(const QByteArray &buffer, quint32 *dwData, QByteArray *payload)
{
    if (buffer.size() < kHeaderSize)
        return 0;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData() + 4);
    if (length > quint32(kMaxPayload))
        return -1;
    const int total = kHeaderSize + int(length);
    if (buffer.size() < total)
        return 0;
    if (dwData)
        *dwData = qFromBigEndian<quint32>(buffer.constData());
    if (payload)
        *payload = buffer.mid(kHeaderSize, int(length));
    return total;
}

void InstanceChannel::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket)) {
            socket->abort();
            continue;
        }
        QPointer<QLocalSocket> guard(socket);
        QTimer::singleShot(m_readTimeoutMs, socket, [guard] {
            if (guard && guard->property(kBufferProperty).isValid())
                guard->abort();
        });
        socket->setProperty(kBufferProperty, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void InstanceChannel::onReadyRead(QLocalSocket *socket)
{
    const QVariant stored = socket->property(kBufferProperty);
    if (!stored.isValid())
        return; // this connection's message was already handed on
    QByteArray buffer = stored.toByteArray() + socket->readAll();
    quint32 dwData = 0;
    QByteArray payload;
    const int used = decodeFrame(buffer, &dwData, &payload);
    if (used < 0) {
        socket->setProperty(kBufferProperty, QVariant());
        socket->abort();
        return;
    }
    if (used == 0) {
        socket->setProperty(kBufferProperty, buffer);
        return;
    }
    socket->setProperty(kBufferProperty, QVariant());
    QPointer<QLocalSocket> guard(socket);
    Q_EMIT signalCopyData(dwData, payload);
    if (!guard)
        return;
    // Only the command message counts as handled, as the window's message handler answers.
    socket->write(dwData == kCopyDataId ? &kAccepted : &kNotHandled, 1);
    socket->flush();
    socket->disconnectFromServer();
}

bool InstanceChannel::send(const QString &name, quint32 dwData, const QByteArray &payload, int timeoutMs)
{
    if (payload.size() > kMaxPayload)
        return false;
    const QString path = serverPathFor(name);
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(path);
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        socket.abort();
        if (deadline.hasExpired())
            return false;
        QThread::msleep(kRetryPauseMs);
    }
    socket.write(encodeFrame(dwData, payload));
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    }
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == kAccepted;
}
