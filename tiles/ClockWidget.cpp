#include "tiles/ClockWidget.h"

#include "tiles/EmptyTileFace.h"

ClockWidget::ClockWidget(QWidget *parent, DesktopItemInfo *info) : BaseItemView(parent, info)
{
    setObjectName(QStringLiteral("ClockWidget"));
    resize(DesignSize);
}

void ClockWidget::paintEvent(QPaintEvent *)
{
    paintEmptyTileFace(this);
}
