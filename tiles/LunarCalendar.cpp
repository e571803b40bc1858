/*
 * Converts a Gregorian date to its lunar month and day in Chinese, and weekday numbers to names.
 * The date becomes a day count from a lunar New Year, which is then walked down month by month
 * through bit-coded year values. Invalid dates and those the tables do not cover give an empty
 * string.
 */
#include "tiles/LunarCalendar.h"

#include <QDate>

namespace
{

using namespace LunarCalendar;

const int MonthStartTable[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

const char *const LunarDayNames[31] = {"*",    "初一", "初二", "初三", "初四", "初五", "初六", "初七",
                                       "初八", "初九", "初十", "十一", "十二", "十三", "十四", "十五",
                                       "十六", "十七", "十八", "十九", "二十", "廿一", "廿二", "廿三",
                                       "廿四", "廿五", "廿六", "廿七", "廿八", "廿九", "三十"};
const char *const LunarMonthNames[13] = {"*",    "正月", "二月", "三月", "四月", "五月", "六月",
                                         "七月", "八月", "九月", "十月", "冬月", "腊月"};
const char *const WeekdayNames[8] = {"*", "周一", "周二", "周三", "周四", "周五", "周六", "周日"};

bool hasTableYear(int year)
{
    return year >= kFirstYear && year <= kLastYear;
}

int festivalMonth(int year)
{
    return SpringFestivalTable[year - kFirstYear] / 100;
}

int festivalDay(int year)
{
    return SpringFestivalTable[year - kFirstYear] % 100;
}

// Day of the year of the lunar New Year (its month is 1 or 2).
int festivalDayOfYear(int year)
{
    // The table packs month * 100 + day, so 205 is 5 February and gives 31 + 5 = 36.
    return (festivalMonth(year) - 1) * 31 + festivalDay(year);
}

int monthCount(int value)
{
    return value >= 4095 ? 13 : 12;
}

} // namespace

QString getLunarDateText(int year, int month, int day)
{
    if (!QDate::isValid(year, month, day) || !hasTableYear(year))
        return QString();
    int n = MonthStartTable[month] + day;
    if (year % 4 == 0 && month > 2)
        ++n;

    int lunarYear = year;
    int k = 0;
    if (month * 100 + day >= SpringFestivalTable[year - kFirstYear]) {
        // The New Year itself is day 1: 10 February after a festival on day 36 gives 41 - 36 + 1 =
        // 6.
        k = n - festivalDayOfYear(year) + 1;
    } else {
        lunarYear = year - 1;
        if (!hasTableYear(lunarYear))
            return QString();
        // Before the festival, the count runs from last year's: 10 January gives 10 + 365 - 36 + 1
        // = 340, plus one if last year was leap.
        k = n + 365 - festivalDayOfYear(lunarYear) + 1;
        if (lunarYear % 4 == 0)
            ++k;
    }

    // Walk the months of the lunar year; a day past its last month goes on into the next year.
    int value = LunarYearTable[lunarYear - kFirstYear];
    int count = monthCount(value);
    int bit = count - 1;
    for (;;) {
        // The first month is the highest bit; a set bit means 30 days, a clear one 29.
        const int length = (value >> bit) & 1 ? 30 : 29;
        if (k <= length)
            break;
        k -= length;
        if (--bit < 0) {
            if (!hasTableYear(++lunarYear))
                return QString();
            value = LunarYearTable[lunarYear - kFirstYear];
            count = monthCount(value);
            bit = count - 1;
        }
    }

    const int position = count - bit;
    int lunarMonth = position;
    bool leap = false;
    if (count == 13) {
        const int leapAfter = value >> 16;
        // If the leap month follows month 4, position 5 is leap 4 and position 6 is month 5.
        if (position == leapAfter + 1) {
            lunarMonth = leapAfter;
            leap = true;
        } else if (position > leapAfter + 1) {
            lunarMonth = position - 1;
        }
    }
    if (lunarMonth < 1 || lunarMonth > 12 || k < 1 || k > 30)
        return QString();

    QString text = leap ? QStringLiteral("闰") : QString();
    text += QString::fromUtf8(LunarMonthNames[lunarMonth]);
    // The first day of a month shows the month name alone.
    if (k > 1)
        text += QString::fromUtf8(LunarDayNames[k]);
    return text;
}

QString getWeekdayName(int dayOfWeek)
{
    if (dayOfWeek < 1 || dayOfWeek > 7)
        return QString();
    return QString::fromUtf8(WeekdayNames[dayOfWeek]);
}
