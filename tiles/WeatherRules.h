#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The weather tile's rules that need no widget and no socket.
namespace WeatherRules
{

inline constexpr qint64 kIpCacheSeconds = 604800; // seven days
inline constexpr const char *kIpTimeFormat = "yyyy-MM-dd hh:mm:ss";
inline constexpr const char *kImageRoot = "/res/image/weather/";

// The address in the public-IP page's text: between the last "[" and the next "]", then the part
// after "ip=" up to "&". Not trimmed.
QString parseIpPage(const QString &text);

// Whether the cached public address may be used at now. A time that does not parse, or lies
// ahead of now (a clock set back, a hand-edited file), is stale.
bool isIpCacheFresh(const QString &onlineIp, const QString &getIpTime, const QDateTime &now);

// The weather code of a place in the city tree. The province is found by equal name, then by a
// tree name that occurs in the given text ("安徽省" holds "安徽"); city and area by containment.
// Each level falls back to its first entry; an empty tree gives an empty code.
QString findCityCode(const QJsonObject &tree, const QString &province, const QString &city, const QString &area);

// [background, icon] resource paths (without the ":") for a sky text.
QStringList matchWeatherImages(const QString &sky);

// The texts of one day row.
QString dayText(const QString &date);         // the weekday inside "（…）", else the whole date
QString highText(const QString &temperature); // "°C" becomes "℃"
QString lowText(const QString &temperature);  // "°C" removed

} // namespace WeatherRules
