#pragma once

#include <QPoint>
#include <QRect>

// Where the desktop window goes on the screen's available area: full size or the reduced 80 %,
// centred inside the area (its origin included, so a top or left panel keeps it on screen).
struct WindowLayout {
    static constexpr int kDesignWidth = 3840;
    static constexpr int kDesignHeight = 2040;
    static constexpr int kReducedWidth = 3072;
    static constexpr int kReducedHeight = 1632;

    float xScale = 1.0f;
    float yScale = 1.0f;
    int fullWidth = 0;
    int fullHeight = 0;
    QRect geometry;
    // How far the window stands from its full-size position (handed to the login view).
    QPoint offset;

    static WindowLayout compute(const QRect &available, bool fullSize);
};
