#pragma once

#include "messaging/MqttLink.h"

#include <QString>
#include <QStringList>

namespace service {

// The service's link on the local broker: its presence, the board's address for the desktop,
// the Android side's presence, and the compass commands and picture requests it carries out
// while the desktop program does not run.
class MqttBusiness final : public MqttLink
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MqttBusiness)
public:
    // Connects at once.
    explicit MqttBusiness(const QString &host, QObject *parent = nullptr);
    ~MqttBusiness() override;

    void subscribeTopics();
    void unsubscribeTopics();

    // Each is dropped while the broker connection is down.
    // "use" or "unUse", retained for the desktop program.
    void sendSerialPortState(const QString &action, const QString &androidIp);
    void sendAnnotatPicAnswer(qint64 taskId);
    void sendAnnotatPicFinish(qint64 taskId);
    void sendNoApp(const QString &command);

    // Starts row `row` of SiblingAppTable, or answers noApp(command) when it is not installed.
    void startSiblingApp(int row, const QString &command);

public Q_SLOTS:
    void onMqttReceiveMsg(const QString &topic, const QByteArray &msg) override;
    void onMqttStateChange(int state) override;
    void onMqttConnectBreak() override;

Q_SIGNALS:
    void signalMqttStateChange(int state);
    void signalAndroidOn();
    void signalAndroidOff();
    void signalAnnotatSavePath(qlonglong taskId, int type);

private:
    void runCompass(const QString &word);

    int m_lumoraRestartMs = 200;
};

} // namespace service
