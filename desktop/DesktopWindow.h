#pragma once

#include "core/HttpHelper.h"
#include "desktop/DesktopIdSource.h"
#include "desktop/PageChange.h"
#include "tiles/LumoraEnum.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QSystemTrayIcon>

class AndroidBinding;
class AndroidAppInfo;
class AndroidAppTiles;
class DesktopPageOps;
class AppPanelDialog;
class BindAndroidDialog;
class BaseItemView;
class CloudDiskWindow;
class DesktopContextMenu;
class DesktopDragDrop;
class DesktopItemClick;
class DesktopLoader;
class DesktopSession;
class DesktopSync;
class DesktopTransfers;
class FileFastPassWindow;
class FileManageWindow;
class DesktopItemInfo;
class FileManageWindow;
class ForgetPasswordDialog;
class IpMsgUdpHelper;
class LoadingDialog;
class LoginView;
class LogoutDialog;
class MoveView;
class MqttBusiness;
class MqttLogin;
class OrganizationLoginDialog;
class PageItemInfo;
class PageManagerDialog;
class PublicDialog;
class SettingDialog;
class SettingInfo;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QNetworkReply;
class QPushButton;
class QTableWidget;
class SmoothStackedWidget;
class SyncDataProcThread;
class TcpServerHelper;
class Toast;
class TransferProgressWindow;
class WelcomeWordView;
struct CopyDataCommand;
namespace DesktopGrid
{
class Layout;
}

// The teacher's desktop: a frameless window over the screen's available area, below all other
// windows, holding the desktop pages with their tiles, the bottom buttons and the login view.
class DesktopWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopWindow)
    // The session, the cloud sync and the loading of the signed-in desktop work on the window's
    // fields; its slots of those concerns hand over to them.
    friend class DesktopSession;
    friend class DesktopSync;
    friend class DesktopLoader;
    friend class DesktopContextMenu;
    friend class DesktopDragDrop;
    friend class DesktopItemClick;
    friend class AndroidBinding;
    friend class DesktopTransfers;
    friend class AndroidAppTiles;
    friend class DesktopPageOps;

public:
    // The title a second start looks for.
    static constexpr const char *kWindowTitle = "禾朗学堂2";
    static constexpr quint32 kCopyDataId = 10086;
    static constexpr int kDesignWidth = 3840;
    static constexpr int kDesignHeight = 2040;
    // The tray click first shows the plain desktop, then this window.
    static constexpr int kTrayShowDelayMs = 300;
    // An "install" command waits this long once for the Android side ("Desktop"/"installRetryMs").
    static constexpr int kInstallRetryMs = 500;
    // A DPI change settles before the window rescales ("Desktop"/"dpiRescaleMs").
    static constexpr int kDpiRescaleMs = 100;
    // A deleted tile's widget goes on a later turn: the delete may come from its own menu.
    static constexpr int kTileDeleteDelayMs = 10;

    explicit DesktopWindow(QWidget *parent = nullptr);
    ~DesktopWindow() override;

    // Shows the window, or with a command starts a copy of the program that hands it back here.
    void showOrRelaunch(const QString &command);

    // Read-only views for the parts of the window built elsewhere and for tests.
    SmoothStackedWidget *pageStackWidget() const { return pageStack; }
    LoginView *loginViewWidget() const { return loginView; }
    MoveView *moveViewWidget() const { return moveView; }
    const QList<BaseItemView *> &signedOutTiles() const { return loggedOutTiles; }
    const QList<QTableWidget *> &desktopPages() const { return pages; }
    bool isFullSize() const { return fullSize; }
    float xRatio() const { return xScale; }
    float yRatio() const { return yScale; }
    QPoint windowOffset() const { return QPoint(windowOffsetX, windowOffsetY); }
    bool isTrayCreated() const { return trayCreated; }
    const QList<BaseItemView *> &signedInTiles() const { return userTiles; }
    const QList<qint64> &desktopPageIds() const { return pageIds; }
    const QStringList &desktopPageNames() const { return pageNames; }
    SyncDataProcThread *syncWorker() const { return syncDataProcThread; }
    Toast *desktopToast() const { return toast; }
    PublicDialog *pageDeleteConfirmDialog() const { return pageDeleteDialog; }
    DesktopSync *desktopSync() const { return sync; }
    DesktopSession *desktopSession() const { return session; }
    DesktopLoader *desktopLoader() const { return loader; }
    CloudDiskWindow *cloudDisk() const { return cloudDiskWindow; }
    MqttLogin *presenceLink() const { return mqttLogin; }
    PublicDialog *logoutConfirm() const { return logoutConfirmDialog; }
    LogoutDialog *logoutPopup() const { return logoutDialog; }
    LoadingDialog *exitSyncOverlay() const { return exitSyncLoadingDialog; }
    LoadingDialog *syncOverlay() const { return syncLoadingDialog; }
    QLabel *userNameWidget() const { return userNameLabel; }
    int currentBackgroundType() const { return backgroundType; }
    DesktopContextMenu *desktopContextMenu() const { return contextMenu; }
    BaseItemView *selectedItem() const { return selectedTile; }
    QString currentBackground() const { return background; }
    AppPanelDialog *appPanelDialog() const { return appPanel; }
    PageManagerDialog *pageManagerDialog() const { return pageManager; }
    // The Android side: binder, binding dialog and its overlay, file manager.
    IpMsgUdpHelper *udpBinder() const { return udpHelper; }
    bool isAndroidBound() const { return androidBound; }
    QString boundAndroidIp() const { return androidIp; }
    BindAndroidDialog *bindAndroidDialog() const { return bindDialog; }
    LoadingDialog *bindOverlay() const { return bindLoadingDialog; }
    DesktopTransfers *desktopTransfers() const { return transfers; }
    const QList<TcpServerHelper *> &transfersRunning() const { return tcpHelpers; }
    const QHash<qint64, QPoint> &androidDropPoints() const { return dropPoints; }
    const QHash<QString, TransferProgressWindow *> &androidTransferWindows() const { return transferWindows; }
    FileManageWindow *androidFileManager() const { return fileManager; }
    FileFastPassWindow *fileFastPassWindow() const { return fastPassWindow; }
    QString androidSettingsPackageName() const { return androidSettingsPackage; }

    // Grid and pages of the signed-in desktop (x and y in window pixels).
    QPoint dropCellFor(int x, int y, int type) const;
    QList<BaseItemView *> overlappingItems(BaseItemView *tile, const QRect &rect) const;
    bool placeDesktopItem(int x, int y, const QString &name, const QString &path, int type, int position,
                          DesktopItemInfo *info);
    bool addDesktopItemAt(int x, int y, const QString &name, const QString &path, int type, int position);
    QTableWidget *addDesktopPage();
    bool deletePage(int index);
    void removeEmptyPages();
    bool swapPages(int a, int b);
    // One entry per page for the page manager: its name, the background and the page pictured.
    QList<PageItemInfo *> pageThumbnails(QObject *parent) const;

    void openAndroidItem(const QRect &toastArea, const QString &path, const QString &kind);
    void addShortcutItem(const QString &path);
    // Sends an APK to the Android side for installing.
    void installApk(const QString &path);
    // Transfers with the Android side over the file stream (DesktopTransfers).
    void startTcpTransfer(qlonglong taskId, int type, const QStringList &paths);

Q_SIGNALS:
    void signalCommandReceived(const QString &text);
    void signalDesktopItemAdded(QList<BaseItemView *> list, int position);
    void signalDesktopItemDeleted(QList<BaseItemView *> list, int position);

public Q_SLOTS:
    // A message of the instance channel arrived.
    void onCopyData(quint32 dwData, const QByteArray &payload);
    bool onAppPanelItemAdded(DesktopItemInfo *d);
    bool onAppPanelItemDeleted(DesktopItemInfo *d);
    void onPageItemClick(int position);
    void onPageItemDelete(int position);
    void onChangePage(int row1, int row2);
    void onPageEditName(int position, const QString &name);
    bool deleteAction();
    void onDefaultAppClick(LumoraEnum::DesktopItemType type);
    bool onDesktopItemClicked(DesktopItemInfo *desktopItemInfo);
    void onSetBackground(int type, const QString &background);

    // Transfers with the Android side (DesktopTransfers).
    void onTcpClintConnect(TcpServerHelper *tcpHelper, int type, QStringList pathList, QString sendUserName);
    void onReceiveFileSucces(int tcpType, qlonglong taskId, QString data);
    void onTcpDisconnect(qlonglong taskId, TcpServerHelper *tcpHelper);
    void destroyTcp(qlonglong taskId, TcpServerHelper *tcpHelper);
    void onTransferProgressWindowClose(QString taskId);
    void onAnnotatSavePath(qlonglong taskId, int type);

    // The right-click menu (DesktopContextMenu).
    void onCustomContextMenuRequested(QPoint pos);
    void openAction();
    void copyAction();
    void pasteAction();
    void pasteLinkAction();
    void sendToAction();
    void uninstallAction();
    void onBtnAppsClicked();
    void onBtnPageManagerClicked();
    // The idle watch calls this after a minute without input.
    void onAppFree();

    // Sign-in, sign-out and quit.
    void onLoginSuccess();
    void onForgetPassword();
    void onForgetDialogClose();
    void onOrganizationLogin();
    void onValidateTgt(const QString &loginName, const QString &tgt);
    void onOrganDialogClose();
    void onOrganLoginFailed();
    void onBtnShowLogout();
    void onBtnLogoutClicked();
    void onLogoutDialogClose();
    void onOtherDeviceLogin();
    void onScancodePassword(const QString &password);
    void onMenuCloseAction();

    // The cloud: replies of the window's own client, the sync chain, transfers and the cloud disk.
    void onNetworkReplyResponse(QNetworkReply *mIpReply);
    void onDownloadFinish(const QString &url, const QString &path, const QString &fileId, bool isSyncTask);
    void onDecompressionSuccess(const QString &destPath, const QString &fileUrl, const QString &fullpath,
                                const QString &fileId);
    void onSyncSuccess();
    void onUploadFinish(const QString &fileUrl, const QString &path, const QString &fileId, bool isSyncTask);
    void onCompressSuccess(const QString &destPath);
    void onCloudDiskClick();
    void onCloudWindowClose();
    void onSettingDialogClose(bool isNew, SettingInfo *mSettingInfo);
    void onBtnSettingClicked();
    void askSyncToCloud(const QString &path, bool noQuestion);

    void onResolutionRatioChanged();
    void onActivatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason);
    void onBtnMinClicked();
    void onBtnMaxClicked();
    void onBtnCloseClicked();
    void onMoveWindow(int dx, int dy);
    void onChangeLoginPage();

    // The Android side (AndroidBinding).
    void onSerialPortType(const QString &androidIp);
    void bindAndroidByIp();
    void startAndroidSearch();
    void onBindSuccess(const QString &anIp, const QString &anMac);
    void onSettingDialogShowBind();
    void showBindDialog();
    void onStartBind(const QString &anIp);
    void onAndroidOn();
    void onSendAndroidToLumoraDesktop(DesktopItemInfo *desktopItemInfo);
    void openFileFastPass();
    // The Android side's apps as tiles of the signed-out desktop (AndroidAppTiles).
    void onGetAnAppSuccess();
    void onInstallAnAppSuccess(qlonglong taskId, AndroidAppInfo *anAppInfo);
    void onUninstallAnAppSuccess(const QString &packagename);
    void onAndroidOff();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void setupUi();
    void buildDesktop();
    BaseItemView *addFixedTile(int row, qint64 now);
    QPushButton *addBottomButton(const QString &name, const QString &picture, const QPoint &pos, bool shown);
    void createTrayIcon();
    void styleTrayMenu();
    void applyBackground();
    void setupMqttBusiness(const QString &androidMac);

    void runCommand(const CopyDataCommand &command);
    void openByKind(int kind, const QRect &area);
    void installApkOrRetry(const QString &path, const QRect &area);
    void showToast(const QRect &area, const QString &text);
    qint64 newId();
    int currentPage() const;
    QPixmap iconFor(int type, const QString &path, const DesktopItemInfo *given) const;
    BaseItemView *createTile(DesktopItemInfo *info);
    void applyTileGeometry(BaseItemView *tile);
    void storePosition(BaseItemView *tile);
    DesktopGrid::Layout gridLayout() const;
    // Applies a worked-out placement: pages added, then each changed tile stored and moved.
    void applyLayout(const DesktopGrid::Layout &layout, const QList<int> &changed);
    // Pages that hold no tile once the tiles in leaving are gone, highest first (one page always stays).
    QList<int> pagesLeftEmpty(const QList<BaseItemView *> &leaving) const;
    // The window's side of a pruning whose store part is written: pages out, tiles moved down.
    void dropPages(const QList<int> &removed, const QList<PageChange::Move> &moves);
    void deleteTileLater(BaseItemView *tile);
    QRect loginViewGeometry() const;
    void connectSessionSignals();

    QWidget *centralwidget = nullptr;
    QFrame *frame = nullptr;
    bool fullSize = true;
    QList<QWidget *> scaledWidgets;
    QList<QRect> designRects;
    QList<QTableWidget *> pages;
    QList<QRect> pageRects;
    QList<BaseItemView *> userTiles;
    QList<qint64> pageIds;
    QStringList pageNames;
    BaseItemView *selectedTile = nullptr;
    WelcomeWordView *welcomeView = nullptr;
    QString androidSettingsPackage;
    SyncDataProcThread *syncDataProcThread = nullptr;
    DesktopIdSource idSource;
    QList<BaseItemView *> loggedOutTiles;
    int screenWidth = 0;
    int screenHeight = 0;
    float xScale = 1.0f;
    float yScale = 1.0f;
    bool trayCreated = false;
    int dragStartPage = 0;
    int backgroundType = 0;
    QString background = QStringLiteral("0");
    QSystemTrayIcon *trayIcon = nullptr;
    QWidget *container = nullptr;
    SmoothStackedWidget *pageStack = nullptr;
    MoveView *moveView = nullptr;
    QPushButton *btnPageManager = nullptr;
    QPushButton *btnApps = nullptr;
    QPushButton *btnLogout = nullptr;
    QPushButton *btnSetting = nullptr;
    QPushButton *btnMin = nullptr;
    QPushButton *btnMax = nullptr;
    QLabel *userNameLabel = nullptr;
    LoginView *loginView = nullptr;
    IpMsgUdpHelper *udpHelper = nullptr;
    MqttBusiness *mqttBusiness = nullptr;
    ForgetPasswordDialog *forgetDialog = nullptr;
    LoadingDialog *syncLoadingDialog = nullptr;
    LoadingDialog *exitSyncLoadingDialog = nullptr;
    Toast *toast = nullptr;
    QMenu *trayMenu = nullptr;
    QAction *quitAction = nullptr;
    OrganizationLoginDialog *organDialog = nullptr;
    LogoutDialog *logoutDialog = nullptr;
    HttpHelper cloudClient;
    PublicDialog *pageDeleteDialog = nullptr;
    int windowOffsetX = 0;
    int windowOffsetY = 0;
    int fullWidth = 0;
    int fullHeight = 0;
    MqttLogin *mqttLogin = nullptr;
    PublicDialog *logoutConfirmDialog = nullptr;
    CloudDiskWindow *cloudDiskWindow = nullptr;
    // The app panel of the signed-in teacher (made by the apps button).
    AppPanelDialog *appPanel = nullptr;
    PageManagerDialog *pageManager = nullptr;
    bool quitAfterSync = false;
    DesktopSync *sync = nullptr;
    DesktopLoader *loader = nullptr;
    DesktopSession *session = nullptr;
    // Made on the first click after the last close; gone once its close is handled.
    QPointer<SettingDialog> settingDialog;
    DesktopContextMenu *contextMenu = nullptr;
    DesktopDragDrop *dragDrop = nullptr;
    DesktopItemClick *itemClick = nullptr;
    AndroidBinding *binding = nullptr;
    // A binding answer arrived; never cleared.
    bool androidBound = false;
    // The address the service reported, and whether the last report carried one.
    QString androidIp;
    bool androidIpFromSerial = false;
    BindAndroidDialog *bindDialog = nullptr;
    // The typed binding's own overlay: the sync's overlay (syncLoadingDialog) is another one, so
    // neither closing takes the other away.
    LoadingDialog *bindLoadingDialog = nullptr;
    DesktopTransfers *transfers = nullptr;
    // The transfers started and not yet dropped; drop points and progress windows by task.
    QList<TcpServerHelper *> tcpHelpers;
    QHash<qint64, QPoint> dropPoints;
    QHash<QString, TransferProgressWindow *> transferWindows;
    // The Android file manager, made when the Android side first comes up.
    FileManageWindow *fileManager = nullptr;
    FileFastPassWindow *fastPassWindow = nullptr;
    AndroidAppTiles *appTiles = nullptr;
    DesktopPageOps *pageOps = nullptr;
};
