#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

// Windows are laid out in design pixels on a 3840 x 2040 canvas and scaled to the primary
// screen. Every product of a ratio and a design value is truncated, never rounded.
namespace DesignCanvas
{

inline constexpr int DesignWidth = 3840;
inline constexpr int DesignHeight = 2040;
// A few full-screen dialogs were drawn against the 2160 high form and divide by that instead.
inline constexpr int TallDesignHeight = 2160;

struct Ratios {
    float x = 1.0f;
    float y = 1.0f;
};

// One row of the window table: the fixed design size (empty when the show operations size the
// window themselves) and the height the y ratio divides by.
struct WindowDesign {
    const char *name;
    QSize size;
    int heightBase;
};

// The ratios for a screen of the given full size; heightBase is 2040 or 2160.
Ratios ratiosFor(const QSize &screen, int heightBase = DesignHeight);

// v times the ratio, in single precision, truncated.
int scaled(int v, float ratio);
QRect scaledRect(const QRect &design, const Ratios &r);
QSize scaledSize(const QSize &design, const Ratios &r);
QList<QRect> scaledRects(const QList<QRect> &design, const Ratios &r);

// Top-left corner that centres a window of the given size on the screen.
QPoint centredOnScreen(const QSize &screen, const QSize &window);
// Top-left corner that puts the centre of a window of the given size on the centre of area.
QPoint centredOn(const QRect &area, const QSize &window);

// The fixed size and position of a window of the given design size on a screen.
QRect fixedWindowGeometry(const QSize &screen, const QSize &design, const Ratios &r);

// The window table; nullptr when the name is not in it.
const QList<WindowDesign> &windowTable();
const WindowDesign *findWindow(const QString &name);
// The height the y ratio of the named window divides by (2040 for windows not in the table).
int heightBaseOf(const QString &name);

// Widths of a toast for a text: a space counts half the pixel size, any other UTF-16 unit
// counts what advance() says for that unit alone; the padding is 60 design pixels across.
struct ToastWidths {
    int label = 0;
    int box = 0;
};
ToastWidths toastWidths(const QString &text, int pixelSize, float xRatio, const std::function<int(QChar)> &advance);

} // namespace DesignCanvas
