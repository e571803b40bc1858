#pragma once

#include "tiles/BaseItemView.h"

// The clock tile.
class ClockWidget final : public BaseItemView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClockWidget)
public:
    static constexpr QSize DesignSize{960, 510};

    ClockWidget(QWidget *parent, DesktopItemInfo *info);

protected:
    void paintEvent(QPaintEvent *event) override;
};
