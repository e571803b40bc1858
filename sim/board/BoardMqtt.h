#pragma once

#include "sim/board/BoardApps.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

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
    // Storage path of an Android path under kRoot; "" when it leaves the storage.
    QString localPath(const QString &androidPath) const;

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
    void connectNow();
    QJsonArray listing(const QString &androidDir) const;
    QJsonObject entry(const QString &androidDir, const class QFileInfo &fi) const;
    void search(const QString &androidDir, const QString &key, QJsonArray &out, int depth) const;

    Options m_opt;
    BoardApps m_apps;
    void *m_handle = nullptr;
    bool m_connected = false;
    bool m_wantOnline = true;
};
