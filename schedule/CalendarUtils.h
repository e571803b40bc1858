#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>

#include <functional>

// Month-grid and date helpers of the schedule, and the one clock that every calendar and clock
// widget reads, so that tests can put the widgets on any day.
class CalendarUtils final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalendarUtils)
public:
    static CalendarUtils *instance();

    // A month outside 1 to 12 counts 30 days.
    static int daysInMonth(int year, int month);
    static bool isLeapYear(int year);

    // The local time the widgets show; the system clock unless a source is set.
    static QDateTime now();
    static QDate today() { return now().date(); }
    // An empty source goes back to the system clock.
    static void setNowSource(const std::function<QDateTime()> &source);

private:
    CalendarUtils() = default;
};
