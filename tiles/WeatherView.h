#pragma once

#include "tiles/BaseItemView.h"

// The weather tile of the desktop.
class WeatherView final : public BaseItemView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WeatherView)
public:
    static constexpr QSize DesignSize{960, 510};

    WeatherView(QWidget *parent, DesktopItemInfo *info);

protected:
    void paintEvent(QPaintEvent *event) override;
};
