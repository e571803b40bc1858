/*
 * Scales the design size to the available area, shrinks it if the reduced size is wanted, and
 * centres the result.
 */
#include "desktop/WindowLayout.h"

WindowLayout WindowLayout::compute(const QRect &available, bool fullSize)
{
    WindowLayout l;
    const int sw = available.width();
    const int sh = available.height();
    l.xScale = float(sw / double(kDesignWidth));
    l.yScale = float(sh / double(kDesignHeight));
    l.fullWidth = int(l.xScale * kDesignWidth);
    l.fullHeight = int(l.yScale * kDesignHeight);
    if (!fullSize) {
        l.xScale = l.xScale * kReducedWidth / kDesignWidth;
        l.yScale = l.yScale * kReducedHeight / kDesignHeight;
    }
    const int w = int(l.xScale * kDesignWidth);
    const int h = int(l.yScale * kDesignHeight);
    // A reduced window in a 1920 x 1020 area is 1536 x 816 and starts 192 right of and 102 below
    // the area's origin.
    l.geometry = QRect(available.x() + (sw - w) / 2, available.y() + (sh - h) / 2, w, h);
    l.offset = QPoint((l.fullWidth - w) / 2, (l.fullHeight - h) / 2);
    return l;
}
