#pragma once

#include <QObject>
#include <QString>

// What the organisation's sign-on page may call through the web channel, under the name
// "WkJsBridge": the sign-in report and nothing else (no token, no files, no downloads).
class OrganLoginBridge final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrganLoginBridge)
public:
    explicit OrganLoginBridge(QObject *parent = nullptr) : QObject(parent) {}

public Q_SLOTS:
    void loginSuccess(const QString &loginName, const QString &tgt) { Q_EMIT signalLoginSuccess(loginName, tgt); }

Q_SIGNALS:
    void signalLoginSuccess(const QString &loginName, const QString &tgt);
};
