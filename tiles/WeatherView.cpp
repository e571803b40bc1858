#include "tiles/WeatherView.h"

#include "tiles/EmptyTileFace.h"

WeatherView::WeatherView(QWidget *parent, DesktopItemInfo *info) : BaseItemView(parent, info)
{
    setObjectName(QStringLiteral("WeatherView"));
    resize(DesignSize);
}

void WeatherView::paintEvent(QPaintEvent *)
{
    paintEmptyTileFace(this);
}
