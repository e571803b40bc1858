#include "schedule/ScheduleView.h"

#include "tiles/EmptyTileFace.h"

ScheduleView::ScheduleView(QWidget *parent, DesktopItemInfo *info) : BaseItemView(parent, info)
{
    setObjectName(QStringLiteral("ScheduleView"));
    resize(DesignSize);
}

void ScheduleView::paintEvent(QPaintEvent *)
{
    paintEmptyTileFace(this);
}
