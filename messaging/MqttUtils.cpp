/*
 * Wraps one MqttClient and passes its events on as signals of its own. The client comes into being
 * with the first connectToHost; before that, publishing and subscribing do nothing and state gives
 * 0. Incoming messages leave through receiveMsg if their size fits the topic, and the end of a
 * connection is told by connectBreak, after which the owner calls connectToHost again if it wants
 * a new session.
 */
#include "messaging/MqttUtils.h"

#include "messaging/MqttTopic.h"
#include "platform/mqtt/MqttClient.h"

#include <QMetaMethod>

MqttUtils::MqttUtils(QObject *parent) : QObject(parent) {}

MqttUtils::~MqttUtils()
{
    if (client) {
        // The owner is going away: no more signals to it while the connection ends. The client's
        // own destructor disconnects after the outstanding deliveries went out.
        client->disconnect(this);
        delete client;
        client = nullptr;
    }
}

void MqttUtils::connectToHost(const QString &host, int port, const QString &clientId, const QString &willTopic,
                              const QString &willMessage)
{
    if (!client) {
        client = new MqttClient(this);
        client->setPayloadLimit(&MqttTopic::payloadCap);
        connect(client, &MqttClient::stateChanged, this, &MqttUtils::updateStateChange);
        connect(client, &MqttClient::disconnected, this, &MqttUtils::brokerDisconnected);
        connect(client, &MqttClient::messageReceived, this, [this](const QByteArray &message, const QString &topic) {
            if (message.size() > MqttTopic::payloadCap(topic))
                return;
            Q_EMIT receiveMsg(topic, message);
        });
        relayPings();
    }
    // Set anew on each call, because the client id and the will may have changed since the last
    // attempt.
    client->setHostname(host);
    client->setPort(quint16(port));
    client->setClientId(clientId);
    client->setCleanSession(true);
    client->setKeepAlive(kKeepAliveSec);
    client->setWillQoS(2);
    client->setWillRetain(true);
    client->setWillTopic(willTopic);
    client->setWillMessage(willMessage.toUtf8());
    // An attempt or connection under way is left alone, so a repeated call starts nothing twice.
    if (client->state() == MqttClient::Disconnected)
        client->connectToHost();
}

void MqttUtils::relayPings()
{
    // Reached from both connectToHost and connectNotify, as a receiver may be there before or
    // after the client. UniqueConnection keeps a second call from relaying each answer twice.
    if (client && isSignalConnected(QMetaMethod::fromSignal(&MqttUtils::pingResponse)))
        connect(client, &MqttClient::pingResponseReceived, this, &MqttUtils::pingResponse, Qt::UniqueConnection);
}

void MqttUtils::connectNotify(const QMetaMethod &signal)
{
    if (signal == QMetaMethod::fromSignal(&MqttUtils::pingResponse))
        relayPings();
}

void MqttUtils::disconnectNotify(const QMetaMethod &signal)
{
    // An invalid signal means that everything was disconnected at once. The relay stays while
    // another receiver of pingResponse is still connected.
    if ((!signal.isValid() || signal == QMetaMethod::fromSignal(&MqttUtils::pingResponse)) && client &&
        !isSignalConnected(QMetaMethod::fromSignal(&MqttUtils::pingResponse)))
        disconnect(client, &MqttClient::pingResponseReceived, this, &MqttUtils::pingResponse);
}

void MqttUtils::publish(const QString &topic, const QString &msg, int qos, bool retain)
{
    publish(topic, msg.toUtf8(), qos, retain);
}

void MqttUtils::publish(const QString &topic, const QByteArray &msg, int qos, bool retain)
{
    if (client)
        client->publish(topic, msg, quint8(qos), retain);
}

bool MqttUtils::subscribe(const QString &topic)
{
    // QoS 0 caps what the broker delivers here, even for messages published with QoS 2.
    return client && client->subscribe(topic, 0);
}

void MqttUtils::unsubscribe(const QString &topic)
{
    if (client)
        client->unsubscribe(topic);
}

void MqttUtils::disconnectFromHost()
{
    if (client && client->state() != MqttClient::Disconnected)
        client->disconnectFromHost();
}

int MqttUtils::state() const
{
    return client ? int(client->state()) : 0;
}

void MqttUtils::updateStateChange()
{
    if (client)
        Q_EMIT stateChange(int(client->state()));
}

void MqttUtils::brokerDisconnected()
{
    Q_EMIT connectBreak();
}
