#include "tiles/FamousQuotesWidget.h"

#include "tiles/EmptyTileFace.h"

FamousQuotesWidget::FamousQuotesWidget(QWidget *parent, DesktopItemInfo *info) : BaseItemView(parent, info)
{
    setObjectName(QStringLiteral("FamousQuotesWidget"));
    resize(DesignSize);
}

void FamousQuotesWidget::paintEvent(QPaintEvent *)
{
    paintEmptyTileFace(this);
}
