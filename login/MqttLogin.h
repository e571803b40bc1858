#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

// The signed-in teacher's presence on the cloud broker: tells when the same account signs in on
// another device, and brings the password after a QR-code sign-in.
class MqttLogin final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MqttLogin)
public:
    MqttLogin(const QString &account, const QDateTime &loginTime, QObject *parent = nullptr);

    QString account() const { return m_account; }
    QDateTime loginTime() const { return m_loginTime; }

    void disconnectFromHost();

Q_SIGNALS:
    void signalOtherDeviceLogin();
    void signalScancodePassword(const QString &password);

private:
    QString m_account;
    QDateTime m_loginTime;
};
