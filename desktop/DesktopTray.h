#pragma once

#include <QObject>
#include <QSystemTrayIcon>

class QAction;
class QMenu;
class QWidget;

// The desktop's tray icon with its one-entry menu (quit): a click shows the plain system desktop,
// then the window. Made once the window is first shown; the icon goes when the program quits.
// Without a tray the window keeps its task-bar entry instead, and its close request quits.
class DesktopTray final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopTray)
public:
    // The tray click first shows the plain desktop, then this window.
    static constexpr int kTrayShowDelayMs = 300;

    // window is what a click brings back.
    DesktopTray(QWidget *window, QObject *parent);
    ~DesktopTray() override;

    // A desktop without a tray (a bare display, a shell without the extension) shows no icon.
    static bool isAvailable();
    bool isCreated() const { return trayCreated; }
    // Hiding the window leaves the icon as the way back.
    bool canHideWindow() const;
    QSystemTrayIcon *icon() const { return trayIcon; }
    void createTrayIcon(float xScale);
    void styleTrayMenu(float xScale);
    void onActivatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason);
    // The program ends: the icon leaves the tray.
    void removeIcon();

Q_SIGNALS:
    void signalQuit();

private:
    QWidget *m_window;
    bool trayCreated = false;
    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *trayMenu = nullptr;
    QAction *quitAction = nullptr;
};
