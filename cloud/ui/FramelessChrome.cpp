#include "cloud/ui/FramelessChrome.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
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
    window->move(window->pos() + event->globalPos() - m_last);
    m_last = event->globalPos();
}

void FramelessChrome::release(QWidget *window, QMouseEvent *event)
{
    if (!m_dragging)
        return;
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
        const int alpha = qBound(0, int(100 - 25 * std::sqrt(double(i))), 255);
        painter.setPen(QColor(38, 78, 119, alpha));
        painter.setBrush(Qt::NoBrush);
        const qreal r = ringRadiusIsIndex ? qreal(i) : bodyRadius;
        painter.drawRoundedRect(body.adjusted(-i, -i, i, i), r, r);
    }
}
