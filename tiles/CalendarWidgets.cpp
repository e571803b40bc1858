#include "tiles/CalendarWidgets.h"

#include "tiles/EmptyTileFace.h"

CalendarWidgets::CalendarWidgets(QWidget *parent, DesktopItemInfo *info) : BaseItemView(parent, info)
{
    setObjectName(QStringLiteral("CalendarWidgets"));
    resize(DesignSize);
}

void CalendarWidgets::paintEvent(QPaintEvent *)
{
    paintEmptyTileFace(this);
}
