/*
 * Holds the text and JSON rules for weather data: extracting an address from a page, judging the
 * age of a cached one, finding a city code, choosing images and trimming date and temperature
 * text. The functions keep no state between calls. Input that does not match leads to a plain
 * fallback, such as the unchanged text, false, an empty string or a default image pair.
 */
#include "tiles/WeatherRules.h"

#include <QJsonArray>

namespace WeatherRules
{

QString parseIpPage(const QString &text)
{
    QString s = text;
    // The last '[' and the first ']' after it bound the payload; a missing bracket leaves that
    // side uncut. "x[ip=A&b=2]y" becomes "ip=A&b=2" and finally "A".
    const int open = s.lastIndexOf(QLatin1Char('['));
    if (open >= 0)
        s = s.mid(open + 1);
    const int close = s.indexOf(QLatin1Char(']'));
    if (close >= 0)
        s = s.left(close);
    const int p = s.indexOf(QLatin1String("ip="));
    if (p >= 0) {
        const int q = s.indexOf(QLatin1Char('&'));
        // The length is negative when there is no '&' or when the first one stands before "ip=";
        // everything after "ip=" is then taken, so "a=1&ip=A" gives "A".
        const int length = q - p - 3;
        s = length < 0 ? s.mid(p + 3) : s.mid(p + 3, length);
    }
    return s;
}

bool isIpCacheFresh(const QString &onlineIp, const QString &getIpTime, const QDateTime &now)
{
    if (onlineIp.isEmpty() || getIpTime.isEmpty())
        return false;
    const QDateTime stored = QDateTime::fromString(getIpTime, QLatin1String(kIpTimeFormat));
    if (!stored.isValid())
        return false;
    // A stored time later than now, as after the clock is set back, gives a negative age and
    // counts as stale.
    const qint64 age = stored.secsTo(now);
    return age >= 0 && age <= kIpCacheSeconds;
}

namespace
{

QJsonArray zoneOf(const QJsonObject &o)
{
    // A missing or wrongly typed value turns into an empty array, so callers need only test
    // isEmpty().
    return o.value(QLatin1String("zone")).toArray();
}

QString nameOf(const QJsonValue &v)
{
    return v.toObject().value(QLatin1String("name")).toString();
}

// The first entry whose non-empty name occurs in text; -1 when none does.
int containedIn(const QJsonArray &entries, const QString &text)
{
    for (int i = 0; i < entries.size(); ++i) {
        const QString name = nameOf(entries.at(i));
        // Every string contains the empty string, so without this check a nameless entry would
        // match any text.
        if (!name.isEmpty() && text.contains(name))
            return i;
    }
    return -1;
}

int equalTo(const QJsonArray &entries, const QString &text)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (nameOf(entries.at(i)) == text)
            return i;
    }
    return -1;
}

} // namespace

// Walks three nested "zone" levels: province, city, area. A name that is not found falls back to
// the first entry of its level, while an empty level ends the search with an empty code.
QString findCityCode(const QJsonObject &tree, const QString &province, const QString &city, const QString &area)
{
    const QJsonArray provinces = zoneOf(tree);
    if (provinces.isEmpty())
        return QString();
    // An exact name is tried first so that an earlier entry whose name is merely part of the
    // province text cannot win over it.
    int p = equalTo(provinces, province);
    if (p < 0)
        p = containedIn(provinces, province);
    const QJsonArray cities = zoneOf(provinces.at(qMax(p, 0)).toObject());
    if (cities.isEmpty())
        return QString();
    const QJsonArray areas = zoneOf(cities.at(qMax(containedIn(cities, city), 0)).toObject());
    if (areas.isEmpty())
        return QString();
    const int a = containedIn(areas, area);
    const QString code = a >= 0 ? areas.at(a).toObject().value(QLatin1String("code")).toString() : QString();
    // An unmatched area, or one without a code, takes the first area's code, which may itself be
    // empty.
    return code.isEmpty() ? areas.at(0).toObject().value(QLatin1String("code")).toString() : code;
}

QStringList matchWeatherImages(const QString &sky)
{
    const auto is = [&sky](std::initializer_list<const char *> texts) {
        for (const char *t : texts)
            if (sky == QString::fromUtf8(t))
                return true;
        return false;
    };
    const auto has = [&sky](std::initializer_list<const char *> texts) {
        for (const char *t : texts)
            if (sky.contains(QString::fromUtf8(t)))
                return true;
        return false;
    };
    const auto pair = [](const char *background, const char *icon) {
        const QString root = QLatin1String(kImageRoot);
        return QStringList{root + QLatin1String(background), root + QLatin1String(icon)};
    };

    // The first matching test wins, so the order matters: "晴转多云" must be caught by the next test
    // before the one after it, which also accepts "转多云". For most changes the part after "转"
    // decides, so "多云转小雨" gets the rain images.
    if (is({"晴"}))
        return pair("bg_sun.png", "weather_sun.png");
    if (is({"晴转多云", "晴转阴", "多云转晴", "阴转晴"}))
        return pair("bg_cloud.png", "weather_sun_to_cloud.png");
    if (is({"多云", "阴"}) || has({"转多云", "转阴", "浮尘"}))
        return pair("bg_cloud.png", "weather_cloud.png");
    if (has({"雨夹雪"}))
        return pair("bg_snow.png", "weather_rain_snow.png");
    if (is({"雷阵雨", "雷雨"}) || has({"转雷阵雨", "转雷雨"}))
        return pair("bg_rain.png", "weather_thunder_rain_times.png");
    if (is({"小雨", "中雨"}) || has({"转小雨", "转中雨"}))
        return pair("bg_rain.png", "weather_rain.png");
    if (is({"大雨", "暴雨"}) || has({"转大雨", "转暴雨"}))
        return pair("bg_rain.png", "weather_rain_big.png");
    if (has({"冰雹"}))
        return pair("bg_snow.png", "weather_hail.png");
    if (is({"阵雨"}) || has({"转阵雨"}))
        return pair("bg_rain.png", "weather_rain.png");
    if (is({"小雪"}) || has({"转小雪"}))
        return pair("bg_sun.png", "weather_snow_small.png");
    if (is({"中雪", "大雪", "暴雪"}) || has({"转中雪", "转大雪", "转暴雪"}))
        return pair("bg_snow.png", "weather_snow.png");
    // From here on a mention anywhere is enough, and order still counts: "多云转雾" gets the cloud
    // images, not the fog ones.
    if (has({"多云"}))
        return pair("bg_cloud.png", "weather_cloud.png");
    if (has({"风"}))
        return pair("bg_storms.png", "weather_wind.png");
    if (has({"沙"}))
        return pair("bg_storms.png", "weather_storms.png");
    if (has({"雾"}))
        return pair("bg_fog.png", "weather_fog.png");
    // Unknown and empty texts end here, so the result always holds two paths, background first and
    // icon second.
    return pair("bg_sun.png", "weather_sunny.png");
}

QString dayText(const QString &date)
{
    const QChar open(0xFF08);  // "（"
    const QChar close(0xFF09); // "）"
    const int p = date.indexOf(open);
    // Only full-width brackets are recognised: "3日（周二）" gives "周二". Without an opening one the
    // date is returned whole; without a closing one, everything after the opening.
    if (p < 0)
        return date;
    const int q = date.indexOf(close, p + 1);
    return q < 0 ? date.mid(p + 1) : date.mid(p + 1, q - p - 1);
}

QString highText(const QString &temperature)
{
    QString s = temperature;
    // replace() edits in place, hence the copy; "5°C" becomes "5℃".
    return s.replace(QStringLiteral("°C"), QStringLiteral("℃"));
}

QString lowText(const QString &temperature)
{
    QString s = temperature;
    // Drops the unit, so "-2°C" becomes "-2"; text using the single character "℃" stays as it is.
    return s.remove(QStringLiteral("°C"));
}

} // namespace WeatherRules
