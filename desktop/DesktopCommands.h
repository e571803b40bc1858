#pragma once

#include <QObject>

class AndroidWindows;
class DesktopItemClick;
class DesktopPages;
class DesktopTransfers;
class QRect;
class QString;
class QWidget;
class Toast;
struct CopyDataCommand;

// Carries out the commands of the instance channel (a second start, the shortcuts the desktop
// puts on the system desktop): show the window, start an Android app, open a kind or an Android
// entry, add a shortcut, install an APK.
class DesktopCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopCommands)
public:
    // An "install" command waits this long once for the Android side ("Desktop"/"installRetryMs").
    static constexpr int kInstallRetryMs = 500;

    // host is the window a "ShowNormal" shows.
    DesktopCommands(DesktopPages *pages, DesktopItemClick *itemClick, AndroidWindows *androidWindows,
                    DesktopTransfers *transfers, Toast *toast, QWidget *host, QObject *parent);

    void run(const CopyDataCommand &command);

private:
    void installApkOrRetry(const QString &path, const QRect &area);
    void showToast(const QRect &area, const char *text);

    DesktopPages *m_pages;
    DesktopItemClick *m_itemClick;
    AndroidWindows *m_androidWindows;
    DesktopTransfers *m_transfers;
    Toast *m_toast;
    QWidget *m_host;
};
