/*
 * Fits windows and their children to the primary screen by scaling from the sizes they were
 * designed at. setChildren() stores the design rectangles once, and rescale() computes new
 * geometry from them each time the screen changes. The static helpers keep no state and also serve
 * windows that do their own scaling.
 */
#include "core/ui/CanvasScaler.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

// Call it before the first rescale(): recording scaled widgets would scale them twice, a width of
// 100 at ratio 0.5 becoming 50 and then 25. A null child keeps an empty rectangle so that both
// lists share their indexes.
void CanvasScaler::setChildren(const QList<QWidget *> &children)
{
    m_children.clear();
    m_designRects.clear();
    for (QWidget *w : children) {
        m_children.append(w);
        m_designRects.append(w ? w->geometry() : QRect());
    }
}

void CanvasScaler::rescale(QWidget *window, const QSize &design, int heightBase)
{
    const QSize screen = primaryScreenSize();
    m_screenWidth = screen.width();
    m_screenHeight = screen.height();
    m_ratios = DesignCanvas::ratiosFor(screen, heightBase);
    if (window && !design.isEmpty()) {
        const QRect g = DesignCanvas::fixedWindowGeometry(screen, design, m_ratios);
        window->setFixedSize(g.size());
        window->move(g.topLeft());
    }
    // Always computed from the design rectangles, never from the current geometry, so rounding
    // does not add up over repeated calls. A child deleted meanwhile reads as null and is skipped.
    const QList<QRect> rects = DesignCanvas::scaledRects(m_designRects, m_ratios);
    for (int i = 0; i < m_children.size(); ++i)
        if (QWidget *w = m_children.at(i))
            w->setGeometry(rects.at(i));
}

QSize CanvasScaler::primaryScreenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(DesignCanvas::DesignWidth, DesignCanvas::DesignHeight);
}

QSize CanvasScaler::primaryAvailableSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize(DesignCanvas::DesignWidth, DesignCanvas::DesignHeight);
}

// The window must not be null. The area and ratios used are returned so that the caller can scale
// the contents to match.
CanvasScaler::Fitted CanvasScaler::fitCentred(QWidget *window, const QSize &design)
{
    Fitted f;
    f.available = primaryAvailableSize();
    f.ratios = DesignCanvas::ratiosFor(f.available);
    const QRect g = DesignCanvas::fixedWindowGeometry(f.available, design, f.ratios);
    window->setFixedSize(g.size());
    window->move(g.topLeft());
    return f;
}

void CanvasScaler::setPageShadow(QWidget *page, float xRatio)
{
    auto *shadow = new QGraphicsDropShadowEffect(page);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(38, 78, 119, 127));
    // At a ratio of 0.5 the blur radius is 12; with no offset the shadow spreads evenly on all
    // sides.
    shadow->setBlurRadius(24 * xRatio);
    page->setGraphicsEffect(shadow); // deletes the previous one
}

// The connection ends with receiver, so onResized may use it freely. The screen number is dropped:
// a resize of any screen triggers the call.
void CanvasScaler::connectScreenResized(QObject *receiver, const std::function<void()> &onResized)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    if (QDesktopWidget *desktop = QApplication::desktop())
        QObject::connect(desktop, &QDesktopWidget::resized, receiver, [onResized](int) { onResized(); });
    QT_WARNING_POP
}
