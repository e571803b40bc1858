#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>

class QMouseEvent;
class QStackedLayout;
class QWebEnginePage;
class QWebEngineView;
class QWidget;

// What the frameless cloud windows share: dragging the window by its own area, the white body with
// its rings of shadow drawn around it, and full screen for the page's player.
class FramelessChrome
{
public:
    void press(QMouseEvent *event);
    void move(QWidget *window, QMouseEvent *event);
    void release(QWidget *window, QMouseEvent *event);
    bool isDragging() const { return m_dragging; }

    // Fills the window's rectangle inset by inset pixels with white (corner radius bodyRadius) and
    // draws inset rings around it, ring i in colour 38, 78, 119 with alpha 100 - 25 x sqrt(i); a
    // ring's corner radius is bodyRadius, or i when ringRadiusIsIndex.
    static void paint(QWidget *window, int inset, qreal bodyRadius, bool ringRadiusIsIndex);

    // The window fixed to the screen at (0, 0), the boxes given (panel, web area) to inner at
    // (0, 0); leaving puts back the sizes and places they had.
    void enterFullScreen(QWidget *window, const QList<QWidget *> &boxes, const QSize &screen, const QSize &inner);
    void leaveFullScreen(QWidget *window);

    // A web view filling area (through its stacked layout, made on first use) with the page
    // makePage gives it: plugins and full screen on, and Escape on the view leaves full screen.
    static QWebEngineView *addPlayerView(QWidget *area, QStackedLayout *&layout,
                                         const std::function<QWebEnginePage *(QWebEngineView *view)> &makePage);

private:
    bool m_dragging = false;
    QPoint m_last;
    QRect m_savedWindow;
    QList<QPair<QPointer<QWidget>, QRect>> m_savedBoxes;
};
