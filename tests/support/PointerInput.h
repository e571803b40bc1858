#pragma once

// Pointer input that enters through the widget's window, the way the platform delivers a real
// mouse: the press grabs the widget under it, moves and the release follow the grab, and an open
// popup sees presses outside itself.
#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace PointerInput
{

inline QWindow *windowOf(QWidget *w)
{
    return w->window()->windowHandle();
}

inline QPoint inWindow(QWidget *w, const QPoint &p)
{
    return w->mapTo(w->window(), p);
}

inline void press(QWidget *w, const QPoint &p)
{
    QTest::mousePress(windowOf(w), Qt::LeftButton, Qt::NoModifier, inWindow(w, p));
}

inline void moveTo(QWidget *w, const QPoint &p)
{
    QTest::mouseMove(windowOf(w), inWindow(w, p));
}

inline void release(QWidget *w, const QPoint &p)
{
    QTest::mouseRelease(windowOf(w), Qt::LeftButton, Qt::NoModifier, inWindow(w, p));
}

// A press at from, moves in steps of at most stepPx pixels, and the release at to.
inline void drag(QWidget *w, const QPoint &from, const QPoint &to, int stepPx = 4)
{
    press(w, from);
    const QPoint d = to - from;
    const int steps = qMax(1, qMax(qAbs(d.x()), qAbs(d.y())) / qMax(1, stepPx));
    for (int i = 1; i <= steps; ++i)
        moveTo(w, from + d * i / steps);
    release(w, to);
}

// A press and release at p, through the window.
inline void click(QWidget *w, const QPoint &p)
{
    press(w, p);
    release(w, p);
}

// One wheel event with the vertical delta (120 per notch, positive away from the user).
inline void wheel(QWidget *w, int delta, const QPoint &p = QPoint(-1, -1))
{
    const QPoint at = p == QPoint(-1, -1) ? w->rect().center() : p;
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(w, &e);
}

} // namespace PointerInput
