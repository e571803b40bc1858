#include "login/MqttLogin.h"

MqttLogin::MqttLogin(const QString &account, const QDateTime &loginTime, QObject *parent)
    : QObject(parent), m_account(account), m_loginTime(loginTime)
{
}

void MqttLogin::disconnectFromHost() {}
