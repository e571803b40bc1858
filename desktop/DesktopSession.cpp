#include "desktop/DesktopSession.h"

#include "cloud/DownloaderHelper.h"
#include "cloud/UploaderHelper.h"
#include "cloud/ui/CloudDiskWindow.h"
#include "core/DataBase.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "core/TaskInfo.h"
#include "core/ui/LoadingDialog.h"
#include "core/ui/PublicDialog.h"
#include "desktop/AndroidAppTiles.h"
#include "desktop/DesktopSync.h"
#include "desktop/DesktopWindow.h"
#include "desktop/SmoothStackedWidget.h"
#include "login/MqttLogin.h"
#include "login/ui/LoginView.h"
#include "tiles/AppPanelDialog.h"
#include "tiles/BaseItemView.h"
#include "tiles/LumoraEnum.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QTimer>

namespace
{

DesktopSession::QuitHandler &quitHandler()
{
    static DesktopSession::QuitHandler handler;
    return handler;
}

int logoutCloseMs()
{
    const int v = PublicUtils::getConfigInt(QStringLiteral("Desktop"), QStringLiteral("logoutCloseMs"),
                                            DesktopSession::kLogoutCloseMs);
    return v >= 0 && v <= 60000 ? v : DesktopSession::kLogoutCloseMs;
}

} // namespace

DesktopSession::DesktopSession(DesktopWindow *window) : QObject(window), w(window) {}

DesktopSession::~DesktopSession()
{
    delete otherDeviceDialog;
}

void DesktopSession::setQuitHandler(const QuitHandler &handler)
{
    quitHandler() = handler;
}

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
    if (!closingUsername.isEmpty() && closingUsername != username)
        DataBase::getInstance()->closeDatabases(); // the store still open is another teacher's
    closingUsername.clear();
    w->sync->reportLoginUsage();
    w->sync->beginSignIn();
    if (PublicUtils::getInstance()->isLogin())
        w->sync->createCloudSyncFolder();
}

void DesktopSession::onBtnLogoutClicked()
{
    delete w->logoutConfirmDialog;
    w->logoutConfirmDialog = new PublicDialog(w);
    PublicDialog *dialog = w->logoutConfirmDialog;
    dialog->setStayOnTopFlags();
    connect(dialog, &PublicDialog::signalDialogConfirm, this, &DesktopSession::logoutWithSync);
    connect(dialog, &PublicDialog::signalDialogCancel, this, [this, dialog] {
        QTimer::singleShot(0, w, [this, dialog] {
            if (w->logoutConfirmDialog == dialog) {
                delete w->logoutConfirmDialog;
                w->logoutConfirmDialog = nullptr;
            }
        });
    });
    if (hasUnfinishedTransfer()) {
        dialog->showWithShadow(QStringLiteral("确认退出？"));
        dialog->setContent(QStringLiteral("退出后正在进行的任务将会暂停"));
    } else if (PublicUtils::getDataSame() && w->sync->databaseChanged()) {
        dialog->showWithShadow(QStringLiteral("有内容未完成同步，确认退出？"));
    } else {
        dialog->showWithShadow(QStringLiteral("确认退出登录？"));
    }
}

void DesktopSession::logoutWithSync()
{
    w->selectedTile = nullptr;
    PublicDialog *dialog = w->logoutConfirmDialog;
    QTimer::singleShot(0, w, [this, dialog] {
        if (dialog && w->logoutConfirmDialog == dialog) {
            delete w->logoutConfirmDialog;
            w->logoutConfirmDialog = nullptr;
        }
    });
    w->quitAfterSync = false;
    if (w->sync->uploadBeforeExit())
        return; // afterExitSync goes on
    performLogout();
}

void DesktopSession::afterExitSync()
{
    if (w->quitAfterSync) {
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

    MqttLogin *presence = w->mqttLogin;
    CloudDiskWindow *cloudWindow = w->cloudDiskWindow;
    QWidget *panel = w->appPanel;
    w->mqttLogin = nullptr;
    w->cloudDiskWindow = nullptr;
    w->appPanel = nullptr;
    QTimer::singleShot(0, w, [this, presence, cloudWindow, panel] {
        if (presence) {
            disconnect(presence, &MqttLogin::signalOtherDeviceLogin, w, &DesktopWindow::onOtherDeviceLogin);
            presence->disconnectFromHost();
            delete presence;
        }
        if (cloudWindow) {
            cloudWindow->disconnect(w);
            cloudWindow->on_btnClose_clicked();
            QTimer::singleShot(0, w, [cloudWindow] { delete cloudWindow; });
        }
        delete panel;
    });

    w->sync->signedOut();
    closingUsername = PublicUtils::getInstance()->getUserInfo()->getUsername();
    PublicUtils::getInstance()->clearUserInfo();
    if (w->loginView)
        w->loginView->ssoLogout();

    for (int i = w->userTiles.size() - 1; i >= 0; --i) {
        BaseItemView *tile = w->userTiles.takeAt(i);
        tile->hide();
        tile->setParent(nullptr);
        delete tile; // its record is its child
    }
    w->welcomeView = nullptr;
    w->selectedTile = nullptr;

    // Pages go, but their rows stay: they are the teacher's.
    for (int i = w->pages.size() - 1; i >= 0; --i) {
        QTableWidget *page = w->pages.at(i);
        w->pageStack->removePage(page);
        delete page;
    }
    w->pages.clear();
    w->pageRects.clear();
    w->pageIds.clear();
    w->pageNames.clear();

    const bool connected = PublicUtils::getInstance()->isAndroidConnected();
    for (int i = w->loggedOutTiles.size() - 1; i >= 0; --i) {
        BaseItemView *tile = w->loggedOutTiles.at(i);
        if (tile->getDesktopItemInfo()->getType() == LumoraEnum::AndroidApp && !connected) {
            w->loggedOutTiles.removeAt(i);
            delete tile;
        }
    }
    for (BaseItemView *tile : qAsConst(w->loggedOutTiles)) {
        const int page = qMax(0, tile->getDesktopItemInfo()->getPage());
        while (page >= w->pages.size())
            w->addDesktopPage();
        w->applyTileGeometry(tile);
    }
    if (w->pages.isEmpty())
        w->addDesktopPage();
    w->appTiles->onSignedOut();

    if (w->loginView) {
        w->loginView->setParent(w->pages.at(0)->viewport());
        w->loginView->setGeometry(w->loginViewGeometry());
    }
    w->btnLogout->hide();
    w->userNameLabel->hide();
    w->btnApps->hide();
    w->btnPageManager->hide();
    if (w->loginView) {
        w->loginView->clearLoginInputs();
        w->loginView->show();
    }
    w->pageStack->updateDotOrigin();

    w->backgroundType = 0;
    w->background = QStringLiteral("0");
    w->applyBackground();

    const int signedOutGeneration = generation;
    QTimer::singleShot(logoutCloseMs(), w, [this, signedOutGeneration] {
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

void DesktopSession::onOtherDeviceLogin()
{
    delete w->logoutConfirmDialog;
    w->logoutConfirmDialog = nullptr;
    if (hasUnfinishedTransfer()) {
        DownloaderHelper::getInstance()->clearTasks();
        UploaderHelper::getInstance()->clearTasks();
    }
    DataBase::getInstance()->closeDatabases();
    w->selectedTile = nullptr;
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
    PublicUtils::getInstance()->getUserInfo()->setPassword(QString::fromUtf8(QByteArray::fromBase64(password.toLatin1())));
}

void DesktopSession::onMenuCloseAction()
{
    w->quitAfterSync = true;
    if (PublicUtils::getInstance()->isLogin() && w->sync->uploadBeforeExit())
        return; // afterExitSync ends the program
    quitNow();
}

void DesktopSession::quitNow()
{
    delete w->trayIcon;
    w->trayIcon = nullptr;
    w->trayCreated = false;
    if (quitHandler()) {
        quitHandler()();
        return;
    }
    PublicUtils::killProcess(QString::number(QCoreApplication::applicationPid()));
}
