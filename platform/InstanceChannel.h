#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// The channel on which a second start hands its command to the running instance: a local
// socket in the user's runtime folder, named after the main window's title. Only the same
// user can connect (socket mode and the peer's credentials are both checked).
// A message is one frame: dwData and the payload length as big-endian 32-bit numbers, then the
// payload bytes. The receiver hands every message on and answers one byte: 1 for a message
// with dwData 10086, 0 for any other.
class InstanceChannel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstanceChannel)
public:
    static constexpr quint32 kCopyDataId = 10086;
    static constexpr int kSendTimeoutMs = 2500;
    static constexpr int kReadTimeoutMs = 2000;
    static constexpr int kMaxPayload = 1 << 20;
    static constexpr int kHeaderSize = 8;

    explicit InstanceChannel(const QString &name, QObject *parent = nullptr);
    ~InstanceChannel() override;

    // Starts listening; a socket file left by an earlier run is removed first, so call it only
    // while holding the single-instance lock.
    bool listen();
    void close();
    bool isListening() const;
    QString serverPath() const { return m_path; }
    // A connection that has not sent a whole frame within this time is dropped.
    void setReadTimeout(int ms) { m_readTimeoutMs = ms; }

    static QString serverPathFor(const QString &name);
    // Sends one message and waits for the receiver's answer; true when it was handled.
    // While the running instance has not started listening yet, connecting is retried until
    // the time is up.
    static bool send(const QString &name, quint32 dwData, const QByteArray &payload,
                     int timeoutMs = kSendTimeoutMs);

    static QByteArray encodeFrame(quint32 dwData, const QByteArray &payload);
    // Bytes of buffer taken by one whole frame, 0 while it is incomplete, -1 when it can never
    // be a valid frame (too long).
    static int decodeFrame(const QByteArray &buffer, quint32 *dwData, QByteArray *payload);

Q_SIGNALS:
    void signalCopyData(quint32 dwData, const QByteArray &payload);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);

    QString m_path;
    QLocalServer *m_server = nullptr;
    int m_readTimeoutMs = kReadTimeoutMs;
};
