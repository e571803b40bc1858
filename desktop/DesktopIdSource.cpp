/*
 * Hands out strictly rising ids: when the clock stands still or runs back, 1000 is followed by
 * 1001.
 */
#include "desktop/DesktopIdSource.h"

#include <QDateTime>

#include <algorithm>

qint64 DesktopIdSource::next(qint64 nowMs)
{
    m_last = std::max(nowMs, m_last + 1);
    return m_last;
}

qint64 DesktopIdSource::next()
{
    return next(QDateTime::currentMSecsSinceEpoch());
}

void DesktopIdSource::observe(qint64 id)
{
    m_last = std::max(m_last, id);
}
