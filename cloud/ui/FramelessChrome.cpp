/*
 * Moves a frameless window with the mouse, paints its white body and fading shadow, switches it in
 * and out of full screen, and builds the web view for a player page. A drag runs press, move,
 * release and keeps the last cursor position between calls; enterFullScreen stores the geometries
 * that leaveFullScreen puts back.
 */
#include "cloud/ui/FramelessChrome.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QStackedLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWidget>

#include <cmath>

void FramelessChrome::press(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_last = event->globalPos();
}

void FramelessChrome::move(QWidget *window, QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // Global coordinates, because the window moves under the cursor and local ones would shift
    // with it. A cursor going from (500, 300) to (510, 296) moves the window by (10, -4).
    window->move(window->pos() + event->globalPos() - m_last);
    m_last = event->globalPos();
}

void FramelessChrome::release(QWidget *window, QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // The last step is applied while m_dragging is still set; move() ignores the event afterwards.
    move(window, event);
    m_dragging = false;
}

void FramelessChrome::paint(QWidget *window, int inset, qreal bodyRadius, bool ringRadiusIsIndex)
{
    QPainter painter(window);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF body = QRectF(window->rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(body, bodyRadius, bodyRadius);
    painter.fillPath(path, Qt::white);
    for (int i = 1; i <= inset; ++i) {
        // Ring 1 gets alpha 75, ring 4 gets 50, ring 16 gets 0; from ring 17 on the bound keeps
        // negative values out of QColor.
        const int alpha = qBound(0, int(100 - 25 * std::sqrt(double(i))), 255);
        painter.setPen(QColor(38, 78, 119, alpha));
        painter.setBrush(Qt::NoBrush);
        const qreal r = ringRadiusIsIndex ? qreal(i) : bodyRadius;
        painter.drawRoundedRect(body.adjusted(-i, -i, i, i), r, r);
    }
}

void FramelessChrome::enterFullScreen(QWidget *window, const QList<QWidget *> &boxes, const QSize &screen,
                                      const QSize &inner)
{
    m_savedWindow = window->geometry();
    m_savedBoxes.clear();
    for (QWidget *box : boxes)
        m_savedBoxes.append({box, box->geometry()});
    window->setFixedSize(screen);
    window->move(0, 0);
    for (QWidget *box : boxes)
        box->setGeometry(QRect(QPoint(0, 0), inner));
}

void FramelessChrome::leaveFullScreen(QWidget *window)
{
    // Still empty when no enterFullScreen has run, so there is nothing to restore.
    if (m_savedWindow.isEmpty())
        return;
    window->setFixedSize(m_savedWindow.size());
    window->move(m_savedWindow.topLeft());
    for (const auto &box : qAsConst(m_savedBoxes))
        if (box.first)
            box.first->setGeometry(box.second);
}

QWebEngineView *FramelessChrome::addPlayerView(QWidget *area, QStackedLayout *&layout,
                                               const std::function<QWebEnginePage *(QWebEngineView *)> &makePage)
{
    auto *view = new QWebEngineView(area);
    view->setObjectName(QStringLiteral("webView"));
    QWebEnginePage *page = makePage(view);
    view->setPage(page);
    page->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    page->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), view);
    QObject::connect(escape, &QShortcut::activated, page,
                     [page] { page->triggerAction(QWebEnginePage::ExitFullScreen); });
    // The layout is passed by reference, so the caller keeps it and later calls reuse it.
    if (!layout) {
        layout = new QStackedLayout(area);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(view);
    // No context menu: a right click does nothing.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    return view;
}
