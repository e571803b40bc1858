#include "tiles/WelcomeWordView.h"

#include "tiles/EmptyTileFace.h"

WelcomeWordView::WelcomeWordView(QWidget *parent, DesktopItemInfo *info) : BaseItemView(parent, info)
{
    setObjectName(QStringLiteral("WelcomeWordView"));
    resize(DesignSize);
}

void WelcomeWordView::paintEvent(QPaintEvent *)
{
    paintEmptyTileFace(this);
}
