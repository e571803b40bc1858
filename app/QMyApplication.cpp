/*
 * Events the application delivers pass through notify, where signs of use restart the idle count.
 * A timer owned by the application advances that count, and the main window, if one is set, hears
 * when a tick reports idleness.
 */
#include "app/QMyApplication.h"

#include "desktop/DesktopWindow.h"

#include <QTimer>

QMyApplication::QMyApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    idleTickTimer = new QTimer(this);
    // LUMORA_IDLE_TICK_MS shortens the tick for tests of what idleness sets off.
    bool ok = false;
    const int tickMs = qEnvironmentVariableIntValue("LUMORA_IDLE_TICK_MS", &ok);
    // Unset, unreadable, zero and negative values fall back to kTickMs.
    idleTickTimer->setInterval(ok && tickMs > 0 ? tickMs : IdleWatch::kTickMs);
    connect(idleTickTimer, &QTimer::timeout, this, &QMyApplication::onIdleTick);
    idleTickTimer->start();
}

bool QMyApplication::notify(QObject *receiver, QEvent *event)
{
    if (event && IdleWatch::isActivity(event->type()))
        idleWatch.restart();
    return QApplication::notify(receiver, event);
}

void QMyApplication::onIdleTick()
{
    if (idleWatch.tick() && mainWindow)
        mainWindow->onAppFree();
}
