/*
 * Sorts events into activity or not and counts ticks: after restart(), 59 calls of tick() return
 * false, the 60th returns true and reloads.
 */
#include "core/IdleWatch.h"

bool IdleWatch::isActivity(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
        return true;
    default:
        return false;
    }
}

bool IdleWatch::tick()
{
    if (--m_countdown > 0)
        return false;
    m_countdown = kTicks;
    return true;
}
