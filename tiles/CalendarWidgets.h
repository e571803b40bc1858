#pragma once

#include "tiles/BaseItemView.h"
#include "tiles/TileLayout.h"

#include <QDate>

class BaseCalendarView;
class QGroupBox;
class QLabel;
class QTimer;

// The calendar tile: a card for today (year and month, the day, the lunar date with the weekday,
// the day of the year and the week) beside a month grid that marks today.
class CalendarWidgets final : public BaseItemView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalendarWidgets)
public:
    static constexpr QSize DesignSize{960, 510};
    // How often the tile looks whether the day has changed.
    static constexpr int kDayCheckMs = 1000;

    CalendarWidgets(QWidget *parent, DesktopItemInfo *info);

    // The card's texts for a day: year and month, day, lunar date and weekday, day and week of the year.
    struct CardTexts {
        QString date;
        QString day;
        QString week;
        QString days;
    };
    static CardTexts cardTexts(const QDate &d);

    CardTexts shownTexts() const;
    QDate shownDay() const { return today; }
    BaseCalendarView *monthView() const { return wdCalendar; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();
    void setupCalendar();
    void showToday();
    void followDay();

    QGroupBox *groupBox = nullptr;
    QGroupBox *gbGroup = nullptr;
    QLabel *lbDate = nullptr;
    QLabel *lbDay = nullptr;
    QLabel *lbWeek = nullptr;
    QLabel *lbDays = nullptr;
    BaseCalendarView *wdCalendar = nullptr;

    TileLayout::Children scaledWidgets;
    float xScale = 1.0f;
    float yScale = 1.0f;
    QDate today;
    QTimer *dayTimer = nullptr;
};
