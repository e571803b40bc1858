#pragma once

#include <QObject>

// Month-grid and date helpers of the schedule.
class CalendarUtils final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalendarUtils)
public:
    static CalendarUtils *instance();

private:
    CalendarUtils() = default;
};
