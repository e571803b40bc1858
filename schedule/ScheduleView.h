#pragma once

#include "tiles/BaseItemView.h"

// The course schedule tile.
class ScheduleView final : public BaseItemView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScheduleView)
public:
    static constexpr QSize DesignSize{2400, 1530};

    ScheduleView(QWidget *parent, DesktopItemInfo *info);

protected:
    void paintEvent(QPaintEvent *event) override;
};
