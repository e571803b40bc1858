#pragma once

#include <QString>

// Names of the groups and keys of "Lumora2.ini". Every value is a text; switches are "1"/"0".
namespace SettingsKeys {
inline constexpr const char *kFileName = "Lumora2.ini";

inline constexpr const char *kGroupSetting = "Setting";
inline constexpr const char *kStartup = "startup";   // missing counts as "0"
inline constexpr const char *kDataSame = "dataSame"; // missing counts as "0"

inline constexpr const char *kGroupBindAndroid = "BindAndroid";
inline constexpr const char *kWindowsMac = "windowsMac"; // computed and stored on first use
inline constexpr const char *kAndroidIp = "androidip";
inline constexpr const char *kAndroidMac = "androidMac";

inline constexpr const char *kGroupWeatherAddress = "WeatherAddress";
inline constexpr const char *kOnlineIp = "onlineIp";
inline constexpr const char *kGetIpTime = "getIpTime"; // "yyyy-MM-dd hh:mm:ss"
inline constexpr const char *kAddressProvince = "addressProvince";
inline constexpr const char *kAddressCity = "addressCity";
inline constexpr const char *kAddressArea = "addressArea";
inline constexpr const char *kAddressCode = "addressCode";

inline constexpr const char *kGroupFileBowers = "fileBowers";
inline constexpr const char *kListType = "listType"; // "0" icons (also when missing), "1" list

inline constexpr const char *kGroupSync = "sync";
// Key of the cloud file id of the desktop archive this PC last uploaded or restored.
QString syncArchiveKey(const QString &username);

// Run values of the current user's autostart key.
inline constexpr const char *kRunValue = "Lumora2";
inline constexpr const char *kOldRunValue = "Lumora";
} // namespace SettingsKeys

// The settings file "Lumora2.ini" beside the executable and the autostart values of the
// registry; reached through PublicUtils. Each read or write opens and closes the file, so a
// write is on disk when the call returns and a read sees the file as it is now.
class AppSettings
{
public:
    // The settings file: setSettingsFilePath, else $LUMORA_SETTINGS_FILE, else the application
    // folder followed by "/Lumora2.ini". An empty text restores the default.
    static QString settingsFilePath();
    static void setSettingsFilePath(const QString &path);

    // Empties value, then reads group/key into it; missing file or key gives an empty text.
    static void readIniValue(const QString &group, const QString &key, QString &value);
    static void writeIniValue(const QString &group, const QString &key, const QString &value);
    // A value of the file, or defaultValue when the key is missing or empty. For the addresses,
    // ports and intervals that the program's own configuration keeps beside the keys above.
    static QString getConfig(const QString &group, const QString &key, const QString &defaultValue = QString());
    static int getConfigInt(const QString &group, const QString &key, int defaultValue);

    static bool getStartup();
    static bool getDataSame();

    // Writes or removes the autostart value "Lumora2" (and with it the desktop's autostart
    // entry); an equal value is not rewritten.
    static void setAutostart(const QString &exePath, bool on);
    // Removes the autostart value "Lumora" of an earlier release.
    static void removeOldAutostart();
};
