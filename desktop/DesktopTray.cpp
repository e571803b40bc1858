/*
 * Puts an icon into the system tray with a one-entry quit menu, and brings the window back on a
 * click. The window calls styleTrayMenu on each rescale and createTrayIcon when it is shown.
 * trayCreated ties these together: canHideWindow lets the window vanish only while an icon is
 * there to recall it, and removeIcon ends that state.
 */
#include "desktop/DesktopTray.h"

#include "core/PublicUtils.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QTimer>
#include <QWidget>

DesktopTray::DesktopTray(QWidget *window, QObject *parent) : QObject(parent), m_window(window) {}

DesktopTray::~DesktopTray()
{
    // The menu is a child of m_window, not of this object, so it is deleted by hand, and the
    // window must still be alive at this point.
    delete trayMenu;
    delete quitAction;
    delete trayIcon;
}

bool DesktopTray::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool DesktopTray::canHideWindow() const
{
    return trayCreated && trayIcon && isAvailable();
}

void DesktopTray::createTrayIcon(float xScale)
{
    if (trayCreated)
        return;
    if (!trayIcon) {
        trayIcon = new QSystemTrayIcon(this);
        trayIcon->setIcon(QIcon(QStringLiteral(":/res/icon/app.png")));
        trayIcon->setToolTip(QStringLiteral("禾朗学堂"));
        connect(trayIcon, &QSystemTrayIcon::activated, this, &DesktopTray::onActivatedSysTrayIcon);
    }
    quitAction = new QAction(QStringLiteral("退出"), this);
    QFont font = quitAction->font();
    font.setPointSize(10);
    quitAction->setFont(font);
    connect(quitAction, &QAction::triggered, this, &DesktopTray::signalQuit);
    // Needs quitAction, since no menu is made without it, and must come before setContextMenu,
    // which takes the menu made there.
    styleTrayMenu(xScale);
    trayIcon->setContextMenu(trayMenu);
    trayIcon->show();
    trayCreated = true;
}

void DesktopTray::styleTrayMenu(float xScale)
{
    if (!trayMenu) {
        if (!quitAction)
            return;
        trayMenu = new QMenu(m_window);
        trayMenu->addAction(quitAction);
    }
    // int cuts fractions off: at xScale 0.5 the border is 1px, the padding 8px 18px and the text
    // 16px.
    trayMenu->setStyleSheet(
        QStringLiteral("QMenu{background-color: #FFFFFF; border-radius: %1px; border: %2px solid #E8E8E8;}"
                       "QMenu::item{padding: %3px %4px; font-size: %5px; color: #333333;}"
                       "QMenu::item:hover, QMenu::item:selected{background-color: #EFEFEF;}")
            .arg(int(xScale * 0))
            .arg(int(xScale * 2))
            .arg(int(xScale * 16))
            .arg(int(xScale * 36))
            .arg(int(xScale * 32)));
}

void DesktopTray::onActivatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Context:
        if (trayMenu)
            trayMenu->popup(QCursor::pos());
        break;
    case QSystemTrayIcon::Trigger:
        PublicUtils::showDesktop();
        // Shown here directly: a second program start would build a second desktop.
        QTimer::singleShot(kTrayShowDelayMs, m_window, [this] {
            m_window->showNormal();
            m_window->raise();
        });
        break;
    default:
        break;
    }
}

void DesktopTray::removeIcon()
{
    // The null pointer keeps the destructor from deleting the icon a second time.
    delete trayIcon;
    trayIcon = nullptr;
    trayCreated = false;
}
