#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class QWidget;

// The design canvas of the calendar widgets: children follow size / design with positions
// truncated and sizes rounded up; style pixel sizes are truncated.
namespace CalendarScaling
{

void apply(const QSize &size, const QSize &design, const QList<QWidget *> &children, const QList<QRect> &rects,
           float &xScale, float &yScale);
int pixels(int n, float factor);

} // namespace CalendarScaling
