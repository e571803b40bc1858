/*
 * Keeps one broker connection for a signed-in account and turns its messages into two signals. The
 * constructor gathers the settings and connects; reaching the connected state publishes,
 * subscribes and, after a scan sign-in, asks for the password. A broken connection is retried by
 * timer as long as the reconnect flag is set, and both ways of ending the link clear that flag
 * first.
 */
#include "login/MqttLogin.h"

#include "core/PublicUtils.h"
#include "login/LoginSettings.h"
#include "messaging/MqttMsgProtocol.h"
#include "messaging/MqttTopic.h"
#include "messaging/MqttUtils.h"
#include "messaging/SenderEntity.h"

#include <QJsonObject>
#include <QTimer>

MqttLogin::MqttLogin(const QString &account, const QDateTime &loginTime, QObject *parent)
    : QObject(parent), m_account(account), m_loginTime(loginTime)
{
    PublicUtils *utils = PublicUtils::getInstance();
    scanCodeId = utils->getUserInfo()->uuid;
    scanLogin = utils->isScanLogin();
    brokerHost = LoginSettings::brokerHost();
    brokerPort = LoginSettings::brokerPort();
    reconnectMs = LoginSettings::presenceReconnectMs();
    deviceMac = PublicUtils::getWindowsMac();
    m_clientId = LoginSettings::presenceClientId(deviceMac);
    // Comes last because connecting uses the host, port, client id, account and MAC set above.
    connectToBroker();
}

MqttLogin::~MqttLogin()
{
    reconnect = false;
    if (client) {
        // The signals are cut before the disconnect, so no slot runs on this half-destroyed
        // object.
        client->disconnect(this);
        client->disconnectFromHost();
        delete client;
        client = nullptr;
    }
}

QString MqttLogin::statusTopic() const
{
    return MqttTopic::LoginStatus + m_account;
}

QString MqttLogin::scancodeTopic() const
{
    return MqttTopic::CmdScancode + scanCodeId;
}

QString MqttLogin::envelope(const QString &type, const QString &action, const QString &data) const
{
    MqttMsgProtocol msg(type, action, new SenderEntity(m_account), data);
    return msg.toJson();
}

QString MqttLogin::statusMessage(const QString &action) const
{
    const QJsonObject data{
        {"deviceMac", deviceMac},
        {"time", QDateTime::currentDateTime().toString(QLatin1String(kTimeFormat))},
    };
    return envelope(QStringLiteral("status"), action, PublicUtils::jsonToString(data));
}

void MqttLogin::connectToBroker()
{
    // The client is created and wired once and reused by later reconnects; wiring it again would
    // run each slot twice per signal.
    if (!client) {
        client = new MqttUtils();
        connect(client, &MqttUtils::receiveMsg, this, &MqttLogin::onMqttReceiveMsg);
        connect(client, &MqttUtils::stateChange, this, &MqttLogin::onMqttStateChange);
        connect(client, &MqttUtils::connectBreak, this, &MqttLogin::onMqttConnectBreak);
    }
    client->connectToHost(brokerHost, brokerPort, m_clientId, statusTopic(), statusMessage(QStringLiteral("off")));
}

void MqttLogin::disconnectFromHost()
{
    // Cleared before disconnecting, so a break reported as a result does not start a new attempt.
    reconnect = false;
    if (client)
        client->disconnectFromHost();
}

void MqttLogin::onMqttStateChange(int state)
{
    connected = state == 2;
    if (!connected)
        return;
    // The flag is never reset, so a reconnect subscribes again but does not publish a second "on"
    // with a newer time.
    if (!announced) {
        client->publish(statusTopic(), statusMessage(QStringLiteral("on")), 2, true);
        announced = true;
    }
    client->subscribe(statusTopic());
    if (scanLogin && !scanCodeId.isEmpty()) {
        client->subscribe(scancodeTopic());
        client->publish(scancodeTopic(), envelope(QStringLiteral("scancode"), QStringLiteral("ask"), askData), 2,
                        false);
    }
}

void MqttLogin::onMqttReceiveMsg(const QString &topic, const QByteArray &msg)
{
    const QJsonObject message = PublicUtils::utf8ToJson(msg);
    const QString type = message.value(QStringLiteral("type")).toString();
    const QString action = message.value(QStringLiteral("action")).toString();
    const QJsonObject data = message.value(QStringLiteral("data")).toObject();
    if (topic == statusTopic() && type == QLatin1String("status")) {
        if (action != QLatin1String("on"))
            return;
        const QString mac = data.value(QStringLiteral("deviceMac")).toString();
        const QDateTime time =
            QDateTime::fromString(data.value(QStringLiteral("time")).toString(), QLatin1String(kTimeFormat));
        // This PC's own "on" arrives here too, as it subscribes to the topic it publishes on; the
        // MAC test drops it. With a login at 10:00:00, another device's "on" of 09:58:00 is
        // ignored and one of 10:05:00 raises the signal.
        if (mac != deviceMac && time.isValid() && m_loginTime < time)
            Q_EMIT signalOtherDeviceLogin();
        return;
    }
    // The question goes out on this same topic with the same type, so only the action "answer"
    // tells the phone's message from our own.
    if (scanLogin && topic == scancodeTopic() && type == QLatin1String("scancode") && action == QLatin1String("answer"))
        Q_EMIT signalScancodePassword(data.value(QStringLiteral("password")).toString());
}

void MqttLogin::onMqttConnectBreak()
{
    connected = false;
    if (client) {
        client->unsubscribe(statusTopic());
        if (scanLogin)
            client->unsubscribe(scancodeTopic());
    }
    // With this as the timer's context, the call is dropped if the link is deleted during the
    // wait.
    if (reconnect)
        QTimer::singleShot(reconnectMs, this, [this] {
            // Tested again because disconnectFromHost() may have been called while the timer ran.
            if (reconnect)
                connectToBroker();
        });
}
