#include "support/CloudFixture.h"

#include <QDate>
#include <QJsonArray>
#include <QtTest>

// The stand-in's weather area: the public-IP page, the place of an address and the forecasts.
class TestWeatherRoutes : public QObject
{
    Q_OBJECT

private:
    CloudFixture m_cloud;
    const QString m_address = QStringLiteral("/gateway/basic/weather/hero/getAddress");
    const QString m_weather = QStringLiteral("/gateway/basic/weather/hero/weatherreport");

    // The page's path ends in the current year, so a run in 2026 asks for /ip/2026.
    static QString ipPath() { return QStringLiteral("/ip/%1").arg(QDate::currentDate().year()); }

private Q_SLOTS:
    // When this slot fails, Qt Test skips the others, so none of them has to check that the server
    // is up.
    void initTestCase() { QVERIFY2(m_cloud.start({QStringLiteral("--demo")}), qPrintable(m_cloud.error())); }

    void ipPage()
    {
        // Plain GET without gateway headers; the caller's own address unless one is seeded.
        CloudFixture::Reply page = m_cloud.send("GET", ipPath());
        QCOMPARE(page.error, QNetworkReply::NoError);
        QVERIFY2(page.body.contains("[127.0.0.1]"), page.body.constData());
        QVERIFY(m_cloud.setIpPageAddress("203.0.113.7"));
        QVERIFY(m_cloud.send("GET", ipPath()).body.contains("[203.0.113.7]"));
        // Clearing the address undoes the seed above, which the next line checks.
        QVERIFY(m_cloud.setIpPageAddress(QString()));
        QVERIFY(m_cloud.send("GET", ipPath()).body.contains("[127.0.0.1]"));
        // The template still holds its %1, which the caller fills with the year.
        QCOMPARE(m_cloud.ipPageUrl().arg(2026), m_cloud.webRoot() + "/ip/2026");
    }

    void places()
    {
        QVERIFY(m_cloud.seedPlace("198.51.100.2", "安徽省", "合肥市", "蜀山区"));
        QJsonObject reply = m_cloud.api("GET", m_address + "?ip=198.51.100.2");
        QCOMPARE(reply.value("code").toInt(), 200);
        const QJsonObject data = reply.value("data").toObject();
        QCOMPARE(data.value("province").toString(), QString("安徽省"));
        QCOMPARE(data.value("city").toString(), QString("合肥市"));
        QCOMPARE(data.value("district").toString(), QString("蜀山区"));

        // An entry with nothing but the ip takes the place away again: the call that gave 200
        // above must now be refused.
        QVERIFY(m_cloud.seed({{"places", QJsonArray{QJsonObject{{"ip", "198.51.100.2"}}}}}));
        // A reply without an envelope reads as code 0 here, so it counts as refused too.
        QVERIFY(m_cloud.api("GET", m_address + "?ip=198.51.100.2").value("code").toInt() != 200);
        QVERIFY(m_cloud.api("GET", m_address + "?ip=").value("code").toInt() != 200);
        // Like every gateway call, it wants the client header.
        QCOMPARE(m_cloud.send("GET", m_address + "?ip=127.0.0.1").envelope().value("code").toInt(), 401);
    }

    void forecasts()
    {
        // Only the middle one of the three days carries a date; the two around it leave theirs to
        // the server.
        QVERIFY(m_cloud.seedForecast("101220101", {QJsonObject{{"sky", "阴"}, {"temperature", "15℃"}}},
                                     {QJsonObject{{"sky", "阴"}},
                                      QJsonObject{{"sky", "晴"}, {"date", "03月29日（星期五）"}},
                                      QJsonObject{{"sky", "小雨"}}}));
        const QJsonObject reply = m_cloud.api("GET", m_weather + "?cityCode=101220101");
        QCOMPARE(reply.value("code").toInt(), 200);
        const QJsonArray days = reply.value("data").toObject().value("7d").toArray();
        QCOMPARE(days.size(), 3);
        // Days without a date get today's onwards; given dates stay.
        const QString weekdays = "一二三四五六日";
        // Index 2 is two days after today: the server counts by position, even past a day with its
        // own date.
        const QDate later = QDate::currentDate().addDays(2);
        // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Friday (5) picks index 4, 五.
        QCOMPARE(days.at(2).toObject().value("date").toString(),
                 later.toString("MM月dd日") + "（星期" + weekdays.at(later.dayOfWeek() - 1) + "）");
        QCOMPARE(days.at(1).toObject().value("date").toString(), QString("03月29日（星期五）"));
        QCOMPARE(reply.value("data").toObject().value("1d").toArray().at(0).toObject().value("sky").toString(),
                 QString("阴"));

        // A city code alone removes the forecast, as a bare ip removes a place.
        QVERIFY(m_cloud.seed({{"forecasts", QJsonArray{QJsonObject{{"cityCode", "101220101"}}}}}));
        QVERIFY(m_cloud.api("GET", m_weather + "?cityCode=101220101").value("code").toInt() != 200);
        QVERIFY(m_cloud.api("GET", m_weather + "?cityCode=").value("code").toInt() != 200);
        // Without a city code the seed itself is refused.
        QVERIFY(!m_cloud.seed({{"forecasts", QJsonArray{QJsonObject{{"1d", QJsonArray()}}}}}));
    }

    void demoWeatherForLoopback()
    {
        const QJsonObject place = m_cloud.api("GET", m_address + "?ip=127.0.0.1");
        QCOMPARE(place.value("code").toInt(), 200);
        QCOMPARE(place.value("data").toObject().value("district").toString(), QString("肥西县"));
        const QJsonObject report = m_cloud.api("GET", m_weather + "?cityCode=101220104");
        QCOMPARE(report.value("code").toInt(), 200);
        QCOMPARE(report.value("data").toObject().value("7d").toArray().size(), 7);
        // at(0) of an empty array gives an undefined value and so an empty string: a missing "1d"
        // fails here as well.
        QVERIFY(!report.value("data")
                     .toObject()
                     .value("1d")
                     .toArray()
                     .at(0)
                     .toObject()
                     .value("temperature")
                     .toString()
                     .isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestWeatherRoutes)
#include "tst_weatherroutes.moc"
