#pragma once

#include "core/PortalAddress.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QWidget;

// One sibling classroom program: its App Paths key and its executable's file name.
struct RecommendAppLaunch {
    const char *appPathsKey;
    const char *exeName;
};

// Starting and ending programs; reached through PublicUtils.
// The toast arguments are the caller's Toast: a null or deleted one shows nothing; the text
// itself goes out through Notifier, which the widget layer shows.
class ProcessUtils
{
public:
    static constexpr int kAndroidRetryMs = 500;
    static constexpr const char *kMessageCenterKey = "HmMessageCenter";
    static constexpr const char *kAndroidNotConnected = "Android未连通";
    static constexpr const char *kPleaseSignIn = "请先登录禾朗学堂";

    // Settings ("Lumora2.ini") of the local broker.
    static constexpr const char *kBrokerGroup = "Broker";
    static constexpr const char *kBrokerProgramKey = "program";
    static constexpr const char *kBrokerConfigKey = "config";
    static constexpr const char *kBrokerProcessKey = "processName";
    static constexpr const char *kDefaultBrokerProcess = "mosquitto";
    // The portal's root (PortalAddress), in the cloud's group.
    static constexpr const char *kWebRootKey = PortalAddress::kWebRootKey;

    // RecommendAppLaunchTable: rows 0 to 6.
    static const QList<RecommendAppLaunch> &recommendAppLaunchTable();

    static void startLocalBroker();
    static bool launchSiblingApp(QWidget *caller, int index);
    static QString findCompatStorePath(const QString &exeName);
    static void startAndroidApp(const QRect &area, QObject *toast, const QString &packageName);
    static void activateProcessWindow(const QString &exeName);
    static void killProcess(const QString &pid);
    static void openResource(const QRect &area, QObject *toast, int itemType);
    static void showDesktop();
    static void showTaskView();

    // The program and arguments that start the local broker for a service installed in servicePath.
    static QStringList brokerCommand(const QString &servicePath);
    // The page of a resource item type (5 or 6) for a token; empty for other types.
    static QString resourcePageUrl(int itemType, const QString &webRoot, const QString &token);

    // Where start requests for Android apps go. core/ knows no link of its own: the composition
    // root (app/) points this at the desktop's MqttBusiness; without a sender nothing is sent.
    using AndroidStartupSender = std::function<void(const QString &packageName)>;
    static void setAndroidStartupSender(const AndroidStartupSender &sender);
};
