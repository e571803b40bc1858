/*
 * Checks the lunar date text and the weekday names against known days, table values and a second
 * calendar. IcuLunar builds the same text from ICU's Chinese calendar, and everyDayAgreesWithIcu
 * compares the two for each day from 30 January 1968 to the end of 2040. The other tests pin
 * single dates, the stored form of some table rows, and the empty text for dates that are
 * impossible or not covered.
 */
#include "tiles/LunarCalendar.h"

#include <QDate>
#include <QtTest>

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <memory>

namespace
{

// Indexed by ICU's month number, which starts at 0. A leap month has the number of the month it
// repeats, so twelve names are enough.
const char *const kMonths[] = {"正月", "二月", "三月", "四月", "五月", "六月",
                               "七月", "八月", "九月", "十月", "冬月", "腊月"};
const char *const kDays[] = {"初一", "初二", "初三", "初四", "初五", "初六", "初七", "初八", "初九", "初十",
                             "十一", "十二", "十三", "十四", "十五", "十六", "十七", "十八", "十九", "二十",
                             "廿一", "廿二", "廿三", "廿四", "廿五", "廿六", "廿七", "廿八", "廿九", "三十"};

// The lunar text of a day as ICU's Chinese calendar (China's time) reads it.
class IcuLunar
{
public:
    IcuLunar()
    {
        // ICU calls do nothing once status holds a failure, so one check at the end covers all of
        // the setup. text() uses the calendars unchecked and may be called only when ok is true.
        UErrorCode status = U_ZERO_ERROR;
        zone.reset(icu::TimeZone::createTimeZone("Asia/Shanghai"));
        gregorian = std::make_unique<icu::GregorianCalendar>(*zone, status);
        // The calendar keyword in the locale selects the Chinese calendar; zh_CN alone would give
        // the Gregorian one.
        chinese.reset(icu::Calendar::createInstance(*zone, icu::Locale("zh_CN@calendar=chinese"), status));
        ok = U_SUCCESS(status);
    }

    QString text(const QDate &d)
    {
        UErrorCode status = U_ZERO_ERROR;
        // set() below leaves the milliseconds alone, so all fields are cleared first.
        gregorian->clear();
        // ICU months start at 0, hence the minus 1. Noon keeps the moment well inside the day.
        gregorian->set(d.year(), d.month() - 1, d.day(), 12, 0, 0);
        chinese->setTime(gregorian->getTime(status), status);
        const int month = chinese->get(UCAL_MONTH, status);
        const int day = chinese->get(UCAL_DATE, status);
        const bool leap = chinese->get(UCAL_IS_LEAP_MONTH, status) != 0;
        if (U_FAILURE(status)) {
            ok = false;
            return QString();
        }
        QString t = leap ? QStringLiteral("闰") : QString();
        t += QString::fromUtf8(kMonths[month]);
        // The first day of a month shows the month name alone: 22 March 2023 gives "闰二月" and the
        // day after "闰二月初二".
        if (day > 1)
            t += QString::fromUtf8(kDays[day - 1]);
        return t;
    }

    // False when the setup failed, and set to false by any later failure in text(), so a check
    // after the loop still notices it.
    bool ok = false;

private:
    std::unique_ptr<icu::TimeZone> zone;
    std::unique_ptr<icu::GregorianCalendar> gregorian;
    std::unique_ptr<icu::Calendar> chinese;
};

} // namespace

class TestLunarCalendar : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void knownDays_data();
    void knownDays();
    void yearTablesEncoding();
    void everyDayAgreesWithIcu();
    void weekdayNames();
};

void TestLunarCalendar::knownDays_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    QTest::newRow("mid month") << QDate(2022, 8, 11) << QStringLiteral("七月十四");
    // A January day before the new year belongs to the lunar year that began in the Gregorian year
    // before.
    QTest::newRow("eve of new year") << QDate(2023, 1, 21) << QStringLiteral("腊月三十");
    QTest::newRow("new year") << QDate(2023, 1, 22) << QStringLiteral("正月");
    QTest::newRow("leap month starts") << QDate(2023, 3, 22) << QStringLiteral("闰二月");
    QTest::newRow("in leap month") << QDate(2023, 3, 23) << QStringLiteral("闰二月初二");
    QTest::newRow("after leap month") << QDate(2023, 4, 20) << QStringLiteral("三月");
    QTest::newRow("eve 2024") << QDate(2024, 2, 9) << QStringLiteral("腊月三十");
    QTest::newRow("new year 2024") << QDate(2024, 2, 10) << QStringLiteral("正月");
    QTest::newRow("year end before new year") << QDate(2024, 12, 31) << QStringLiteral("腊月");
    // Lunar new year was on 5 February, so 29 February is day 25 and 1 March day 26. Leaving out
    // the leap day would give 廿五.
    QTest::newRow("leap Gregorian year after February") << QDate(2000, 3, 1) << QStringLiteral("正月廿六");
    QTest::newRow("first covered day") << QDate(1968, 1, 30) << QStringLiteral("正月");
    // This day belongs to the lunar year that began in 1967, so the text is empty even though the
    // date is in 1968.
    QTest::newRow("day before the tables") << QDate(1968, 1, 29) << QString();
    QTest::newRow("long before") << QDate(1900, 6, 1) << QString();
    QTest::newRow("after the tables") << QDate(2041, 1, 1) << QString();
}

void TestLunarCalendar::knownDays()
{
    QFETCH(QDate, date);
    QFETCH(QString, text);
    QCOMPARE(getLunarDateText(date.year(), date.month(), date.day()), text);
}

void TestLunarCalendar::yearTablesEncoding()
{
    using namespace LunarCalendar;
    // Rows of the published calendar the encoding is defined by.
    QCOMPARE(SpringFestivalTable[1968 - kFirstYear], 130);
    QCOMPARE(SpringFestivalTable[2023 - kFirstYear], 122);
    QCOMPARE(SpringFestivalTable[2024 - kFirstYear], 210);
    QCOMPARE(SpringFestivalTable[2040 - kFirstYear], 212);
    QCOMPARE(LunarYearTable[1968 - kFirstYear], 461653);
    QCOMPARE(LunarYearTable[2023 - kFirstYear], 133557);
    QCOMPARE(LunarYearTable[2024 - kFirstYear], 1206);
    QCOMPARE(LunarYearTable[2025 - kFirstYear], 398510);

    // Impossible dates give no text instead of reading outside a table.
    QCOMPARE(getLunarDateText(2023, 2, 30), QString());
    QCOMPARE(getLunarDateText(2023, 13, 1), QString());
    QCOMPARE(getLunarDateText(2023, 0, 1), QString());
}

void TestLunarCalendar::everyDayAgreesWithIcu()
{
    IcuLunar icu;
    QVERIFY(icu.ok);
    // The range covers 26635 days. The first mismatch ends the test and names the day with both
    // texts.
    for (QDate d(1968, 1, 30); d <= QDate(2040, 12, 31); d = d.addDays(1)) {
        const QString ours = getLunarDateText(d.year(), d.month(), d.day());
        const QString theirs = icu.text(d);
        if (ours != theirs)
            QFAIL(qPrintable(QStringLiteral("%1: %2, ICU %3").arg(d.toString(Qt::ISODate), ours, theirs)));
    }
    QVERIFY(icu.ok);
}

void TestLunarCalendar::weekdayNames()
{
    const QStringList names = {QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                               QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"),
                               QStringLiteral("周日")};
    // Days count from Monday as 1 to Sunday as 7, as QDate::dayOfWeek() does; 0 and 8 give an
    // empty text.
    for (int d = 1; d <= 7; ++d)
        QCOMPARE(getWeekdayName(d), names.at(d - 1));
    QCOMPARE(getWeekdayName(0), QString());
    QCOMPARE(getWeekdayName(8), QString());
}

QTEST_APPLESS_MAIN(TestLunarCalendar)
#include "tst_lunarcalendar.moc"
