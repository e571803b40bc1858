/*
 * Tests the clock and calendar tiles against a clock the tests control. CalendarUtils is given a
 * source that returns g_now, so a test sets the date, builds a tile and reads its texts, or moves
 * g_now while the tile is up and waits for it to catch up. Sizes and fonts are checked at the
 * design size of 960 x 510 and at smaller scales. g_now is shared and keeps its last value from
 * one test to the next.
 */
#include "schedule/BaseCalendarView.h"
#include "schedule/CalendarUtils.h"
#include "schedule/ItemDate.h"
#include "tiles/CalendarWidgets.h"
#include "tiles/ClockWidget.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace
{
// The time the tiles read; tests move it.
QDateTime g_now;

// The prefix and the closing semicolon make the match exact: px(18) finds neither 118px nor 180px.
QString px(int n)
{
    return QStringLiteral("font-size: %1px;").arg(n);
}
} // namespace

// clockKeepsOneTick and the two font tests set no time of their own and run with the one left
// behind, so they must not expect a particular date.
class TestTimeTiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void timeText_data();
    void timeText();
    void clockShowsTimeAndDate();
    void clockWeekdayFromTheDate_data();
    void clockWeekdayFromTheDate();
    void clockFollowsChangeOfDay();
    void clockKeepsOneTick();
    void clockFontsFollowScale();
    void cardTexts_data();
    void cardTexts();
    void calendarTileShowsItsDay();
    void calendarFollowsChangeOfDay();
    void calendarFontsFollowScale();
};

void TestTimeTiles::initTestCase()
{
    // Weekday names of this locale are not 周一…; the clock must still mark the day.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    g_now = QDateTime(QDate(2022, 8, 11), QTime(9, 5, 7));
    // The lambda reads g_now at each call, so a plain assignment is enough to move the time for
    // tiles that already exist.
    CalendarUtils::setNowSource([] { return g_now; });
}

void TestTimeTiles::cleanupTestCase()
{
    CalendarUtils::setNowSource({});
}

// Each part has two digits and each colon two spaces on both sides.
void TestTimeTiles::timeText_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("morning") << QTime(9, 5, 7) << QStringLiteral("09  :  05  :  07");
    QTest::newRow("midnight") << QTime(0, 0, 0) << QStringLiteral("00  :  00  :  00");
    QTest::newRow("evening, 24 hours") << QTime(23, 59, 59) << QStringLiteral("23  :  59  :  59");
}

void TestTimeTiles::timeText()
{
    QFETCH(QTime, time);
    QFETCH(QString, text);
    QCOMPARE(ClockWidget::timeText(time), text);
}

void TestTimeTiles::clockShowsTimeAndDate()
{
    g_now = QDateTime(QDate(2022, 8, 11), QTime(9, 5, 7));
    ClockWidget clock(nullptr, nullptr);
    // The timer does not exist until the clock is shown.
    QVERIFY(!clock.tickTimer());
    clock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&clock));
    QCOMPARE(clock.timeShown(), QStringLiteral("09  :  05  :  07"));
    QCOMPARE(clock.dateShown(), QStringLiteral("2022-08-11"));
    // A tick reads the time anew and does not count up, so one tick is enough to go from 07 to 09.
    g_now = g_now.addSecs(2);
    QTRY_COMPARE(clock.timeShown(), QStringLiteral("09  :  05  :  09"));
}

void TestTimeTiles::clockWeekdayFromTheDate_data()
{
    QTest::addColumn<QDate>("date");
    for (int i = 0; i < 7; ++i) {
        const QDate d = QDate(2024, 3, 11).addDays(i); // a Monday first
        QTest::newRow(qPrintable(d.toString(Qt::ISODate))) << d;
    }
}

void TestTimeTiles::clockWeekdayFromTheDate()
{
    QFETCH(QDate, date);
    g_now = QDateTime(date, QTime(14, 0));
    ClockWidget clock(nullptr, nullptr);
    clock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&clock));
    QCOMPARE(clock.highlightedWeekday(), date.dayOfWeek());
    // Goes through all seven labels, so a second mark left on a wrong day fails too. Label numbers
    // follow QDate: 1 is Monday, 7 is Sunday.
    for (int d = 1; d <= 7; ++d) {
        const QString style = clock.weekdayLabel(d)->styleSheet();
        QCOMPARE(style.contains(QStringLiteral("#D35555")), d == date.dayOfWeek());
        QCOMPARE(style.contains(QStringLiteral("border-radius: 25px;")), d == date.dayOfWeek());
    }
    // At the design size the mark is a 50 x 50 circle.
    QCOMPARE(clock.weekdayLabel(date.dayOfWeek())->size(), QSize(50, 50));
}

// The three dates are a Friday, a Saturday and a Sunday. Each jump waits for the date alone;
// weekday and time are then read at once, so they must change in the same tick.
void TestTimeTiles::clockFollowsChangeOfDay()
{
    g_now = QDateTime(QDate(2024, 2, 9), QTime(23, 59, 59));
    ClockWidget clock(nullptr, nullptr);
    clock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&clock));
    QCOMPARE(clock.dateShown(), QStringLiteral("2024-02-09"));
    QCOMPARE(clock.highlightedWeekday(), 5);
    // Past midnight.
    g_now = QDateTime(QDate(2024, 2, 10), QTime(0, 0, 1));
    QTRY_COMPARE(clock.dateShown(), QStringLiteral("2024-02-10"));
    QCOMPARE(clock.highlightedWeekday(), 6);
    // Woken from a sleep through the first hour, or the clock set ahead: the date still follows.
    g_now = QDateTime(QDate(2024, 3, 10), QTime(15, 30, 0));
    QTRY_COMPARE(clock.dateShown(), QStringLiteral("2024-03-10"));
    QCOMPARE(clock.highlightedWeekday(), 7);
    QCOMPARE(clock.timeShown(), QStringLiteral("15  :  30  :  00"));
}

// Resizing must neither replace the timer nor add another, or the clock would update more than
// once a second.
void TestTimeTiles::clockKeepsOneTick()
{
    ClockWidget clock(nullptr, nullptr);
    clock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&clock));
    QTimer *tick = clock.tickTimer();
    QVERIFY(tick);
    // The heights keep the 960 : 510 proportion in whole numbers; 720 gives 382, from 382.5.
    for (int w : {480, 960, 720, 1920})
        clock.resize(w, w * 510 / 960);
    QCOMPARE(clock.tickTimer(), tick);
    QCOMPARE(clock.findChildren<QTimer *>().size(), 1);
    QVERIFY(tick->isActive());
    QCOMPARE(tick->interval(), 1000);
    int ticks = 0;
    connect(tick, &QTimer::timeout, &clock, [&ticks] { ++ticks; });
    QTRY_VERIFY(ticks >= 1);
}

void TestTimeTiles::clockFontsFollowScale()
{
    ClockWidget clock(nullptr, nullptr);
    clock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&clock));
    QVERIFY(clock.timeLabel()->styleSheet().contains(px(108)));
    QCOMPARE(clock.timeLabel()->geometry(), QRect(152, 169, 622, 103));
    clock.resize(600, 319); // 0.625 of the design width
    // 108 x 0.625 is 67.5, cut to 67; the radius of the mark goes from 25 to 15 in the same way,
    // from 15.625.
    QVERIFY(clock.timeLabel()->styleSheet().contains(px(67)));
    QVERIFY(clock.weekdayLabel(1)->styleSheet().contains(px(18)));
    QVERIFY(clock.weekdayLabel(g_now.date().dayOfWeek())->styleSheet().contains(QStringLiteral("border-radius: 15px;")));
    // Cutting the scaled size would give 388 x 64. The expected 389 x 65 results when the last
    // pixel column and row are scaled: 773 becomes 483 and 271 becomes 169, and with the corner at
    // 95, 105 that spans 389 by 65.
    QCOMPARE(clock.timeLabel()->geometry(), QRect(95, 105, 389, 65));
}

void TestTimeTiles::cardTexts_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("yearMonth");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("week");
    QTest::addColumn<QString>("days");
    // 11 August is day 212 + 11 = 223 of a common year. The week text is the lunar date, two
    // spaces and the weekday.
    QTest::newRow("2022-08-11") << QDate(2022, 8, 11) << QStringLiteral("2022年8月") << QStringLiteral("11")
                                << QStringLiteral("七月十四  周四") << QStringLiteral("第223天  第32周");
    // On the first day of a lunar month the month stands alone, without a day.
    QTest::newRow("new year's day") << QDate(2024, 2, 10) << QStringLiteral("2024年2月") << QStringLiteral("10")
                                    << QStringLiteral("正月  周六") << QStringLiteral("第41天  第6周");
    // ISO weeks: the first days of 2023 belong to the last week of 2022.
    QTest::newRow("ISO week 52") << QDate(2023, 1, 1) << QStringLiteral("2023年1月") << QStringLiteral("1")
                                 << QStringLiteral("腊月初十  周日") << QStringLiteral("第1天  第52周");
    // ISO weeks at the other end: this Tuesday shares its week with Thursday 2 January 2025, so it
    // counts as week 1.
    QTest::newRow("last day of a leap year") << QDate(2024, 12, 31) << QStringLiteral("2024年12月") << QStringLiteral("31")
                              << QStringLiteral("腊月  周二") << QStringLiteral("第366天  第1周");
    // Outside the lunar tables the weekday still shows.
    QTest::newRow("before the tables") << QDate(1960, 5, 1) << QStringLiteral("1960年5月") << QStringLiteral("1")
                                       << QStringLiteral("  周日") << QStringLiteral("第122天  第17周");
}

// The tile is never shown: its texts are ready after construction, so g_now has to be set before
// that.
void TestTimeTiles::cardTexts()
{
    QFETCH(QDate, date);
    QFETCH(QString, yearMonth);
    QFETCH(QString, day);
    QFETCH(QString, week);
    QFETCH(QString, days);
    g_now = QDateTime(date, QTime(8, 0));
    CalendarWidgets tile(nullptr, nullptr);
    const CalendarWidgets::CardTexts t = tile.shownTexts();
    QCOMPARE(t.date, yearMonth);
    QCOMPARE(t.day, day);
    QCOMPARE(t.week, week);
    QCOMPARE(t.days, days);
}

void TestTimeTiles::calendarTileShowsItsDay()
{
    g_now = QDateTime(QDate(2022, 8, 11), QTime(8, 0));
    CalendarWidgets tile(nullptr, nullptr);
    tile.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tile));
    BaseCalendarView *grid = tile.monthView();
    QCOMPARE(grid->shownMonthStart(), QDate(2022, 8, 1));
    QCOMPARE(grid->selected(), QDate(2022, 8, 11));
    QVERIFY(grid->dateList()->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QList<ItemDate *> cells = grid->dateCells();
    // Six weeks of seven days. August 2022 begins on a Monday, so its 31 days come first and the
    // last 11 cells belong to September.
    QCOMPARE(cells.size(), 42);
    QCOMPARE(cells.first()->date(), QDate(2022, 8, 1)); // a Monday
    for (ItemDate *c : cells) {
        QVERIFY(!c->dateButton()->isEnabled());
        // Today alone carries the picture. The other month's cells are hidden by a text colour
        // with zero alpha, as Qt reads eight digits as alpha, red, green, blue.
        const bool isToday = c->date() == QDate(2022, 8, 11);
        QCOMPARE(c->picture(), isToday ? QStringLiteral("/res/image/icon_calendar_curbg.png") : QString());
        // Days of the neighbouring months are invisible.
        QCOMPARE(c->textColor(), c->date().month() == 8 ? QStringLiteral("#FFFFFF") : QStringLiteral("#00000000"));
    }
    // A click on the grid selects nothing.
    QTest::mouseClick(cells.at(20)->dateButton(), Qt::LeftButton);
    // Cell 20 is 21 August, a day of the shown month other than today, so a selection that got
    // through would show here.
    QCOMPARE(grid->selected(), QDate(2022, 8, 11));
    QCOMPARE(grid->geometry(), QRect(390, 0, 510, 450));
}

// The jump crosses a month, so the grid has to change its month as well as its selected day. After
// the wait for shownDay the rest is read at once and must belong to the same update.
void TestTimeTiles::calendarFollowsChangeOfDay()
{
    g_now = QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59));
    CalendarWidgets tile(nullptr, nullptr);
    tile.show();
    QCOMPARE(tile.shownTexts().week, QStringLiteral("腊月廿一  周三"));
    g_now = QDateTime(QDate(2024, 2, 10), QTime(7, 0)); // woken after days asleep
    QTRY_COMPARE(tile.shownDay(), QDate(2024, 2, 10));
    QCOMPARE(tile.shownTexts().week, QStringLiteral("正月  周六"));
    QCOMPARE(tile.shownTexts().date, QStringLiteral("2024年2月"));
    QCOMPARE(tile.monthView()->shownMonthStart(), QDate(2024, 2, 1));
    QCOMPARE(tile.monthView()->selected(), QDate(2024, 2, 10));
}

void TestTimeTiles::calendarFontsFollowScale()
{
    CalendarWidgets tile(nullptr, nullptr);
    tile.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tile));
    QLabel *day = tile.findChild<QLabel *>(QStringLiteral("lbDay"));
    QLabel *week = tile.findChild<QLabel *>(QStringLiteral("lbWeek"));
    QVERIFY(day && week);
    QVERIFY(day->styleSheet().contains(px(140)));
    // Exactly half the design size, so 140 becomes 70.
    tile.resize(480, 255);
    QVERIFY(day->styleSheet().contains(px(70)));
    QVERIFY(week->styleSheet().contains(px(18)));
    // The month grid scales with the card.
    QCOMPARE(tile.monthView()->geometry(), QRect(195, 0, 255, 225));
    // The cells may get their new width later than the grid itself, hence the wait.
    QTRY_COMPARE(tile.monthView()->dateCells().at(0)->width(), 34);
}

QTEST_MAIN(TestTimeTiles)
#include "tst_timetiles.moc"
