#pragma once

#include "sim/board/BoardApps.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

class QFileInfo;

// The Android side's MQTT end, speaking the envelope on its own: presence with a retained "off"
// will, answers to app-list, listing, file-command and copy requests from a folder that plays the
// Android storage, and messages that tests ask it to send.
class BoardMqtt final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoardMqtt)
public:
    struct Options
    {
        QString brokerHost = QStringLiteral("127.0.0.1");
        quint16 brokerPort = 1883;
        QString storage;
        QString ownMac = QStringLiteral("0A:1B:2C:3D:4E:5F");
        QString pcMac = QStringLiteral("00:E0:4C:68:01:23");
        QString appsFile; // JSON array of {appname, packagename, appicon}; a small list otherwise
        // When set: the address the board announces, as the service would, on the SerialPort topic
        // of every desktop whose presence "on" it sees (the desktop's MAC is read from its client id).
        QString announceSerialIp;
    };
    static inline const QString kRoot = QStringLiteral("/storage/emulated/0/");

    explicit BoardMqtt(const Options &options, QObject *parent = nullptr);
    ~BoardMqtt() override;

    void start();
    // Clean leave: retained "off", then DISCONNECT. online() comes back.
    void offline();
    void online();
    bool isConnected() const { return m_connected; }
    QString clientId() const;
    QString pcMac() const { return m_opt.pcMac; }
    void setPcMac(const QString &mac) { m_opt.pcMac = mac; }

    void publishEnvelope(const QString &topic, const QString &type, const QString &action, const QJsonValue &data,
                         bool retain = false);
    void publishRaw(const QString &topic, const QByteArray &payload, bool retain = false);

    // One line of the control channel, e.g. "compass OPEN_BOOTH"; returns false when unknown.
    bool command(const QString &line);

    static QByteArray envelope(const QString &uuid, const QString &type, const QString &action, const QJsonValue &data);
    // Six hex pairs joined by ":", either case.
    static bool isMac(const QString &s);
    // Storage path of an Android path under kRoot; "" when it leaves the storage.
    QString localPath(const QString &androidPath) const;
    // The listing entry of a storage item in the Android folder androidDir.
    // Adds an app to the board's list (an APK installed from the PC); its install report.
    QJsonObject installApp(const QString &packageName, const QString &appName)
    {
        return m_apps.install(packageName, appName);
    }
    QJsonObject entryOf(const QString &androidDir, const QFileInfo &fi) const { return entry(androidDir, fi); }

Q_SIGNALS:
    void connectedChanged(bool connected);
    // Every request from the PC, after the board did its own part (transfers go on over TCP).
    void requestReceived(const QString &topic, const QString &type, const QString &action, const QJsonObject &data);
    void line(const QString &text);

private:
    friend struct BoardMqttCallbacks;
    void onConnected();
    void onLost();
    void onMessage(const QString &topic, const QByteArray &payload);
    void announceSerial(const QString &statusTopic, const QString &action);
    void connectNow();
    QJsonObject entry(const QString &androidDir, const class QFileInfo &fi) const;
    void search(const QString &androidDir, const QString &key, QJsonArray &out, int depth) const;

    Options m_opt;
    BoardApps m_apps;
    void *m_handle = nullptr;
    bool m_connected = false;
    bool m_wantOnline = true;
};
