#pragma once

#include "core/AppSettings.h"
#include "core/FileUtils.h"
#include "core/ProcessUtils.h"
#include "core/SystemUtils.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QJsonObject;
class QTcpServer;
class UpdateInfo;
struct IpMsgAdapter;

namespace service {

class MqttBusiness;

// The service's context: its link, the Android side's state and the helpers it shares with the
// desktop (settings, folders, processes, system queries), with the service's own rules where
// they differ. One per process, never destroyed.
class PublicUtils final : public QObject,
                          public AppSettings,
                          public FileUtils,
                          public ProcessUtils,
                          public SystemUtils
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PublicUtils)
public:
    static constexpr const char *kVersion = "1.0.0";
    // The service's application id towards the cloud's update check.
    static constexpr const char *kAppId = "5D2A90C3-18E7-4B6F-9D40-C2A8E1F7B635";

    static PublicUtils *getInstance();

    // The link is not owned; it forgets it when the link goes.
    MqttBusiness *getMqttBusiness() const;
    void setMqttBusiness(MqttBusiness *link);
    bool isAndroidConnected() const { return m_androidConnected; }
    void setAndroidConnected(bool on) { m_androidConnected = on; }
    // The listener the picture receivers share; null while none waits.
    QTcpServer *getTcpServer() const;

    // Ids of the processes whose program file is named exeName exactly (a ".exe" ending stands
    // for the program of the same name here); true when there is at least one.
    static bool findProcessIds(const QString &exeName, QList<qint64> &pids);
    // Whether the desktop program runs.
    static bool isDesktopRunning();
    // Whether the PC has its wired USB network link to the board; the setting
    // Service/assumeUsbAdapter ("1"/"0") takes its place.
    static bool hasUsbAdapter();
    // A wired adapter on the USB bus that is not virtual.
    static bool hasUsbAdapterIn(const QList<IpMsgAdapter> &adapters);

    // The data root, made when missing.
    static QString getDataDir();
    // A new folder below the data root named by the time ("-2", "-3" ... when taken).
    static QString getReceiveDir();

    static QString getVersion() { return QString::fromLatin1(kVersion); }
    // The offer when it is newer than the service itself; a child of the context.
    static UpdateInfo *parseUpdateInfo(const QJsonObject &updateInfo);

private:
    PublicUtils() = default;

    QPointer<MqttBusiness> m_mqttBusiness;
    bool m_androidConnected = false;
};

} // namespace service
