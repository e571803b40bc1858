#pragma once

#include <QtGlobal>

// Ids of tiles and pages: the time in milliseconds, but never one already given out, so that
// many made within one millisecond stay distinct under the store's primary key.
class DesktopIdSource
{
public:
    qint64 next(qint64 nowMs);
    // Current time in milliseconds since the epoch through next().
    qint64 next();
    // Ids made elsewhere (stored rows, fixed tiles) are never handed out again.
    void observe(qint64 id);
    qint64 last() const { return m_last; }

private:
    qint64 m_last = 0;
};
