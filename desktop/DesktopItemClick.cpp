/*
 * Turns a click on a tile, or an "open:n" command, into an action in two steps: static functions
 * pick an Outcome from the kind and the Android connection, and run() carries it out through the
 * objects given to the constructor. A click uses clickAction() and reports whether it was handled;
 * a command uses commandAction(), which sends what a click would not open to the resource pages.
 * The connection is read once per request, before the choice is made. The objects are held as
 * plain pointers and must stay alive while clicks can arrive.
 */
#include "desktop/DesktopItemClick.h"

#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "core/ui/Toast.h"
#include "desktop/AndroidAppTiles.h"
#include "desktop/AndroidWindows.h"
#include "desktop/DesktopCloudDisk.h"
#include "tiles/LumoraEnum.h"
#include "tiles/NotInstallAppDialog.h"
#include "tiles/RecommendAppTable.h"

#include <QGuiApplication>
#include <QScreen>

namespace
{
const char *const kAndroidNotConnected = "Android未连通";
const char *const kAppNotInstalled = "应用未安装";

// Gives an empty rectangle when there is no primary screen, so callers need no null check.
QRect primaryScreenArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}
} // namespace

DesktopItemClick::Outcome DesktopItemClick::clickAction(int type, bool androidConnected)
{
    Outcome o;
    o.handled = true;
    switch (type) {
    case LumoraEnum::AndroidFile:
        o.action = Action::OpenAndroidFile;
        break;
    case LumoraEnum::AndroidFolder:
        o.action = Action::OpenAndroidFolder;
        break;
    case LumoraEnum::CloudDisk:
        o.action = Action::CloudDisk;
        break;
    case LumoraEnum::AndroidFileManager:
    case LumoraEnum::AndroidSettings:
        if (androidConnected) {
            // Two kinds share this branch, so the type is looked at again to tell them apart.
            o.action = type == LumoraEnum::AndroidFileManager ? Action::AndroidFileManager : Action::AndroidSettings;
        } else {
            o.action = Action::Toast;
            o.text = kAndroidNotConnected;
        }
        break;
    case LumoraEnum::FileFastPass:
        o.action = Action::FileFastPass;
        break;
    case LumoraEnum::Whiteboard:
    case LumoraEnum::ScreenCast:
    case LumoraEnum::DocumentCamera:
        o.action = Action::SiblingApp;
        break;
    default:
        // The action stays None, so run() does nothing and the click is reported as not taken.
        o.handled = false;
        break;
    }
    return o;
}

DesktopItemClick::Outcome DesktopItemClick::commandAction(int type, bool androidConnected)
{
    // Starting from the click's answer keeps both in step: an Android settings command without a
    // connection gives the same toast as a click.
    Outcome o = clickAction(type, androidConnected);
    // Android entries need a path, which "open:n" does not carry.
    if (!o.handled || o.action == Action::OpenAndroidFile || o.action == Action::OpenAndroidFolder)
        o.action = Action::OpenResource;
    o.handled = true;
    return o;
}

int DesktopItemClick::siblingRow(int type)
{
    if (type < LumoraEnum::Whiteboard || type > LumoraEnum::DocumentCamera)
        return -1;
    // The kinds are consecutive, so the offset gives rows 3 to 5: for kind 20 it is 20 - 19 + 3 =
    // 4.
    return type - LumoraEnum::Whiteboard + 3;
}

DesktopItemClick::DesktopItemClick(Toast *toast, QWidget *host, AndroidWindows *androidWindows,
                                   AndroidAppTiles *appTiles, DesktopCloudDisk *cloudDisk, QObject *parent)
    : QObject(parent), m_toast(toast), m_host(host), m_androidWindows(androidWindows), m_appTiles(appTiles),
      m_cloudDisk(cloudDisk)
{
}

void DesktopItemClick::showToast(const QRect &area, const char *text)
{
    if (m_toast)
        m_toast->showMessage(area, QString::fromUtf8(text), 0);
}

bool DesktopItemClick::onDesktopItemClicked(DesktopItemInfo *info)
{
    if (!info)
        return false;
    const Outcome o = clickAction(info->getType(), PublicUtils::getInstance()->isAndroidConnected());
    run(o, info->getType(), info->getPath(), primaryScreenArea());
    return o.handled;
}

void DesktopItemClick::openByKind(int kind, const QRect &area)
{
    // No path is needed: commandAction() has already replaced the two actions that use one with
    // OpenResource.
    run(commandAction(kind, PublicUtils::getInstance()->isAndroidConnected()), kind, QString(), area);
}

void DesktopItemClick::onDefaultAppClick(int type)
{
    // Callers may pass a kind outside the launcher's three; its row is -1 and nothing is started.
    const int row = siblingRow(type);
    if (row < 0)
        return;
    if (!PublicUtils::launchSiblingApp(m_host, row))
        showToast(primaryScreenArea(), kAppNotInstalled);
}

NotInstallAppDialog *DesktopItemClick::onNotInstallAppDialog(int index)
{
    auto *dialog = new NotInstallAppDialog(m_host, index);
    dialog->setDownloadUrl(RecommendAppTable::downloadAddress(index));
    dialog->show();
    return dialog;
}

void DesktopItemClick::run(const Outcome &o, int type, const QString &path, const QRect &area)
{
    // The Android, app-tile and cloud-disk pointers are used without a check, so each must be set
    // for the actions that go through it.
    switch (o.action) {
    case Action::OpenAndroidFile:
        m_androidWindows->openAndroidItem(area, path, QStringLiteral("file"));
        break;
    case Action::OpenAndroidFolder:
        m_androidWindows->openAndroidItem(area, path, QStringLiteral("dir"));
        break;
    case Action::CloudDisk:
        m_cloudDisk->onCloudDiskClick();
        break;
    case Action::AndroidFileManager:
        m_androidWindows->showFileManager();
        break;
    case Action::AndroidSettings:
        PublicUtils::startAndroidApp(area, m_toast, m_appTiles->androidSettingsPackage());
        break;
    case Action::FileFastPass:
        m_androidWindows->openFileFastPass();
        break;
    case Action::SiblingApp:
        // The row is worked out again from the type, so the Outcome need not carry it.
        onDefaultAppClick(type);
        break;
    case Action::OpenResource:
        PublicUtils::openResource(area, m_toast, type);
        break;
    case Action::Toast:
        showToast(area, o.text);
        break;
    case Action::None:
        break;
    }
}
