/*
 * Checks the month grid of BaseCalendarView: which dates its 42 cells hold, where they sit, how
 * they are marked, and which signals clicks and month steps send. The clock is fixed for the whole
 * run, and it is the only state the tests share, since each builds its own view. The picker tests
 * apply the settings and any selected day first, then fill a month and find cells by date.
 * CalendarUtils' month lengths are checked as well, and a picture of the grid can be saved on
 * request.
 */
#include "schedule/BaseCalendarView.h"
#include "schedule/CalendarUtils.h"
#include "schedule/ItemDate.h"
#include "schedule/ItemWeek.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace
{
// A Wednesday in a month that starts on a Wednesday; its grid runs from 29 April to 9 June.
const QDate kToday(2024, 5, 15);

// The settings the date picker of the course dialogs gives, with past days allowed.
void configurePicker(BaseCalendarView &v, bool badges = false)
{
    v.setDesignSize(QSize(560, 432));
    v.setWeekItemSize(QSize(71, 40));
    v.setDateItemSize(QSize(71, 60));
    v.setDateButtonSize(QSize(48, 48));
    v.setWeekTitleMode(2);
    v.setWeekViewGeometry(32, 0, 497, 40);
    // The list is exactly seven cells of 71 wide (497) and six of 60 high (360), so a full row
    // leaves no gap and the seventh cell does not wrap.
    v.setDateViewGeometry(32, 40, 497, 360);
    v.setWeekTextStyle(28, QStringLiteral("#D9000000"));
    v.setDateTextStyle(28, QStringLiteral("#A6000000"), QStringLiteral("#FFFFFF"));
    v.setOtherMonthTextColor(QStringLiteral("#40000000"));
    v.setShowCourseCount(badges);
    v.setDateImages(QStringLiteral("/res/image/date_popup_select_bg.png"),
                    QStringLiteral("/res/image/date_popup_today_bg.png"));
    v.saveChildGeometries();
    // Comes last, after the title mode, cell size and text style have been set.
    v.fillWeekHeader();
}

// The dates in a grid are consecutive, so at most one cell matches; a day outside the grid gives
// nullptr.
ItemDate *cellOf(const BaseCalendarView &v, const QDate &d)
{
    for (ItemDate *c : v.dateCells())
        if (c->date() == d)
            return c;
    return nullptr;
}

// Looks the cell up on each call, because a click or a step may have filled the grid with another
// month since. A failed lookup ends this helper, not the calling test.
void clickDay(const BaseCalendarView &v, const QDate &d)
{
    ItemDate *c = cellOf(v, d);
    QVERIFY(c);
    QTest::mouseClick(c->dateButton(), Qt::LeftButton);
}
} // namespace

// Qt Test runs the slots in the order declared, and a slot ending in _data supplies the rows for
// the test it is named after.
class TestMonthView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void grids_data();
    void grids();
    void cellsSitInSevenColumns();
    void weekHeaderModes_data();
    void weekHeaderModes();
    void clickOtherMonthDay();
    void clickSelectedDayIsSilent();
    void todayAndSelectionMarks();
    void pastDaysRefused();
    void courseBadges();
    void steppingKeepsSelection();
    void notClickable();
    void daysInMonth_data();
    void daysInMonth();
    void screenshot();
};

void TestMonthView::initTestCase()
{
    CalendarUtils::setNowSource([] { return QDateTime(kToday, QTime(10, 0)); });
}

void TestMonthView::cleanupTestCase()
{
    CalendarUtils::setNowSource({});
}

// The given day is any day of the month, to show that only its month counts. Leading is the number
// of cells before the 1st in weeks that start on Monday, and the last date is always 41 days after
// the first. February 2021 fills just four rows, so the other two hold 1 to 14 March.
void TestMonthView::grids_data()
{
    QTest::addColumn<QDate>("month");
    QTest::addColumn<int>("leading");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    // One month starting on each weekday.
    QTest::newRow("Monday, 28 days") << QDate(2021, 2, 10) << 0 << QDate(2021, 2, 1) << QDate(2021, 3, 14);
    QTest::newRow("Tuesday") << QDate(2022, 3, 1) << 1 << QDate(2022, 2, 28) << QDate(2022, 4, 10);
    QTest::newRow("Wednesday") << QDate(2023, 3, 31) << 2 << QDate(2023, 2, 27) << QDate(2023, 4, 9);
    QTest::newRow("Thursday") << QDate(2022, 9, 15) << 3 << QDate(2022, 8, 29) << QDate(2022, 10, 9);
    QTest::newRow("Friday") << QDate(2022, 4, 2) << 4 << QDate(2022, 3, 28) << QDate(2022, 5, 8);
    QTest::newRow("Saturday") << QDate(2022, 1, 9) << 5 << QDate(2021, 12, 27) << QDate(2022, 2, 6);
    // The longest case: six leading days and 31 of the month make 37 cells, more than five rows
    // can hold.
    QTest::newRow("Sunday, 31 days") << QDate(2023, 1, 20) << 6 << QDate(2022, 12, 26) << QDate(2023, 2, 5);
    QTest::newRow("leap February") << QDate(2024, 2, 29) << 3 << QDate(2024, 1, 29) << QDate(2024, 3, 10);
}

void TestMonthView::grids()
{
    QFETCH(QDate, month);
    QFETCH(int, leading);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    BaseCalendarView v;
    configurePicker(v);
    v.fillMonth(month);
    QCOMPARE(v.shownMonthStart(), QDate(month.year(), month.month(), 1));
    const QList<ItemDate *> cells = v.dateCells();
    QCOMPARE(cells.size(), 42);
    QCOMPARE(cells.first()->date(), first);
    QCOMPARE(cells.last()->date(), last);
    for (int i = 0; i < cells.size(); ++i) {
        QCOMPARE(cells.at(i)->date(), first.addDays(i));
        // Qt counts Monday as 1 and Sunday as 7, so column 0 must be a Monday.
        QCOMPARE(cells.at(i)->date().dayOfWeek(), i % 7 + 1);
        // Comparing month numbers without the year is enough, as 42 days cannot reach the same
        // month of another year.
        const bool inMonth = cells.at(i)->date().month() == month.month();
        // Holds both ways: each day of the month lies in this range, and no cell in the range
        // belongs to another month.
        QCOMPARE(inMonth, i >= leading && i < leading + month.daysInMonth());
        QCOMPARE(cells.at(i)->textColor(), inMonth ? QStringLiteral("#A6000000") : QStringLiteral("#40000000"));
        QCOMPARE(cells.at(i)->dateButton()->text(), QString::number(cells.at(i)->date().day()));
    }
    // A second fill replaces the cells rather than adding to them.
    v.fillMonth(month.addMonths(1));
    QCOMPARE(v.dateCells().size(), 42);
    // The list's own items are counted too, so that none stay behind from the first fill.
    QCOMPARE(v.dateList()->count(), 42);
}

void TestMonthView::cellsSitInSevenColumns()
{
    QWidget host;
    // The host owns the view and deletes it when the test ends.
    auto *v = new BaseCalendarView(&host);
    configurePicker(*v);
    v->fillMonth(kToday);
    host.resize(560, 432);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // At the design size seven cells fill a row exactly; scaled, the grid stays seven by six.
    for (const float f : {1.0f, 0.75f}) {
        v->resize(int(560 * f), int(432 * f));
        // The cells may be laid out only after the resize has been processed, so their width is
        // waited for. At 0.75 it is 53, cut down from 53.25.
        QTRY_COMPARE(v->dateCells().at(0)->width(), int(71 * f));
        const QList<ItemDate *> cells = v->dateCells();
        for (int i = 0; i < 42; ++i) {
            // The first row sets the x of each column and the first cell of a row sets its y. Cell
            // 17, for example, must share its x with cell 3 and its y with cell 14.
            QCOMPARE(cells.at(i)->x(), cells.at(i % 7)->x());
            QCOMPARE(cells.at(i)->y(), cells.at((i / 7) * 7)->y());
            // Neighbours must touch, without gap or overlap, first across and then down.
            if (i % 7)
                QCOMPARE(cells.at(i)->x(), cells.at(i - 1)->x() + cells.at(i - 1)->width());
            if (i >= 7)
                QCOMPARE(cells.at(i)->y(), cells.at(i - 7)->y() + cells.at(i - 7)->height());
        }
        QCOMPARE(v->weekCells().size(), 7);
        QCOMPARE(v->weekCells().at(6)->y(), v->weekCells().at(0)->y());
        // The button inside the cell scales as well: 48 becomes 36 at 0.75.
        QCOMPARE(cells.at(0)->dateButton()->width(), int(std::ceil(48 * f)));
    }
    // Still at the last factor, 0.75: 32, 40 and 360 give 24, 30 and 270, and the width of 372.75
    // becomes 373, enough for seven cells of 53 but not for eight.
    QCOMPARE(v->dateList()->geometry(), QRect(24, 30, 373, 270));
}

void TestMonthView::weekHeaderModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("monday");
    QTest::addColumn<QString>("sunday");
    QTest::newRow("0") << 0 << QStringLiteral("周一") << QStringLiteral("周日");
    QTest::newRow("1") << 1 << QStringLiteral("星期一") << QStringLiteral("星期日");
    QTest::newRow("2") << 2 << QStringLiteral("一") << QStringLiteral("日");
    QTest::newRow("3") << 3 << QStringLiteral("一") << QStringLiteral("日");
}

void TestMonthView::weekHeaderModes()
{
    QFETCH(int, mode);
    QFETCH(QString, monday);
    QFETCH(QString, sunday);
    BaseCalendarView v;
    v.setWeekTitleMode(mode);
    v.fillWeekHeader();
    // Filled twice on purpose: the header must still have seven cells, not fourteen.
    v.fillWeekHeader();
    const QList<ItemWeek *> cells = v.weekCells();
    QCOMPARE(cells.size(), 7);
    QCOMPARE(cells.first()->text(), monday);
    QCOMPARE(cells.last()->text(), sunday);
}

// Clicking a grey day does two things at once: it turns the grid to that day's month and selects
// the day. Both signals carry the clicked day itself, not the first of the month.
void TestMonthView::clickOtherMonthDay()
{
    BaseCalendarView v;
    configurePicker(v);
    v.setSelectedDate(kToday);
    v.fillMonth(kToday);
    v.show();
    QSignalSpy month(&v, &BaseCalendarView::signalMonthChage);
    QSignalSpy select(&v, &BaseCalendarView::signalSelectDate);
    const QDate grey(2024, 4, 29); // first cell of May 2024
    clickDay(v, grey);
    QCOMPARE(month.count(), 1);
    QCOMPARE(month.at(0).at(0).toDate(), grey);
    QCOMPARE(select.count(), 1);
    QCOMPARE(select.at(0).at(0).toDate(), grey);
    QCOMPARE(v.shownMonthStart(), QDate(2024, 4, 1));
    QCOMPARE(v.selected(), grey);
    // Searched for again, since the grid now shows April; there the 29th is an ordinary day and
    // bears the selection mark.
    QCOMPARE(cellOf(v, grey)->picture(), QStringLiteral("/res/image/date_popup_select_bg.png"));
}

void TestMonthView::clickSelectedDayIsSilent()
{
    BaseCalendarView v;
    configurePicker(v);
    v.setSelectedDate(QDate(2024, 5, 20));
    v.fillMonth(kToday);
    v.show();
    QSignalSpy month(&v, &BaseCalendarView::signalMonthChage);
    QSignalSpy select(&v, &BaseCalendarView::signalSelectDate);
    // Clicking the day already selected changes nothing, so no signal may go out; a different day
    // of the same month reports a selection but no month change.
    clickDay(v, QDate(2024, 5, 20));
    QCOMPARE(select.count(), 0);
    QCOMPARE(month.count(), 0);
    clickDay(v, QDate(2024, 5, 21));
    QCOMPARE(select.count(), 1);
    QCOMPARE(month.count(), 0);
    QCOMPARE(cellOf(v, QDate(2024, 5, 20))->picture(), QString());
}

// A cell that is both today and selected shows the selection picture; the today picture appears
// once another day is selected.
void TestMonthView::todayAndSelectionMarks()
{
    BaseCalendarView v;
    configurePicker(v);
    v.setSelectedDate(kToday);
    v.fillMonth(kToday);
    v.show();
    ItemDate *today = cellOf(v, kToday);
    QCOMPARE(today->picture(), QStringLiteral("/res/image/date_popup_select_bg.png"));
    QCOMPARE(today->textColor(), QStringLiteral("#FFFFFF"));
    QVERIFY(today->dateButton()->styleSheet().contains(QStringLiteral("url(:/res/image/date_popup_select_bg.png)")));

    clickDay(v, QDate(2024, 5, 3));
    // The pointer from before the click is still used here, as a selection within the shown month
    // does not turn the grid.
    QCOMPARE(today->picture(), QStringLiteral("/res/image/date_popup_today_bg.png"));
    QCOMPARE(today->textColor(), QStringLiteral("#A6000000"));
    QCOMPARE(cellOf(v, QDate(2024, 5, 3))->picture(), QStringLiteral("/res/image/date_popup_select_bg.png"));
    int marked = 0;
    for (ItemDate *c : v.dateCells())
        marked += c->picture().isEmpty() ? 0 : 1;
    // One mark for today and one for the 3rd: the old selection leaves no third.
    QCOMPARE(marked, 2);

    // Today shown as a grey day of the next month's grid carries no picture.
    v.fillMonth(QDate(2024, 4, 1));
    // April 2024 starts on a Monday, so its grid ends on 12 May and the lookup gives nullptr; the
    // test for null has to come before the picture is read.
    QVERIFY(cellOf(v, kToday) == nullptr || cellOf(v, kToday)->picture().isEmpty());
    v.fillMonth(QDate(2024, 6, 1));
    // June 2024 starts on a Saturday, so five grey days of May come first, beginning with the
    // 27th.
    QVERIFY(cellOf(v, QDate(2024, 5, 27)));
    QCOMPARE(cellOf(v, QDate(2024, 5, 27))->picture(), QString());
}

void TestMonthView::pastDaysRefused()
{
    BaseCalendarView v;
    configurePicker(v);
    v.setPastDatesSelectable(false);
    v.setSelectedDate(kToday);
    v.fillMonth(kToday);
    QSignalSpy select(&v, &BaseCalendarView::signalSelectDate);
    // The line runs between yesterday and today: today itself can still be chosen.
    QVERIFY(!cellOf(v, kToday.addDays(-1))->dateButton()->isEnabled());
    QVERIFY(cellOf(v, kToday)->dateButton()->isEnabled());
    QVERIFY(cellOf(v, kToday.addDays(1))->dateButton()->isEnabled());
    // Calls the slot directly, past the disabled button, to show that the view refuses past days
    // by itself, both inside the shown grid and far outside it.
    v.onDateSelect(kToday.addDays(-1));
    v.onDateSelect(QDate(2023, 1, 1));
    QCOMPARE(select.count(), 0);
    QCOMPARE(v.selected(), kToday);
    v.onDateSelect(kToday.addDays(2));
    QCOMPARE(select.count(), 1);
}

void TestMonthView::courseBadges()
{
    BaseCalendarView v;
    configurePicker(v, true);
    v.fillMonth(kToday);
    // Children of a hidden window never count as visible, so the view must be shown before the
    // badges are checked.
    v.show();
    // Only a count above zero earns a badge; zero and negative counts are treated like a day
    // without courses.
    v.setCourseCounts({{QDate(2024, 5, 6), 3}, {QDate(2024, 5, 7), 0}, {QDate(2024, 5, 8), -2}});
    for (ItemDate *c : v.dateCells()) {
        const bool badge = c->date() == QDate(2024, 5, 6);
        QCOMPARE(c->courseBadge()->isVisible(), badge);
        if (badge)
            QCOMPARE(c->courseBadge()->text(), QStringLiteral("3节"));
    }
    // New counts replace the old ones.
    v.setCourseCounts({{QDate(2024, 5, 9), 1}});
    QVERIFY(!cellOf(v, QDate(2024, 5, 6))->courseBadge()->isVisible());
    QCOMPARE(cellOf(v, QDate(2024, 5, 9))->courseBadge()->text(), QStringLiteral("1节"));
    // A new month starts without badges until counts come.
    v.showNextMonth();
    for (ItemDate *c : v.dateCells())
        QVERIFY(!c->courseBadge()->isVisible());

    // Without the badge switch a count shows nothing.
    BaseCalendarView plain;
    configurePicker(plain, false);
    plain.fillMonth(kToday);
    // Shown as well, so that the missing badge is due to the switch and not to a hidden window.
    plain.show();
    plain.setCourseCounts({{QDate(2024, 5, 6), 3}});
    QVERIFY(!cellOf(plain, QDate(2024, 5, 6))->courseBadge()->isVisible());
}

// Steps from May 2024 to June, back to June 2023, on to June 2024 and back to May. Each step
// signals the first of its new month, and none touches the selected day.
void TestMonthView::steppingKeepsSelection()
{
    BaseCalendarView v;
    configurePicker(v);
    // The 31st does not exist in June, so this also shows that stepping does not move the
    // selection to fit a shorter month.
    v.setSelectedDate(QDate(2024, 5, 31));
    v.fillMonth(kToday);
    QSignalSpy month(&v, &BaseCalendarView::signalMonthChage);
    QSignalSpy select(&v, &BaseCalendarView::signalSelectDate);
    v.showNextMonth();
    QCOMPARE(v.shownMonthStart(), QDate(2024, 6, 1));
    QCOMPARE(month.takeFirst().at(0).toDate(), QDate(2024, 6, 1));
    // The 31st of May is a grey day of June's grid now: no mark.
    QCOMPARE(cellOf(v, QDate(2024, 5, 31))->picture(), QString());
    v.showPreviousYear();
    QCOMPARE(month.takeFirst().at(0).toDate(), QDate(2023, 6, 1));
    v.showNextYear();
    v.showPreviousMonth();
    // The last two steps each left an entry in the spy; the newest belongs to May.
    QCOMPARE(month.takeLast().at(0).toDate(), QDate(2024, 5, 1));
    // The selection was remembered all along, so its mark returns with its month.
    QCOMPARE(cellOf(v, QDate(2024, 5, 31))->picture(), QStringLiteral("/res/image/date_popup_select_bg.png"));
    QCOMPARE(select.count(), 0);
    QCOMPARE(v.selected(), QDate(2024, 5, 31));
}

void TestMonthView::notClickable()
{
    BaseCalendarView v;
    configurePicker(v);
    v.setDateClickable(false);
    v.setSelectedDate(kToday);
    v.fillMonth(kToday);
    v.show();
    QVERIFY(v.dateList()->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(v.weekList()->testAttribute(Qt::WA_TransparentForMouseEvents));
    for (ItemDate *c : v.dateCells())
        QVERIFY(!c->dateButton()->isEnabled());
    QSignalSpy select(&v, &BaseCalendarView::signalSelectDate);
    // The event goes straight to the button, so here it is the disabled state that stops it, not
    // the list's transparency for the mouse.
    clickDay(v, QDate(2024, 5, 20));
    QCOMPARE(select.count(), 0);
    QCOMPARE(v.selected(), kToday);
}

// A century year is a leap year only if 400 divides it, so February has 29 days in 2000 but 28 in
// 1900. Months outside 1 to 12 give 30.
void TestMonthView::daysInMonth_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("days");
    QTest::newRow("2000-02") << 2000 << 2 << 29;
    QTest::newRow("2024-02") << 2024 << 2 << 29;
    QTest::newRow("1900-02") << 1900 << 2 << 28;
    QTest::newRow("2023-02") << 2023 << 2 << 28;
    QTest::newRow("April") << 2023 << 4 << 30;
    QTest::newRow("November") << 2023 << 11 << 30;
    QTest::newRow("December") << 2023 << 12 << 31;
    QTest::newRow("January") << 2023 << 1 << 31;
    QTest::newRow("month 13") << 2023 << 13 << 30;
    QTest::newRow("month 0") << 2023 << 0 << 30;
}

void TestMonthView::daysInMonth()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, days);
    QCOMPARE(CalendarUtils::daysInMonth(year, month), days);
    if (month >= 1 && month <= 12)
        QCOMPARE(CalendarUtils::isLeapYear(year), QDate::isLeapYear(year));
}

void TestMonthView::screenshot()
{
    const QByteArray dir = qgetenv("LUMORA_SHOT_DIR");
    // Without the variable the test is skipped and counts neither as passed nor as failed.
    if (dir.isEmpty())
        QSKIP("LUMORA_SHOT_DIR is not set");
    QWidget host;
    host.setStyleSheet(QStringLiteral("background:#FFFFFF;"));
    auto *v = new BaseCalendarView(&host);
    configurePicker(*v);
    v->setSelectedDate(QDate(2024, 5, 20));
    v->fillMonth(kToday);
    host.resize(560, 432);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // At the design size a cell is 71 wide; waiting for that keeps the picture from being taken
    // before the cells are laid out.
    QTRY_COMPARE(v->dateCells().at(0)->width(), 71);
    // The folder must already exist, because saving does not create it; a failed write fails the
    // test.
    QVERIFY(host.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("month-view.png"))));
}

QTEST_MAIN(TestMonthView)
#include "tst_monthview.moc"
