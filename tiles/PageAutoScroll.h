#pragma once

#include <optional>

// The edge scroll of a dragged page row: after edgeTickLimit ticks in an edge zone the list
// moves one pixel per tick, and ticks come faster the closer the pointer is to the edge.
struct PageAutoScroll {
    static constexpr int edgeZone = 25;
    static constexpr int edgeTickLimit = 20;

    int scrollValue = 0;
    int scrollMax = 0;
    int edgeTicks = 0;

    // One timer tick with the pointer at y in a list of the given height: the value to scroll
    // to, if any.
    std::optional<int> tick(int y, int height);
    // The tick interval in ms while scrolling, or nothing outside the zones.
    static std::optional<int> interval(int y, int height);
};
