/*
 * Dispatches a parsed command to the desktop part that carries it out. run does no parsing of its
 * own and relies on CopyDataCommand::parse for a valid kind and a non-empty argument. Everything
 * finishes within the call except an install without the Android side, which is tried again later
 * from a timer.
 */
#include "desktop/DesktopCommands.h"

#include "core/PublicUtils.h"
#include "core/ui/Toast.h"
#include "desktop/AndroidWindows.h"
#include "desktop/CopyDataCommand.h"
#include "desktop/DesktopItemClick.h"
#include "desktop/DesktopPages.h"
#include "desktop/DesktopTransfers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace
{
const char *const kAndroidNotConnected = "Android未连通";
const char *const kPleaseSignIn = "请先登录禾朗学堂";

// An empty rectangle when there is no screen.
QRect primaryScreenArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

int installRetryMs()
{
    const int v = PublicUtils::getConfigInt(QStringLiteral("Desktop"), QStringLiteral("installRetryMs"),
                                            DesktopCommands::kInstallRetryMs);
    // A setting outside 0 to 60000 falls back to the default: 70000 gives 500, while 0 is kept and
    // retries on the next event loop turn.
    return v >= 0 && v <= 60000 ? v : DesktopCommands::kInstallRetryMs;
}
} // namespace

DesktopCommands::DesktopCommands(DesktopPages *pages, DesktopItemClick *itemClick, AndroidWindows *androidWindows,
                                 DesktopTransfers *transfers, Toast *toast, QWidget *host, QObject *parent)
    : QObject(parent), m_pages(pages), m_itemClick(itemClick), m_androidWindows(androidWindows), m_transfers(transfers),
      m_toast(toast), m_host(host)
{
}

void DesktopCommands::showToast(const QRect &area, const char *text)
{
    if (m_toast)
        m_toast->showMessage(area, QString::fromUtf8(text), 0);
}

void DesktopCommands::run(const CopyDataCommand &command)
{
    // A command comes with no click position or tile, so the whole primary screen serves as the
    // area for messages.
    const QRect area = primaryScreenArea();
    switch (command.verb) {
    case CopyDataCommand::ShowNormal:
        m_host->showNormal();
        break;
    case CopyDataCommand::Start:
        PublicUtils::startAndroidApp(area, m_toast, command.argument);
        break;
    case CopyDataCommand::Open:
        m_itemClick->openByKind(command.kind, area);
        break;
    case CopyDataCommand::OpenADir:
        m_androidWindows->openAndroidItem(area, command.argument, QStringLiteral("dir"));
        break;
    case CopyDataCommand::OpenAFile:
        m_androidWindows->openAndroidItem(area, command.argument, QStringLiteral("file"));
        break;
    case CopyDataCommand::Send:
        // Signed out, the shortcut is not kept for later; the sender has to repeat the command
        // after signing in.
        if (!PublicUtils::getInstance()->isLogin())
            showToast(area, kPleaseSignIn);
        else
            m_pages->addShortcutItem(command.argument);
        break;
    case CopyDataCommand::Install:
        installApkOrRetry(command.argument, area);
        break;
    case CopyDataCommand::None:
        break;
    }
}

void DesktopCommands::installApkOrRetry(const QString &path, const QRect &area)
{
    // With the Android side already up, the install starts at once and no timer is made.
    if (PublicUtils::getInstance()->isAndroidConnected()) {
        m_transfers->installApk(path);
        return;
    }
    // One more look once the Android side had time to come up; no second retry.
    QTimer::singleShot(installRetryMs(), this, [this, area, path] {
        // Path and area are captured by value, because the caller's command is gone when this
        // runs. With this object as the timer's context, its destruction cancels the retry.
        if (PublicUtils::getInstance()->isAndroidConnected())
            m_transfers->installApk(path);
        else
            showToast(area, kAndroidNotConnected);
    });
}
