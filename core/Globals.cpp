/*
 * Touches each singleton accessor once, one after another, and drops the results: only the
 * creation matters here, and the sequence of calls fixes its order.
 */
#include "core/Globals.h"

#include "cloud/DownloaderHelper.h"
#include "cloud/UploaderHelper.h"
#include "cloud/WkJsBridge.h"
#include "core/DataBase.h"
#include "core/PublicUtils.h"
#include "messaging/IpMsgUtils.h"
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
