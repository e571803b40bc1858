#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class MqttClient;

// One fixed way for the links to use the broker: clean session, keep-alive 4 s, retained QoS 2
// will. It never reconnects; the links do.
class MqttUtils final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MqttUtils)
public:
    static constexpr int kKeepAliveSec = 4;

    explicit MqttUtils(QObject *parent = nullptr);
    ~MqttUtils() override;

    void connectToHost(const QString &host, int port, const QString &clientId, const QString &willTopic,
                       const QString &willMessage);
    void publish(const QString &topic, const QString &msg, int qos, bool retain);
    void publish(const QString &topic, const QByteArray &msg, int qos, bool retain);
    bool subscribe(const QString &topic);
    void unsubscribe(const QString &topic);
    void disconnectFromHost();
    int state() const;

public Q_SLOTS:
    void updateStateChange();
    void brokerDisconnected();

Q_SIGNALS:
    // msg: the payload as it came (UTF-8 JSON from well-behaved peers).
    void receiveMsg(const QString &topic, const QByteArray &msg);
    void stateChange(int state);
    void pingResponse();
    void connectBreak();

protected:
    // The client watches for ping answers only while pingResponse has a receiver.
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    void relayPings();

    MqttClient *client = nullptr;
};
