#pragma once

#include "core/ui/Toast.h"

#include <QApplication>

// Hides every toast that is up (the desktop's own and the tiles'): a toast is a popup, so the
// press after it would only close it; the teacher waits them out.
inline void hideToasts()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<Toast *>(w))
            w->hide();
}
