#include "tiles/RecommendApp.h"

#include "tiles/EmptyTileFace.h"

RecommendApp::RecommendApp(QWidget *parent, DesktopItemInfo *info) : BaseItemView(parent, info)
{
    setObjectName(QStringLiteral("RecommendApp"));
    resize(DesignSize);
}

void RecommendApp::paintEvent(QPaintEvent *)
{
    paintEmptyTileFace(this);
}
