/*
 * Creates the cloud-disk window on demand, shows it to a signed-in teacher and deletes it after
 * closing. Closing by the user and signing out take separate paths, and both put the deletion off
 * to a later event loop turn.
 */
#include "desktop/DesktopCloudDisk.h"

#include "cloud/ui/CloudDiskWindow.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "core/ui/Toast.h"
#include "desktop/DesktopPages.h"
#include "tiles/DesktopItemView.h"
#include "tiles/LumoraEnum.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace
{
const char *const kPleaseSignIn = "请先登录禾朗学堂";
} // namespace

DesktopCloudDisk::DesktopCloudDisk(DesktopPages *pages, Toast *toast, QObject *parent)
    : QObject(parent), m_pages(pages), m_toast(toast)
{
}

DesktopCloudDisk::~DesktopCloudDisk()
{
    delete m_cloudDiskWindow;
}

CloudDiskWindow *DesktopCloudDisk::createCloudDiskWindow()
{
    if (!m_cloudDiskWindow) {
        m_cloudDiskWindow = new CloudDiskWindow;
        connect(m_cloudDiskWindow, &CloudDiskWindow::signalCloudClose, this, &DesktopCloudDisk::onCloudWindowClose);
    }
    return m_cloudDiskWindow;
}

void DesktopCloudDisk::onCloudDiskClick()
{
    if (!PublicUtils::getInstance()->isLogin()) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (m_toast)
            m_toast->showMessage(screen ? screen->geometry() : QRect(), QString::fromUtf8(kPleaseSignIn), 0);
        return;
    }
    for (BaseItemView *tile : m_pages->userTiles())
        if (tile->getDesktopItemInfo()->getType() == LumoraEnum::CloudDisk)
            if (auto *view = qobject_cast<DesktopItemView *>(tile))
                view->setRedDotVisible(false);
    createCloudDiskWindow()->showCloudDisk();
}

void DesktopCloudDisk::onCloudWindowClose()
{
    // The window itself emits the signal that leads here, so deleting it directly would destroy it
    // inside its own call. The member is read when the timer fires; a second close then finds
    // null.
    QTimer::singleShot(0, this, [this] {
        delete m_cloudDiskWindow;
        m_cloudDiskWindow = nullptr;
    });
}

void DesktopCloudDisk::signedOut()
{
    CloudDiskWindow *closing = m_cloudDiskWindow;
    // Cleared at once, so a new sign-in gets a fresh window instead of the closing one.
    m_cloudDiskWindow = nullptr;
    if (!closing)
        return;
    QTimer::singleShot(0, this, [this, closing] {
        // Disconnected first: a close signal would otherwise reach onCloudWindowClose, which
        // deletes whatever window the member holds by then.
        closing->disconnect(this);
        closing->on_btnClose_clicked();
        QTimer::singleShot(0, this, [closing] { delete closing; });
    });
}
