/*
 * Pairs a month change with today's day from the shared clock.
 */
#include "schedule/CalendarView.h"

#include "schedule/CalendarUtils.h"

void CalendarView::dateChange(int year, int month)
{
    emit signalDateChange(year, month, CalendarUtils::today().day());
}
