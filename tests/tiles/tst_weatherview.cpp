/*
 * Runs the whole weather tile against CloudFixture: the tile gets its public address from a page,
 * asks the gateway for the place of that address, looks up the city code and requests the forecast
 * for it. The tests compare what the tile shows, what it stores under WeatherAddress in the
 * settings and which requests the server logged. init() renews the settings file and clears faults
 * and logs, but seeded places and forecasts last for the whole run, so a test that changes them
 * affects the later ones. Later tests drive the city picker by mouse and wheel and start a drag
 * from the day list.
 */
#include "core/AppSettings.h"
#include "core/DesktopItemInfo.h"
#include "core/HttpHelper.h"
#include "support/CloudFixture.h"
#include "tiles/CitySelectDialog.h"
#include "tiles/CitySelectWidget.h"
#include "tiles/ItemWeekWeather.h"
#include "tiles/WeatherView.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QNetworkReply>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest>

#include <memory>

// The weather tile against the stand-in cloud: public-IP page, place, forecast, fallbacks and
// the city picker driven by input events.
class TestWeatherView : public QObject
{
    Q_OBJECT

private:
    CloudFixture m_cloud;
    QTemporaryDir m_tmp;
    QString m_ini;
    QStringList m_replies; // URLs of the replies the tile's client handed on, in order
    const QString m_addressPath = QStringLiteral("/gateway/basic/weather/hero/getAddress");
    const QString m_weatherPath = QStringLiteral("/gateway/basic/weather/hero/weatherreport");

    // The page's path contains the current year, so it is worked out on each call instead of being
    // kept as a constant.
    static QString ipPath() { return QStringLiteral("/ip/%1").arg(QDate::currentDate().year()); }
    // Gives a time in the format of the stored getIpTime. Negative offsets lie in the past.
    static QString now(qint64 offsetSecs = 0)
    {
        return QDateTime::currentDateTime().addSecs(offsetSecs).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    // An entry that was never written reads as empty text, which the tests use to prove that
    // nothing was stored.
    static QString weatherValue(const char *key)
    {
        QString v;
        AppSettings::readIniValue(QStringLiteral("WeatherAddress"), QLatin1String(key), v);
        return v;
    }
    static void setWeatherValue(const char *key, const QString &v)
    {
        AppSettings::writeIniValue(QStringLiteral("WeatherAddress"), QLatin1String(key), v);
    }
    // Puts a place into the settings as if it had been chosen earlier. It has to run before
    // makeTile(), since the tile falls back on it while loading.
    static void storePlace(const QString &p, const QString &c, const QString &a, const QString &code)
    {
        setWeatherValue("addressProvince", p);
        setWeatherValue("addressCity", c);
        setWeatherValue("addressArea", a);
        setWeatherValue("addressCode", code);
    }

    static QJsonObject today(const QString &sky, const QString &temperature)
    {
        return {{"sky", sky}, {"temperature", temperature}, {"windDirection", "东南风"}, {"windPower", "3级"}};
    }
    // Day i has a high of 12 + i and a low of 2 + i, so each day can be told apart by its numbers:
    // day 1 is 3/13 and day 2 is 4/14. Day 1 alone has rain and a date, so the other days come
    // without a weekday text.
    static QJsonArray week(int days)
    {
        QJsonArray out;
        for (int i = 0; i < days; ++i) {
            QJsonObject d{{"sky", i == 1 ? "小雨" : "晴"},
                          {"highTemperature", QStringLiteral("%1°C").arg(12 + i)},
                          {"lowTemperature", QStringLiteral("%1°C").arg(3 + i - 1)},
                          {"windPower", "2级"}};
            if (i == 1)
                d.insert("date", "03月29日（星期五）");
            out.append(d);
        }
        return out;
    }

    // The tile is returned shown but not loaded, because replies arrive only while the event loop
    // runs. For the same reason the connection made after construction misses none of them.
    // Callers wait for isLoaded() before they read labels.
    std::unique_ptr<WeatherView> makeTile()
    {
        // A tile never owns its item: here the tile holds it, so both go together.
        auto *info = new DesktopItemInfo;
        auto tile = std::make_unique<WeatherView>(nullptr, info);
        info->setParent(tile.get());
        auto *http = tile->findChild<HttpHelper *>();
        if (http)
            connect(http, &HttpHelper::signalNetworkReply, this,
                    [this](QNetworkReply *r) { m_replies << r->url().toString(); });
        tile->resize(WeatherView::DesignSize);
        tile->show();
        return tile;
    }

    // Returns null when there is no such child, and most callers use the result directly, so a
    // renamed widget ends the run with a crash instead of a failed check.
    template <typename T> static T *child(QWidget *w, const char *name)
    {
        return w->findChild<T *>(QLatin1String(name));
    }
    static QString text(QWidget *tile, const char *label) { return child<QLabel>(tile, label)->text(); }
    // The weather's picture lies over the whole background, read at its shown size.
    static void checkBackground(WeatherView *tile)
    {
        // A check that fails in this helper returns from the helper only. The test is marked as
        // failed, but its remaining lines still run.
        const auto *frame = child<QWidget>(tile, "gbBackground");
        const auto *picture = child<QLabel>(tile, "lbBackground");
        QCOMPARE(picture->geometry(), frame->rect());
        QVERIFY(picture->pixmap() && !picture->pixmap()->isNull());
        QCOMPARE(picture->pixmap()->size(), frame->size());
        const QImage source(tile->backgroundPicture());
        QVERIFY(!source.isNull());
        const QPoint mid(frame->width() / 2, frame->height() / 2);
        // The expected colour is worked out from the source picture, stretched to the frame
        // without keeping its proportions.
        const QColor want = source.scaled(frame->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixelColor(mid);
        const QColor got = picture->pixmap()->toImage().pixelColor(mid);
        // The differences of the three channels are added up, so 8 on each of red, green and blue
        // is just accepted. This leaves room for rounding in the scaling.
        QVERIFY2(qAbs(want.red() - got.red()) + qAbs(want.green() - got.green()) + qAbs(want.blue() - got.blue()) <= 24,
                 qPrintable(tile->backgroundPicture()));
    }

    // Pickers are searched among the top-level widgets, hidden ones included. A null result
    // therefore means that the picker is deleted and not just closed.
    static CitySelectDialog *openPicker()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<CitySelectDialog *>(w))
                return d;
        return nullptr;
    }

    // Counts replies the client handed on, whether or not the tile made use of them. That is how a
    // test can tell that a late answer has arrived although nothing on the tile shows it.
    int repliesTo(const QString &target) const
    {
        int n = 0;
        for (const QString &url : m_replies)
            n += url.endsWith(target) ? 1 : 0;
        return n;
    }

    // Lists the logged requests for a path with their query, in the order of the log.
    QStringList targets(const QString &path) const
    {
        QStringList out;
        for (const QJsonValue &r : m_cloud.requests(path))
            out << r.toObject().value("target").toString();
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<QNetworkReply *>();
        QVERIFY2(m_cloud.start(), qPrintable(m_cloud.error()));
        m_ini = m_tmp.filePath(QStringLiteral("Lumora2.ini"));
        AppSettings::setSettingsFilePath(m_ini);
        // The two addresses belong to different places, so the place shown on the tile tells which
        // address was used.
        QVERIFY(m_cloud.seedPlace("203.0.113.7", "安徽", "合肥市", "肥西县"));
        QVERIFY(m_cloud.seedPlace("198.51.100.2", "北京", "北京市", "北京"));
        // Sky and temperature differ from code to code, so the text on the tile reveals which
        // forecast was requested.
        QVERIFY(m_cloud.seedForecast("101220104", {today("多云", "16℃")}, week(7)));
        QVERIFY(m_cloud.seedForecast("101220101", {today("阴", "15℃")}, week(7)));
        QVERIFY(m_cloud.seedForecast("101010100", {today("晴", "20℃")}, week(7)));
        QVERIFY(m_cloud.seedForecast("101210101", {today("晴", "18℃")}, week(7)));
    }

    void init()
    {
        // Removing the file drops the address and place that the previous test stored. Without
        // this a fresh cached address would keep the next tile from asking the page.
        QFile::remove(m_ini);
        m_cloud.writeSettings(m_ini);
        QVERIFY(m_cloud.clearFaults());
        QVERIFY(m_cloud.clearRequests());
        QVERIFY(m_cloud.setIpPageAddress("203.0.113.7"));
        m_replies.clear();
    }

    void cleanup()
    {
        // Pickers are deleted on the next event-loop turn.
        QTRY_VERIFY(!openPicker());
    }

    void forecastFromPublicAddress_data()
    {
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("code");
        // Both spellings of the province must lead to the same code, while the settings keep the
        // province as the server sent it.
        QTest::newRow("tree name") << "安徽"
                                   << "101220104";
        QTest::newRow("suffixed province") << "安徽省"
                                           << "101220104";
    }

    void forecastFromPublicAddress()
    {
        QFETCH(QString, province);
        QFETCH(QString, code);
        QVERIFY(m_cloud.seedPlace("203.0.113.7", province, "合肥市", "肥西县"));
        auto tile = makeTile();
        // The tile counts as loaded once the forecast is in, so the labels below are final.
        QTRY_VERIFY_WITH_TIMEOUT(tile->isLoaded(), 10000);

        QCOMPARE(text(tile.get(), "tlWeatherStr"), QString("多云"));
        QCOMPARE(text(tile.get(), "tlTemperStr"), QString("16℃"));
        QCOMPARE(text(tile.get(), "tvWindLevel"), QString("东南风 3级"));
        // The button shows the district as the server names it, with its ending, not the shorter
        // name from the city tree.
        QCOMPARE(child<QPushButton>(tile.get(), "btnPlaceText")->text(), QString("肥西县"));
        QCOMPARE(tile->backgroundPicture(), QString(":/res/image/weather/bg_cloud.png"));
        checkBackground(tile.get());
        QCOMPARE(child<QLabel>(tile.get(), "imgWeather")->styleSheet(),
                 QString("border-image: url(:/res/image/weather/weather_cloud.png);"));

        // Days 1 to 6 of the week, three to a line.
        auto *list = child<QListWidget>(tile.get(), "weekWeaListView");
        QVERIFY(list->isVisible());
        // Seven days were seeded. Day 0 is left out, so the first item is day 1, the one with rain
        // and a date.
        QCOMPARE(list->count(), 6);
        auto *first = qobject_cast<ItemWeekWeather *>(list->itemWidget(list->item(0)));
        QVERIFY(first);
        QCOMPARE(text(first, "tlDay"), QString("星期五"));
        // The low is 3 + 1 - 1 = 3 and the high 12 + 1 = 13. The low loses its unit and the high
        // gets the single ℃ character.
        QCOMPARE(text(first, "tlTemper"), QString("3/13℃"));
        QCOMPARE(child<QLabel>(first, "imgWeather")->styleSheet(),
                 QString("border-image: url(:/res/image/weather/weather_rain.png);"));
        auto *second = qobject_cast<ItemWeekWeather *>(list->itemWidget(list->item(1)));
        QCOMPARE(text(second, "tlTemper"), QString("4/14℃"));
        // Day 2 has no date in the forecast, so its weekday cannot come from there, and the check
        // goes no further than the start of the text.
        QVERIFY(text(second, "tlDay").startsWith("星期"));
        // The fourth item begins right below the first and the third is level with it, which makes
        // three to a line without a gap between the lines.
        QCOMPARE(list->visualItemRect(list->item(3)).top(), list->visualItemRect(list->item(0)).bottom() + 1);
        QCOMPARE(list->visualItemRect(list->item(2)).top(), list->visualItemRect(list->item(0)).top());

        QCOMPARE(weatherValue("onlineIp"), QString("203.0.113.7"));
        QVERIFY(qAbs(QDateTime::fromString(weatherValue("getIpTime"), "yyyy-MM-dd hh:mm:ss")
                         .secsTo(QDateTime::currentDateTime())) < 60);
        QCOMPARE(weatherValue("addressProvince"), province);
        QCOMPARE(weatherValue("addressArea"), QString("肥西县"));
        QCOMPARE(weatherValue("addressCode"), code);

        // The page gets no gateway headers; the gateway calls get them, without a token.
        const QJsonArray page = m_cloud.requests(ipPath());
        // The page is not part of the gateway, so it must not receive the device_type header.
        QVERIFY(!page.isEmpty());
        QVERIFY(!page.at(0).toObject().value("headers").toObject().contains("device_type"));
        const QJsonArray address = m_cloud.requests(m_addressPath);
        QVERIFY(!address.isEmpty());
        QCOMPARE(address.at(0).toObject().value("target").toString(), m_addressPath + "?ip=203.0.113.7");
        QCOMPARE(address.at(0).toObject().value("headers").toObject().value("device_type").toString(),
                 QString("client"));
        QVERIFY(!address.at(0).toObject().value("headers").toObject().contains("access_token"));
        QVERIFY(targets(m_weatherPath).contains(m_weatherPath + "?cityCode=" + code));
    }

    void addressCache_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("fresh");
        // The rows are days away from the seven-day limit, so the moments between building the
        // table and running a row make no difference.
        QTest::newRow("one day old") << now(-86400) << true;
        QTest::newRow("eight days old") << now(-8 * 86400) << false;
        QTest::newRow("a day ahead") << now(86400) << false;
        QTest::newRow("not a time") << QString("yesterday") << false;
    }

    void addressCache()
    {
        QFETCH(QString, time);
        QFETCH(bool, fresh);
        // The cached address differs from the one the page would give, so the two sources cannot
        // be confused.
        setWeatherValue("onlineIp", "198.51.100.2");
        setWeatherValue("getIpTime", time);
        auto tile = makeTile();
        QTRY_VERIFY_WITH_TIMEOUT(tile->isLoaded(), 10000);
        if (fresh) {
            QVERIFY(m_cloud.requests(ipPath()).isEmpty());
            QCOMPARE(targets(m_addressPath).value(0), m_addressPath + "?ip=198.51.100.2");
            QCOMPARE(child<QPushButton>(tile.get(), "btnPlaceText")->text(), QString("北京"));
            // Using the cache does not renew its time. Its age counts from the day the address was
            // fetched, so it still runs out after seven days of daily use.
            QCOMPARE(weatherValue("getIpTime"), time);
        } else {
            QVERIFY(!m_cloud.requests(ipPath()).isEmpty());
            QCOMPARE(targets(m_addressPath).value(0), m_addressPath + "?ip=203.0.113.7");
            // An address that is too old, from the future or without a readable time is replaced
            // by the one from the page.
            QCOMPARE(weatherValue("onlineIp"), QString("203.0.113.7"));
            QCOMPARE(child<QPushButton>(tile.get(), "btnPlaceText")->text(), QString("肥西县"));
        }
    }

    void fallbackToStoredPlace_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("sky");
        QTest::addColumn<QString>("place");
        const QString ip = ipPath();
        const QString address = QStringLiteral("/gateway/basic/weather/hero/getAddress");
        // The faults strike at one of two steps, the address page or the place lookup. Either way
        // the tile uses the stored place, here 合肥 with 阴, or Beijing with 晴 when nothing is
        // stored.
        QTest::newRow("page down") << ip << QJsonObject{{"status", 503}} << true << "阴"
                                   << "合肥";
        QTest::newRow("page cut off") << ip << QJsonObject{{"drop", true}} << true << "阴"
                                      << "合肥";
        // The brackets hold words instead of an address. Taking the text in brackets is not
        // enough, and the tile has to notice that it cannot be looked up.
        QTest::newRow("page without address")
            << ip << QJsonObject{{"body", "<p>服务繁忙 [稍后再试]</p>"}} << true << "阴"
            << "合肥";
        QTest::newRow("page down, nothing stored") << ip << QJsonObject{{"status", 503}} << false << "晴"
                                                   << "北京";
        // The refusal is in the code of the body and not in the HTTP status, and it must lead to
        // the same fallback.
        QTest::newRow("getAddress refused") << address << QJsonObject{{"code", 500}, {"msg", "busy"}} << true << "阴"
                                            << "合肥";
        QTest::newRow("getAddress refused, nothing stored")
            << address << QJsonObject{{"code", 500}, {"msg", "busy"}} << false << "晴"
            << "北京";
        // Qt's reader would keep the memory of every repeated key: such a body is refused whole.
        const QString twice = QStringLiteral(R"({"code":200,"data":{"province":"北京","city":"北京","district":"北京"},)"
                                             R"("data":{"province":"北京","city":"北京","district":"北京"}})");
        QTest::newRow("getAddress with a key twice") << address << QJsonObject{{"body", twice}} << true << "阴"
                                                     << "合肥";
        QTest::newRow("getAddress not JSON") << address << QJsonObject{{"body", "<html>busy</html>"}} << true << "阴"
                                             << "合肥";
    }

    void fallbackToStoredPlace()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, fault);
        QFETCH(bool, stored);
        QFETCH(QString, sky);
        QFETCH(QString, place);
        // The fault and the stored place have to be in position before the tile exists, since it
        // starts loading on its own.
        QVERIFY(m_cloud.setFault(path, fault));
        if (stored)
            storePlace("安徽", "合肥", "合肥", "101220101");
        auto tile = makeTile();
        QTRY_VERIFY_WITH_TIMEOUT(tile->isLoaded(), 10000);
        QCOMPARE(text(tile.get(), "tlWeatherStr"), sky);
        QCOMPARE(child<QPushButton>(tile.get(), "btnPlaceText")->text(), place);
        // Checked for page faults only: when getAddress fails, the page has already delivered a
        // valid address.
        if (path == ipPath())
            QCOMPARE(weatherValue("onlineIp"), QString()); // nothing cached from a failed page
    }

    void shortForecast_data()
    {
        QTest::addColumn<QJsonArray>("today");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("wind");
        QTest::addColumn<bool>("listShown");
        // The single day is day 0, which the list leaves out, so the list has no entries and is
        // hidden.
        QTest::newRow("one day") << QJsonArray{today("晴", "20℃")} << 1 << "东南风 3级" << false;
        // Without today's entry, wind direction and power are both empty and only the blank
        // between them remains. Two days still leave one entry for the list.
        QTest::newRow("no today") << QJsonArray() << 2 << " " << true;
    }

    void shortForecast()
    {
        QFETCH(QJsonArray, today);
        QFETCH(int, days);
        QFETCH(QString, wind);
        QFETCH(bool, listShown);
        QVERIFY(m_cloud.seedPlace("203.0.113.7", "安徽", "合肥", "合肥"));
        QVERIFY(m_cloud.seedForecast("101220101", today, week(days)));
        auto tile = makeTile();
        QTRY_VERIFY_WITH_TIMEOUT(tile->isLoaded(), 10000);
        QCOMPARE(text(tile.get(), "tvWindLevel"), wind);
        QCOMPARE(child<QWidget>(tile.get(), "weekWeaListView")->isVisible(), listShown);
        if (today.isEmpty()) {
            QCOMPARE(text(tile.get(), "tlWeatherStr"), QString());
            // An empty sky matches no rule and gets the default icon, so the tile does not keep
            // the picture it started with.
            QCOMPARE(child<QLabel>(tile.get(), "imgWeather")->styleSheet(),
                     QString("border-image: url(:/res/image/weather/weather_sunny.png);"));
        }
        // Puts back the seeds of initTestCase(), because init() does not renew them and later
        // tests count on them.
        QVERIFY(m_cloud.seedPlace("203.0.113.7", "安徽", "合肥市", "肥西县"));
        // The fetched variable today hides the method of the same name, hence this->.
        QVERIFY(m_cloud.seedForecast("101220101", {this->today("阴", "15℃")}, week(7)));
    }

    // The teacher picks Beijing while the first forecast is still on its way: the late answer
    // for the earlier place must not overwrite the one picked.
    void pickedPlaceWinsOverLateReply()
    {
        // With the page down the tile goes straight to the stored place, so its first forecast
        // request is for 101220104.
        QVERIFY(m_cloud.setFault(ipPath(), {{"status", 503}}));
        // Just the first forecast answer is held back, for 1.5 seconds. The request made after the
        // pick is answered at once and overtakes it.
        QVERIFY(m_cloud.setFault(m_weatherPath, {{"delayMs", 1500}, {"times", 1}}));
        storePlace("安徽", "合肥", "肥西", "101220104");
        auto tile = makeTile();
        // The request has reached the server but its answer has not come back, which is the moment
        // in which the pick has to happen.
        QTRY_VERIFY_WITH_TIMEOUT(!m_cloud.requests(m_weatherPath).isEmpty(), 10000);
        QVERIFY(!tile->isLoaded());

        QTest::mouseClick(child<QPushButton>(tile.get(), "btnPlaceText"), Qt::LeftButton);
        CitySelectDialog *picker = openPicker();
        QVERIFY(picker);
        QTRY_VERIFY(picker->isVisible());
        QCOMPARE(picker->titleText(), QString("安徽-合肥-肥西"));
        auto *provinces = picker->findChild<CitySelectWidget *>("provinceSelectView");
        const QPoint centre = provinces->rect().center();
        // An angle delta of 120 is one notch of a usual wheel, and upwards means one entry back.
        // The event is sent to the province column directly, so it does not matter where the real
        // pointer is.
        QWheelEvent up(centre, provinces->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(provinces, &up);
        // The province before 安徽 in the tree, with its first city and area.
        QCOMPARE(picker->titleText(), QString("浙江-杭州-杭州"));
        QTest::mouseClick(picker->findChild<QPushButton *>("btnConfirmCity"), Qt::LeftButton);

        // Both answers must have arrived before the labels are read. Without waiting for the late
        // one the checks would pass before it had a chance to overwrite anything.
        QTRY_VERIFY_WITH_TIMEOUT(repliesTo("?cityCode=101220104") == 1 && repliesTo("?cityCode=101210101") >= 1, 10000);
        QCOMPARE(text(tile.get(), "tlWeatherStr"), QString("晴"));
        QCOMPARE(child<QPushButton>(tile.get(), "btnPlaceText")->text(), QString("杭州"));
        QCOMPARE(weatherValue("addressCode"), QString("101210101"));
        QCOMPARE(weatherValue("addressProvince"), QString("浙江"));
    }

    // Without a readable city tree there is no code to ask for: the place is shown, no forecast
    // is requested and the design pictures stay.
    void unreadableTreeAsksNoForecast_data()
    {
        QTest::addColumn<QByteArray>("content");
        // An empty content stands for no file at all, since the test then writes none.
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("{\"name\": \"china\", \"zone\": [");
    }

    void unreadableTreeAsksNoForecast()
    {
        QFETCH(QByteArray, content);
        const QString path = m_tmp.filePath("city.json");
        QFile::remove(path);
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file is closed at the end of this block, so its content is on disk before the
            // tile reads it.
            file.write(content);
        }
        WeatherView::setCityTreeFile(path);
        auto tile = makeTile();
        // The path is a static setting shared by all tiles. It is reset right after construction
        // so that a failing check below cannot pass the bad tree on to other tests.
        WeatherView::setCityTreeFile(QString());
        // Waits for the place label because isLoaded() never becomes true in this test.
        QTRY_COMPARE_WITH_TIMEOUT(child<QPushButton>(tile.get(), "btnPlaceText")->text(), QString("肥西县"), 10000);
        QCOMPARE(weatherValue("addressCode"), QString());
        QCOMPARE(m_cloud.requests(m_weatherPath).size(), 0);
        QVERIFY(!tile->isLoaded());
        // This is weather_sun from the design, not the weather_sunny that an unknown sky would
        // give, so no forecast text has been applied.
        QCOMPARE(child<QLabel>(tile.get(), "imgWeather")->styleSheet(),
                 QString("border-image: url(:/res/image/weather/weather_sun.png);"));
        QCOMPARE(tile->backgroundPicture(), QString(":/res/image/weather/bg_sun.png"));
        checkBackground(tile.get());
    }

    // The day list lets presses through, so the tile can be picked up by it too.
    void dayListPassesPressesToTile()
    {
        int drags = 0;
        // Counts the drags in place of running them. A real QDrag::exec() would hold the test in a
        // loop of its own until a drop.
        BaseItemView::setDragRunner([&drags](QDrag *) { ++drags; });
        auto tile = makeTile();
        QVERIFY(QTest::qWaitForWindowExposed(tile.get()));
        QTRY_VERIFY_WITH_TIMEOUT(tile->isLoaded(), 10000);
        QWidget *list = child<QWidget>(tile.get(), "weekWeaListView");
        const QPoint inList = list->mapTo(tile.get(), list->rect().center());
        // childAt() passes over widgets that are transparent to the mouse. If it found the list or
        // something inside it, the press would end there and not reach the tile.
        QVERIFY(tile->childAt(inList) != list && !list->isAncestorOf(tile->childAt(inList)));
        // The events go to the window, so Qt itself decides which widget receives them. Sending
        // them to the tile would skip the very step under test.
        QWindow *window = tile->windowHandle();
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, inList);
        // The move covers 80 + 60 = 140 pixels, far more than Qt's default start distance of 10.
        QTest::mouseMove(window, inList + QPoint(80, 60));
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, inList + QPoint(80, 60));
        // The runner refers to the local counter, so it is taken out before the function can
        // return from the check below.
        BaseItemView::setDragRunner(nullptr);
        QCOMPARE(drags, 1);
    }

    void closeDeletesPicker()
    {
        // No address and no stored place, so the picker opens at the default place. The icon opens
        // it here and the text button further down.
        QVERIFY(m_cloud.setFault(ipPath(), {{"status", 503}}));
        auto tile = makeTile();
        QTest::mouseClick(child<QPushButton>(tile.get(), "btnPlaceIcon"), Qt::LeftButton);
        QPointer<CitySelectDialog> picker = openPicker();
        QVERIFY(picker);
        QCOMPARE(picker->titleText(), QString("北京-北京-北京"));
        QTest::mouseClick(picker->findChild<QPushButton *>("btnCloseCityDialog"), Qt::LeftButton);
        QVERIFY(!picker->isVisible());
        // Closing hides the picker at once, but deletion takes another turn of the event loop.
        QTRY_VERIFY(picker.isNull());
        // Neither showing the default place nor closing the picker stores a code. A place is
        // written when it comes from the gateway or is confirmed.
        QCOMPARE(weatherValue("addressCode"), QString());
        // A picker left open goes with its tile.
        QTest::mouseClick(child<QPushButton>(tile.get(), "btnPlaceText"), Qt::LeftButton);
        picker = openPicker();
        QVERIFY(picker);
        tile.reset();
        // No waiting here: the picker has to be gone as soon as the tile's destructor returns, or
        // it would outlive the tile it reports to.
        QVERIFY(picker.isNull());
    }
};

QTEST_MAIN(TestWeatherView)
#include "tst_weatherview.moc"
