/*
 * Answers three weather questions from SQL tables that seeders fill: which address the caller has,
 * which place belongs to an address, and which forecast belongs to a city code. Registration
 * creates the tables first, then the seeders, then the optional demo rows, because each step
 * relies on the one before. Forecasts are completed with dates while they are seeded and stored as
 * JSON text, so a request only looks the text up and parses it again.
 */
#include "sim/cloud/CloudRoutes.h"
#include "sim/cloud/CloudServer.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

// The public-IP page, the place of an address and the forecast of a weather code.
namespace
{

// The demo desktop asks from 127.0.0.1; it gets a place of the built-in city tree.
const char *const kDemoIp = "127.0.0.1";
// demoForecast() files its data under this code, so the demo report is found only when a client
// asks for exactly this cityCode.
const char *const kDemoCode = "101220104";

// Needs a valid date: QDate counts Monday as 1 to Sunday as 7, hence the minus one, and an invalid
// date has day 0, which would index before the array. A 1 May that falls on a Wednesday has day 3,
// takes weekdays[2] and gives "05月01日（星期三）".
QString dateText(const QDate &day)
{
    static const char *const weekdays[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    return day.toString(QStringLiteral("MM月dd日")) + QStringLiteral("（") +
           QString::fromUtf8(weekdays[day.dayOfWeek() - 1]) + QStringLiteral("）");
}

// A day without "date" gets the date of today plus its index.
QJsonArray withDates(const QJsonArray &days)
{
    QJsonArray out;
    // Read once, so that all days count from the same date even if midnight passes during the
    // loop. The dates are fixed at seeding and do not move on with later requests.
    const QDate today = QDate::currentDate();
    for (int i = 0; i < days.size(); ++i) {
        QJsonObject day = days.at(i).toObject();
        // Only a missing member is filled in; a "date" that is present stays as it is, even when
        // empty. The index counts dated days too: the third entry without a date gets today plus
        // two, whatever the first two say.
        if (!day.contains(QStringLiteral("date")))
            day.insert(QStringLiteral("date"), dateText(today.addDays(i)));
        out.append(day);
    }
    return out;
}

// places: [{"ip", "province", "city", "district"}]; an entry with only "ip" removes it.
QString seedPlaces(CloudServer &server, const QJsonValue &value)
{
    if (!value.isArray())
        return QStringLiteral("\"places\" must be an array");
    for (const QJsonValue &v : value.toArray()) {
        const QJsonObject o = v.toObject();
        const QString ip = o.value(QStringLiteral("ip")).toString();
        if (ip.isEmpty())
            return QStringLiteral("a place needs ip");
        QString error;
        // The missing "province" decides, not its value: an entry with an ip and a city but no
        // province deletes the row, while an empty province is stored.
        if (!o.contains(QStringLiteral("province"))) {
            if (!server.exec(QStringLiteral("DELETE FROM weather_places WHERE ip = ?"), {ip}, &error))
                return error;
            continue;
        }
        // ip is the primary key, so a second entry for the same address replaces the first, with
        // members left out stored as empty text.
        if (!server.exec(QStringLiteral("INSERT OR REPLACE INTO weather_places (ip, province, city, district)"
                                        " VALUES (?, ?, ?, ?)"),
                         {ip, o.value(QStringLiteral("province")).toString(),
                          o.value(QStringLiteral("city")).toString(), o.value(QStringLiteral("district")).toString()},
                         &error))
            return error;
    }
    return QString();
}

// forecasts: [{"cityCode", "1d": [...], "7d": [...]}]; "1d"/"7d" are given back as "data" of
// weatherreport. An entry with only "cityCode" removes it.
QString seedForecasts(CloudServer &server, const QJsonValue &value)
{
    if (!value.isArray())
        return QStringLiteral("\"forecasts\" must be an array");
    for (const QJsonValue &v : value.toArray()) {
        const QJsonObject o = v.toObject();
        const QString code = o.value(QStringLiteral("cityCode")).toString();
        if (code.isEmpty())
            return QStringLiteral("a forecast needs cityCode");
        QString error;
        // One of the two lists is enough to store a forecast; the other then becomes an empty
        // array, so both keys are present in what is stored.
        if (!o.contains(QStringLiteral("1d")) && !o.contains(QStringLiteral("7d"))) {
            if (!server.exec(QStringLiteral("DELETE FROM weather_reports WHERE code = ?"), {code}, &error))
                return error;
            continue;
        }
        const QJsonObject data{{"1d", withDates(o.value(QStringLiteral("1d")).toArray())},
                               {"7d", withDates(o.value(QStringLiteral("7d")).toArray())}};
        // The whole object goes into one text column; weatherreport parses it back, so members
        // added to a day pass through without a change to the table.
        if (!server.exec(QStringLiteral("INSERT OR REPLACE INTO weather_reports (code, data) VALUES (?, ?)"),
                         {code, QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact))}, &error))
            return error;
    }
    return QString();
}

// ipPage: {"address"}: the address the page reports instead of the caller's; empty restores that.
QString seedIpPage(CloudServer &server, const QJsonValue &value)
{
    // A value that is not an object also yields an empty address and therefore acts as a reset
    // instead of an error.
    const QString address = value.toObject().value(QStringLiteral("address")).toString();
    QString error;
    // The table has no key, so emptying it before the insert is what keeps it to one row; the page
    // reads just the first row it finds.
    if (!server.exec(QStringLiteral("DELETE FROM weather_ip_page"), {}, &error))
        return error;
    if (!address.isEmpty() &&
        !server.exec(QStringLiteral("INSERT INTO weather_ip_page (address) VALUES (?)"), {address}, &error))
        return error;
    return QString();
}

// Builds one entry in the form seedForecasts() takes. The days carry no "date" on purpose of that
// path: withDates() adds them from the day of seeding. skies, highs and lows belong together by
// index, so each needs an element for all seven turns of the loop.
QJsonObject demoForecast()
{
    const char *const skies[] = {"多云", "晴", "小雨", "阴转晴", "雷阵雨", "晴转多云", "大雨"};
    const int highs[] = {18, 21, 15, 19, 24, 22, 17};
    const int lows[] = {9, 10, 8, 9, 14, 12, 11};
    QJsonArray days;
    for (int i = 0; i < 7; ++i) {
        days.append(QJsonObject{{"sky", QString::fromUtf8(skies[i])},
                                {"highTemperature", QStringLiteral("%1°C").arg(highs[i])},
                                {"lowTemperature", QStringLiteral("%1°C").arg(lows[i])},
                                {"windPower", QStringLiteral("3级")}});
    }
    const QJsonObject today{{"sky", QString::fromUtf8(skies[0])},
                            {"temperature", QStringLiteral("16℃")},
                            {"windDirection", QStringLiteral("东南风")},
                            {"windPower", QStringLiteral("3级")}};
    return QJsonObject{{"cityCode", QLatin1String(kDemoCode)}, {"1d", QJsonArray{today}}, {"7d", days}};
}

} // namespace

// The tables must exist before a seeder writes to them, and the seeders must be registered before
// seed() is called with their keys.
void registerWeatherRoutes(CloudServer &server)
{
    server.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS weather_places (ip TEXT PRIMARY KEY, province TEXT,"
                               " city TEXT, district TEXT)"));
    server.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS weather_reports (code TEXT PRIMARY KEY, data TEXT)"));
    server.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS weather_ip_page (address TEXT)"));
    server.registerSeeder(QStringLiteral("places"), seedPlaces);
    server.registerSeeder(QStringLiteral("forecasts"), seedForecasts);
    server.registerSeeder(QStringLiteral("ipPage"), seedIpPage);
    // Goes through the same seeders as outside data. Their INSERT OR REPLACE lets this run again
    // on a database that already has the rows, and the forecast then starts from the current day.
    if (server.isDemo()) {
        server.seed(QJsonObject{{"places", QJsonArray{QJsonObject{{"ip", QLatin1String(kDemoIp)},
                                                                  {"province", QStringLiteral("安徽")},
                                                                  {"city", QStringLiteral("合肥市")},
                                                                  {"district", QStringLiteral("肥西县")}}}},
                                {"forecasts", QJsonArray{demoForecast()}}});
    }

    // The public-IP page: plain text, no gateway headers; the year stands in for the host name's.
    server.raw(Verb::Get, "/ip/([0-9]{4})", [&server](const httplib::Request &req, httplib::Response &res) {
        // The caller's own address is the fallback: it stays when no address is seeded and also
        // when the query fails.
        QString address = QString::fromStdString(req.remote_addr);
        {
            // Held while the shared database is in use. The query is declared after the guard and
            // so is destroyed before the lock is released; the page is built from the copied
            // address outside the lock.
            auto guard = server.lock();
            QSqlQuery q(server.db());
            if (q.exec(QStringLiteral("SELECT address FROM weather_ip_page")) && q.next())
                address = q.value(0).toString();
        }
        // The address may be any seeded text, so it is escaped to keep characters such as "<" from
        // becoming markup.
        const QString page = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>IP</title></head>"
                                            "<body>您的IP是：[%1] 来自：本机</body></html>")
                                 .arg(address.toHtmlEscaped());
        res.set_content(page.toStdString(), "text/html;charset=UTF-8");
    });

    server.api(Verb::Get, "/gateway/basic/weather/hero/getAddress", [](CloudCall &call) {
        const QString ip = call.param("ip");
        QSqlQuery q(call.db());
        q.prepare(QStringLiteral("SELECT province, city, district FROM weather_places WHERE ip = ?"));
        q.addBindValue(ip);
        // The empty test comes first, so no query runs without an ip. A missing parameter, a
        // failed query and an unknown address share one answer.
        if (ip.isEmpty() || !q.exec() || !q.next())
            return CloudReply::fail(500, QStringLiteral("未找到该地址的位置"));
        return CloudReply::ok(QJsonObject{{"ip", ip},
                                          {"province", q.value(0).toString()},
                                          {"city", q.value(1).toString()},
                                          {"district", q.value(2).toString()}});
    });

    server.api(Verb::Get, "/gateway/basic/weather/hero/weatherreport", [](CloudCall &call) {
        const QString code = call.param("cityCode");
        QSqlQuery q(call.db());
        q.prepare(QStringLiteral("SELECT data FROM weather_reports WHERE code = ?"));
        q.addBindValue(code);
        // As in getAddress, a missing code, a failed query and an unknown code are not told apart.
        if (code.isEmpty() || !q.exec() || !q.next())
            return CloudReply::fail(500, QStringLiteral("暂无该城市的天气"));
        // The object holds "1d" and "7d" with the dates given at seeding; the city code is not
        // part of it.
        return CloudReply::ok(QJsonDocument::fromJson(q.value(0).toString().toUtf8()).object());
    });
}
