#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class MqttUtils;
class QProcess;

// What the links of both programs on the local broker share: one client with the fixed session
// (MqttUtils), the presence "/edu/dsf/bs/status/<client id>" (retained "on" after each connect,
// the will "off", a retained "off" at a clean end), the Android side's MAC in the strict form,
// and a new attempt after each break. Each program's MqttBusiness adds its topics and messages.
class MqttLink : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MqttLink)
public:
    // A program a remote command starts and nobody waits for is ended after this long.
    static constexpr int kChildLimitMs = 60000;
    // Defaults of the settings group "Mqtt" (brokerPort, reconnectMs).
    static constexpr quint16 kDefaultBrokerPort = 1883;
    static constexpr int kReconnectMs = 2000;

    // Makes the client on the first call; the client id follows the PC's MAC of the moment.
    void connectMqtt();
    // Accepts only the strict form XX:XX:XX:XX:XX:XX (hex digits), since it ends topic names;
    // anything else ("/", "+", "#") leaves the stored MAC unchanged. Returns whether it was taken.
    bool setAndroidMac(const QString &mac);
    void subscribeAndroidStatus();

    bool isConnected() const { return connected; }
    QString getClientId() const { return clientId; }
    QString getWindowsMac() const { return windowsMac; }
    QString getAndroidMac() const { return androidMac; }

public Q_SLOTS:
    virtual void onMqttStateChange(int state) = 0;
    virtual void onMqttConnectBreak() = 0;
    virtual void onMqttReceiveMsg(const QString &topic, const QByteArray &msg) = 0;

protected:
    // idSuffix ends the client id (the PC's MAC without colons before it).
    MqttLink(const QString &host, const QString &idSuffix, QObject *parent);
    ~MqttLink() override;

    // Ends the connection for good, saying "off" first while connected; the derived destructor
    // calls it after its own last signal.
    void closeLink();
    // The presence word ("on", "off"), retained.
    void publishPresence(const QString &action);
    // Dropped while not connected; true when it was handed to the connection.
    bool publish(const QString &topic, const QString &type, const QString &action, const QByteArray &data,
                 bool retain = false);
    QByteArray envelope(const QString &type, const QString &action, const QByteArray &data) const;
    // After a break: connects again after the reconnect time, while auto-reconnect is set.
    void reconnectLater();
    // An integer of the settings group "Mqtt" within [min, max], otherwise the default.
    static int mqttSetting(const char *key, int fallback, int min, int max);
    // Runs an executable for a remote command without waiting for it (argument list, no shell):
    // one run of a program at a time, each ended after kChildLimitMs, so a peer repeating the
    // command neither stalls the link nor piles up processes.
    void runAsync(const QString &program, const QStringList &args);

    bool connected = false;
    MqttUtils *mqtt = nullptr;
    QString clientId;
    QString host;
    QString androidMac;
    QString windowsMac;
    const QByteArray emptyData = QByteArrayLiteral("{}");
    bool autoReconnect = true;
    bool topicsSubscribed = false;
    bool androidStatusSubscribed = false;

    quint16 m_brokerPort = kDefaultBrokerPort;
    int m_reconnectMs = kReconnectMs;

private:
    // The PC's MAC of the moment, and what follows from it.
    void updateIdentity();

    QString m_idSuffix;
    QByteArray m_senderJson; // the sender record of clientId, written once

    QHash<QString, QPointer<QProcess>> m_runs;
};
