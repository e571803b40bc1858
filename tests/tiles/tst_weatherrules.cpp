/*
 * Checks the pure functions of WeatherRules with tables of input and expected output, without
 * network or widgets. The clock is passed in as an argument, so the results do not depend on the
 * day of the run. The city tree is read once from the resources and then shared by the code
 * lookups and by the test that compares it with a separate place list. Many rows pin down which
 * rule wins when a text fits several, so a change to the order of the rules shows up here first.
 */
#include "tiles/WeatherRules.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QSet>
#include <QtTest>

// The weather tile's rules: the public-IP page, the address cache, the city codes and the pictures.
class TestWeatherRules : public QObject
{
    Q_OBJECT

private:
    // Filled in initTestCase() and only read afterwards.
    QJsonObject tree;

private Q_SLOTS:
    void initTestCase()
    {
        QFile file(QStringLiteral(":/res/json/city.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonParseError error{};
        tree = QJsonDocument::fromJson(file.readAll(), &error).object();
        // A broken document would leave an empty tree, and every lookup would then fail for an
        // unclear reason. Failing here stops the run before the test functions start.
        QCOMPARE(error.error, QJsonParseError::NoError);
    }

    // The address is the text after the last opening bracket, or what follows ip= up to the next
    // &. With neither marker the text comes back as it is.
    void parseIpPage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address");
        QTest::newRow("last brackets win") << "[x] a [1.2.3.4] b <p>您的IP是：[203.0.113.7] 来自：某地</p>"
                                           << "203.0.113.7";
        QTest::newRow("open bracket only") << "ip [203.0.113.7"
                                           << "203.0.113.7";
        QTest::newRow("ip= up to &") << "ip=203.0.113.7&x=1"
                                     << "203.0.113.7";
        // The marker may sit inside a longer word: in cip= it starts at the second letter.
        QTest::newRow("ip= at the end") << "cip=198.51.100.2"
                                        << "198.51.100.2";
        // The & that ends the address is the one after ip=. Cutting at the first & of the text
        // would leave just the a.
        QTest::newRow("& before ip=") << "a&ip=198.51.100.2"
                                      << "198.51.100.2";
        QTest::newRow("ip= inside brackets") << "x [ip=192.0.2.1&t=9] y"
                                             << "192.0.2.1";
        // Nothing is trimmed or checked here, so a caller can receive text that is no address and
        // has to judge it itself.
        QTest::newRow("no marker") << "  192.0.2.44\n"
                                   << "  192.0.2.44\n";
        QTest::newRow("empty") << ""
                               << "";
    }

    void parseIpPage()
    {
        QFETCH(QString, text);
        QFETCH(QString, address);
        QCOMPARE(WeatherRules::parseIpPage(text), address);
    }

    void ipCache_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("fresh");
        const QDateTime now(QDate(2026, 3, 29), QTime(10, 0, 0));
        // Writes a time the way the cache stores it, counted back from now. A negative argument
        // lies ahead: at(-60) is one minute in the future.
        const auto at = [&now](qint64 secondsAgo) { return now.addSecs(-secondsAgo).toString("yyyy-MM-dd hh:mm:ss"); };
        QTest::newRow("just now") << "203.0.113.7" << at(0) << true;
        // Seven days are 7 * 24 * 3600 = 604800 seconds. The limit itself still counts as fresh
        // and the next second does not.
        QTest::newRow("exactly seven days") << "203.0.113.7" << at(604800) << true;
        QTest::newRow("one second more") << "203.0.113.7" << at(604801) << false;
        // A time ahead of the clock is not fresh. Otherwise an entry written while the clock was
        // wrong would stay valid until the clock had caught up, and seven days more.
        QTest::newRow("in the future") << "203.0.113.7" << at(-60) << false;
        QTest::newRow("not a time") << "203.0.113.7"
                                    << "29/03/2026 10:00" << false;
        QTest::newRow("no time") << "203.0.113.7"
                                 << "" << false;
        // Ten seconds old, yet useless without an address.
        QTest::newRow("no address") << "" << at(10) << false;
    }

    void ipCache()
    {
        QFETCH(QString, ip);
        QFETCH(QString, time);
        QFETCH(bool, fresh);
        // Has to be the same moment as in ipCache_data(), because the rows hold finished time
        // texts and not ages.
        const QDateTime now(QDate(2026, 3, 29), QTime(10, 0, 0));
        QCOMPARE(WeatherRules::isIpCacheFresh(ip, time, now), fresh);
    }

    // The lookup narrows from province to city to area, and a level that is not found falls back
    // to the first entry rather than to an error.
    void cityCode_data()
    {
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("code");
        QTest::newRow("tree names") << "安徽"
                                    << "合肥"
                                    << "肥西"
                                    << "101220104";
        // The names reach the lookup with endings such as 市 and 县, which the names in the row
        // above lack. Both spellings must lead to 101220104.
        QTest::newRow("suffixed city and area") << "安徽"
                                                << "合肥市"
                                                << "肥西县"
                                                << "101220104";
        // The city is found but the area is not, so the city's first area answers with 101220101.
        QTest::newRow("unknown area: first of the city") << "安徽"
                                                         << "合肥市"
                                                         << "蜀山区"
                                                         << "101220101";
        QTest::newRow("suffixed province") << "安徽省"
                                           << "合肥市"
                                           << "肥西县"
                                           << "101220104";
        QTest::newRow("suffixed province, unknown area") << "安徽省"
                                                         << "合肥市"
                                                         << "蜀山区"
                                                         << "101220101";
        // City and area would lead to 101220104, but without a known province they are not
        // searched for elsewhere. The result is the very first place of the tree.
        QTest::newRow("unknown province: the first") << "火星"
                                                     << "合肥市"
                                                     << "肥西县"
                                                     << "101010100";
        QTest::newRow("another province's district") << "广东省"
                                                     << "广州市"
                                                     << "番禺区"
                                                     << "101280102";
        // The ending of this province is far longer than a single 省, so cutting off one character
        // would not find it.
        QTest::newRow("autonomous region") << "新疆维吾尔自治区"
                                           << "乌鲁木齐市"
                                           << "天池"
                                           << "101130109";
        // The city text begins with 海南, which is a province as well. Matching has to stay inside
        // 青海, and the result keeps that province's prefix 10115.
        QTest::newRow("city named like a province") << "青海省"
                                                    << "海南藏族自治州"
                                                    << "贵德县"
                                                    << "101150404";
        QTest::newRow("default place") << "北京"
                                       << "北京"
                                       << "北京"
                                       << "101010100";
        // Empty texts end at the same first place as an unknown province.
        QTest::newRow("empty texts") << ""
                                     << ""
                                     << ""
                                     << "101010100";
    }

    void cityCode()
    {
        QFETCH(QString, province);
        QFETCH(QString, city);
        QFETCH(QString, area);
        QFETCH(QString, code);
        QCOMPARE(WeatherRules::findCityCode(tree, province, city, area), code);
    }

    // The tree is the weather service's place list, every place once, 北京 first.
    void treeHoldsEveryPlace()
    {
        // shared/ lies beside a checkout, or beside the folder of worktrees.
        QFile list;
        for (const char *up : {"/..", "/../.."}) {
            list.setFileName(qEnvironmentVariable("LUMORA_SOURCE_DIR") + QLatin1String(up) +
                             QStringLiteral("/shared/data/weather-places.tsv"));
            // The first folder that has the list wins, and the isOpen() check after the loop tells
            // whether either did.
            if (list.open(QIODevice::ReadOnly | QIODevice::Text))
                break;
        }
        if (!list.isOpen())
            QSKIP("the place list is not beside the source tree");
        // Skipping empty parts drops the one after the last line break, which would otherwise
        // count as a place.
        QStringList expected = QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        expected.removeFirst(); // header
        QStringList found;
        QSet<QString> provinceIds;
        int cities = 0;
        for (const QJsonValue &p : tree.value("zone").toArray()) {
            const QJsonObject province = p.toObject();
            provinceIds << province.value("id").toString();
            for (const QJsonValue &c : province.value("zone").toArray()) {
                const QJsonObject city = c.toObject();
                ++cities;
                // Ids are nested by prefix: a city's id starts with its province's id and an
                // area's id with its city's. This catches a branch hung below the wrong parent.
                QVERIFY(city.value("id").toString().startsWith(province.value("id").toString()));
                for (const QJsonValue &a : city.value("zone").toArray()) {
                    const QJsonObject area = a.toObject();
                    QVERIFY(area.value("id").toString().startsWith(city.value("id").toString()));
                    // Builds the line in the column order of the list, code first, so that whole
                    // lines can be compared.
                    found << QStringList{area.value("code").toString(), province.value("name").toString(),
                                         city.value("name").toString(), area.value("name").toString()}
                                 .join(QLatin1Char('\t'));
                }
            }
        }
        // Compared before sorting because the position matters: findCityCode() falls back to the
        // first place of the tree.
        QCOMPARE(found.first(), expected.first());
        found.sort();
        expected.sort();
        // Both are lists and not sets, so a place that appears twice in the tree makes the
        // comparison fail just as a lacking one does.
        QCOMPARE(found, expected);
        QCOMPARE(provinceIds.size(), 34);
        QCOMPARE(cities, 371);
    }

    void cityCodeOfEmptyTree()
    {
        // The default code comes from the tree and is not a built-in constant. With an empty tree
        // the result is empty, and a caller has to be ready for that.
        QCOMPARE(WeatherRules::findCityCode(QJsonObject(), "北京", "北京", "北京"), QString());
    }

    // Rows whose names start with the same number expect the same pair of pictures. In a text of
    // the form X转Y the later weather Y decides, except between sun and cloud or overcast, where
    // both directions share one icon.
    void pictures_data()
    {
        QTest::addColumn<QString>("sky");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("icon");
        const auto row = [](const char *name, const char *sky, const char *bg, const char *icon) {
            QTest::newRow(name) << QString::fromUtf8(sky) << QString::fromLatin1(bg) << QString::fromLatin1(icon);
        };
        row("1 sunny", "晴", "bg_sun", "weather_sun");
        // Starts with 晴 but is not sunny, so the sunny rule may not match on the beginning of the
        // text.
        row("14 sun between clouds", "晴间多云", "bg_cloud", "weather_cloud");
        row("2 sun to cloud", "晴转多云", "bg_cloud", "weather_sun_to_cloud");
        row("2 sun to overcast", "晴转阴", "bg_cloud", "weather_sun_to_cloud");
        row("2 cloud to sun", "多云转晴", "bg_cloud", "weather_sun_to_cloud");
        row("2 overcast to sun", "阴转晴", "bg_cloud", "weather_sun_to_cloud");
        row("3 cloudy", "多云", "bg_cloud", "weather_cloud");
        // The rain comes first in the text and is still ignored, because it turns to cloud.
        row("3 to cloudy", "小雨转多云", "bg_cloud", "weather_cloud");
        row("3 overcast", "阴", "bg_cloud", "weather_cloud");
        row("3 to overcast", "小雪转阴", "bg_cloud", "weather_cloud");
        row("3 dust", "浮尘", "bg_cloud", "weather_cloud");
        // Contains both 雨 and 雪 and has an icon of its own, on the snow background.
        row("4 sleet", "雨夹雪", "bg_snow", "weather_rain_snow");
        // Also contains 阵雨, so thunder has to be decided before the plain shower rule further
        // down, which would give weather_rain.
        row("5 thunder shower", "雷阵雨", "bg_rain", "weather_thunder_rain_times");
        row("5 to thunder shower", "阴转雷阵雨", "bg_rain", "weather_thunder_rain_times");
        row("5 thunderstorm", "雷雨", "bg_rain", "weather_thunder_rain_times");
        row("5 to thunderstorm", "晴转雷雨", "bg_rain", "weather_thunder_rain_times");
        row("6 light rain", "小雨", "bg_rain", "weather_rain");
        row("6 to light rain", "阴转小雨", "bg_rain", "weather_rain");
        row("7 moderate rain", "中雨", "bg_rain", "weather_rain");
        row("7 to moderate rain", "小雨转中雨", "bg_rain", "weather_rain");
        row("8 heavy rain", "大雨", "bg_rain", "weather_rain_big");
        row("8 to heavy rain", "中雨转大雨", "bg_rain", "weather_rain_big");
        row("8 rainstorm", "暴雨", "bg_rain", "weather_rain_big");
        row("8 to rainstorm", "大雨转暴雨", "bg_rain", "weather_rain_big");
        row("9 hail", "冰雹", "bg_snow", "weather_hail");
        row("10 shower", "阵雨", "bg_rain", "weather_rain");
        row("10 to shower", "晴转阵雨", "bg_rain", "weather_rain");
        // Light snow keeps the sunny background, unlike the heavier snow below with bg_snow.
        row("11 light snow", "小雪", "bg_sun", "weather_snow_small");
        row("11 to light snow", "阴转小雪", "bg_sun", "weather_snow_small");
        row("11 to light snow after rain", "小雨转小雪", "bg_sun", "weather_snow_small");
        row("12 moderate snow", "中雪", "bg_snow", "weather_snow");
        row("12 to moderate snow", "小雪转中雪", "bg_snow", "weather_snow");
        row("13 heavy snow", "大雪", "bg_snow", "weather_snow");
        row("13 to heavy snow", "中雪转大雪", "bg_snow", "weather_snow");
        row("13 blizzard", "暴雪", "bg_snow", "weather_snow");
        row("13 to blizzard", "大雪转暴雪", "bg_snow", "weather_snow");
        row("14 cloudy inside", "局部多云", "bg_cloud", "weather_cloud");
        row("15 wind", "大风", "bg_storms", "weather_wind");
        row("16 sandstorm", "沙尘暴", "bg_storms", "weather_storms");
        row("16 sand", "扬沙", "bg_storms", "weather_storms");
        row("17 fog", "大雾", "bg_fog", "weather_fog");
        // What no rule matches, the empty text included, gets weather_sunny. That is a different
        // picture from weather_sun, which stands for a plain 晴.
        row("18 rain range", "小到中雨", "bg_sun", "weather_sunny");
        row("18 haze", "霾", "bg_sun", "weather_sunny");
        row("18 empty", "", "bg_sun", "weather_sunny");
    }

    void pictures()
    {
        QFETCH(QString, sky);
        QFETCH(QString, background);
        QFETCH(QString, icon);
        const QStringList images = WeatherRules::matchWeatherImages(sky);
        // The background comes first and the icon second. The paths lack the leading colon of a
        // resource path, which is why it is added for loading.
        QCOMPARE(images,
                 QStringList({"/res/image/weather/" + background + ".png", "/res/image/weather/" + icon + ".png"}));
        // Every picture a rule names is in the resources, the three the first picture set lacked too.
        for (const QString &path : images)
            QVERIFY2(!QImage(":" + path).isNull(), qPrintable(path));
    }

    void dayRowTexts_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("day");
        QTest::newRow("weekday in brackets") << "03月29日（星期五）"
                                             << "星期五";
        // Without the closing bracket the rest of the text is taken, so the weekday is still
        // found.
        QTest::newRow("no closing bracket") << "03月29日（星期五"
                                            << "星期五";
        QTest::newRow("no bracket") << "03月29日"
                                    << "03月29日";
        // The full-width brackets are the marker. With ASCII ones the text is returned whole.
        QTest::newRow("ascii brackets are text") << "03-29(Fri)"
                                                 << "03-29(Fri)";
    }

    void dayRowTexts()
    {
        QFETCH(QString, date);
        QFETCH(QString, day);
        QCOMPARE(WeatherRules::dayText(date), day);
    }

    void temperatures()
    {
        // The degree sign and the letter C are two characters that become the single ℃.
        QCOMPARE(WeatherRules::highText("12°C"), QString("12℃"));
        QCOMPARE(WeatherRules::lowText("3°C"), QString("3"));
        // The unit is removed wherever it occurs, here twice, while the minus and the ~ stay:
        // -3°C~°C gives -3~.
        QCOMPARE(WeatherRules::lowText("-3°C~°C"), QString("-3~"));
        // No unit is added to a text that came without one.
        QCOMPARE(WeatherRules::highText("12"), QString("12"));
    }
};

// There is no GUI application here. QImage can load pictures without one, whereas QPixmap could
// not.
QTEST_GUILESS_MAIN(TestWeatherRules)
#include "tst_weatherrules.moc"
