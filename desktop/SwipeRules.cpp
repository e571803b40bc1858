/*
 * Works out where the dots lie and how a swipe moves and ends, from plain numbers and without
 * touching a widget or keeping state. The strip's x runs from 0 (previous page in view) over
 * -width (current page) to -2 * width (next page).
 */
#include "desktop/SwipeRules.h"

#include <cmath>
#include <cstdlib>

namespace SwipeRules
{

int dotOrigin(int w, int pages, float radius, int gap)
{
    // Centres the row. For width 1000, three pages, radius 22 and gap 50: 500 - 66 - 50 = 384,
    // which leaves 384 on the right of the 232 pixel row as well.
    double origin = w * 0.5 - pages * double(radius);
    if (pages > 1)
        origin -= gap * 0.5 * (pages - 1);
    return int(origin);
}

DotLayout dotLayout(int w, int h, int pages, int previousOrigin)
{
    DotLayout l;
    l.xFactor = float(w) / kDesignWidth;
    l.yFactor = float(h) / kDesignHeight;
    l.row = int(l.yFactor * 1898);
    l.gap = int(l.xFactor * 50);
    l.radius = l.xFactor * 22;
    l.step = int(double(l.radius) * 2 + l.gap);
    l.origin = pages > 0 ? dotOrigin(w, pages, l.radius, l.gap) : previousOrigin;
    return l;
}

QPoint dotTopLeft(const DotLayout &l, int i)
{
    return QPoint(i * l.step + l.origin, l.row);
}

QPoint dotCentre(const DotLayout &l, int i)
{
    return QPoint(int(i * l.step + l.origin + l.radius), int(l.row + l.radius));
}

bool onDot(const QPoint &centre, float radius, const QPoint &p)
{
    const int dx = p.x() - centre.x();
    const int dy = p.y() - centre.y();
    const double distance = std::sqrt(double(dx * dx + dy * dy));
    // The distance is cut to whole pixels, so 22.9 still hits a dot of radius 22.
    return radius >= float(int(distance));
}

int hitDot(const QList<QPoint> &centres, float radius, const QPoint &p)
{
    for (int i = 0; i < centres.size(); ++i)
        if (onDot(centres.at(i), radius, p))
            return i;
    return -1;
}

float dragStep(float stripX, int dx, int width, bool firstPage, bool lastPage)
{
    if (dx == 0 || stripX > 0 || std::fabs(stripX) > 2.0f * width)
        return stripX;
    if (firstPage && dx > 0 && stripX >= -width)
        return stripX + dx * kRubberBand;
    if (lastPage && dx < 0 && stripX <= -width)
        return stripX + dx * kRubberBand;
    return stripX + dx;
}

Settle settle(int a, int b, qint64 elapsedMs, float stripX, int width, int current, int pages)
{
    Settle s;
    s.target = -width;
    // Leaves before the division by width below.
    if (width <= 0)
        return s;
    // A press, move and release within one millisecond counts as one millisecond.
    const qint64 t = qMax<qint64>(elapsedMs, 1);
    const qint64 speed = qint64(std::abs(b - a)) * 1000 / t;
    const float travelled = std::fabs(stripX);

    enum { Stay, Back, Forward } way = Stay;
    // A slow or long gesture is judged by position. With width 1000, a strip at -400 goes back,
    // one at -1500 goes forward, and one at -1200 returns to the current page.
    if (speed < kFlickSpeed || t > kFlickMaxMs) {
        if (width * 0.5f > travelled)
            way = Back;
        else if (width * 1.5f <= travelled)
            way = Forward;
    } else {
        way = a >= b ? Forward : Back;
    }
    if (way == Back && current > 0) {
        s.target = 0;
        s.direction = -1;
    } else if (way == Forward && current < pages - 1) {
        s.target = -2 * width;
        s.direction = 1;
    }

    // The time for the distance left is the limit; a quicker gesture uses its own time, raised to
    // kMinSettleMs if shorter.
    const float f = std::fabs(s.target - stripX) / width * kMsPerPage;
    if (float(t) > f)
        s.durationMs = int(f);
    else
        s.durationMs = int(qMax<qint64>(t, kMinSettleMs));
    return s;
}

} // namespace SwipeRules
