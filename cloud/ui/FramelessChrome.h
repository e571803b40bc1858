#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

// What the frameless cloud windows share: dragging the window by its own area, and the white
// body with its rings of shadow drawn around it.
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

private:
    bool m_dragging = false;
    QPoint m_last;
};
