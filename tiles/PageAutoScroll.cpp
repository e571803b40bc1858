/*
 * Counts ticks spent in an edge zone before proposing a value one step further.
 */
#include "tiles/PageAutoScroll.h"

std::optional<int> PageAutoScroll::tick(int y, int height)
{
    if (y >= height - edgeZone && scrollValue < scrollMax) {
        if (edgeTicks >= edgeTickLimit)
            return scrollValue + 1;
        ++edgeTicks;
        return std::nullopt;
    }
    if (y <= edgeZone && scrollValue > 0) {
        if (edgeTicks >= edgeTickLimit)
            return scrollValue - 1;
        ++edgeTicks;
        return std::nullopt;
    }
    edgeTicks = 0;
    return std::nullopt;
}

std::optional<int> PageAutoScroll::interval(int y, int height)
{
    if (y >= height - edgeZone)
        return (height - y + 5) / 3;
    // At y = 10 this gives (10 + 5) / 3 = 5 ms, at the zone's limit 10 ms; adding 5 keeps it above
    // zero at y = 0.
    if (y <= edgeZone)
        return (y + 5) / 3;
    return std::nullopt;
}
