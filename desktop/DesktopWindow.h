/*
 * Gives the parts of the desktop one place to meet. Getters hand out the window's own pointers
 * along with its scale, offset and background, while page calls go straight on to DesktopPages.
 * Clicks, logins, transfers, sync results and Android events each have slots here. The object
 * pointers start as null, so a getter is of use only once the object behind it has been made.
 */
#pragma once

#include "desktop/DesktopForm.h"
#include "desktop/DesktopPages.h"
#include "tiles/LumoraEnum.h"

#include <QMainWindow>
#include <QSystemTrayIcon>

// This header uses these classes only through pointers, so their names are enough and their
// headers stay out of every file that includes the window. Code that calls through one of the
// getters has to include that class's own header.
class AndroidAppInfo;
class AndroidAppTiles;
class AndroidBinding;
class AndroidWindows;
class DesktopCloudDisk;
class DesktopCommands;
class DesktopContextMenu;
class DesktopDragDrop;
class DesktopItemClick;
class DesktopLoader;
class DesktopPanels;
class DesktopSession;
class DesktopSync;
class DesktopTransfers;
class DesktopTray;
class MqttBusiness;
class QNetworkReply;
class SettingInfo;
class SyncDataProcThread;
class TcpServerHelper;

// The teacher's desktop: a frameless window over the screen's available area, below all other
// windows. It owns the form, the tray and one object per concern, each made with the few parts it
// uses (the pages, the sync, the link, the toast); its slots hand over to them in a line.
class DesktopWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopWindow)

public:
    static constexpr const char *kWindowTitle = "禾朗学堂2"; // the title a second start looks for
    static constexpr quint32 kCopyDataId = 10086;

    explicit DesktopWindow(QWidget *parent = nullptr);
    ~DesktopWindow() override;

    // Shows the window, or with a command starts a copy of the program that hands it back here.
    void showOrRelaunch(const QString &command);

    // The getters lend the object and keep the ownership here: a caller must not delete what it
    // gets. They return the member as it is, so a call made early in construction yields null.
    DesktopPages *pageSet() const { return m_pages; }
    DesktopSync *desktopSync() const { return sync; }
    DesktopSession *desktopSession() const { return session; }
    DesktopLoader *desktopLoader() const { return loader; }
    DesktopCloudDisk *desktopCloudDisk() const { return cloudDisk; }
    DesktopContextMenu *desktopContextMenu() const { return contextMenu; }
    DesktopPanels *desktopPanels() const { return panels; }
    DesktopTransfers *desktopTransfers() const { return transfers; }
    AndroidBinding *androidBinding() const { return binding; }
    AndroidWindows *androidWindows() const { return m_androidWindows; }
    AndroidAppTiles *androidAppTiles() const { return appTiles; }
    Toast *desktopToast() const { return toast; }
    // These four read fields of the form, which is a member by value, so they depend on the form
    // having been filled in and not on any of the concern objects.
    LoginView *loginViewWidget() const { return ui.loginView; }
    MoveView *moveViewWidget() const { return ui.moveView; }
    QLabel *userNameWidget() const { return ui.userNameLabel; }
    bool isFullSize() const { return fullSize; }
    float xRatio() const { return xScale; }
    float yRatio() const { return yScale; }
    // Put together from two ints on each call. The point is a copy, so one that was kept does not
    // follow a later change of the offset.
    QPoint windowOffset() const { return QPoint(windowOffsetX, windowOffsetY); }
    bool isTrayCreated() const;
    // The type and the text describe one background together, as onSetBackground takes them, so
    // read both at the same moment.
    int currentBackgroundType() const { return backgroundType; }
    QString currentBackground() const { return background; }
    // The pages and their tiles (x and y in window pixels).
    SmoothStackedWidget *pageStackWidget() const { return m_pages->pageStack(); }
    // The page getters go through m_pages without a null check, so the page set must exist first.
    // The lists come back as const references: take a copy before adding or removing pages or
    // tiles while walking one.
    const QList<QTableWidget *> &desktopPages() const { return m_pages->pages(); }
    const QList<BaseItemView *> &signedOutTiles() const { return m_pages->loggedOutTiles(); }
    const QList<BaseItemView *> &signedInTiles() const { return m_pages->userTiles(); }
    const QList<qint64> &desktopPageIds() const { return m_pages->pageIds(); }
    bool addDesktopItemAt(int x, int y, const QString &name, const QString &path, int type, int position);
    QTableWidget *addDesktopPage() { return m_pages->addDesktopPage(); }
    void removeEmptyPages() { m_pages->removeEmptyPages(); }

Q_SIGNALS:
    void signalCommandReceived(const QString &text);
    // The list is copied into the signal but the tiles are not: a receiver gets pointers to the
    // very same widgets, which must still be alive when the slot runs.
    void signalDesktopItemAdded(QList<BaseItemView *> list, int position);
    void signalDesktopItemDeleted(QList<BaseItemView *> list, int position);

public Q_SLOTS:
    void onCopyData(quint32 dwData, const QByteArray &payload);
    // The bool of this and the other slots that return one reaches a direct caller. When a void
    // signal triggers the slot, Qt drops the result.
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
    // The strings are passed by value, yet the helper is a bare pointer. If this is ever connected
    // across threads, the call is queued and the helper has to live until it is delivered.
    void onTcpClintConnect(TcpServerHelper *tcpHelper, int type, QStringList pathList, QString sendUserName);
    void onReceiveFileSucces(int tcpType, qlonglong taskId, QString data);
    void onTcpDisconnect(qlonglong taskId, TcpServerHelper *tcpHelper);
    void destroyTcp(qlonglong taskId, TcpServerHelper *tcpHelper);
    // The task id is text here but a qlonglong in the other transfer slots, so it needs converting
    // before the two can be compared.
    void onTransferProgressWindowClose(QString taskId);
    void onAnnotatSavePath(qlonglong taskId, int type);
    void onCustomContextMenuRequested(QPoint pos);
    void openAction();
    void copyAction();
    void pasteAction();
    void pasteLinkAction();
    void sendToAction();
    void uninstallAction();
    void onBtnAppsClicked();
    void onBtnPageManagerClicked();
    void onAppFree();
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
    // Qt leaves the deletion of a finished reply to its user by default. Inside a slot that the
    // reply itself triggered, use deleteLater and not delete.
    void onNetworkReplyResponse(QNetworkReply *mIpReply);
    void onDownloadFinish(const QString &url, const QString &path, const QString &fileId, bool isSyncTask);
    // Four strings in a row, with the path ahead of the URL, where onDownloadFinish has the URL
    // first. The compiler accepts a swapped pair, so check the order at each connect and emit.
    void onDecompressionSuccess(const QString &destPath, const QString &fileUrl, const QString &fullpath,
                                const QString &fileId);
    void onSyncSuccess();
    void onUploadFinish(const QString &fileUrl, const QString &path, const QString &fileId, bool isSyncTask);
    void onCompressSuccess(const QString &destPath);
    void onCloudDiskClick();
    void onCloudWindowClose();
    void onSettingDialogClose(bool isNew, SettingInfo *mSettingInfo);
    void onWelcomeTextChange(const QString &text);
    void onWelcomeFontSizeChange(int sizeIndex);
    void onWelcomeFontColorChange(int colorIndex);
    void onWelcomeFontNameChange(const QString &fontName);
    void onWelcomeFontBoldChange(bool bold);
    void onWelcomeFontItalicChange(bool italic);
    void onWelcomeFontUnderlineChange(bool underline);
    void onBtnSettingClicked();
    void askSyncToCloud(const QString &path, bool noQuestion);
    void onResolutionRatioChanged();
    void onActivatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason);
    void onBtnMinClicked();
    void onBtnMaxClicked();
    void onBtnCloseClicked();
    // Has the same arguments as MoveView::signalMoveWindow, whose values are offsets since the
    // previous mouse event and not positions: steps of 5 and 3 pixels stand for a move of 8, so
    // none may be skipped.
    void onMoveWindow(int dx, int dy);
    void onChangeLoginPage();
    void onNotInstallAppDialog(int index);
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
    void onGetAnAppSuccess();
    void onInstallAnAppSuccess(qlonglong taskId, AndroidAppInfo *anAppInfo);
    void onUninstallAnAppSuccess(const QString &packagename);
    void onAndroidOff();

protected:
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // QWidget's own release and move handlers call ignore() on the event. These empty bodies leave
    // it accepted, so what a child passes up ends here.
    void mouseReleaseEvent(QMouseEvent *) override {}
    void mouseMoveEvent(QMouseEvent *) override {}

private:
    // Order matters between creating and connecting: QObject::connect given a null sender or
    // receiver only prints a warning and makes no connection, so the objects have to exist by
    // then.
    void buildDesktop();
    void createConcerns();
    void connectConcerns();

    // Held by value, which is why DesktopForm.h is included and not just declared.
    DesktopForm ui;
    bool fullSize = true;
    float xScale = 1.0f, yScale = 1.0f;
    int screenWidth = 0, screenHeight = 0, windowOffsetX = 0, windowOffsetY = 0, fullWidth = 0, fullHeight = 0;
    int backgroundType = 0;
    // Kept as text whatever the type is; the start values are type 0 with the text "0".
    QString background = QStringLiteral("0");
    // Plain pointers free nothing by themselves when the window goes. An object added here needs a
    // QObject parent or a delete in the destructor, and a null start value like the others.
    DesktopTray *tray = nullptr;
    Toast *toast = nullptr;
    MqttBusiness *mqttBusiness = nullptr;
    SyncDataProcThread *syncDataProcThread = nullptr;
    DesktopPages *m_pages = nullptr;
    DesktopSync *sync = nullptr;
    DesktopCloudDisk *cloudDisk = nullptr;
    DesktopLoader *loader = nullptr;
    DesktopCommands *commands = nullptr;
    DesktopSession *session = nullptr;
    DesktopPanels *panels = nullptr;
    DesktopTransfers *transfers = nullptr;
    DesktopContextMenu *contextMenu = nullptr;
    DesktopDragDrop *dragDrop = nullptr;
    DesktopItemClick *itemClick = nullptr;
    AndroidBinding *binding = nullptr;
    AndroidWindows *m_androidWindows = nullptr;
    AndroidAppTiles *appTiles = nullptr;
};
