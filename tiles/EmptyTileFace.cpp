/*
 * Fills a translucent white panel 4 pixels inside the tile; call it from the tile's paintEvent, as
 * QPainter requires.
 */
#include "tiles/EmptyTileFace.h"

#include <QPainter>
#include <QWidget>

void paintEmptyTileFace(QWidget *tile)
{
    QPainter p(tile);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    // A width of 960 gives a radius of 24.
    const qreal radius = tile->width() / 40.0;
    p.drawRoundedRect(QRectF(tile->rect()).adjusted(4, 4, -4, -4), radius, radius);
}
