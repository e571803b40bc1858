/*
 * Builds the desktop's main window, creates the objects that do its work and passes events between
 * them. Signals from the pages, the cloud, the Android link, the panels and the login view mostly
 * arrive at a slot here, which hands the call to the concern in charge; what a concern finds out
 * often returns as a signal to another one. The window itself keeps the scale, the geometry, the
 * background and the full-size state, which onResolutionRatioChanged spreads to the parts.
 * Construction and destruction follow a fixed order, because the concerns hold plain pointers to
 * each other.
 */
#include "desktop/DesktopWindow.h"

#include "cloud/DownloaderHelper.h"
#include "cloud/UploaderHelper.h"
#include "core/AndroidAppInfo.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "core/SettingInfo.h"
#include "core/ui/FileIcons.h"
#include "core/ui/Toast.h"
#include "desktop/AndroidAppTiles.h"
#include "desktop/AndroidBinding.h"
#include "desktop/AndroidWindows.h"
#include "desktop/BackgroundStyle.h"
#include "desktop/CopyDataCommand.h"
#include "desktop/DesktopCloudDisk.h"
#include "desktop/DesktopCommands.h"
#include "desktop/DesktopContextMenu.h"
#include "desktop/DesktopDragDrop.h"
#include "desktop/DesktopItemClick.h"
#include "desktop/DesktopLoader.h"
#include "desktop/DesktopPanels.h"
#include "desktop/DesktopSession.h"
#include "desktop/DesktopSync.h"
#include "desktop/DesktopTransfers.h"
#include "desktop/DesktopTray.h"
#include "desktop/MoveView.h"
#include "desktop/SmoothStackedWidget.h"
#include "desktop/SyncDataProcThread.h"
#include "desktop/WindowLayout.h"
#include "login/ui/LoginView.h"
#include "messaging/MqttBusiness.h"
#include "tiles/BaseItemView.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QApplication>
#include <QDesktopWidget>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTcpServer>
#include <QTimer>

namespace
{

// A DPI change settles before the window rescales ("Desktop"/"dpiRescaleMs").
constexpr int kDpiRescaleMs = 100;

// Without a primary screen the design size stands in, so the layout is still computed from a real,
// non-empty rectangle.
QRect availableArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, DesktopPages::kDesignWidth, DesktopPages::kDesignHeight);
}

// Reads a number from the "Desktop" settings and accepts 0 to 60000. With a fallback of 100, a
// stored -5 or 70000 gives 100, while a stored 0 stays 0 and makes a timer fire as soon as the
// event loop is free.
int desktopSetting(const char *key, int fallback)
{
    const int v = PublicUtils::getConfigInt(QStringLiteral("Desktop"), QLatin1String(key), fallback);
    return v >= 0 && v <= 60000 ? v : fallback;
}

} // namespace

// The order matters. The worker thread comes first because createConcerns passes it to
// DesktopSync, the widgets come before the concerns that work on them, and the connections follow
// once both ends exist. The first layout is last, since it already calls into tray, contextMenu
// and the login view.
DesktopWindow::DesktopWindow(QWidget *parent) : QMainWindow(parent)
{
    syncDataProcThread = new SyncDataProcThread(this);
    syncDataProcThread->start(QThread::InheritPriority);
    ui.setupUi(this);
    setWindowTitle(QString::fromUtf8(kWindowTitle));
    // A tool window has no task-bar entry: only where the tray icon can bring it back.
    setWindowFlags((DesktopTray::isAvailable() ? Qt::Tool : Qt::Window) | Qt::FramelessWindowHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowStaysOnBottomHint);
    setAcceptDrops(true);

    buildDesktop();
    // Only makes sure the PC's identity is stored early: the link's client id is made from it.
    PublicUtils::getWindowsMac();
    createConcerns();
    connectConcerns();

    onResolutionRatioChanged();
    connect(QApplication::desktop(), &QDesktopWidget::resized, this, &DesktopWindow::onResolutionRatioChanged);
    // A panel that appears or moves changes the available area without a new screen size.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        // Screen size, available area and DPI all end in the same slot, which computes everything
        // anew from the current area. Several of these signals for one change therefore cost
        // repeated work but do not add up to a wrong scale.
        connect(screen, &QScreen::availableGeometryChanged, this, &DesktopWindow::onResolutionRatioChanged);
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] {
            QTimer::singleShot(desktopSetting("dpiRescaleMs", kDpiRescaleMs), this,
                               &DesktopWindow::onResolutionRatioChanged);
        });
    }
    sync->reportStartUsage();
}

// Builds what can be seen before any concern exists. The container must be there before
// DesktopPages takes it, and page 0 must be there before the login view is placed on its viewport.
// collectScaled runs last, when the login view and the bottom bar have been made.
void DesktopWindow::buildDesktop()
{
    toast = new Toast(this);
    connectNotifierToast(toast);
    // Clears the shared link, so one left from earlier is not picked up; createConcerns looks
    // again and makes a new link if none has been set by then.
    PublicUtils::getInstance()->setMqttBusiness(nullptr);

    ui.buildContainer();
    m_pages = new DesktopPages(ui.container, ui.frame, toast, this);
    m_pages->buildSignedOutDesktop();
    ui.loginView = new LoginView(m_pages->pages().at(0)->viewport());
    ui.loginView->setGeometry(DesktopSession::kLoginViewRect);
    ui.buildBottomBar();
    ui.collectScaled(m_pages->pageStack());
}

// The link first, then each concern with the few parts it works with, in the order they need.
void DesktopWindow::createConcerns()
{
    // A link that is already registered is reused. A new one is registered at once, so code that
    // asks PublicUtils for the link gets the same object as the concerns below.
    mqttBusiness = PublicUtils::getInstance()->getMqttBusiness();
    if (!mqttBusiness) {
        // The headless link shows Android entries with the system's file-type icons.
        MqttBusiness::setIconSources(&FileIcons::getFolderIcon, &FileIcons::getSuffixIcon);
        mqttBusiness = new MqttBusiness(QStringLiteral("127.0.0.1"), this);
        PublicUtils::getInstance()->setMqttBusiness(mqttBusiness);
    }
    // Each constructor receives its partners as plain pointers, so a partner has to be created
    // further up. loader needs sync and cloudDisk, session needs appTiles as well, contextMenu and
    // dragDrop need transfers, and commands needs itemClick. Moving a line above one of its
    // partners would pass on a pointer that is not set yet.
    tray = new DesktopTray(this, this);
    sync = new DesktopSync(m_pages, syncDataProcThread, toast, this, this);
    cloudDisk = new DesktopCloudDisk(m_pages, toast, this);
    loader = new DesktopLoader(m_pages, sync, cloudDisk, this);
    appTiles = new AndroidAppTiles(m_pages, this);
    session = new DesktopSession(m_pages, sync, cloudDisk, appTiles, ui.loginView, this, this);
    panels = new DesktopPanels(m_pages, this, this);
    transfers = new DesktopTransfers(m_pages, sync, mqttBusiness, toast, this, this);
    contextMenu = new DesktopContextMenu(m_pages, transfers, sync, mqttBusiness, toast, this, this);
    dragDrop = new DesktopDragDrop(m_pages, transfers, this, this);
    binding = new AndroidBinding(mqttBusiness, toast, this, this);
    m_androidWindows = new AndroidWindows(toast, this);
    itemClick = new DesktopItemClick(toast, this, m_androidWindows, appTiles, cloudDisk, this);
    commands = new DesktopCommands(m_pages, itemClick, m_androidWindows, transfers, toast, this, this);
}

// Joins the parts once all of them exist. Where one signal has two receivers in the same thread,
// they run in the order in which they are connected here, so moving such lines changes behaviour.
void DesktopWindow::connectConcerns()
{
    connect(m_pages, &DesktopPages::signalDesktopItemAdded, this, &DesktopWindow::signalDesktopItemAdded);
    connect(m_pages, &DesktopPages::signalDesktopItemDeleted, this, &DesktopWindow::signalDesktopItemDeleted);
    connect(m_pages, &DesktopPages::signalTileClicked, this, &DesktopWindow::onDesktopItemClicked);
    connect(m_pages, &DesktopPages::signalContextMenuRequested, this, &DesktopWindow::onCustomContextMenuRequested);
    connect(m_pages, &DesktopPages::signalShowLogin, this, &DesktopWindow::onChangeLoginPage);
    connect(m_pages, &DesktopPages::signalShowNotInstallDialog, this, &DesktopWindow::onNotInstallAppDialog);
    connect(m_pages, &DesktopPages::signalCloudDiskTileAdded, sync, &DesktopSync::refreshShareBadge);
    connect(m_pages, &DesktopPages::signalCloudFileDeleted, sync, &DesktopSync::deleteCloudFile);

    // The HTTP client belongs to sync, but its replies take the way through the window's slot,
    // which gives them back to sync.
    connect(&sync->cloudClient(), &HttpHelper::signalNetworkReply, this, &DesktopWindow::onNetworkReplyResponse);
    // What the worker emits from its own thread is queued by Qt's automatic connection and handled
    // in the window's thread, so the slots may touch widgets.
    connect(syncDataProcThread, &SyncDataProcThread::signalCompressSuccess, this, &DesktopWindow::onCompressSuccess);
    connect(syncDataProcThread, &SyncDataProcThread::signalDecompressionSuccess, this,
            &DesktopWindow::onDecompressionSuccess);
    // Uploader and downloader are shared instances that the window does not own; the destructor
    // cuts these connections by hand.
    connect(UploaderHelper::getInstance(), &UploaderHelper::signalUploadFinish, this, &DesktopWindow::onUploadFinish);
    connect(DownloaderHelper::getInstance(), &DownloaderHelper::signalTaskFinish, this,
            &DesktopWindow::onDownloadFinish);
    connect(sync, &DesktopSync::signalSyncSuccess, this, &DesktopWindow::onSyncSuccess);
    // The sync done on leaving reports to session and not to loader: session goes on with the
    // sign-out or quit there, while an ordinary signalSyncSuccess makes loader continue.
    connect(sync, &DesktopSync::signalExitSyncFinished, session, &DesktopSession::afterExitSync);
    connect(loader, &DesktopLoader::signalBackgroundChange, this, &DesktopWindow::onSetBackground);
    connect(loader, &DesktopLoader::signalSigningIn, session, &DesktopSession::onSigningIn);
    // Runs after session's own slot for the same signal, which is connected just before. The size
    // given for the name is the scaled 24 that onResolutionRatioChanged also writes into the
    // label's style sheet.
    connect(loader, &DesktopLoader::signalSigningIn, this, [this] {
        ui.showSignedIn(true);
        PublicUtils::setElidedText(PublicUtils::getInstance()->getUserInfo()->getName(), ui.userNameLabel,
                                   int(24 * xScale));
    });
    connect(loader, &DesktopLoader::signalDesktopLoaded, session, &DesktopSession::onDesktopLoaded);
    connect(session, &DesktopSession::signalSignedOut, panels, &DesktopPanels::signedOut);
    // Goes through onSetBackground, so the signed-out background is also remembered, and a later
    // rescale does not bring back the one of the user who left.
    connect(session, &DesktopSession::signalSignedOut, this, [this] {
        ui.showSignedIn(false);
        onSetBackground(0, QStringLiteral("0"));
    });
    // With the icon gone canHideWindow turns false, so from then on the window is no longer hidden
    // in favour of a tray entry.
    connect(session, &DesktopSession::signalQuitting, tray, &DesktopTray::removeIcon);
    // The tray's quit entry takes the same road as a close request without a tray:
    // onMenuCloseAction, and from there session.
    connect(tray, &DesktopTray::signalQuit, this, &DesktopWindow::onMenuCloseAction);

    connect(ui.loginView, &LoginView::signalLoginSuccess, this, &DesktopWindow::onLoginSuccess);
    connect(ui.loginView, &LoginView::signalForgetPassword, this, &DesktopWindow::onForgetPassword);
    connect(ui.loginView, &LoginView::signalOrganizationLogin, this, &DesktopWindow::onOrganizationLogin);
    connect(ui.loginView, &LoginView::signalOrganizationLoginFailed, this, &DesktopWindow::onOrganLoginFailed);
    connect(ui.btnLogout, &QPushButton::clicked, this, &DesktopWindow::onBtnShowLogout);
    connect(ui.btnSetting, &QPushButton::clicked, this, &DesktopWindow::onBtnSettingClicked);
    connect(ui.btnMin, &QPushButton::clicked, this, &DesktopWindow::onBtnMinClicked);
    connect(ui.btnMax, &QPushButton::clicked, this, &DesktopWindow::onBtnMaxClicked);
    connect(ui.btnApps, &QPushButton::clicked, this, &DesktopWindow::onBtnAppsClicked);
    connect(ui.btnPageManager, &QPushButton::clicked, this, &DesktopWindow::onBtnPageManagerClicked);
    connect(ui.moveView, &MoveView::signalMoveWindow, this, &DesktopWindow::onMoveWindow);
    connect(panels, &DesktopPanels::signalBackgroundChange, this, &DesktopWindow::onSetBackground);
    connect(panels, &DesktopPanels::signalSettingDialogClose, this, &DesktopWindow::onSettingDialogClose);
    connect(panels, &DesktopPanels::signalBindAndroid, this, &DesktopWindow::onSettingDialogShowBind);
    connect(panels, &DesktopPanels::signalWelcomWordsChanged, this, &DesktopWindow::onWelcomeTextChange);
    connect(panels, &DesktopPanels::siganlFontSizeChanged, this, &DesktopWindow::onWelcomeFontSizeChange);
    connect(panels, &DesktopPanels::signalFontColorChanged, this, &DesktopWindow::onWelcomeFontColorChange);
    connect(panels, &DesktopPanels::signalFontNameChanged, this, &DesktopWindow::onWelcomeFontNameChange);
    connect(panels, &DesktopPanels::signalFontBoldChanged, this, &DesktopWindow::onWelcomeFontBoldChange);
    connect(panels, &DesktopPanels::signalFontItalicChanged, this, &DesktopWindow::onWelcomeFontItalicChange);
    connect(panels, &DesktopPanels::signalFontUnderlineChanged, this, &DesktopWindow::onWelcomeFontUnderlineChange);
    connect(m_androidWindows, &AndroidWindows::signalSendAndroidToLumoraDesktop, this,
            &DesktopWindow::onSendAndroidToLumoraDesktop);

    connect(mqttBusiness, &MqttBusiness::signalGetAnAppSuccess, this, &DesktopWindow::onGetAnAppSuccess);
    connect(mqttBusiness, &MqttBusiness::signalInstallAnAppSuccess, this, &DesktopWindow::onInstallAnAppSuccess);
    connect(mqttBusiness, &MqttBusiness::signalUninstallAnAppSuccess, this, &DesktopWindow::onUninstallAnAppSuccess);
    connect(mqttBusiness, &MqttBusiness::signalSerialPortType, this, &DesktopWindow::onSerialPortType);
    connect(mqttBusiness, &MqttBusiness::signalAndroidOn, this, &DesktopWindow::onAndroidOn);
    connect(mqttBusiness, &MqttBusiness::signalAndroidOff, this, &DesktopWindow::onAndroidOff);
    connect(mqttBusiness, &MqttBusiness::signalAnnotatSavePath, this, &DesktopWindow::onAnnotatSavePath);
    // Connected before any progress window: a task is known whole before its window closes.
    connect(mqttBusiness, &MqttBusiness::signalFileProgress, transfers,
            [this](const QString &taskId, qlonglong, int progress) { transfers->onFileProgress(taskId, progress); });

    // Quitting, a session ending and suspending all go through the sign-out question.
    const auto signOutFirst = [this] {
        if (PublicUtils::getInstance()->isLogin())
            onBtnLogoutClicked();
    };
    // One ending can raise more than one of these signals. The login check in signOutFirst keeps
    // the question from returning once the user is signed out.
    connect(qApp, &QCoreApplication::aboutToQuit, this, signOutFirst);
    connect(qApp, &QGuiApplication::commitDataRequest, this, signOutFirst);
    // The signal comes for other changes too, such as the program losing the focus; only
    // suspending asks for the sign-out.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [signOutFirst](Qt::ApplicationState state) {
        if (state == Qt::ApplicationSuspended)
            signOutFirst();
    });
}

DesktopWindow::~DesktopWindow()
{
    // The link says "off" as it goes; the window's parts are gone by then.
    mqttBusiness->disconnect(this);
    // The progress lambda has transfers as its context object, so cutting the window's own
    // connections does not remove it.
    mqttBusiness->disconnect(transfers);
    // These two may go on working after the window. Without the cut a task finishing during the
    // teardown would call a slot that uses sync, which is deleted below.
    disconnect(UploaderHelper::getInstance(), nullptr, this, nullptr);
    disconnect(DownloaderHelper::getInstance(), nullptr, this, nullptr);
    delete cloudDisk;
    // First no more results, then the request to stop, then the wait for the thread to end. sync
    // holds a pointer to this thread and is deleted further down, and a QThread object must not be
    // destroyed while its thread still runs.
    syncDataProcThread->disconnect(this);
    syncDataProcThread->stop();
    syncDataProcThread->wait();
    PublicUtils::getInstance()->clearAndroidApps();
    // Each concern takes its dialogs and windows with it, before the window's own children go.
    delete m_androidWindows;
    delete binding;
    delete session;
    delete sync;
    delete panels;
    delete ui.loginView;
    // Transfers go before the listener they share.
    delete transfers;
    if (QTcpServer *server = PublicUtils::getInstance()->getTcpServer()) {
        // The shared pointer is cleared along with the listener, so later callers of getTcpServer
        // do not get a deleted object.
        server->close();
        delete server;
        PublicUtils::getInstance()->setTcpServer(nullptr);
    }
    delete tray;
    // Goes after the concerns deleted above, several of which were given this pointer.
    delete toast;
    // The link is unregistered only if it is still the registered one; a link that someone else
    // has set in the meantime stays.
    if (PublicUtils::getInstance()->getMqttBusiness() == mqttBusiness)
        PublicUtils::getInstance()->setMqttBusiness(nullptr);
}

bool DesktopWindow::isTrayCreated() const
{
    return tray->isCreated();
}

// Computes size, position and scale from the available area and fullSize, then hands the new scale
// to every part that draws with it. It runs at the start, on screen changes and when full size is
// switched. The scales are stored before the parts are called, since other methods read them from
// the members, such as showOrRelaunch when it makes the tray icon.
void DesktopWindow::onResolutionRatioChanged()
{
    const QRect area = availableArea();
    screenWidth = area.width();
    screenHeight = area.height();
    const WindowLayout layout = WindowLayout::compute(area, fullSize);
    xScale = layout.xScale;
    yScale = layout.yScale;
    fullWidth = layout.fullWidth;
    fullHeight = layout.fullHeight;
    // The fixed size keeps the user from resizing the window; a new size comes only from another
    // pass through here. The move puts the window back to the computed place, so a position
    // reached by dragging is lost.
    setFixedSize(layout.geometry.size());
    move(layout.geometry.topLeft());

    ui.rescale(xScale, yScale);
    m_pages->rescale(xScale, yScale);
    // A new style sheet replaces the whole old one, so the unchanged colour has to be given again.
    // At xScale 0.5 the text is 12px high.
    ui.userNameLabel->setStyleSheet(QStringLiteral("font-size: %1px;                color:%2;")
                                        .arg(int(xScale * 24))
                                        .arg(QStringLiteral("#FFFFFF")));
    // A new effect on each pass does not pile up: setGraphicsEffect deletes the one installed
    // before and takes ownership of the new one.
    auto *shadow = new QGraphicsDropShadowEffect(ui.userNameLabel);
    shadow->setOffset(2 * xScale, 2 * xScale);
    shadow->setColor(Qt::black);
    shadow->setBlurRadius(5 * xScale);
    ui.userNameLabel->setGraphicsEffect(shadow);

    // Does nothing until createTrayIcon has made the quit entry, so it may run during
    // construction; createTrayIcon then styles the menu with the scale it is given.
    tray->styleTrayMenu(xScale);
    // A menu open across the change is drawn at the new scale too.
    contextMenu->styleContextMenu();
    // Passes the members themselves, so the reference parameter is the very string that is
    // assigned there. Assigning a QString to itself is harmless.
    onSetBackground(backgroundType, background);

    // Sets the offset anew instead of adding to it, because the window has just left any place it
    // was dragged to. onMoveWindow counts on from this value.
    windowOffsetX = layout.offset.x();
    windowOffsetY = layout.offset.y();
    ui.loginView->setWindowOffset(windowOffsetX, windowOffsetY);
}

// Type and value are remembered even when no style sheet comes out of them; the frame then keeps
// its previous look. The parameter hides the member of the same name, hence the this-> in the
// assignment.
void DesktopWindow::onSetBackground(int type, const QString &background)
{
    backgroundType = type;
    this->background = background;
    const QString style = BackgroundStyle::styleSheet(type, background);
    if (!style.isEmpty())
        ui.frame->setStyleSheet(style);
}

void DesktopWindow::onBtnMinClicked()
{
    // Hiding takes the window away completely, so it is done only while a tray icon exists that
    // can call it back.
    if (tray->canHideWindow())
        hide();
    else
        showMinimized(); // the task-bar entry brings it back
}

// With a usable tray icon the close goes its normal way and the program lives on in the tray.
// Otherwise the event is refused first, so the window stays up while session deals with the quit
// request and the teacher can still answer a question.
void DesktopWindow::closeEvent(QCloseEvent *event)
{
    if (tray->canHideWindow()) {
        QMainWindow::closeEvent(event);
        return;
    }
    // Without a tray the task bar's close is the only quit the teacher has: it is the tray's.
    event->ignore();
    onMenuCloseAction();
}

// The strip for dragging the window is shown only when the window is not full size. Both
// directions recompute the whole layout, so returning from full size leads to the computed place
// and not to the one the window was dragged to.
void DesktopWindow::onBtnMaxClicked()
{
    fullSize = !fullSize;
    ui.moveView->setVisible(!fullSize);
    onResolutionRatioChanged();
}

void DesktopWindow::onBtnCloseClicked()
{
    close();
    QCoreApplication::exit(0);
}

// Moves by a difference and lets the login view's offset follow. With an offset of 100, 50 a move
// by 10, -5 gives 110, 45; leaving this out would make the login view work with the old window
// position.
void DesktopWindow::onMoveWindow(int dx, int dy)
{
    move(x() + dx, y() + dy);
    windowOffsetX += dx;
    windowOffsetY += dy;
    ui.loginView->setWindowOffset(windowOffsetX, windowOffsetY);
}

void DesktopWindow::onChangeLoginPage()
{
    // The login view sits on page 0, so the desktop jumps there. The drag's start page is reset
    // too, or it would still name the page shown before the jump.
    dragDrop->setDragStartPage(0);
    m_pages->pageStack()->jumpToPage(0);
    ui.loginView->clearLoginInputs();
}

// An empty command means a plain start: the window appears and gets its tray icon, which later
// calls leave as it is. Otherwise the program is started once more with the command as its one
// argument, and this window hides.
void DesktopWindow::showOrRelaunch(const QString &command)
{
    if (command.isEmpty()) {
        show();
        tray->createTrayIcon(xScale);
        return;
    }
    show();
    // The copy finds this one running and hands the command over the instance channel.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {command});
    hide();
}

// ---- the command channel ----

void DesktopWindow::onCopyData(quint32 dwData, const QByteArray &payload)
{
    // The number marks the kind of message. Other kinds are dropped before their bytes are read as
    // text.
    if (dwData != kCopyDataId)
        return;
    const QString text = QString::fromUtf8(payload);
    // Listeners get the raw text before the command is parsed and run, so they hear of it even
    // when running it changes the desktop.
    Q_EMIT signalCommandReceived(text);
    commands->run(CopyDataCommand::parse(text));
}

// ---- hand-overs: pages and tiles (DesktopPages), the buttons' windows (DesktopPanels) ----

bool DesktopWindow::addDesktopItemAt(int x, int y, const QString &name, const QString &path, int type, int position)
{
    return m_pages->addDesktopItemAt(x, y, name, path, type, position);
}
// The one-line methods from here on keep the window's slots and public calls in one place while
// the work lies in the concerns. A change of behaviour belongs in the concern, not in the
// hand-over.
bool DesktopWindow::onAppPanelItemAdded(DesktopItemInfo *d) { return m_pages->appendItem(d); }
bool DesktopWindow::onAppPanelItemDeleted(DesktopItemInfo *d) { return m_pages->removeItem(d); }
bool DesktopWindow::deleteAction() { return m_pages->deleteSelected(); }
void DesktopWindow::onPageItemClick(int position) { m_pages->showPage(position); }
void DesktopWindow::onPageItemDelete(int position) { m_pages->confirmPageDelete(position); }
void DesktopWindow::onChangePage(int row1, int row2) { m_pages->swapPages(row1, row2); }
void DesktopWindow::onPageEditName(int position, const QString &name) { m_pages->renamePage(position, name); }
void DesktopWindow::onSendAndroidToLumoraDesktop(DesktopItemInfo *desktopItemInfo)
{
    m_pages->addSentItem(desktopItemInfo);
}
void DesktopWindow::onBtnAppsClicked() { panels->onBtnAppsClicked(); }
void DesktopWindow::onBtnPageManagerClicked() { panels->onBtnPageManagerClicked(); }
void DesktopWindow::onBtnSettingClicked() { panels->onBtnSettingClicked(); }

// ---- drag and drop, the context menu and clicks (DesktopDragDrop, DesktopContextMenu, DesktopItemClick) ----

void DesktopWindow::mousePressEvent(QMouseEvent *event) { contextMenu->mousePress(event); }
// The page manager lies over the desktop: what is dropped or right-clicked under it is refused.
void DesktopWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (panels->isPageManagerShown())
        event->ignore();
    else
        dragDrop->dragEnter(event);
}
void DesktopWindow::dragMoveEvent(QDragMoveEvent *event)
{
    // Asked again on each move, and once more on the drop, because the page manager can open or
    // close while a drag is under way.
    if (panels->isPageManagerShown())
        event->ignore();
    else
        dragDrop->dragMove(event);
}
// Passed on without asking for the page manager: a drag that began before the manager opened still
// has to be ended in dragDrop.
void DesktopWindow::dragLeaveEvent(QDragLeaveEvent *event) { dragDrop->dragLeave(event); }
void DesktopWindow::dropEvent(QDropEvent *event)
{
    if (panels->isPageManagerShown())
        event->ignore();
    else
        dragDrop->drop(event);
}
void DesktopWindow::onCustomContextMenuRequested(QPoint pos)
{
    // Under the page manager the request simply ends here, without a menu.
    if (!panels->isPageManagerShown())
        contextMenu->onCustomContextMenuRequested(pos);
}
void DesktopWindow::openAction() { contextMenu->openAction(); }
void DesktopWindow::copyAction() { contextMenu->copyAction(); }
void DesktopWindow::pasteAction() { contextMenu->pasteAction(); }
void DesktopWindow::pasteLinkAction() { contextMenu->pasteLinkAction(); }
void DesktopWindow::sendToAction() { contextMenu->sendToAction(); }
void DesktopWindow::uninstallAction() { contextMenu->uninstallAction(); }
void DesktopWindow::onDefaultAppClick(LumoraEnum::DesktopItemType type) { itemClick->onDefaultAppClick(type); }
void DesktopWindow::onNotInstallAppDialog(int index) { itemClick->onNotInstallAppDialog(index); }
bool DesktopWindow::onDesktopItemClicked(DesktopItemInfo *desktopItemInfo)
{
    return itemClick->onDesktopItemClicked(desktopItemInfo);
}
void DesktopWindow::onActivatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason)
{
    tray->onActivatedSysTrayIcon(reason);
}

// ---- sign-in, sign-out and quit (DesktopSession) ----

void DesktopWindow::onLoginSuccess() { session->onLoginSuccess(); }
// Reached from signOutFirst as well, so ending the session or suspending runs the same code as a
// sign-out asked for by hand.
void DesktopWindow::onBtnLogoutClicked() { session->onBtnLogoutClicked(); }
void DesktopWindow::onOtherDeviceLogin() { session->onOtherDeviceLogin(); }
void DesktopWindow::onScancodePassword(const QString &password) { session->onScancodePassword(password); }
void DesktopWindow::onMenuCloseAction() { session->onMenuCloseAction(); }
void DesktopWindow::onForgetPassword() { session->onForgetPassword(); }
void DesktopWindow::onForgetDialogClose() { session->onForgetDialogClose(); }
void DesktopWindow::onOrganizationLogin() { session->onOrganizationLogin(); }
void DesktopWindow::onValidateTgt(const QString &loginName, const QString &tgt)
{
    session->onValidateTgt(loginName, tgt);
}
void DesktopWindow::onOrganDialogClose() { session->onOrganDialogClose(); }
void DesktopWindow::onOrganLoginFailed() { session->onOrganLoginFailed(); }
void DesktopWindow::onBtnShowLogout() { session->onBtnShowLogout(); }
void DesktopWindow::onLogoutDialogClose() { session->onLogoutDialogClose(); }

// ---- the cloud (DesktopSync, DesktopLoader, DesktopCloudDisk) ----

void DesktopWindow::onNetworkReplyResponse(QNetworkReply *mIpReply) { sync->onNetworkReplyResponse(mIpReply); }
// Downloads and uploads, and the packing and unpacking done by the worker, all report back to
// sync, which therefore sees each step of a cloud transfer. isSyncTask and fileId are handed on
// unchanged.
void DesktopWindow::onDownloadFinish(const QString &url, const QString &path, const QString &fileId, bool isSyncTask)
{
    sync->onDownloadFinish(url, path, fileId, isSyncTask);
}
void DesktopWindow::onDecompressionSuccess(const QString &destPath, const QString &fileUrl, const QString &fullpath,
                                           const QString &fileId)
{
    sync->onDecompressionSuccess(destPath, fileUrl, fullpath, fileId);
}
// Here the flow changes hands: sync has finished, and loader takes over. Its signalSigningIn and
// signalDesktopLoaded then lead on to session.
void DesktopWindow::onSyncSuccess() { loader->onSyncSuccess(); }
void DesktopWindow::onUploadFinish(const QString &fileUrl, const QString &path, const QString &fileId, bool isSyncTask)
{
    sync->onUploadFinish(fileUrl, path, fileId, isSyncTask);
}
void DesktopWindow::onCompressSuccess(const QString &destPath) { sync->onCompressSuccess(destPath); }
void DesktopWindow::onCloudDiskClick() { cloudDisk->onCloudDiskClick(); }
void DesktopWindow::onCloudWindowClose() { cloudDisk->onCloudWindowClose(); }
void DesktopWindow::onSettingDialogClose(bool isNew, SettingInfo *mSettingInfo)
{
    loader->onSettingDialogClose(isNew, mSettingInfo);
}
// The welcome text and its font settings are changed in a panel but applied by loader. The window
// joins the two, so neither needs to know the other.
void DesktopWindow::onWelcomeTextChange(const QString &text) { loader->onWelcomeTextChange(text); }
void DesktopWindow::onWelcomeFontSizeChange(int sizeIndex) { loader->onWelcomeFontSizeChange(sizeIndex); }
void DesktopWindow::onWelcomeFontColorChange(int colorIndex) { loader->onWelcomeFontColorChange(colorIndex); }
void DesktopWindow::onWelcomeFontNameChange(const QString &fontName) { loader->onWelcomeFontNameChange(fontName); }
void DesktopWindow::onWelcomeFontBoldChange(bool bold) { loader->onWelcomeFontBoldChange(bold); }
void DesktopWindow::onWelcomeFontItalicChange(bool italic) { loader->onWelcomeFontItalicChange(italic); }
void DesktopWindow::onWelcomeFontUnderlineChange(bool underline) { loader->onWelcomeFontUnderlineChange(underline); }
void DesktopWindow::askSyncToCloud(const QString &path, bool noQuestion) { sync->askSyncToCloud(path, noQuestion); }
void DesktopWindow::onAppFree() { sync->onAppFree(); }

// ---- the Android side (AndroidBinding, AndroidWindows, AndroidAppTiles, DesktopTransfers) ----

void DesktopWindow::onSerialPortType(const QString &androidIp) { binding->onSerialPortType(androidIp); }
void DesktopWindow::bindAndroidByIp() { binding->bindAndroidByIp(); }
void DesktopWindow::startAndroidSearch() { binding->startAndroidSearch(); }
void DesktopWindow::onBindSuccess(const QString &anIp, const QString &anMac) { binding->onBindSuccess(anIp, anMac); }
void DesktopWindow::onSettingDialogShowBind()
{
    // The request comes from the setting dialog, which is closed before the binding begins, so the
    // two do not stand on the screen together.
    panels->closeSettingDialog();
    binding->onSettingDialogShowBind();
}
void DesktopWindow::showBindDialog() { binding->showBindDialog(); }
void DesktopWindow::onStartBind(const QString &anIp) { binding->onStartBind(anIp); }
// The binding hears of the Android side first and the Android windows second. onAndroidOff turns
// this round: the windows go first, then the binding, and the app tiles last.
void DesktopWindow::onAndroidOn()
{
    binding->onAndroidOn();
    m_androidWindows->onAndroidOn();
}
void DesktopWindow::onAndroidOff()
{
    m_androidWindows->onAndroidOff();
    binding->onAndroidOff();
    appTiles->onAndroidOff();
}
void DesktopWindow::openFileFastPass() { m_androidWindows->openFileFastPass(); }
void DesktopWindow::onGetAnAppSuccess() { appTiles->onGetAnAppSuccess(); }
void DesktopWindow::onInstallAnAppSuccess(qlonglong taskId, AndroidAppInfo *anAppInfo)
{
    Q_UNUSED(taskId)
    appTiles->onInstallAnAppSuccess(anAppInfo);
}
void DesktopWindow::onUninstallAnAppSuccess(const QString &packagename)
{
    appTiles->onUninstallAnAppSuccess(packagename);
}
// The list and the name are taken by value, so the references that transfers receives point to
// copies that live until this call returns.
void DesktopWindow::onTcpClintConnect(TcpServerHelper *tcpHelper, int type, QStringList pathList,
                                      QString sendUserName)
{
    transfers->onTcpClintConnect(tcpHelper, type, pathList, sendUserName);
}
void DesktopWindow::onReceiveFileSucces(int tcpType, qlonglong taskId, QString data)
{
    transfers->onReceiveFileSucces(tcpType, taskId, data);
}
void DesktopWindow::onTcpDisconnect(qlonglong taskId, TcpServerHelper *tcpHelper)
{
    transfers->onTcpDisconnect(taskId, tcpHelper);
}
void DesktopWindow::destroyTcp(qlonglong taskId, TcpServerHelper *tcpHelper) { transfers->destroyTcp(taskId, tcpHelper); }
void DesktopWindow::onTransferProgressWindowClose(QString taskId) { transfers->onTransferProgressWindowClose(taskId); }
void DesktopWindow::onAnnotatSavePath(qlonglong taskId, int type) { transfers->onAnnotatSavePath(taskId, type); }
