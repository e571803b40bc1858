#pragma once

#include <QCalendarWidget>

// A plain calendar that reports a month change with today's day of the month.
class CalendarView final : public QCalendarWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalendarView)
public:
    explicit CalendarView(QWidget *parent = nullptr) : QCalendarWidget(parent) {}

Q_SIGNALS:
    void signalDateChange(int yeay, int month, int day);

public Q_SLOTS:
    void dateChange(int year, int month);
};
