#pragma once

#include <QObject>
#include <QRect>
#include <QString>

class AndroidAppTiles;
class AndroidWindows;
class DesktopItemInfo;
class DesktopCloudDisk;
class NotInstallAppDialog;
class QWidget;
class Toast;

// What a click on a tile the tile does not open itself does, and the "open:n" command of the
// instance channel, which opens the same kinds with the same answers.
class DesktopItemClick final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopItemClick)
public:
    enum class Action {
        None,
        OpenAndroidFile,
        OpenAndroidFolder,
        CloudDisk,
        AndroidFileManager,
        AndroidSettings,
        FileFastPass,
        SiblingApp,
        OpenResource,
        Toast,
    };
    struct Outcome {
        Action action = Action::None;
        // For Toast.
        const char *text = nullptr;
        // A click reports whether the window took it.
        bool handled = false;
    };

    // A click on a tile of this kind. The cloud disk answers the signed-out teacher itself.
    static Outcome clickAction(int type, bool androidConnected);
    // "open:n": the kinds a click opens, any other number goes to the resource pages.
    static Outcome commandAction(int type, bool androidConnected);
    // The row of the sibling-program launcher table for kinds 19 to 21; -1 for others.
    static int siblingRow(int type);

    // host is the window the sibling programs are started over.
    DesktopItemClick(Toast *toast, QWidget *host, AndroidWindows *androidWindows, AndroidAppTiles *appTiles,
                     DesktopCloudDisk *cloudDisk, QObject *parent);

    bool onDesktopItemClicked(DesktopItemInfo *info);
    void openByKind(int kind, const QRect &area);
    void onDefaultAppClick(int type);
    // The hint for a recommended application that is not installed (row index of its table),
    // over the host; each call makes one, which goes when closed.
    NotInstallAppDialog *onNotInstallAppDialog(int index);

private:
    void run(const Outcome &outcome, int type, const QString &path, const QRect &area);

    void showToast(const QRect &area, const char *text);

    Toast *m_toast;
    QWidget *m_host;
    AndroidWindows *m_androidWindows;
    AndroidAppTiles *m_appTiles;
    DesktopCloudDisk *m_cloudDisk;
};
