/*
 * Supplies month lengths, the leap-year rule and the current time, which comes from a replaceable
 * source while one is set.
 */
#include "schedule/CalendarUtils.h"

namespace
{
std::function<QDateTime()> &nowSource()
{
    // Built on first use, so it is ready even for a caller that runs during static initialisation.
    static std::function<QDateTime()> source;
    return source;
}
} // namespace

CalendarUtils *CalendarUtils::instance()
{
    static CalendarUtils *s = new CalendarUtils;
    return s;
}

int CalendarUtils::daysInMonth(int year, int month)
{
    switch (month) {
    case 2:
        return isLeapYear(year) ? 29 : 28;
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
        return 31;
    default:
        return 30;
    }
}

bool CalendarUtils::isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

QDateTime CalendarUtils::now()
{
    const std::function<QDateTime()> &source = nowSource();
    return source ? source() : QDateTime::currentDateTime();
}

// Passing an empty function brings the system clock back.
void CalendarUtils::setNowSource(const std::function<QDateTime()> &source)
{
    nowSource() = source;
}
