/*
 * Turns a tile's type number into its widget and its picture. create builds the widget around the
 * record, with separate classes for seven kinds and DesktopItemView for the rest, and ties the
 * record's life to it. iconFor goes by the same type numbers but needs no widget: files, Android
 * apps and Android entries have their own sources, and the remaining types fall through to the
 * table in resourceIcon.
 */
#include "desktop/TileFactory.h"

#include "core/AndroidAppInfo.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "core/ui/FileIcons.h"
#include "schedule/ScheduleView.h"
#include "tiles/CalendarWidgets.h"
#include "tiles/ClockWidget.h"
#include "tiles/DesktopItemView.h"
#include "tiles/FamousQuotesWidget.h"
#include "tiles/LumoraEnum.h"
#include "tiles/RecommendApp.h"
#include "tiles/WeatherView.h"
#include "tiles/WelcomeWordView.h"

namespace
{

// Pictures of the kinds that do not take theirs from a file or the Android side.
const char *resourceIcon(int type)
{
    switch (type) {
    case LumoraEnum::CloudDisk:
        return ":/res/image/btn_cloud_resources.png";
    case LumoraEnum::ResourceCenter:
        return ":/res/image/btn_content_center.png";
    case LumoraEnum::AndroidFileManager:
        return ":/res/image/btn_android_manager.png";
    case LumoraEnum::AndroidSettings:
        return ":/res/image/btn_android_setting.png";
    case LumoraEnum::MyComputer:
        return ":/res/image/btn_my_computer.png";
    case LumoraEnum::RecycleBin:
        return ":/res/image/btn_recycle_bin.png";
    case LumoraEnum::FileFastPass:
        return ":/res/image/btn_fast_filetransfer.png";
    case LumoraEnum::Schedule:
        return ":/res/image/btn_schedule.png";
    case LumoraEnum::RecommendApps:
        return ":/res/image/btn_recommend_app.png";
    case LumoraEnum::WelcomeWords:
        return ":/res/image/btn_welcome_words.png";
    case LumoraEnum::Weather:
        return ":/res/image/btn_weather.png";
    case LumoraEnum::Calendar:
        return ":/res/image/btn_calendar.png";
    case LumoraEnum::FamousQuotes:
        return ":/res/image/btn_motto.png";
    case LumoraEnum::Clock:
        return ":/res/image/btn_clock.png";
    case LumoraEnum::Whiteboard:
        return ":/res/image/btn_whiteboard.png";
    case LumoraEnum::ScreenCast:
        return ":/res/image/btn_chuanping.png";
    case LumoraEnum::DocumentCamera:
        return ":/res/image/btn_projector.png";
    default:
        // No picture for this type; iconFor turns the null into an empty pixmap.
        return nullptr;
    }
}

} // namespace

// info must not be null, as its type is read at once. Deleting the tile deletes the record as
// well, so a pointer to it kept elsewhere must not be used once the tile is gone.
BaseItemView *TileFactory::create(DesktopItemInfo *info, QWidget *parent)
{
    BaseItemView *tile = nullptr;
    switch (info->getType()) {
    case LumoraEnum::Schedule:
        tile = new ScheduleView(parent, info);
        break;
    case LumoraEnum::RecommendApps:
        tile = new RecommendApp(parent, info);
        break;
    case LumoraEnum::WelcomeWords:
        tile = new WelcomeWordView(parent, info);
        break;
    case LumoraEnum::Weather:
        tile = new WeatherView(parent, info);
        break;
    case LumoraEnum::Calendar:
        tile = new CalendarWidgets(parent, info);
        break;
    case LumoraEnum::FamousQuotes:
        tile = new FamousQuotesWidget(parent, info);
        break;
    case LumoraEnum::Clock:
        tile = new ClockWidget(parent, info);
        break;
    // Any type not listed above becomes an icon tile, so a new kind left out here still yields a
    // widget and not null.
    default:
        tile = new DesktopItemView(parent, info);
        break;
    }
    // The record lives as long as its tile.
    info->setParent(tile);
    return tile;
}

QPixmap TileFactory::iconFor(int type, const QString &path, const DesktopItemInfo *given)
{
    switch (type) {
    case LumoraEnum::AppLink:
    case LumoraEnum::DesktopFile:
        return FileIcons::getFileIcon(path);
    case LumoraEnum::AndroidApp: {
        // For an app, path holds the package name and not a file path. The first entry with an
        // equal name gives the icon; null entries are passed over, and a package not in the list
        // gives an empty pixmap.
        const QList<AndroidAppInfo *> apps = PublicUtils::getInstance()->getAndroidApps();
        for (const AndroidAppInfo *app : apps)
            if (app && app->getPackageName() == path)
                return app->getIcon();
        return QPixmap();
    }
    case LumoraEnum::AndroidFile:
    case LumoraEnum::AndroidFolder:
        // The record's own icon wins; path decides only when no record is given.
        return given ? given->getIcon() : FileIcons::getFileIcon(path);
    default: {
        const char *picture = resourceIcon(type);
        return picture ? QPixmap(QString::fromLatin1(picture)) : QPixmap();
    }
    }
}
