#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class MqttUtils;

namespace service {

// The service's link on the local broker: its presence, the board's address for the desktop,
// the Android side's presence, and the compass commands and picture requests it carries out
// while the desktop program does not run.
class MqttBusiness final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MqttBusiness)
public:
    // Defaults of the settings group "Mqtt" (brokerPort, reconnectMs).
    static constexpr quint16 kDefaultBrokerPort = 1883;
    static constexpr int kReconnectMs = 2000;

    // Connects at once.
    explicit MqttBusiness(const QString &host, QObject *parent = nullptr);
    ~MqttBusiness() override;

    void connectMqtt();
    // Only the strict form XX:XX:XX:XX:XX:XX is taken, since it ends topic names.
    bool setAndroidMac(const QString &mac);
    void subscribeAndroidStatus();
    void subscribeTopics();
    void unsubscribeTopics();

    bool isConnected() const { return connected; }
    QString getClientId() const { return clientId; }
    QString getWindowsMac() const { return windowsMac; }
    QString getAndroidMac() const { return androidMac; }

    // Each is dropped while the broker connection is down.
    // "use" or "unUse", retained for the desktop program.
    void sendSerialPortState(const QString &action, const QString &androidIp);
    void sendAnnotatPicAnswer(qint64 taskId);
    void sendAnnotatPicFinish(qint64 taskId);
    void sendNoApp(const QString &command);

    // Starts row `row` of SiblingAppTable, or answers noApp(command) when it is not installed.
    void startSiblingApp(int row, const QString &command);

public Q_SLOTS:
    void onMqttReceiveMsg(const QString &topic, const QString &msg);
    void onMqttStateChange(int state);
    void onMqttConnectBreak();

Q_SIGNALS:
    void signalMqttStateChange(int state);
    void signalAndroidOn();
    void signalAndroidOff();
    void signalAnnotatSavePath(qlonglong taskId, int type);

private:
    void publish(const QString &topic, const QString &type, const QString &action, const QString &data,
                 bool retain = false);
    QString envelope(const QString &type, const QString &action, const QString &data) const;
    void runCompass(const QString &word);
    void startProgram(const QString &program, const QStringList &args);

    bool connected = false;
    MqttUtils *mqtt = nullptr;
    QString clientId;
    QString host;
    QString androidMac;
    QString windowsMac;
    const QString emptyData = QStringLiteral("{}");
    bool autoReconnect = true;
    bool topicsSubscribed = false;
    bool androidStatusSubscribed = false;

    quint16 m_brokerPort = kDefaultBrokerPort;
    int m_reconnectMs = kReconnectMs;
    int m_lumoraRestartMs = 200;
};

} // namespace service
