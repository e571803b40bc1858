/*
 * Clicks through a SelectCalendarPopup as a user would and checks its title, its selected day and
 * whether the confirm signal fired. The clock is fixed once for the whole run, because the day the
 * popup starts on and the line between past and coming days both come from it. Each test gets a
 * fresh host window with the popup as its child. Tests find a day's cell by date and a button by
 * object name, click it, then read the state back from the popup.
 */
#include "schedule/BaseCalendarView.h"
#include "schedule/CalendarUtils.h"
#include "schedule/ItemDate.h"
#include "schedule/SelectCalendarPopup.h"
#include "support/PointerInput.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace
{
const QDate kToday(2024, 3, 13);

// Searches the grid now shown, including grey days of the neighbouring months, and gives nullptr
// for a day outside it. March 2024 runs from 26 February to 7 April here, so 1 April is found
// without turning the month.
ItemDate *cellOf(SelectCalendarPopup *p, QDate d)
{
    for (ItemDate *c : p->calendar()->dateCells())
        if (c->date() == d)
            return c;
    return nullptr;
}
} // namespace

// The course dialogs' date popup on a fixed day, driven by clicks; it reports only on confirm.
class TestDatePopup : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_host;
    // Owned by the host widget, so resetting m_host deletes it; init sets the pointer anew for the
    // next test.
    SelectCalendarPopup *m_popup = nullptr;

    QPushButton *button(const char *name) const { return m_popup->findChild<QPushButton *>(QLatin1String(name)); }
    // Clicks the cell's inner button, since that is what takes the mouse. If the day is not in the
    // grid, the check fails the test but returns only from this helper, not from its caller.
    void clickDay(QDate d)
    {
        ItemDate *c = cellOf(m_popup, d);
        QVERIFY2(c, qPrintable(d.toString(Qt::ISODate)));
        QTest::mouseClick(c->dateButton(), Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase()
    {
        CalendarUtils::setNowSource([] { return QDateTime(kToday, QTime(10, 0)); });
    }
    void cleanupTestCase() { CalendarUtils::setNowSource({}); }

    void init()
    {
        m_host = std::make_unique<QWidget>();
        m_host->resize(1200, 900);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        m_popup = new SelectCalendarPopup(m_host.get());
        // The popup is a window of its own, so its position is in screen coordinates. Keeping it
        // near the host's top left leaves the far corner free for a press outside.
        m_popup->move(m_host->mapToGlobal(QPoint(20, 20)));
        m_popup->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_popup));
    }
    void cleanup() { m_host.reset(); }

    void startsOnToday()
    {
        QCOMPARE(m_popup->selectedDate(), kToday);
        QCOMPARE(m_popup->title(), QStringLiteral("2024年03月"));
        QCOMPARE(cellOf(m_popup, kToday)->picture(), QStringLiteral("/res/image/date_popup_select_bg.png"));
    }

    // The same click is tried twice: refused at first, it takes effect once past days are allowed,
    // without the month being filled again by the test. Selecting alone must not confirm.
    void pastDays()
    {
        QSignalSpy confirmed(m_popup, &SelectCalendarPopup::signalSelectDate);
        const QDate yesterday = kToday.addDays(-1);
        clickDay(yesterday);
        QCOMPARE(m_popup->selectedDate(), kToday);
        m_popup->setPastDatesSelectable(true);
        clickDay(yesterday);
        QCOMPARE(m_popup->selectedDate(), yesterday);
        QCOMPARE(confirmed.count(), 0);
    }

    void clickThenPressOutside()
    {
        QSignalSpy confirmed(m_popup, &SelectCalendarPopup::signalSelectDate);
        clickDay(QDate(2024, 3, 20));
        QCOMPARE(m_popup->selectedDate(), QDate(2024, 3, 20));
        // A press beside the popup, on the window below it, closes it.
        PointerInput::click(m_host.get(), QPoint(1100, 850));
        // The closing is waited for, not read at once. The clicked day stays selected in the popup
        // although it was not reported.
        QTRY_VERIFY(!m_popup->isVisible());
        QCOMPARE(confirmed.count(), 0);
        QCOMPARE(m_popup->selectedDate(), QDate(2024, 3, 20));
    }

    void confirmReportsTheClickedDay()
    {
        QSignalSpy confirmed(m_popup, &SelectCalendarPopup::signalSelectDate);
        // A grey day of the next month turns the grid to that month.
        clickDay(QDate(2024, 4, 1));
        QCOMPARE(m_popup->title(), QStringLiteral("2024年04月"));
        QTest::mouseClick(button("btnConfirmDate"), Qt::LeftButton);
        QCOMPARE(confirmed.count(), 1);
        QCOMPARE(confirmed.last().at(0).toDate(), QDate(2024, 4, 1));
        QVERIFY(m_popup->isVisible()); // the owner hides it
    }

    // Going back to today undoes both the two month steps and the selection of the 28th, yet
    // reports nothing.
    void backToToday()
    {
        QSignalSpy confirmed(m_popup, &SelectCalendarPopup::signalSelectDate);
        clickDay(QDate(2024, 3, 28));
        QTest::mouseClick(button("btnNextMonth"), Qt::LeftButton);
        QTest::mouseClick(button("btnNextMonth"), Qt::LeftButton);
        QCOMPARE(m_popup->title(), QStringLiteral("2024年05月"));
        QCOMPARE(m_popup->selectedDate(), QDate(2024, 3, 28)); // stepping keeps the selection
        QTest::mouseClick(button("btnBackToday"), Qt::LeftButton);
        QCOMPARE(m_popup->title(), QStringLiteral("2024年03月"));
        QCOMPARE(m_popup->calendar()->shownMonthStart(), QDate(2024, 3, 1));
        QCOMPARE(m_popup->selectedDate(), kToday);
        QCOMPARE(cellOf(m_popup, kToday)->picture(), QStringLiteral("/res/image/date_popup_select_bg.png"));
        QCOMPARE(confirmed.count(), 0);
    }

    // Each row starts from March 2024. Three steps back pass February and January to December
    // 2023; ten steps forward reach December with the ninth and January 2025 with the tenth.
    void steps_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("title");
        QTest::newRow("next year from March") << QStringList{"btnNextYear"} << QStringLiteral("2025年03月");
        QTest::newRow("last year") << QStringList{"btnLastYear"} << QStringLiteral("2023年03月");
        QTest::newRow("back over the new year")
            << QStringList{"btnLastMonth", "btnLastMonth", "btnLastMonth"} << QStringLiteral("2023年12月");
        QTest::newRow("forward over the new year")
            << QStringList(QVector<QString>(10, QStringLiteral("btnNextMonth")).toList()) << QStringLiteral("2025年01月");
    }

    void steps()
    {
        QFETCH(QStringList, buttons);
        QFETCH(QString, title);
        for (const QString &b : buttons)
            QTest::mouseClick(button(qPrintable(b)), Qt::LeftButton);
        QCOMPARE(m_popup->title(), title);
        QCOMPARE(m_popup->selectedDate(), kToday);
    }

    // The popup and its calendar may disagree: the popup returns the past day it was given, while
    // the calendar, which refuses past days, keeps today selected and marked.
    void setSelectedPastDayWhileRefused()
    {
        const QDate past(2024, 3, 2);
        m_popup->setSelectedDate(past);
        QCOMPARE(m_popup->selectedDate(), past);
        QCOMPARE(m_popup->calendar()->selected(), kToday);
        QCOMPARE(cellOf(m_popup, kToday)->picture(), QStringLiteral("/res/image/date_popup_select_bg.png"));
    }
};

QTEST_MAIN(TestDatePopup)
#include "tst_datepopup.moc"
