#pragma once

#include "core/DesignCanvas.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>

class QObject;
class QWidget;

// The scaled-window state every window on the design canvas keeps: its scaled children with
// their design rectangles, and the screen size and ratios of the last rescale.
class CanvasScaler
{
public:
    // Records each child's current geometry as its design rectangle; call right after the form is built.
    void setChildren(const QList<QWidget *> &children);

    // Reads the primary screen and scales the children. With a non-empty design size the window is
    // also fixed to its scaled size and centred on the screen.
    void rescale(QWidget *window, const QSize &design = QSize(), int heightBase = DesignCanvas::DesignHeight);

    int screenWidth() const { return m_screenWidth; }
    int screenHeight() const { return m_screenHeight; }
    float xRatio() const { return m_ratios.x; }
    float yRatio() const { return m_ratios.y; }
    const DesignCanvas::Ratios &ratios() const { return m_ratios; }
    // A design value scaled across or down, truncated.
    int sx(int v) const { return DesignCanvas::scaled(v, m_ratios.x); }
    int sy(int v) const { return DesignCanvas::scaled(v, m_ratios.y); }
    const QList<QRect> &designRects() const { return m_designRects; }

    // Full geometry of the primary screen (not its available area).
    static QSize primaryScreenSize();
    // The primary screen's available area (without panels), for windows that fit inside it.
    static QSize primaryAvailableSize();
    struct Fitted {
        QSize available;
        DesignCanvas::Ratios ratios;
    };
    // Fixes a window to its design size scaled to that area and centres it there.
    static Fitted fitCentred(QWidget *window, const QSize &design);
    // The soft shadow of a window's page, its blur following the width ratio; replaces the last one.
    static void setPageShadow(QWidget *page, float xRatio);
    // Runs onResized, in receiver's context, whenever the desktop is resized.
    static void connectScreenResized(QObject *receiver, const std::function<void()> &onResized);

private:
    QList<QPointer<QWidget>> m_children;
    QList<QRect> m_designRects;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    DesignCanvas::Ratios m_ratios;
};
