#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QSemaphore;
struct MqttClientRelay;

// A small MQTT 3.1.1 client in the shape of QMqttClient, on top of Paho's asynchronous C API.
// Paho calls back on its own threads; every event is handed to the thread that owns this object,
// so users see one thread only. It never reconnects by itself.
class MqttClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MqttClient)
public:
    enum ClientState { Disconnected = 0, Connecting = 1, Connected = 2 };
    Q_ENUM(ClientState)

    // How long a clean disconnect waits for outstanding deliveries (the last "off", for one), and
    // then for the disconnect itself.
    static constexpr int kDisconnectFlushMs = 1000;
    static constexpr int kDisconnectTailMs = 500;
    static constexpr int kConnectTimeoutSec = 10;
    // Received messages are handed to the owner's thread in slices of at most this many, or this
    // long, so a flood from the broker never keeps that thread from its other work.
    static constexpr int kSliceEvents = 16;
    static constexpr int kSliceMs = 8;
    // Bytes of messages waiting for the owner's thread; what arrives beyond is dropped.
    static constexpr qint64 kMaxPendingBytes = 64 * 1024 * 1024;
    // A burst that held this much is followed by handing the freed heap back to the system.
    static constexpr qint64 kTrimAfterBytes = 4 * 1024 * 1024;

    explicit MqttClient(QObject *parent = nullptr);
    ~MqttClient() override;

    void setHostname(const QString &host) { m_host = host; }
    void setPort(quint16 port) { m_port = port; }
    void setClientId(const QString &id) { m_clientId = id; }
    void setCleanSession(bool on) { m_cleanSession = on; }
    void setKeepAlive(int seconds) { m_keepAlive = seconds; }
    void setWillTopic(const QString &topic) { m_willTopic = topic; }
    void setWillMessage(const QByteArray &message) { m_willMessage = message; }
    void setWillQoS(int qos) { m_willQos = qos; }
    void setWillRetain(bool on) { m_willRetain = on; }
    // The largest payload taken for a topic; larger messages are dropped unread.
    void setPayloadLimit(std::function<int(const QString &topic)> limit);
    // Bytes of received messages that may wait for this object's thread (kMaxPendingBytes unless
    // set), and how many messages were dropped over it so far; read from any thread.
    void setPendingLimit(qint64 bytes);
    qint64 droppedMessages() const;

    QString hostname() const { return m_host; }
    quint16 port() const { return m_port; }
    QString clientId() const { return m_clientId; }
    int keepAlive() const { return m_keepAlive; }
    ClientState state() const { return m_state; }

    // Starts a connection attempt from the disconnected state; otherwise does nothing.
    void connectToHost();
    // Ends the connection after the outstanding deliveries went out (bounded by kDisconnectFlushMs).
    void disconnectFromHost();

    // Returns the request's token, or -1 when the message could not be queued (e.g. not connected).
    qint32 publish(const QString &topic, const QByteArray &message, quint8 qos = 0, bool retain = false);
    // True when the subscription request was handed to the broker connection.
    bool subscribe(const QString &topicFilter, quint8 qos = 0);
    void unsubscribe(const QString &topicFilter);

    // Contexts of requests handed to Paho whose callbacks have not come yet, over all clients.
    static int pendingRequestContexts();

Q_SIGNALS:
    void stateChanged(MqttClient::ClientState state);
    void connected();
    void disconnected();
    void messageReceived(const QByteArray &message, const QString &topic);
    void pingResponseReceived();

protected:
    // The broker's answers to keep-alive pings are watched only while pingResponseReceived has a
    // receiver: watching them costs every message some time.
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    friend struct ::MqttClientRelay;
    void setState(ClientState s);
    void onAttemptResult(quint64 generation, bool ok);
    void onConnectionLost(quint64 generation);
    void releaseHandle(bool flush);
    // Disconnects once the publications in flight are acknowledged; awaitDisconnect waits for it,
    // disconnecting without them after kDisconnectFlushMs.
    void beginDisconnect();
    void awaitDisconnect();

    QString m_host = QStringLiteral("127.0.0.1");
    quint16 m_port = 1883;
    QString m_clientId;
    bool m_cleanSession = true;
    int m_keepAlive = 60;
    QString m_willTopic;
    QByteArray m_willMessage;
    int m_willQos = 0;
    bool m_willRetain = false;

    ClientState m_state = Disconnected;
    void *m_handle = nullptr;
    QString m_handleKey; // uri + client id the handle was made for
    quint64 m_generation = 0;
    std::shared_ptr<MqttClientRelay> m_relay;
    std::shared_ptr<QSemaphore> m_pendingDisconnect;
    bool m_wantsPings = false;
};
