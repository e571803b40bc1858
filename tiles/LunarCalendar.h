#pragma once

#include <QString>

// The Chinese lunar date of a Gregorian day, from two year tables (generated from ICU's Chinese
// calendar by tools/lunar-tables) and the names of months and days.
namespace LunarCalendar
{

constexpr int kFirstYear = 1968;
constexpr int kLastYear = 2040;
constexpr int kYearCount = kLastYear - kFirstYear + 1;

extern const int SpringFestivalTable[kYearCount];
extern const int LunarYearTable[kYearCount];

} // namespace LunarCalendar

// For example 七月十四, 正月 on the first day of a month, 闰二月初二 in a leap month; empty for a
// date the tables do not cover (before 1968-01-30 or after 2040-12-31) or that does not exist.
QString getLunarDateText(int year, int month, int day);
// 周一 to 周日 for 1 (Monday) to 7 (Sunday); empty otherwise.
QString getWeekdayName(int dayOfWeek);
