#pragma once

#include "core/IdleWatch.h"

#include <QApplication>

class DesktopWindow;
class QTimer;

// The program's application object. Its idle watch tells the main window once the teacher has
// left the board alone for a minute, and again every further minute while that lasts.
class QMyApplication : public QApplication
{
public:
    QMyApplication(int &argc, char **argv);

    void setMainWindow(DesktopWindow *window) { mainWindow = window; }
    bool notify(QObject *receiver, QEvent *event) override;
    void onIdleTick();

    int idleCountdown() const { return idleWatch.countdown(); }
    QTimer *idleTimer() const { return idleTickTimer; }

private:
    QTimer *idleTickTimer = nullptr;
    IdleWatch idleWatch;
    DesktopWindow *mainWindow = nullptr;
};
