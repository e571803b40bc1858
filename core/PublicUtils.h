/*
 * Gathers the shared state that the program's parts reach through one singleton. The user record
 * and the app list are owned here, while the MQTT link and the TCP server are only pointed to.
 * Setters just store their value: no signal tells of a change, and nothing here locks, so calls
 * from several threads need their own ordering.
 */
#pragma once

#include "core/AppSettings.h"
#include "core/FileUtils.h"
#include "core/ProcessUtils.h"
#include "core/SystemUtils.h"
#include "core/UserInfo.h"

#include <QList>
#include <QObject>

class AndroidAppInfo;
class MqttBusiness;
class QTcpServer;

// The application context: the signed-in teacher, the Android side's state and the shared links.
// Its utility operations come from the small classes it derives from, one per area.
class PublicUtils final : public QObject,
                          public AppSettings,
                          public FileUtils,
                          public ProcessUtils,
                          public SystemUtils
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PublicUtils)
public:
    static PublicUtils *getInstance();

    // Points at the member itself, so a write through it changes the context directly, without
    // setUserInfo().
    UserInfo *getUserInfo() { return &userInfo; }
    void setUserInfo(const QString &token, const QString &uuid, const QString &name, const QString &username,
                     const QString &password, const QString &nickname, const QString &email, const QString &sex,
                     const QString &headPath, bool scanLogin);
    void clearUserInfo();
    // The token alone decides; clearUserInfo() empties it and so signs the user out.
    bool isLogin() const { return !userInfo.token.isEmpty(); }
    bool isScanLogin() const { return userInfo.scanLogin; }

    MqttBusiness *getMqttBusiness() const { return mqttBusiness; }
    void setMqttBusiness(MqttBusiness *link) { mqttBusiness = link; }
    bool isAndroidConnected() const { return androidConnected; }
    void setAndroidConnected(bool on) { androidConnected = on; }
    QTcpServer *getTcpServer() const { return tcpServer; }
    void setTcpServer(QTcpServer *server) { tcpServer = server; }
    bool isSerialUnused() const { return serialUnused; }
    void setSerialUnused(bool on) { serialUnused = on; }
    bool isBindSuccess() const { return bindSuccess; }
    void setBindSuccess(bool on) { bindSuccess = on; }

    // The list is a copy but its pointers are shared, so callers must not delete the objects.
    QList<AndroidAppInfo *> getAndroidApps() const { return androidApps; }
    void addAndroidApp(AndroidAppInfo *app);
    void setAndroidApps(const QList<AndroidAppInfo *> &apps);
    void removeAndroidApp(const QString &packageName);
    void clearAndroidApps();

private:
    PublicUtils() = default;

    UserInfo userInfo;
    QList<AndroidAppInfo *> androidApps;
    // Not owned: replacing the link does not delete the earlier one.
    MqttBusiness *mqttBusiness = nullptr;
    bool androidConnected = false;
    QTcpServer *tcpServer = nullptr;
    bool serialUnused = false;
    bool bindSuccess = false;
};
