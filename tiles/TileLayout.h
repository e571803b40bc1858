#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class QWidget;

// How a tile lays out its children: each is built at the tile's design size and follows the tile's
// size with positions truncated and sizes rounded up, so neighbours never leave a gap.
namespace TileLayout
{

QRect scaledChildRect(const QRect &design, float xScale, float yScale);
// n times the factor, truncated: the pixel sizes inside style sheets.
int scaledPixels(int n, float factor);

// The recorded children of one tile and their design rectangles.
class Children
{
public:
    void record(QWidget *child);
    // Sets xScale and yScale from size / design and re-lays out every child.
    void apply(const QSize &size, const QSize &design, float &xScale, float &yScale) const;

    const QList<QWidget *> &widgets() const { return m_widgets; }
    const QList<QRect> &rects() const { return m_rects; }

private:
    QList<QWidget *> m_widgets;
    QList<QRect> m_rects;
};

} // namespace TileLayout
