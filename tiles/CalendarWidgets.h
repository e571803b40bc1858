#pragma once

#include "tiles/BaseItemView.h"

// The calendar tile.
class CalendarWidgets final : public BaseItemView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalendarWidgets)
public:
    static constexpr QSize DesignSize{960, 510};

    CalendarWidgets(QWidget *parent, DesktopItemInfo *info);

protected:
    void paintEvent(QPaintEvent *event) override;
};
