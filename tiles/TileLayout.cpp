/*
 * Scales recorded child widgets with their tile. apply() works from the design rectangles saved by
 * record(), not from current geometry, so rounding does not build up over repeated resizes.
 */
#include "tiles/TileLayout.h"

#include <QWidget>

#include <cmath>

namespace TileLayout
{

QRect scaledChildRect(const QRect &design, float xScale, float yScale)
{
    // At 0.5, x 5 and width 5 become 2 and 3, which reaches 5, where a neighbour designed at 10
    // starts.
    return QRect(int(design.x() * xScale), int(design.y() * yScale), int(std::ceil(design.width() * xScale)),
                 int(std::ceil(design.height() * yScale)));
}

int scaledPixels(int n, float factor)
{
    return int(n * factor);
}

void Children::record(QWidget *child)
{
    m_widgets.append(child);
    m_rects.append(child->geometry());
}

void Children::apply(const QSize &size, const QSize &design, float &xScale, float &yScale) const
{
    if (design.isEmpty())
        return;
    xScale = float(size.width()) / float(design.width());
    yScale = float(size.height()) / float(design.height());
    for (int i = 0; i < m_widgets.size(); ++i)
        m_widgets.at(i)->setGeometry(scaledChildRect(m_rects.at(i), xScale, yScale));
}

} // namespace TileLayout
