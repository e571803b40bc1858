/*
 * Scales child widgets from their stored design rectangles, so rounding does not add up over
 * repeated resizes.
 */
#include "schedule/CalendarScaling.h"

#include <QWidget>

#include <cmath>

namespace CalendarScaling
{

void apply(const QSize &size, const QSize &design, const QList<QWidget *> &children, const QList<QRect> &rects,
           float &xScale, float &yScale)
{
    // An empty canvas would mean dividing by zero; the factors keep their old values.
    if (design.width() <= 0 || design.height() <= 0)
        return;
    xScale = float(size.width()) / float(design.width());
    yScale = float(size.height()) / float(design.height());
    for (int i = 0; i < children.size() && i < rects.size(); ++i) {
        const QRect &r = rects.at(i);
        // At 1.5, x = 5 becomes 7 and width 5 becomes 8, so adjacent children leave no gap.
        children.at(i)->setGeometry(int(float(r.x()) * xScale), int(float(r.y()) * yScale),
                                    int(std::ceil(float(r.width()) * xScale)),
                                    int(std::ceil(float(r.height()) * yScale)));
    }
}

int pixels(int n, float factor)
{
    return int(float(n) * factor);
}

} // namespace CalendarScaling
