#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

class MqttUtils;

// The signed-in teacher's presence on the cloud broker: announces this PC once per link (retained
// "on"), tells when the same account signs in on another device later, and after a password-less
// sign-in asks the phone app for the password after every (re)connection.
//
// The desktop creates one per sign-in (it connects at once), connects signalOtherDeviceLogin and,
// for a password-less sign-in, signalScancodePassword; at sign-out it calls disconnectFromHost()
// and deletes the link.
class MqttLogin final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MqttLogin)
public:
    static constexpr const char *kTimeFormat = "yyyy-MM-dd hh:mm:ss";

    MqttLogin(const QString &account, const QDateTime &loginTime, QObject *parent = nullptr);
    ~MqttLogin() override;

    QString account() const { return m_account; }
    QDateTime loginTime() const { return m_loginTime; }
    QString clientId() const { return m_clientId; }
    bool isConnected() const { return connected; }

    void disconnectFromHost();

    QString statusTopic() const;
    QString scancodeTopic() const;

Q_SIGNALS:
    // The account signed in on another device after this link's login time.
    void signalOtherDeviceLogin();
    // The phone's answer: the password as Base64 text, as received.
    void signalScancodePassword(const QString &password);

public Q_SLOTS:
    void onMqttReceiveMsg(const QString &topic, const QByteArray &msg);
    void onMqttStateChange(int state);
    void onMqttConnectBreak();

private:
    void connectToBroker();
    QString statusMessage(const QString &action) const;
    QString envelope(const QString &type, const QString &action, const QString &data) const;

    bool connected = false;
    MqttUtils *client = nullptr;
    QString m_account;
    QString scanCodeId;
    QString brokerHost;
    int brokerPort = 0;
    QString deviceMac;
    QString askData = QStringLiteral("{}");
    bool reconnect = true;
    QDateTime m_loginTime;
    bool announced = false;
    bool scanLogin = false;
    QString m_clientId;
    int reconnectMs = 0;
};
