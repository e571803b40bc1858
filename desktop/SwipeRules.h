#pragma once

#include <QList>
#include <QPoint>
#include <QtGlobal>

// The arithmetic of the page swiper: where its dots go, how the strip follows the pointer and
// where and how fast it settles.
namespace SwipeRules
{

inline constexpr int kDesignWidth = 3840;
inline constexpr int kDesignHeight = 2040;
// Pointer travel that turns a press into a swipe.
inline constexpr int kSwipeThreshold = 2;
// Share of the pointer's travel the strip follows beyond the first or last page.
inline constexpr float kRubberBand = 0.14f;
inline constexpr int kFlickSpeed = 300; // pixels per second
inline constexpr int kFlickMaxMs = 1000;
inline constexpr float kMsPerPage = 900.0f; // settle time for a whole page width
inline constexpr int kMinSettleMs = 100;

struct DotLayout {
    float xFactor = 1.0f;
    float yFactor = 1.0f;
    int row = 0;
    int gap = 25;
    float radius = 22.0f;
    int step = 0;
    int origin = 0;
};

// Row, gap, radius and step for a swiper of w x h; the origin for n pages (kept when n is 0).
DotLayout dotLayout(int w, int h, int pages, int previousOrigin = 0);
int dotOrigin(int w, int pages, float radius, int gap);
// Top-left of dot i and its centre.
QPoint dotTopLeft(const DotLayout &l, int i);
QPoint dotCentre(const DotLayout &l, int i);
// The first centre whose distance (truncated) is within the radius, or -1.
int hitDot(const QList<QPoint> &centres, float radius, const QPoint &p);
bool onDot(const QPoint &centre, float radius, const QPoint &p);

// The strip's x after a pointer step of dx while dragging.
float dragStep(float stripX, int dx, int width, bool firstPage, bool lastPage);

struct Settle {
    int target = 0;    // the strip's x at the end
    int direction = 0; // page step at the end: -1, 0 or 1
    int durationMs = 0;
};
// The end of a swipe from press x a to release x b after elapsedMs, with the strip at stripX.
Settle settle(int a, int b, qint64 elapsedMs, float stripX, int width, int current, int pages);

} // namespace SwipeRules
