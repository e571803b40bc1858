#pragma once

#include "tiles/BaseItemView.h"
#include "tiles/TileLayout.h"

#include <QDate>
#include <QTime>

class QGroupBox;
class QLabel;
class QTimer;

// The clock tile: the time of day, ticking every second, today's date and the seven weekdays
// with today's in a red circle.
class ClockWidget final : public BaseItemView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClockWidget)
public:
    static constexpr QSize DesignSize{960, 510};
    static constexpr int kTickMs = 1000;

    ClockWidget(QWidget *parent, DesktopItemInfo *info);

    static QString timeText(const QTime &t);

    // What the tile shows, for the desktop's checks and for tests.
    QString timeShown() const;
    QString dateShown() const;
    // 1 (Monday) to 7 of the highlighted weekday, 0 when none is.
    int highlightedWeekday() const;
    QLabel *weekdayLabel(int dayOfWeek) const;
    QLabel *timeLabel() const { return lbTime; }
    QTimer *tickTimer() const { return timer; }

public Q_SLOTS:
    void showTime();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();
    void showDate();
    void highlightWeekday(QLabel *label);

    QGroupBox *groupBox = nullptr;
    QGroupBox *gbGroup = nullptr;
    QLabel *lbDate = nullptr;
    QLabel *lbHour = nullptr;
    QLabel *lbMin = nullptr;
    QLabel *lbSec = nullptr;
    QLabel *weekdays[7] = {};
    QLabel *lbTime = nullptr;

    TileLayout::Children scaledWidgets;
    float xScale = 1.0f;
    float yScale = 1.0f;
    QTimer *timer = nullptr;
    QDate shownDate;
    QLabel *highlighted = nullptr;
};
