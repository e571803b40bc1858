/*
 * Holds one client session to the broker and wraps what goes out in the common envelope.
 * connectMqtt builds the client once and hands it the will; later calls reuse it, which is how
 * reconnectLater tries again. publish goes through only while the connected flag is set, and the
 * code here only reads and clears that flag, so the derived class has to set it when a state
 * change reports the connection. closeLink ends the session and turns off new attempts.
 */
#include "messaging/MqttLink.h"

#include "core/AppSettings.h"
#include "core/SystemUtils.h"
#include "messaging/MqttMsgProtocol.h"
#include "messaging/MqttTopic.h"
#include "messaging/MqttUtils.h"
#include "messaging/SenderEntity.h"

#include <QFileInfo>
#include <QProcess>
#include <QTimer>

MqttLink::MqttLink(const QString &hostName, const QString &idSuffix, QObject *parent)
    : QObject(parent), host(hostName), m_idSuffix(idSuffix)
{
    updateIdentity();
    m_brokerPort = quint16(mqttSetting("brokerPort", kDefaultBrokerPort, 1, 65535));
    m_reconnectMs = mqttSetting("reconnectMs", kReconnectMs, 1, 3600000);
}

MqttLink::~MqttLink()
{
    closeLink();
}

void MqttLink::closeLink()
{
    autoReconnect = false;
    if (!mqtt)
        return;
    // Cut first, so that the break caused by disconnecting can't reach the slots: they are pure
    // virtual here, and during the base destructor the derived overrides are already gone. The
    // "off" has to go out before connected is cleared, because publish drops everything after
    // that.
    mqtt->disconnect(this);
    // A clean end says "off" itself; the will covers only a lost connection.
    if (connected)
        publishPresence(QStringLiteral("off"));
    connected = false;
    mqtt->disconnectFromHost();
    delete mqtt;
    mqtt = nullptr;
}

void MqttLink::updateIdentity()
{
    // Our own MAC ends topic names as the peers' do, so it passes the same check.
    windowsMac = MqttTopic::strictMac(SystemUtils::getWindowsMac());
    // Without a valid MAC the id is the suffix alone; AA:BB:CC:DD:EE:01 with the suffix _x gives
    // AABBCCDDEE01_x.
    const QString id = MqttTopic::clientIdFor(windowsMac, m_idSuffix);
    if (id == clientId && !m_senderJson.isEmpty())
        return;
    clientId = id;
    m_senderJson = SenderEntity(clientId).toJson().toUtf8();
}

QByteArray MqttLink::envelope(const QString &type, const QString &action, const QByteArray &data) const
{
    return MqttMsgProtocol::compose(type, action, m_senderJson, data);
}

void MqttLink::connectMqtt()
{
    if (!mqtt) {
        mqtt = new MqttUtils();
        connect(mqtt, &MqttUtils::receiveMsg, this, &MqttLink::onMqttReceiveMsg);
        connect(mqtt, &MqttUtils::stateChange, this, &MqttLink::onMqttStateChange);
        connect(mqtt, &MqttUtils::connectBreak, this, &MqttLink::onMqttConnectBreak);
    }
    updateIdentity();
    // Composed after updateIdentity, since the will's topic and its sender record both carry the
    // client id.
    const QByteArray will = envelope(QStringLiteral("status"), QStringLiteral("off"), emptyData);
    mqtt->connectToHost(host, m_brokerPort, clientId, MqttTopic::BsStatus + clientId, QString::fromUtf8(will));
}

bool MqttLink::setAndroidMac(const QString &mac)
{
    if (!MqttTopic::isStrictMac(mac))
        return false;
    androidMac = mac;
    return true;
}

void MqttLink::subscribeAndroidStatus()
{
    if (!mqtt || androidStatusSubscribed)
        return;
    androidStatusSubscribed = mqtt->subscribe(MqttTopic::AndroidStatus);
}

void MqttLink::publishPresence(const QString &action)
{
    publish(MqttTopic::BsStatus + clientId, QStringLiteral("status"), action, emptyData, true);
}

bool MqttLink::publish(const QString &topic, const QString &type, const QString &action, const QByteArray &data,
                       bool retain)
{
    if (!connected || !mqtt)
        return false;
    mqtt->publish(topic, envelope(type, action, data), 2, retain);
    return true;
}

int MqttLink::mqttSetting(const char *key, int fallback, int min, int max)
{
    const int v = AppSettings::getConfigInt(QStringLiteral("Mqtt"), QLatin1String(key), fallback);
    // A value out of range falls back and isn't clamped: brokerPort 70000 gives 1883, not 65535.
    return v >= min && v <= max ? v : fallback;
}

void MqttLink::reconnectLater()
{
    if (autoReconnect)
        QTimer::singleShot(m_reconnectMs, this, &MqttLink::connectMqtt);
}

void MqttLink::runAsync(const QString &program, const QStringList &args)
{
    if (program.isEmpty() || !QFileInfo(program).isExecutable())
        return;
    const QPointer<QProcess> running = m_runs.value(program);
    if (running && running->state() != QProcess::NotRunning)
        return;
    auto *p = new QProcess(this);
    connect(p, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), p, &QObject::deleteLater);
    // finished isn't emitted when the program fails to start, so that case frees the process
    // object here.
    connect(p, &QProcess::errorOccurred, p, [p](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            p->deleteLater();
    });
    QTimer::singleShot(kChildLimitMs, p, [p] { p->kill(); });
    m_runs.insert(program, p);
    p->start(program, args);
}
