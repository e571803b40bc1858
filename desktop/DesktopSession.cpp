/*
 * Takes a teacher's session from sign-in to sign-out or quit. A sign-in raises generation and
 * starts the cloud chain in DesktopSync; a loaded desktop gets the presence link. Signing out goes
 * through the question, an optional settings upload and performLogout, which tears the desktop
 * down at once but leaves the transfer engines and the store to a delayed step that compares
 * generations. quitAfterSync tells afterExitSync whether the upload was for a sign-out or for
 * ending the program. Dialogs that ask to close are deleted on a later turn of the loop, because
 * their own signal is still running.
 */
#include "desktop/DesktopSession.h"

#include "cloud/DownloaderHelper.h"
#include "cloud/UploaderHelper.h"
#include "core/DataBase.h"
#include "core/DesignCanvas.h"
#include "core/PublicUtils.h"
#include "core/TaskInfo.h"
#include "core/ui/PublicDialog.h"
#include "desktop/AndroidAppTiles.h"
#include "desktop/DesktopCloudDisk.h"
#include "desktop/DesktopPages.h"
#include "desktop/DesktopSync.h"
#include "desktop/SmoothStackedWidget.h"
#include "login/MqttLogin.h"
#include "login/ui/ForgetPasswordDialog.h"
#include "login/ui/HintLoginCloudDialog.h"
#include "login/ui/LoginView.h"
#include "login/ui/LogoutDialog.h"
#include "login/ui/OrganizationLoginDialog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTableWidget>
#include <QTimer>

namespace
{

// One handler shared by all sessions, built on first use. While it is empty, quitNow ends the
// process itself.
DesktopSession::QuitHandler &quitHandler()
{
    static DesktopSession::QuitHandler handler;
    return handler;
}

// A value outside 0 to 60000 is replaced by the default, not clamped: 70000 gives 1000. Zero is
// accepted and closes on the next turn of the loop.
int logoutCloseMs()
{
    const int v = PublicUtils::getConfigInt(QStringLiteral("Desktop"), QStringLiteral("logoutCloseMs"),
                                            DesktopSession::kLogoutCloseMs);
    return v >= 0 && v <= 60000 ? v : DesktopSession::kLogoutCloseMs;
}

// A dialog that signalled its close goes once that emission has returned.
template <typename Dialog> void dropLater(QPointer<Dialog> &field)
{
    Dialog *dialog = field;
    // Cleared before the deletion runs, so a new dialog can be made at once and a second close
    // signal finds null and does nothing.
    field = nullptr;
    if (dialog)
        dialog->deleteLater();
}

} // namespace

DesktopSession::DesktopSession(DesktopPages *pages, DesktopSync *sync, DesktopCloudDisk *cloudDisk,
                               AndroidAppTiles *appTiles, LoginView *loginView, QWidget *host, QObject *parent)
    : QObject(parent), m_pages(pages), m_sync(sync), m_cloudDisk(cloudDisk), m_appTiles(appTiles),
      m_loginView(loginView), m_host(host)
{
}

// Dialogs parented to the host may be gone already; their QPointer then gives null and the delete
// does nothing. The other-device notice and the organisation dialog are made without a parent, so
// they depend on this.
DesktopSession::~DesktopSession()
{
    delete otherDeviceDialog.data();
    delete m_logoutConfirmDialog.data();
    delete m_mqttLogin.data();
    delete m_forgetDialog.data();
    delete m_logoutDialog.data();
    delete m_organDialog.data();
}

PublicDialog *DesktopSession::otherDeviceNotice() const
{
    return otherDeviceDialog;
}

MqttLogin *DesktopSession::mqttLogin() const
{
    return m_mqttLogin;
}

PublicDialog *DesktopSession::logoutConfirmDialog() const
{
    return m_logoutConfirmDialog;
}

LogoutDialog *DesktopSession::logoutDialog() const
{
    return m_logoutDialog;
}

void DesktopSession::setQuitHandler(const QuitHandler &handler)
{
    quitHandler() = handler;
}

// Reads the rows from the store, so the store must still be usable here. Any status other than
// exactly "success" counts, and no rows at all means false. The selected tasks are heap objects
// that this method frees before it returns.
bool DesktopSession::hasUnfinishedTransfer()
{
    const QString uuid = PublicUtils::getInstance()->getUserInfo()->getUuid();
    for (int type : {1, 2}) {
        QList<TaskInfo *> tasks;
        DataBase::getInstance()->selectTasks(uuid, type, &tasks);
        bool unfinished = false;
        for (const TaskInfo *t : qAsConst(tasks))
            unfinished = unfinished || t->getStatus() != QLatin1String("success");
        qDeleteAll(tasks);
        if (unfinished)
            return true;
    }
    return false;
}

void DesktopSession::onLoginSuccess()
{
    // A sign-in inside the second after a sign-out keeps its store: the delayed close skips.
    ++generation;
    const QString username = PublicUtils::getInstance()->getUserInfo()->getUsername();
    // The raised generation makes the delayed close skip, so another teacher's store has to be
    // closed here. If A signs out and B signs in half a second later, A's store closes now; if A
    // comes back, it stays open.
    if (!closingUsername.isEmpty() && closingUsername != username)
        DataBase::getInstance()->closeDatabases(); // the store still open is another teacher's
    closingUsername.clear();
    m_sync->reportLoginUsage();
    // Must run before createCloudSyncFolder: it resets the chainRunning flag which that call sets.
    m_sync->beginSignIn();
    if (PublicUtils::getInstance()->isLogin())
        m_sync->createCloudSyncFolder();
}

void DesktopSession::onSigningIn()
{
    delete m_organDialog;
    m_organDialog = nullptr;
    if (m_loginView) {
        // performLogout makes the login view a child of the first page's viewport, and a child
        // widget is deleted with its parent. Detaching it keeps it for the next sign-out.
        m_loginView->setParent(nullptr);
        m_loginView->hide();
    }
}

void DesktopSession::onDesktopLoaded()
{
    // Loading the desktop again keeps the running link. performLogout clears the pointer, so the
    // next sign-in gets a link under its own username.
    if (m_mqttLogin)
        return;
    PublicUtils *utils = PublicUtils::getInstance();
    m_mqttLogin = new MqttLogin(utils->getUserInfo()->getUsername(), QDateTime::currentDateTime(), m_host);
    connect(m_mqttLogin, &MqttLogin::signalOtherDeviceLogin, this, &DesktopSession::onOtherDeviceLogin);
    if (utils->isScanLogin())
        connect(m_mqttLogin, &MqttLogin::signalScancodePassword, this, &DesktopSession::onScancodePassword);
}

void DesktopSession::dropLogoutConfirm()
{
    delete m_logoutConfirmDialog;
    m_logoutConfirmDialog = nullptr;
}

void DesktopSession::onBtnLogoutClicked()
{
    dropLogoutConfirm();
    m_logoutConfirmDialog = new PublicDialog(m_host);
    PublicDialog *dialog = m_logoutConfirmDialog;
    dialog->setStayOnTopFlags();
    connect(dialog, &PublicDialog::signalDialogConfirm, this, &DesktopSession::logoutWithSync);
    connect(dialog, &PublicDialog::signalDialogCancel, this, [this, dialog] {
        QTimer::singleShot(0, this, [this, dialog] {
            // Compares with the current question: a click on the button in the meantime may have
            // put a newer one in its place, which must stay.
            if (m_logoutConfirmDialog == dialog)
                dropLogoutConfirm();
        });
    });
    // The first match picks the wording, so an unfinished transfer is named ahead of unsynced
    // content.
    if (hasUnfinishedTransfer()) {
        dialog->showWithShadow(QStringLiteral("确认退出？"));
        dialog->setContent(QStringLiteral("退出后正在进行的任务将会暂停"));
    } else if (PublicUtils::getDataSame() && m_sync->databaseChanged()) {
        dialog->showWithShadow(QStringLiteral("有内容未完成同步，确认退出？"));
    } else {
        dialog->showWithShadow(QStringLiteral("确认退出登录？"));
    }
}

void DesktopSession::logoutWithSync()
{
    m_pages->setSelectedTile(nullptr);
    PublicDialog *dialog = m_logoutConfirmDialog;
    QTimer::singleShot(0, this, [this, dialog] {
        if (dialog && m_logoutConfirmDialog == dialog)
            dropLogoutConfirm();
    });
    // Clears what an earlier quit request may have set; otherwise afterExitSync would end the
    // program instead of signing out.
    quitAfterSync = false;
    if (m_sync->uploadBeforeExit())
        return; // afterExitSync goes on
    performLogout();
}

void DesktopSession::afterExitSync()
{
    if (quitAfterSync) {
        quitNow();
        return;
    }
    performLogout();
}

void DesktopSession::performLogout()
{
    if (!PublicUtils::getInstance()->isLogin())
        return;
    DownloaderHelper::getInstance()->stopAll();

    // The field is emptied now but the link is deleted on the next turn, since onOtherDeviceLogin
    // may have been called from this link's own signal. It is disconnected from this object first,
    // so that closing it reports nothing back.
    MqttLogin *presence = m_mqttLogin;
    m_mqttLogin = nullptr;
    QTimer::singleShot(0, this, [this, presence] {
        if (presence) {
            presence->disconnect(this);
            presence->disconnectFromHost();
            delete presence;
        }
    });
    m_cloudDisk->signedOut();

    // A pending quit is passed on so that DesktopSync keeps waiting for its upload. The username
    // is read next, before clearUserInfo.
    m_sync->signedOut(quitAfterSync);
    closingUsername = PublicUtils::getInstance()->getUserInfo()->getUsername();
    PublicUtils::getInstance()->clearUserInfo();
    if (m_loginView)
        m_loginView->ssoLogout();

    m_pages->restoreSignedOut(PublicUtils::getInstance()->isAndroidConnected());
    m_appTiles->onSignedOut();

    if (m_loginView) {
        m_loginView->setParent(m_pages->pages().at(0)->viewport());
        m_loginView->setGeometry(
            DesignCanvas::scaledRect(kLoginViewRect, DesignCanvas::Ratios{m_pages->xScale(), m_pages->yScale()}));
    }
    Q_EMIT signalSignedOut();
    if (m_loginView) {
        m_loginView->clearLoginInputs();
        m_loginView->show();
    }
    m_pages->pageStack()->updateDotOrigin();

    const int signedOutGeneration = generation;
    // With generation 3 captured here, a sign-in before the timer fires makes it 4 and nothing is
    // closed, as tasks and store are then in use again. Otherwise the tasks are cleared before the
    // store closes under them.
    QTimer::singleShot(logoutCloseMs(), this, [this, signedOutGeneration] {
        if (generation != signedOutGeneration) {
            Q_EMIT signalLogoutSettled(false);
            return;
        }
        closingUsername.clear();
        DownloaderHelper::getInstance()->clearTasks();
        UploaderHelper::getInstance()->clearTasks();
        DataBase::getInstance()->closeDatabases();
        Q_EMIT signalLogoutSettled(true);
    });
}

// Signs out without question or upload. The transfer check reads the store, so it comes before
// closeDatabases.
void DesktopSession::onOtherDeviceLogin()
{
    dropLogoutConfirm();
    if (hasUnfinishedTransfer()) {
        DownloaderHelper::getInstance()->clearTasks();
        UploaderHelper::getInstance()->clearTasks();
    }
    DataBase::getInstance()->closeDatabases();
    m_pages->setSelectedTile(nullptr);
    performLogout();

    delete otherDeviceDialog;
    otherDeviceDialog = new PublicDialog;
    PublicDialog *dialog = otherDeviceDialog;
    dialog->setStayOnTopFlags();
    dialog->setKnowButton(QStringLiteral("确定"));
    connect(dialog, &PublicDialog::signalDialogIKnow, this, [this, dialog] {
        QTimer::singleShot(0, this, [this, dialog] {
            if (otherDeviceDialog == dialog) {
                delete otherDeviceDialog;
                otherDeviceDialog = nullptr;
            }
        });
    });
    dialog->showWithShadow(QStringLiteral("当前账号已在其他设备上登\n录，此客户端已退出。"));
}

void DesktopSession::onScancodePassword(const QString &password)
{
    // The message carries Base64 of UTF-8 text. fromBase64 skips characters outside its alphabet
    // rather than failing.
    PublicUtils::getInstance()->getUserInfo()->setPassword(QString::fromUtf8(QByteArray::fromBase64(password.toLatin1())));
}

void DesktopSession::onMenuCloseAction()
{
    // Set before the upload starts, because uploadBeforeExit can finish within the call when
    // packing fails.
    quitAfterSync = true;
    if (PublicUtils::getInstance()->isLogin() && m_sync->uploadBeforeExit())
        return; // afterExitSync ends the program
    quitNow();
}

void DesktopSession::quitNow()
{
    // Emitted first, so directly connected listeners run while the process still lives. With a
    // handler installed, control returns to the caller.
    Q_EMIT signalQuitting();
    if (quitHandler()) {
        quitHandler()();
        return;
    }
    PublicUtils::killProcess(QString::number(QCoreApplication::applicationPid()));
}

// ---- the dialogs of signing in and out ----

void DesktopSession::onForgetPassword()
{
    delete m_forgetDialog;
    m_forgetDialog = new ForgetPasswordDialog(m_host);
    connect(m_forgetDialog, &ForgetPasswordDialog::signalOnClose, this, &DesktopSession::onForgetDialogClose);
    m_forgetDialog->show();
}

void DesktopSession::onForgetDialogClose()
{
    dropLater(m_forgetDialog);
}

void DesktopSession::onOrganizationLogin()
{
    delete m_organDialog;
    m_organDialog = new OrganizationLoginDialog;
    connect(m_organDialog, &OrganizationLoginDialog::signalOrganLogin, this, &DesktopSession::onValidateTgt);
    connect(m_organDialog, &OrganizationLoginDialog::signalClose, this, &DesktopSession::onOrganDialogClose);
    m_organDialog->show();
}

void DesktopSession::onValidateTgt(const QString &loginName, const QString &tgt)
{
    Q_UNUSED(loginName)
    if (m_loginView)
        m_loginView->validateTgt(tgt);
    onOrganDialogClose();
}

void DesktopSession::onOrganDialogClose()
{
    // Reached from the dialog's own signal: it goes once that has returned.
    dropLater(m_organDialog);
}

void DesktopSession::onOrganLoginFailed()
{
    onOrganDialogClose();
    auto *hint = new HintLoginCloudDialog(m_host);
    hint->show();
}

void DesktopSession::onBtnShowLogout()
{
    // An open dialog is reused, which also keeps its signals connected just once. The position is
    // worked out on each click, as the host may have moved or been rescaled.
    if (!m_logoutDialog) {
        m_logoutDialog = new LogoutDialog(m_host);
        connect(m_logoutDialog, &LogoutDialog::signalOnLogout, this, &DesktopSession::onBtnLogoutClicked);
        connect(m_logoutDialog, &LogoutDialog::signalOnLogoutClose, this, &DesktopSession::onLogoutDialogClose);
    }
    m_logoutDialog->setScaledPosition(m_host->x(), m_host->y(), m_pages->xScale(), m_pages->yScale());
    m_logoutDialog->show();
}

void DesktopSession::onLogoutDialogClose()
{
    dropLater(m_logoutDialog);
}
