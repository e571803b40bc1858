/*
 * Asks each singleton for its instance once so that it exists from then on, and routes Android
 * start requests to the shared MQTT link. The link is looked up at every request; without one the
 * request does nothing.
 */
#include "app/Globals.h"

#include "cloud/DownloaderHelper.h"
#include "cloud/UploaderHelper.h"
#include "cloud/WkJsBridge.h"
#include "core/DataBase.h"
#include "core/ProcessUtils.h"
#include "core/PublicUtils.h"
#include "messaging/IpMsgUtils.h"
#include "messaging/MqttBusiness.h"
#include "schedule/CalendarUtils.h"

void createGlobalObjects()
{
    CalendarUtils::instance();
    DataBase::getInstance();
    DownloaderHelper::getInstance();
    IpMsgUtils::getInstance();
    UploaderHelper::getInstance();
    PublicUtils::getInstance();
    WkJsBridge::getInstance();
}

void connectCoreHooks()
{
    ProcessUtils::setAndroidStartupSender([](const QString &packageName) {
        if (MqttBusiness *link = PublicUtils::getInstance()->getMqttBusiness())
            link->sendCmdStartup(packageName);
    });
}
