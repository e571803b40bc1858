#pragma once

#include <QObject>

// The kinds of desktop entries. The value is stored in the desktop table and in DesktopItemInfo.
class LumoraEnum : public QObject
{
    Q_OBJECT
public:
    enum DesktopItemType {
        AppLink = 0,
        DesktopFile = 1,
        AndroidApp = 2,
        AndroidFile = 3,
        AndroidFolder = 4,
        CloudDisk = 5,
        ResourceCenter = 6,
        AndroidFileManager = 7,
        AndroidSettings = 8,
        MyComputer = 9,
        RecycleBin = 10,
        FileFastPass = 11,
        Schedule = 12,
        RecommendApps = 13,
        WelcomeWords = 14,
        Weather = 15,
        Calendar = 16,
        FamousQuotes = 17,
        Clock = 18,
        Whiteboard = 19,
        ScreenCast = 20,
        DocumentCamera = 21,
    };
    // Also registers the meta-type "LumoraEnum::DesktopItemType" for queued signal arguments.
    Q_ENUM(DesktopItemType)
};

// Stored or received kinds outside this range are refused, never used as an index.
inline constexpr bool isDesktopItemType(int value)
{
    return value >= LumoraEnum::AppLink && value <= LumoraEnum::DocumentCamera;
}
