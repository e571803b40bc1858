#include "schedule/CalendarUtils.h"

CalendarUtils *CalendarUtils::instance()
{
    static CalendarUtils *s = new CalendarUtils;
    return s;
}
