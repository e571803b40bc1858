/*
 * Creates the two Android-side windows on demand and passes open requests on to them. The file
 * manager exists only once onAndroidOn has run; until then showFileManager does nothing. Going off
 * keeps the object, so coming up again reuses it. The fast-pass window does not depend on that
 * state.
 */
#include "desktop/AndroidWindows.h"

#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "core/ui/Toast.h"
#include "filemanager/FileFastPassWindow.h"
#include "filemanager/FileManageWindow.h"


namespace
{
const char *const kAndroidNotConnected = "Android未连通";
} // namespace

AndroidWindows::AndroidWindows(Toast *toast, QObject *parent) : QObject(parent), m_toast(toast) {}

AndroidWindows::~AndroidWindows()
{
    // Both windows are created without a parent, so they are deleted here; deleting a null pointer
    // does nothing.
    delete m_fileManager;
    delete m_fastPassWindow;
}

void AndroidWindows::onAndroidOn()
{
    // Coming up again keeps the window and its single signal connection.
    if (m_fileManager)
        return;
    m_fileManager = new FileManageWindow;
    connect(m_fileManager, &FileManageWindow::signalSendAndroidToLumoraDesktop, this,
            &AndroidWindows::signalSendAndroidToLumoraDesktop);
}

void AndroidWindows::onAndroidOff()
{
    if (m_fileManager)
        m_fileManager->hideOnAndroidOff();
}

void AndroidWindows::showFileManager()
{
    if (!m_fileManager)
        return;
    m_fileManager->show();
    m_fileManager->showWindow();
}

void AndroidWindows::openAndroidItem(const QRect &toastArea, const QString &path, const QString &kind)
{
    // Connected but without a file manager, the request is dropped silently.
    if (!PublicUtils::getInstance()->isAndroidConnected()) {
        if (m_toast)
            m_toast->showMessage(toastArea, QString::fromUtf8(kAndroidNotConnected), 0);
    } else if (m_fileManager) {
        m_fileManager->openAndroidPath(path, kind);
    }
}

void AndroidWindows::openFileFastPass()
{
    PublicUtils::openHotspot();
    // Made once and kept: closing only hides it, so its transfers go on.
    if (!m_fastPassWindow)
        m_fastPassWindow = new FileFastPassWindow;
    m_fastPassWindow->show();
    m_fastPassWindow->showNormal();
    m_fastPassWindow->refreshQrCodes();
}
