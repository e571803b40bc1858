#include "desktop/DesktopWindow.h"

#include "cloud/DownloaderHelper.h"
#include "cloud/UploaderHelper.h"
#include "cloud/ui/CloudDiskWindow.h"
#include "core/AndroidAppInfo.h"
#include "core/DataBase.h"
#include "core/DesignCanvas.h"
#include "core/DesktopItemInfo.h"
#include "core/PageItemInfo.h"
#include "core/PublicUtils.h"
#include "core/ui/FileIcons.h"
#include "core/ui/LoadingDialog.h"
#include "core/ui/Toast.h"
#include "desktop/AndroidBinding.h"
#include "desktop/AndroidAppTiles.h"
#include "desktop/BackgroundStyle.h"
#include "desktop/CopyDataCommand.h"
#include "desktop/DesktopContextMenu.h"
#include "desktop/DesktopDragDrop.h"
#include "desktop/DesktopGrid.h"
#include "desktop/DesktopItemClick.h"
#include "desktop/DesktopLoader.h"
#include "desktop/DesktopPageOps.h"
#include "desktop/DesktopSession.h"
#include "desktop/DesktopSync.h"
#include "desktop/DesktopTransfers.h"
#include "desktop/MoveView.h"
#include "desktop/SmoothStackedWidget.h"
#include "desktop/SyncDataProcThread.h"
#include "desktop/WindowLayout.h"
#include "filemanager/FileFastPassWindow.h"
#include "filemanager/FileManageWindow.h"
#include "login/MqttLogin.h"
#include "login/ui/ForgetPasswordDialog.h"
#include "login/ui/HintLoginCloudDialog.h"
#include "login/ui/LoginView.h"
#include "login/ui/LogoutDialog.h"
#include "login/ui/OrganizationLoginDialog.h"
#include "messaging/IpMsgUdpHelper.h"
#include "messaging/MqttBusiness.h"
#include "messaging/ui/BindAndroidDialog.h"
#include "messaging/TcpServerHelper.h"
#include "schedule/ScheduleView.h"
#include "tiles/AppPanelDialog.h"
#include "tiles/CalendarWidgets.h"
#include "tiles/ClockWidget.h"
#include "tiles/DesktopItemView.h"
#include "tiles/FamousQuotesWidget.h"
#include "tiles/PageManagerDialog.h"
#include "tiles/RecommendApp.h"
#include "tiles/SettingDialog.h"
#include "tiles/WeatherView.h"
#include "tiles/WelcomeWordView.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDesktopWidget>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScroller>
#include <QTableWidget>
#include <QTcpServer>
#include <QTimer>

namespace
{

// The tiles of the signed-out desktop, in design pixels.
struct FixedTile {
    int type;
    const char *name;
    const char *icon;
    QRect rect;
    int page;
    bool clickToWindow;
};

const FixedTile kFixedTiles[] = {
    {LumoraEnum::MyComputer, "我的电脑", ":/res/image/btn_my_computer.png", {240, 765, 240, 255}, 0, false},
    {LumoraEnum::ResourceCenter, "资源中心", ":/res/image/btn_content_center.png", {240, 1020, 240, 255}, 0, false},
    {LumoraEnum::CloudDisk, "我的云盘", ":/res/image/btn_cloud_resources.png", {480, 1020, 240, 255}, 0, true},
    {LumoraEnum::Whiteboard, "禾朗白板", ":/res/image/btn_whiteboard.png", {480, 765, 240, 255}, 0, true},
    {LumoraEnum::ScreenCast, "禾朗传屏", ":/res/image/btn_chuanping.png", {720, 765, 240, 255}, 0, true},
    {LumoraEnum::DocumentCamera, "禾朗展台", ":/res/image/btn_projector.png", {960, 765, 240, 255}, 0, true},
    {LumoraEnum::FileFastPass, "文件快传", ":/res/image/btn_fast_filetransfer.png", {720, 1020, 240, 255}, 0, true},
    {LumoraEnum::RecycleBin, "回收站", ":/res/image/btn_recycle_bin.png", {960, 1020, 240, 255}, 0, false},
    {LumoraEnum::Weather, "天气", ":/res/image/btn_my_computer.png", {240, 255, 960, 510}, 0, false},
    {LumoraEnum::RecommendApps, "推荐应用", ":/res/image/btn_my_computer.png", {1200, 510, 1440, 1020}, 1, false},
};

const QRect kLoginViewRect(1200, 255, 2400, 1530);
const QRect kUserNameRect(52, 1994, 96, 34);

QRect availableArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry()
                  : QRect(0, 0, DesktopWindow::kDesignWidth, DesktopWindow::kDesignHeight);
}

QRect scaled(const QRect &design, float xs, float ys)
{
    return DesignCanvas::scaledRect(design, DesignCanvas::Ratios{xs, ys});
}

QRect primaryScreenArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

QRect recordRect(const DesktopItemInfo *info)
{
    return QRect(info->getX(), info->getY(), info->getWidth(), info->getHeight());
}

QString userUuid()
{
    return PublicUtils::getInstance()->getUserInfo()->getUuid();
}

int desktopSetting(const char *key, int fallback)
{
    const int v = PublicUtils::getConfigInt(QStringLiteral("Desktop"), QLatin1String(key), fallback);
    return v >= 0 && v <= 60000 ? v : fallback;
}

const char *const kAndroidNotConnected = "Android未连通";
const char *const kPleaseSignIn = "请先登录禾朗学堂";
const char *const kShortcutExists = "此快捷方式已存在";
const char *const kKeepOneItem = "禾朗桌面需要至少保留一个项目";

// Pictures of the kinds that do not take theirs from a file or the Android side.
const char *resourceIcon(int type)
{
    switch (type) {
    case LumoraEnum::CloudDisk:
        return ":/res/image/btn_cloud_resources.png";
    case LumoraEnum::ResourceCenter:
        return ":/res/image/btn_content_center.png";
    case LumoraEnum::AndroidFileManager:
        return ":/res/image/btn_android_manager.png";
    case LumoraEnum::AndroidSettings:
        return ":/res/image/btn_android_setting.png";
    case LumoraEnum::MyComputer:
        return ":/res/image/btn_my_computer.png";
    case LumoraEnum::RecycleBin:
        return ":/res/image/btn_recycle_bin.png";
    case LumoraEnum::FileFastPass:
        return ":/res/image/btn_fast_filetransfer.png";
    case LumoraEnum::Schedule:
        return ":/res/image/btn_schedule.png";
    case LumoraEnum::RecommendApps:
        return ":/res/image/btn_recommend_app.png";
    case LumoraEnum::WelcomeWords:
        return ":/res/image/btn_welcome_words.png";
    case LumoraEnum::Weather:
        return ":/res/image/btn_weather.png";
    case LumoraEnum::Calendar:
        return ":/res/image/btn_calendar.png";
    case LumoraEnum::FamousQuotes:
        return ":/res/image/btn_motto.png";
    case LumoraEnum::Clock:
        return ":/res/image/btn_clock.png";
    case LumoraEnum::Whiteboard:
        return ":/res/image/btn_whiteboard.png";
    case LumoraEnum::ScreenCast:
        return ":/res/image/btn_chuanping.png";
    case LumoraEnum::DocumentCamera:
        return ":/res/image/btn_projector.png";
    default:
        return nullptr;
    }
}

// A pasted file sits alone in a receive folder named by its time; only such a folder goes to
// the recycle bin with it. Any other path (a forged drop, a restored store) loses the file only.
QString recyclePathOf(const QString &filePath)
{
    const QFileInfo file(filePath);
    const QString folder = QDir::cleanPath(file.absolutePath());
    const QString user = QDir::cleanPath(PublicUtils::getUserDir());
    const QString name = QFileInfo(folder).fileName();
    const bool receiveFolder = QFileInfo(folder).path() == user && FileUtils::isReceiveFolderName(name);
    return receiveFolder ? folder : file.absoluteFilePath();
}

} // namespace

DesktopWindow::DesktopWindow(QWidget *parent) : QMainWindow(parent)
{
    syncDataProcThread = new SyncDataProcThread(this);
    syncDataProcThread->start(QThread::InheritPriority);
    sync = new DesktopSync(this);
    loader = new DesktopLoader(this);
    session = new DesktopSession(this);
    contextMenu = new DesktopContextMenu(this);
    dragDrop = new DesktopDragDrop(this);
    itemClick = new DesktopItemClick(this);
    binding = new AndroidBinding(this);
    transfers = new DesktopTransfers(this);
    appTiles = new AndroidAppTiles(this);
    pageOps = new DesktopPageOps(this);

    setupUi();
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnBottomHint);
    setAcceptDrops(true);

    buildDesktop();

    onResolutionRatioChanged();
    connect(QApplication::desktop(), &QDesktopWidget::resized, this, &DesktopWindow::onResolutionRatioChanged);
    // A panel that appears or moves changes the available area without a new screen size.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        connect(screen, &QScreen::availableGeometryChanged, this, &DesktopWindow::onResolutionRatioChanged);
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] {
            QTimer::singleShot(desktopSetting("dpiRescaleMs", kDpiRescaleMs), this,
                               &DesktopWindow::onResolutionRatioChanged);
        });
    }

    // Only makes sure the PC's identity is stored early.
    PublicUtils::getWindowsMac();
    setupMqttBusiness(QString());
    connectSessionSignals();
    connect(btnSetting, &QPushButton::clicked, this, &DesktopWindow::onBtnSettingClicked);
    sync->reportStartUsage();
}

void DesktopWindow::connectSessionSignals()
{
    connect(&cloudClient, &HttpHelper::signalNetworkReply, this, &DesktopWindow::onNetworkReplyResponse);
    connect(syncDataProcThread, &SyncDataProcThread::signalCompressSuccess, this, &DesktopWindow::onCompressSuccess);
    connect(syncDataProcThread, &SyncDataProcThread::signalDecompressionSuccess, this,
            &DesktopWindow::onDecompressionSuccess);
    connect(UploaderHelper::getInstance(), &UploaderHelper::signalUploadFinish, this, &DesktopWindow::onUploadFinish);
    connect(DownloaderHelper::getInstance(), &DownloaderHelper::signalTaskFinish, this,
            &DesktopWindow::onDownloadFinish);
    connect(loginView, &LoginView::signalLoginSuccess, this, &DesktopWindow::onLoginSuccess);
    connect(loginView, &LoginView::signalForgetPassword, this, &DesktopWindow::onForgetPassword);
    connect(loginView, &LoginView::signalOrganizationLogin, this, &DesktopWindow::onOrganizationLogin);
    connect(loginView, &LoginView::signalOrganizationLoginFailed, this, &DesktopWindow::onOrganLoginFailed);
    connect(btnLogout, &QPushButton::clicked, this, &DesktopWindow::onBtnShowLogout);
    // Quitting, a session ending and suspending all go through the sign-out question.
    const auto signOutFirst = [this] {
        if (PublicUtils::getInstance()->isLogin())
            onBtnLogoutClicked();
    };
    connect(qApp, &QCoreApplication::aboutToQuit, this, signOutFirst);
    connect(qApp, &QGuiApplication::commitDataRequest, this, signOutFirst);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [signOutFirst](Qt::ApplicationState state) {
        if (state == Qt::ApplicationSuspended)
            signOutFirst();
    });
}

DesktopWindow::~DesktopWindow()
{
    // The link says "off" as it goes; the window's parts are gone by then.
    if (mqttBusiness)
        mqttBusiness->disconnect(this);
    disconnect(UploaderHelper::getInstance(), nullptr, this, nullptr);
    disconnect(DownloaderHelper::getInstance(), nullptr, this, nullptr);
    delete cloudDiskWindow;
    cloudDiskWindow = nullptr;
    delete logoutConfirmDialog;
    logoutConfirmDialog = nullptr;
    if (syncDataProcThread) {
        syncDataProcThread->disconnect(this);
        syncDataProcThread->stop();
        syncDataProcThread->wait();
    }
    PublicUtils::getInstance()->clearAndroidApps();
    delete bindDialog;
    bindDialog = nullptr;
    delete fileManager;
    fileManager = nullptr;
    delete fastPassWindow;
    fastPassWindow = nullptr;
    if (udpHelper) {
        udpHelper->doOperation(1030);
        udpHelper->doOperation(1010);
        delete udpHelper;
        udpHelper = nullptr;
    }
    delete toast;
    toast = nullptr;
    delete mqttLogin;
    mqttLogin = nullptr;
    delete loginView;
    loginView = nullptr;
    delete forgetDialog;
    forgetDialog = nullptr;
    delete logoutDialog;
    logoutDialog = nullptr;
    // Transfers go before the listener they share.
    qDeleteAll(tcpHelpers);
    tcpHelpers.clear();
    if (QTcpServer *server = PublicUtils::getInstance()->getTcpServer()) {
        server->close();
        delete server;
        PublicUtils::getInstance()->setTcpServer(nullptr);
    }
    delete pageDeleteDialog;
    pageDeleteDialog = nullptr;
    delete organDialog;
    organDialog = nullptr;
    delete trayMenu;
    trayMenu = nullptr;
    delete quitAction;
    quitAction = nullptr;
    if (PublicUtils::getInstance()->getMqttBusiness() == mqttBusiness)
        PublicUtils::getInstance()->setMqttBusiness(nullptr);
}

void DesktopWindow::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("DesktopWindow"));
    resize(kDesignWidth, kDesignHeight);
    setMaximumSize(kDesignWidth, kDesignHeight);
    setFocusPolicy(Qt::StrongFocus);
    setWindowIcon(QIcon(QStringLiteral(":/res/icon/app.png")));
    setStyleSheet(QString());
    centralwidget = new QWidget(this);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    frame = new QFrame(centralwidget);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setGeometry(0, 0, kDesignWidth, kDesignHeight);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    setCentralWidget(centralwidget);
    setWindowTitle(QString::fromUtf8(kWindowTitle));
}

QTableWidget *DesktopWindow::addDesktopPage()
{
    auto *page = new QTableWidget(pageStack);
    page->setObjectName(QStringLiteral("desktopPage%1").arg(pages.size()));
    page->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(page, &QWidget::customContextMenuRequested, this, &DesktopWindow::onCustomContextMenuRequested);
    page->setFocusPolicy(Qt::NoFocus);
    page->setFrameShape(QFrame::NoFrame);
    page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page->horizontalHeader()->hide();
    page->verticalHeader()->hide();
    page->setShowGrid(false);
    page->setStyleSheet(QStringLiteral("QTableWidget{background: transparent; border: none;}"));
    page->viewport()->setAutoFillBackground(false);
    const QRect rect(0, 0, kDesignWidth, kDesignHeight);
    page->setGeometry(scaled(rect, xScale, yScale));
    pages.append(page);
    pageRects.append(rect);
    pageStack->addPage(page);
    // Names loaded from the store before the pages were made already have their rows.
    // Pages of the signed-out desktop are no teacher's: they get no row.
    if (PublicUtils::getInstance()->isLogin() && pageNames.size() < pages.size()) {
        const qint64 id = newId();
        pageIds.append(id);
        pageNames.append(QString());
        DataBase::getInstance()->insertPage(id, QString());
    }
    pageStack->updateDotOrigin();
    return page;
}

BaseItemView *DesktopWindow::addFixedTile(int row, qint64 now)
{
    const FixedTile &t = kFixedTiles[row];
    auto *info = new DesktopItemInfo(this);
    info->setName(QString::fromUtf8(t.name));
    info->setPath(info->getName());
    info->setIcon(QPixmap(QString::fromLatin1(t.icon)));
    info->setType(t.type);
    info->setX(t.rect.x());
    info->setY(t.rect.y());
    info->setWidth(t.rect.width());
    info->setHeight(t.rect.height());
    info->setPage(t.page);
    info->setId(now + row);

    // Tiles sit in the page's viewport, so that presses they leave unaccepted reach the swiper.
    QWidget *parent = pages.at(t.page)->viewport();
    BaseItemView *tile = nullptr;
    if (t.type == LumoraEnum::Weather) {
        tile = new WeatherView(parent, info);
    } else if (t.type == LumoraEnum::RecommendApps) {
        auto *recommend = new RecommendApp(parent, info);
        connect(recommend, &RecommendApp::showLogin, this, &DesktopWindow::onChangeLoginPage);
        tile = recommend;
    } else {
        auto *view = new DesktopItemView(parent, info);
        if (t.clickToWindow)
            connect(view, &DesktopItemView::signalItemClicked, this, &DesktopWindow::onDesktopItemClicked);
        tile = view;
    }
    tile->setGeometry(t.rect);
    loggedOutTiles.append(tile);
    return tile;
}

QPushButton *DesktopWindow::addBottomButton(const QString &name, const QString &picture, const QPoint &pos, bool shown)
{
    auto *button = new QPushButton(centralwidget);
    button->setObjectName(name);
    button->setGeometry(QRect(pos, QSize(100, 100)));
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(
        QStringLiteral("QPushButton{border-image: url(:/res/image/%1_normal.png);}"
                       "QPushButton:pressed, QPushButton:hover{border-image: url(:/res/image/%1_press.png);}")
            .arg(picture));
    button->setVisible(shown);
    return button;
}

void DesktopWindow::buildDesktop()
{
    toast = new Toast(this);
    connectNotifierToast(toast);
    PublicUtils::getInstance()->setMqttBusiness(nullptr);

    scaledWidgets.clear();
    designRects.clear();
    userTiles.clear();
    pageRects.clear();
    pages.clear();
    loggedOutTiles.clear();

    container = new QWidget(centralwidget);
    container->setObjectName(QStringLiteral("container"));
    container->setGeometry(0, 0, kDesignWidth, kDesignHeight);
    pageStack = new SmoothStackedWidget(container);
    pageStack->setObjectName(QStringLiteral("pageStack"));
    pageStack->setGeometry(0, 0, kDesignWidth, kDesignHeight);
    QScroller::scroller(pageStack);
    QScroller::grabGesture(pageStack, QScroller::TouchGesture);

    addDesktopPage();
    const qint64 now = idSource.next();
    idSource.observe(now + int(sizeof(kFixedTiles) / sizeof(kFixedTiles[0])) - 1);
    for (int row = 0; row <= 8; ++row) {
        addFixedTile(row, now);
    }

    loginView = new LoginView(pages.at(0)->viewport());
    loginView->setGeometry(kLoginViewRect);

    addDesktopPage();
    addFixedTile(9, now);

    btnSetting = addBottomButton(QStringLiteral("btnSetting"), QStringLiteral("btn_setting"), {3430, 1890}, true);
    btnMin = addBottomButton(QStringLiteral("btnMin"), QStringLiteral("btn_min"), {3560, 1890}, true);
    connect(btnMin, &QPushButton::clicked, this, &DesktopWindow::onBtnMinClicked);
    btnMax = addBottomButton(QStringLiteral("btnMax"), QStringLiteral("btn_max"), {3690, 1890}, true);
    connect(btnMax, &QPushButton::clicked, this, &DesktopWindow::onBtnMaxClicked);
    btnLogout = addBottomButton(QStringLiteral("btnLogout"), QStringLiteral("btn_logout"), {50, 1890}, false);
    userNameLabel = new QLabel(centralwidget);
    userNameLabel->setObjectName(QStringLiteral("userNameLabel"));
    userNameLabel->setGeometry(kUserNameRect);
    userNameLabel->setAlignment(Qt::AlignCenter);
    userNameLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    userNameLabel->setTextFormat(Qt::PlainText);
    userNameLabel->hide();
    btnApps = addBottomButton(QStringLiteral("btnApps"), QStringLiteral("btn_apps"), {180, 1890}, false);
    btnPageManager = addBottomButton(QStringLiteral("btnPageManager"), QStringLiteral("btn_pages"), {310, 1890}, false);
    connect(btnApps, &QPushButton::clicked, this, &DesktopWindow::onBtnAppsClicked);
    connect(btnPageManager, &QPushButton::clicked, this, &DesktopWindow::onBtnPageManagerClicked);
    moveView = new MoveView(centralwidget);
    moveView->setGeometry(440, 1890, 100, 100);
    moveView->hide();
    connect(moveView, &MoveView::signalMoveWindow, this, &DesktopWindow::onMoveWindow);

    scaledWidgets = {frame,    container,     pageStack,  btnLogout, btnApps, btnPageManager,
                     moveView, userNameLabel, btnSetting, btnMin,    btnMax,  loginView};
    for (QWidget *w : qAsConst(scaledWidgets))
        designRects.append(w->geometry());
}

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
    setFixedSize(layout.geometry.size());
    move(layout.geometry.topLeft());

    for (int i = 0; i < scaledWidgets.size(); ++i)
        scaledWidgets.at(i)->setGeometry(scaled(designRects.at(i), xScale, yScale));
    for (int i = 0; i < pages.size(); ++i)
        pages.at(i)->setGeometry(scaled(pageRects.at(i), xScale, yScale));
    for (const QList<BaseItemView *> *list : {&userTiles, &loggedOutTiles}) {
        for (BaseItemView *tile : *list) {
            const DesktopItemInfo *info = tile->getDesktopItemInfo();
            tile->setGeometry(
                scaled(QRect(info->getX(), info->getY(), info->getWidth(), info->getHeight()), xScale, yScale));
        }
    }

    userNameLabel->setStyleSheet(QStringLiteral("font-size: %1px;                color:%2;")
                                     .arg(int(xScale * 24))
                                     .arg(QStringLiteral("#FFFFFF")));
    auto *shadow = new QGraphicsDropShadowEffect(userNameLabel);
    shadow->setOffset(2 * xScale, 2 * xScale);
    shadow->setColor(Qt::black);
    shadow->setBlurRadius(5 * xScale);
    userNameLabel->setGraphicsEffect(shadow);

    if (trayMenu)
        styleTrayMenu();
    applyBackground();

    windowOffsetX = layout.offset.x();
    windowOffsetY = layout.offset.y();
    loginView->setWindowOffset(windowOffsetX, windowOffsetY);
}

void DesktopWindow::applyBackground()
{
    const QString style = BackgroundStyle::styleSheet(backgroundType, background);
    if (!style.isEmpty())
        frame->setStyleSheet(style);
}

void DesktopWindow::onSetBackground(int type, const QString &background)
{
    backgroundType = type;
    this->background = background;
    applyBackground();
}

void DesktopWindow::onBtnSettingClicked()
{
    if (!settingDialog) {
        settingDialog = new SettingDialog;
        connect(settingDialog, &SettingDialog::signalBackgroundChange, this, &DesktopWindow::onSetBackground);
        connect(settingDialog, &SettingDialog::onDialogClose, this, &DesktopWindow::onSettingDialogClose);
        connect(settingDialog, &SettingDialog::signalBindAndroid, this, &DesktopWindow::onSettingDialogShowBind);
        // The record is stored first (above); the window goes on the next turn of the loop.
        connect(settingDialog, &SettingDialog::onDialogClose, settingDialog, &QObject::deleteLater,
                Qt::QueuedConnection);
    }
    settingDialog->showPage(PublicUtils::getInstance()->isLogin() ? 0 : 2, PublicUtils::getInstance()->isLogin());
}

void DesktopWindow::onBtnMinClicked()
{
    hide();
}

void DesktopWindow::onBtnMaxClicked()
{
    fullSize = !fullSize;
    moveView->setVisible(!fullSize);
    onResolutionRatioChanged();
}

void DesktopWindow::onBtnCloseClicked()
{
    close();
    QCoreApplication::exit(0);
}

void DesktopWindow::onMoveWindow(int dx, int dy)
{
    move(x() + dx, y() + dy);
    windowOffsetX += dx;
    windowOffsetY += dy;
    loginView->setWindowOffset(windowOffsetX, windowOffsetY);
}

void DesktopWindow::onChangeLoginPage()
{
    dragStartPage = 0;
    pageStack->jumpToPage(0);
    loginView->clearLoginInputs();
}

void DesktopWindow::showOrRelaunch(const QString &command)
{
    if (command.isEmpty()) {
        show();
        createTrayIcon();
        return;
    }
    show();
    // The copy finds this one running and hands the command over the instance channel.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {command});
    hide();
}

void DesktopWindow::createTrayIcon()
{
    if (trayCreated)
        return;
    if (!trayIcon) {
        trayIcon = new QSystemTrayIcon(this);
        trayIcon->setIcon(QIcon(QStringLiteral(":/res/icon/app.png")));
        trayIcon->setToolTip(QStringLiteral("禾朗学堂"));
        connect(trayIcon, &QSystemTrayIcon::activated, this, &DesktopWindow::onActivatedSysTrayIcon);
    }
    quitAction = new QAction(QStringLiteral("退出"), this);
    QFont font = quitAction->font();
    font.setPointSize(10);
    quitAction->setFont(font);
    connect(quitAction, &QAction::triggered, this, &DesktopWindow::onMenuCloseAction);
    styleTrayMenu();
    trayIcon->setContextMenu(trayMenu);
    trayIcon->show();
    trayCreated = true;
}

void DesktopWindow::styleTrayMenu()
{
    if (!trayMenu) {
        trayMenu = new QMenu(this);
        trayMenu->addAction(quitAction);
    }
    trayMenu->setStyleSheet(
        QStringLiteral("QMenu{background-color: #FFFFFF; border-radius: %1px; border: %2px solid #E8E8E8;}"
                       "QMenu::item{padding: %3px %4px; font-size: %5px; color: #333333;}"
                       "QMenu::item:hover, QMenu::item:selected{background-color: #EFEFEF;}")
            .arg(int(xScale * 0))
            .arg(int(xScale * 2))
            .arg(int(xScale * 16))
            .arg(int(xScale * 36))
            .arg(int(xScale * 32)));
}

void DesktopWindow::onActivatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Context:
        if (trayMenu)
            trayMenu->popup(QCursor::pos());
        break;
    case QSystemTrayIcon::Trigger:
        PublicUtils::showDesktop();
        // Shown here directly: a second program start would build a second desktop.
        QTimer::singleShot(kTrayShowDelayMs, this, [this] {
            showNormal();
            raise();
        });
        break;
    default:
        break;
    }
}

void DesktopWindow::setupMqttBusiness(const QString &androidMac)
{
    if (!mqttBusiness) {
        mqttBusiness = PublicUtils::getInstance()->getMqttBusiness();
        if (!mqttBusiness) {
            // The headless link shows Android entries with the system's file-type icons.
            MqttBusiness::setIconSources(&FileIcons::getFolderIcon, &FileIcons::getSuffixIcon);
            mqttBusiness = new MqttBusiness(QStringLiteral("127.0.0.1"), this);
        }
        connect(mqttBusiness, &MqttBusiness::signalGetAnAppSuccess, this, &DesktopWindow::onGetAnAppSuccess);
        connect(mqttBusiness, &MqttBusiness::signalInstallAnAppSuccess, this, &DesktopWindow::onInstallAnAppSuccess);
        connect(mqttBusiness, &MqttBusiness::signalUninstallAnAppSuccess, this,
                &DesktopWindow::onUninstallAnAppSuccess);
        if (!PublicUtils::getInstance()->getMqttBusiness())
            PublicUtils::getInstance()->setMqttBusiness(mqttBusiness);
        connect(mqttBusiness, &MqttBusiness::signalSerialPortType, this, &DesktopWindow::onSerialPortType);
        connect(mqttBusiness, &MqttBusiness::signalAndroidOn, this, &DesktopWindow::onAndroidOn);
        connect(mqttBusiness, &MqttBusiness::signalAndroidOff, this, &DesktopWindow::onAndroidOff);
        connect(mqttBusiness, &MqttBusiness::signalAnnotatSavePath, this, &DesktopWindow::onAnnotatSavePath);
        // Connected before any progress window: a task is known whole before its window closes.
        connect(mqttBusiness, &MqttBusiness::signalFileProgress, transfers,
                [this](const QString &taskId, qlonglong, int progress) { transfers->onFileProgress(taskId, progress); });
    }
    if (!androidMac.isEmpty()) {
        mqttBusiness->setAndroidMac(androidMac);
        mqttBusiness->subscribeAndroidStatus();
    }
}

void DesktopWindow::onSerialPortType(const QString &androidIp)
{
    binding->onSerialPortType(androidIp);
}

void DesktopWindow::bindAndroidByIp()
{
    binding->bindAndroidByIp();
}

void DesktopWindow::startAndroidSearch()
{
    binding->startAndroidSearch();
}

void DesktopWindow::onBindSuccess(const QString &anIp, const QString &anMac)
{
    binding->onBindSuccess(anIp, anMac);
}

void DesktopWindow::onSettingDialogShowBind()
{
    binding->onSettingDialogShowBind();
}

void DesktopWindow::showBindDialog()
{
    binding->showBindDialog();
}

void DesktopWindow::onStartBind(const QString &anIp)
{
    binding->onStartBind(anIp);
}

void DesktopWindow::onAndroidOn()
{
    binding->onAndroidOn();
}

void DesktopWindow::onGetAnAppSuccess()
{
    appTiles->onGetAnAppSuccess();
}

void DesktopWindow::onInstallAnAppSuccess(qlonglong taskId, AndroidAppInfo *anAppInfo)
{
    Q_UNUSED(taskId)
    appTiles->onInstallAnAppSuccess(anAppInfo);
}

void DesktopWindow::onUninstallAnAppSuccess(const QString &packagename)
{
    appTiles->onUninstallAnAppSuccess(packagename);
}

void DesktopWindow::onAndroidOff()
{
    binding->onAndroidOff();
    appTiles->onAndroidOff();
}

void DesktopWindow::onAppFree()
{
    sync->onAppFree();
}

void DesktopWindow::onCopyData(quint32 dwData, const QByteArray &payload)
{
    if (dwData != kCopyDataId)
        return;
    const QString text = QString::fromUtf8(payload);
    Q_EMIT signalCommandReceived(text);
    runCommand(CopyDataCommand::parse(text));
}

void DesktopWindow::runCommand(const CopyDataCommand &command)
{
    const QRect area = primaryScreenArea();
    switch (command.verb) {
    case CopyDataCommand::ShowNormal:
        showNormal();
        break;
    case CopyDataCommand::Start:
        PublicUtils::startAndroidApp(area, toast, command.argument);
        break;
    case CopyDataCommand::Open:
        openByKind(command.kind, area);
        break;
    case CopyDataCommand::OpenADir:
        openAndroidItem(area, command.argument, QStringLiteral("dir"));
        break;
    case CopyDataCommand::OpenAFile:
        openAndroidItem(area, command.argument, QStringLiteral("file"));
        break;
    case CopyDataCommand::Send:
        if (!PublicUtils::getInstance()->isLogin())
            showToast(area, QString::fromUtf8(kPleaseSignIn));
        else
            addShortcutItem(command.argument);
        break;
    case CopyDataCommand::Install:
        installApkOrRetry(command.argument, area);
        break;
    case CopyDataCommand::None:
        break;
    }
}

void DesktopWindow::openByKind(int kind, const QRect &area)
{
    itemClick->openByKind(kind, area);
}

void DesktopWindow::installApkOrRetry(const QString &path, const QRect &area)
{
    if (PublicUtils::getInstance()->isAndroidConnected()) {
        installApk(path);
        return;
    }
    // One more look once the Android side had time to come up; no second retry.
    QTimer::singleShot(desktopSetting("installRetryMs", kInstallRetryMs), this, [this, area, path] {
        if (PublicUtils::getInstance()->isAndroidConnected())
            installApk(path);
        else
            showToast(area, QString::fromUtf8(kAndroidNotConnected));
    });
}

void DesktopWindow::installApk(const QString &path) { transfers->installApk(path); }
void DesktopWindow::startTcpTransfer(qlonglong taskId, int type, const QStringList &paths)
{
    transfers->startTcpTransfer(taskId, type, paths);
}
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

void DesktopWindow::showToast(const QRect &area, const QString &text)
{
    if (toast)
        toast->showMessage(area, text, 0);
}

void DesktopWindow::onDefaultAppClick(LumoraEnum::DesktopItemType type)
{
    itemClick->onDefaultAppClick(type);
}

bool DesktopWindow::onDesktopItemClicked(DesktopItemInfo *desktopItemInfo)
{
    return itemClick->onDesktopItemClicked(desktopItemInfo);
}

void DesktopWindow::openAndroidItem(const QRect &toastArea, const QString &path, const QString &kind)
{
    if (!PublicUtils::getInstance()->isAndroidConnected())
        showToast(toastArea, QString::fromUtf8(kAndroidNotConnected));
    else if (fileManager)
        fileManager->openAndroidPath(path, kind);
}

void DesktopWindow::addShortcutItem(const QString &path)
{
    for (BaseItemView *tile : qAsConst(userTiles)) {
        const DesktopItemInfo *info = tile->getDesktopItemInfo();
        if (info && info->getType() == LumoraEnum::AppLink && info->getPath() == path) {
            showToast(primaryScreenArea(), QString::fromUtf8(kShortcutExists));
            return;
        }
    }
    DesktopItemInfo record;
    record.setPath(path);
    record.setName(CopyDataCommand::nameOf(path));
    record.setType(LumoraEnum::AppLink);
    record.setWidth(DesktopGrid::CellWidth);
    record.setHeight(DesktopGrid::CellHeight);
    onAppPanelItemAdded(&record);
}

void DesktopWindow::openFileFastPass()
{
    PublicUtils::openHotspot();
    if (!fastPassWindow) {
        fastPassWindow = new FileFastPassWindow;
        connect(fastPassWindow, &FileFastPassWindow::signalCloseFilePass, this, [this] {
            FileFastPassWindow *closing = fastPassWindow;
            fastPassWindow = nullptr;
            QTimer::singleShot(0, closing, [closing] { delete closing; });
        });
    }
    fastPassWindow->show();
    fastPassWindow->showNormal();
    fastPassWindow->refreshQrCodes();
}

void DesktopWindow::onSendAndroidToLumoraDesktop(DesktopItemInfo *desktopItemInfo)
{
    if (!PublicUtils::getInstance()->isLogin()) {
        showToast(primaryScreenArea(), QString::fromUtf8(kPleaseSignIn));
        return;
    }
    if (!desktopItemInfo)
        return;
    for (BaseItemView *tile : qAsConst(userTiles)) {
        const DesktopItemInfo *info = tile->getDesktopItemInfo();
        if (info && info->getType() == desktopItemInfo->getType() && info->getPath() == desktopItemInfo->getPath()) {
            showToast(primaryScreenArea(), QString::fromUtf8(kShortcutExists));
            return;
        }
    }
    // The sender keeps the record: the tile takes a copy.
    onAppPanelItemAdded(desktopItemInfo);
}

// ---- grid and pages ----

qint64 DesktopWindow::newId()
{
    for (qint64 id : qAsConst(pageIds))
        idSource.observe(id);
    for (const QList<BaseItemView *> *list : {&userTiles, &loggedOutTiles})
        for (const BaseItemView *tile : *list)
            if (const DesktopItemInfo *info = tile->getDesktopItemInfo())
                idSource.observe(info->getId());
    return idSource.next();
}

int DesktopWindow::currentPage() const
{
    return pageStack ? pageStack->currentIndex() : 0;
}

QPoint DesktopWindow::dropCellFor(int x, int y, int type) const
{
    return DesktopGrid::dropCellFor(x, y, type, xScale, yScale);
}

QList<BaseItemView *> DesktopWindow::overlappingItems(BaseItemView *tile, const QRect &rect) const
{
    QList<BaseItemView *> out;
    const int page = currentPage();
    for (BaseItemView *t : userTiles) {
        const DesktopItemInfo *info = t->getDesktopItemInfo();
        if (t != tile && info && info->getPage() == page && DesktopGrid::intersects(recordRect(info), rect))
            out.append(t);
    }
    return out;
}

DesktopGrid::Layout DesktopWindow::gridLayout() const
{
    QList<DesktopGrid::Tile> tiles;
    for (const BaseItemView *t : userTiles) {
        const DesktopItemInfo *info = t->getDesktopItemInfo();
        tiles.append(DesktopGrid::Tile{info->getType(), recordRect(info), info->getPage()});
    }
    return DesktopGrid::Layout(tiles, pages.size(), currentPage());
}

void DesktopWindow::applyTileGeometry(BaseItemView *tile)
{
    const DesktopItemInfo *info = tile->getDesktopItemInfo();
    const int page = info->getPage();
    if (page < 0 || page >= pages.size())
        return;
    QWidget *parent = pages.at(page)->viewport();
    if (tile->parentWidget() != parent)
        tile->setParent(parent);
    tile->setGeometry(scaled(recordRect(info), xScale, yScale));
    tile->show();
}

void DesktopWindow::storePosition(BaseItemView *tile)
{
    const DesktopItemInfo *info = tile->getDesktopItemInfo();
    DataBase::getInstance()->updateDesktopItemPosition(info->getId(), info->getX(), info->getY(), info->getPage());
}

void DesktopWindow::applyLayout(const DesktopGrid::Layout &layout, const QList<int> &changed)
{
    for (int i = 0; i < layout.pagesAdded(); ++i)
        addDesktopPage();
    for (int index : changed) {
        BaseItemView *tile = userTiles.at(index);
        DesktopItemInfo *info = tile->getDesktopItemInfo();
        const DesktopGrid::Tile &t = layout.tiles().at(index);
        info->setX(t.rect.x());
        info->setY(t.rect.y());
        info->setPage(t.page);
        storePosition(tile);
        applyTileGeometry(tile);
    }
}

QPixmap DesktopWindow::iconFor(int type, const QString &path, const DesktopItemInfo *given) const
{
    switch (type) {
    case LumoraEnum::AppLink:
    case LumoraEnum::DesktopFile:
        return FileIcons::getFileIcon(path);
    case LumoraEnum::AndroidApp: {
        const QList<AndroidAppInfo *> apps = PublicUtils::getInstance()->getAndroidApps();
        for (const AndroidAppInfo *app : apps)
            if (app && app->getPackageName() == path)
                return app->getIcon();
        return QPixmap();
    }
    case LumoraEnum::AndroidFile:
    case LumoraEnum::AndroidFolder:
        return given ? given->getIcon() : FileIcons::getFileIcon(path);
    default: {
        const char *picture = resourceIcon(type);
        return picture ? QPixmap(QString::fromLatin1(picture)) : QPixmap();
    }
    }
}

BaseItemView *DesktopWindow::createTile(DesktopItemInfo *info)
{
    QWidget *parent = pages.at(info->getPage())->viewport();
    BaseItemView *tile = nullptr;
    switch (info->getType()) {
    case LumoraEnum::Schedule:
        tile = new ScheduleView(parent, info);
        break;
    case LumoraEnum::RecommendApps:
        tile = new RecommendApp(parent, info);
        break;
    case LumoraEnum::WelcomeWords: {
        auto *welcome = new WelcomeWordView(parent, info);
        welcomeView = welcome;
        tile = welcome;
        break;
    }
    case LumoraEnum::Weather:
        tile = new WeatherView(parent, info);
        break;
    case LumoraEnum::Calendar:
        tile = new CalendarWidgets(parent, info);
        break;
    case LumoraEnum::FamousQuotes:
        tile = new FamousQuotesWidget(parent, info);
        break;
    case LumoraEnum::Clock:
        tile = new ClockWidget(parent, info);
        break;
    default: {
        auto *view = new DesktopItemView(parent, info);
        connect(view, &DesktopItemView::signalItemClicked, this, &DesktopWindow::onDesktopItemClicked);
        tile = view;
        break;
    }
    }
    // The record lives as long as its tile.
    info->setParent(tile);
    applyTileGeometry(tile);
    return tile;
}

bool DesktopWindow::placeDesktopItem(int x, int y, const QString &name, const QString &path, int type, int position,
                                     DesktopItemInfo *info)
{
    if (!isDesktopItemType(type))
        return false;
    const QPoint design(int(x / xScale), int(y / yScale));
    int existing = -1;
    for (int i = 0; i < userTiles.size(); ++i) {
        const DesktopItemInfo *r = userTiles.at(i)->getDesktopItemInfo();
        if (r && r->getType() == type && r->getPath() == path) {
            existing = i;
            break;
        }
    }

    DesktopGrid::Layout layout = gridLayout();
    QList<int> changed;
    if (existing >= 0) {
        if (!layout.move(existing, design, &changed))
            return false;
        applyLayout(layout, changed);
        return true;
    }

    const auto added = layout.placeNew(type, design, &changed);
    if (!added)
        return false;
    const DesktopGrid::Tile &t = layout.tiles().at(*added);
    auto *record = new DesktopItemInfo;
    record->setIcon(iconFor(type, path, info));
    record->setName(name);
    record->setPath(path);
    record->setType(type);
    record->setX(t.rect.x());
    record->setY(t.rect.y());
    record->setPage(t.page);
    record->setId(newId());
    record->setWidth(t.rect.width());
    record->setHeight(t.rect.height());
    DataBase::getInstance()->insertDesktopItem(userUuid(), record);
    userTiles.append(createTile(record));
    if (type == LumoraEnum::CloudDisk)
        sync->refreshShareBadge();
    applyLayout(layout, changed);
    Q_EMIT signalDesktopItemAdded(userTiles, position);
    return true;
}

bool DesktopWindow::addDesktopItemAt(int x, int y, const QString &name, const QString &path, int type, int position)
{
    return placeDesktopItem(x, y, name, path, type, position, nullptr);
}

bool DesktopWindow::onAppPanelItemAdded(DesktopItemInfo *d)
{
    if (!d || !isDesktopItemType(d->getType()))
        return false;
    const int type = d->getType();
    const QSize size = DesktopGrid::designSize(type);
    const auto place = gridLayout().appendPlace(type, size);
    if (!place)
        return false;
    const bool madePage = place->page >= pages.size();
    if (madePage)
        addDesktopPage();

    auto *record = new DesktopItemInfo;
    record->setIcon(iconFor(type, d->getPath(), d));
    record->setName(d->getName());
    record->setPath(d->getPath());
    record->setType(type);
    record->setX(place->rect.x());
    record->setY(place->rect.y());
    record->setPage(place->page);
    record->setId(newId());
    record->setUrl(d->getUrl());
    record->setFileId(d->getFileId());
    record->setWidth(size.width());
    record->setHeight(size.height());
    DataBase::getInstance()->insertDesktopItem(userUuid(), record);
    userTiles.append(createTile(record));
    if (type == LumoraEnum::CloudDisk)
        sync->refreshShareBadge();
    Q_EMIT signalDesktopItemAdded(userTiles, -1);
    if (madePage) {
        pageStack->jumpToPage(pages.size() - 1);
        pageStack->updateDotOrigin();
    }
    return true;
}

bool DesktopWindow::onAppPanelItemDeleted(DesktopItemInfo *d)
{
    if (!d)
        return false;
    for (BaseItemView *tile : qAsConst(userTiles)) {
        const DesktopItemInfo *info = tile->getDesktopItemInfo();
        if (info && info->getType() == d->getType() && info->getPath() == d->getPath()) {
            selectedTile = tile;
            return deleteAction();
        }
    }
    return false;
}

void DesktopWindow::deleteTileLater(BaseItemView *tile)
{
    if (tile == welcomeView)
        welcomeView = nullptr;
    if (tile == selectedTile)
        selectedTile = nullptr;
    tile->hide();
    tile->setParent(nullptr);
    // The record goes with the tile: nothing may reach a freed record while the tile waits.
    QTimer::singleShot(kTileDeleteDelayMs, tile, [tile] { delete tile; });
}

bool DesktopWindow::deleteAction()
{
    BaseItemView *tile = selectedTile;
    if (!tile)
        return false;
    if (userTiles.size() <= 1) {
        showToast(primaryScreenArea(), QString::fromUtf8(kKeepOneItem));
        return false;
    }
    userTiles.removeOne(tile);
    Q_EMIT signalDesktopItemDeleted(userTiles, -1);
    const DesktopItemInfo *info = tile->getDesktopItemInfo();
    if (info->getType() == LumoraEnum::DesktopFile && !info->getPath().isEmpty()) {
        PublicUtils::recycleFiles({recyclePathOf(info->getPath())});
        // A settings upload waiting for its own delete's reply goes on waiting for it.
        if (!info->getFileId().isEmpty())
            sync->deleteCloudFile(info->getFileId());
    }
    DataBase::getInstance()->deleteDesktopItem(info->getId());
    deleteTileLater(tile);
    removeEmptyPages();
    return true;
}







QList<int> DesktopWindow::pagesLeftEmpty(const QList<BaseItemView *> &leaving) const
{
    return pageOps->pagesLeftEmpty(leaving);
}

void DesktopWindow::dropPages(const QList<int> &removed, const QList<PageChange::Move> &moves)
{
    pageOps->dropPages(removed, moves);
}

void DesktopWindow::removeEmptyPages()
{
    pageOps->removeEmptyPages();
}

bool DesktopWindow::deletePage(int index)
{
    return pageOps->deletePage(index);
}

bool DesktopWindow::swapPages(int a, int b)
{
    return pageOps->swapPages(a, b);
}

QList<PageItemInfo *> DesktopWindow::pageThumbnails(QObject *parent) const
{
    return pageOps->pageThumbnails(parent);
}

void DesktopWindow::onPageItemDelete(int position)
{
    pageOps->onPageItemDelete(position);
}

void DesktopWindow::onBtnAppsClicked()
{
    if (!appPanel) {
        appPanel = new AppPanelDialog(this);
        connect(this, &DesktopWindow::signalDesktopItemAdded, appPanel, &AppPanelDialog::onDesktopItemAdded);
        connect(this, &DesktopWindow::signalDesktopItemDeleted, appPanel, &AppPanelDialog::onDesktopItemDeleted);
        connect(appPanel, &AppPanelDialog::signalAppPanelItemAdded, this, &DesktopWindow::onAppPanelItemAdded);
        connect(appPanel, &AppPanelDialog::signalAppPanelItemDeleted, this, &DesktopWindow::onAppPanelItemDeleted);
    }
    appPanel->showPanel(userTiles, x(), y(), xScale, yScale);
}

void DesktopWindow::onBtnPageManagerClicked()
{
    if (!pageManager) {
        pageManager = new PageManagerDialog(this);
        connect(pageManager, &PageManagerDialog::signalOnItemClick, this, &DesktopWindow::onPageItemClick);
        connect(pageManager, &PageManagerDialog::signalOnItemDelete, this, &DesktopWindow::onPageItemDelete);
        connect(pageManager, &PageManagerDialog::signalChangePage, this, &DesktopWindow::onChangePage);
        connect(pageManager, &PageManagerDialog::signalOnItemEditName, this, &DesktopWindow::onPageEditName);
        // The manager only asks for a delete; once the desktop has removed a page the list is
        // drawn again, so every row carries its new number.
        connect(pageStack, &QStackedWidget::widgetRemoved, pageManager, [this] {
            QObject owner;
            pageManager->setPageList(pageThumbnails(&owner));
        }, Qt::QueuedConnection);
    }
    pageManager->showPanel(x(), y(), xScale, yScale);
    QObject owner;
    pageManager->setPageList(pageThumbnails(&owner));
}

void DesktopWindow::onPageItemClick(int position)
{
    if (position >= 0 && position < pages.size() && position != currentPage())
        pageStack->jumpToPage(position);
}

void DesktopWindow::onChangePage(int row1, int row2)
{
    swapPages(row1, row2);
}

void DesktopWindow::onPageEditName(int position, const QString &name)
{
    if (position < 0 || position >= pageNames.size() || position >= pageIds.size())
        return;
    pageNames[position] = name;
    DataBase::getInstance()->renamePage(pageIds.at(position), name);
}


void DesktopWindow::mouseReleaseEvent(QMouseEvent *) {}

// ---- drag and drop, clipboard and the context menu (DesktopDragDrop, DesktopContextMenu) ----

void DesktopWindow::mousePressEvent(QMouseEvent *event) { contextMenu->mousePress(event); }
void DesktopWindow::dragEnterEvent(QDragEnterEvent *event) { dragDrop->dragEnter(event); }
void DesktopWindow::dragMoveEvent(QDragMoveEvent *event) { dragDrop->dragMove(event); }
void DesktopWindow::dragLeaveEvent(QDragLeaveEvent *event) { dragDrop->dragLeave(event); }
void DesktopWindow::dropEvent(QDropEvent *event) { dragDrop->drop(event); }
void DesktopWindow::onCustomContextMenuRequested(QPoint pos) { contextMenu->onCustomContextMenuRequested(pos); }
void DesktopWindow::openAction() { contextMenu->openAction(); }
void DesktopWindow::copyAction() { contextMenu->copyAction(); }
void DesktopWindow::pasteAction() { contextMenu->pasteAction(); }
void DesktopWindow::pasteLinkAction() { contextMenu->pasteLinkAction(); }
void DesktopWindow::sendToAction() { contextMenu->sendToAction(); }
void DesktopWindow::uninstallAction() { contextMenu->uninstallAction(); }

void DesktopWindow::mouseMoveEvent(QMouseEvent *) {}

QRect DesktopWindow::loginViewGeometry() const
{
    return scaled(kLoginViewRect, xScale, yScale);
}

// ---- sign-in, sign-out and quit (DesktopSession) ----

void DesktopWindow::onLoginSuccess() { session->onLoginSuccess(); }
void DesktopWindow::onBtnLogoutClicked() { session->onBtnLogoutClicked(); }
void DesktopWindow::onOtherDeviceLogin() { session->onOtherDeviceLogin(); }
void DesktopWindow::onScancodePassword(const QString &password) { session->onScancodePassword(password); }
void DesktopWindow::onMenuCloseAction() { session->onMenuCloseAction(); }

void DesktopWindow::onForgetPassword()
{
    delete forgetDialog;
    forgetDialog = new ForgetPasswordDialog(this);
    connect(forgetDialog, &ForgetPasswordDialog::signalOnClose, this, &DesktopWindow::onForgetDialogClose);
    forgetDialog->show();
}

void DesktopWindow::onForgetDialogClose()
{
    ForgetPasswordDialog *dialog = forgetDialog;
    forgetDialog = nullptr;
    if (dialog)
        dialog->deleteLater();
}

void DesktopWindow::onOrganizationLogin()
{
    delete organDialog;
    organDialog = new OrganizationLoginDialog;
    connect(organDialog, &OrganizationLoginDialog::signalOrganLogin, this, &DesktopWindow::onValidateTgt);
    connect(organDialog, &OrganizationLoginDialog::signalClose, this, &DesktopWindow::onOrganDialogClose);
    organDialog->show();
}

void DesktopWindow::onValidateTgt(const QString &loginName, const QString &tgt)
{
    Q_UNUSED(loginName)
    if (loginView)
        loginView->validateTgt(tgt);
    onOrganDialogClose();
}

void DesktopWindow::onOrganDialogClose()
{
    // Reached from the dialog's own signal: it goes once that has returned.
    OrganizationLoginDialog *dialog = organDialog;
    organDialog = nullptr;
    if (dialog)
        dialog->deleteLater();
}

void DesktopWindow::onOrganLoginFailed()
{
    onOrganDialogClose();
    auto *hint = new HintLoginCloudDialog(this);
    hint->show();
}

void DesktopWindow::onBtnShowLogout()
{
    if (!logoutDialog) {
        logoutDialog = new LogoutDialog(this);
        connect(logoutDialog, &LogoutDialog::signalOnLogout, this, &DesktopWindow::onBtnLogoutClicked);
        connect(logoutDialog, &LogoutDialog::signalOnLogoutClose, this, &DesktopWindow::onLogoutDialogClose);
    }
    logoutDialog->setScaledPosition(x(), y(), xScale, yScale);
    logoutDialog->show();
}

void DesktopWindow::onLogoutDialogClose()
{
    LogoutDialog *dialog = logoutDialog;
    logoutDialog = nullptr;
    if (dialog)
        dialog->deleteLater();
}

// ---- the cloud (DesktopSync, DesktopLoader) ----

void DesktopWindow::onNetworkReplyResponse(QNetworkReply *mIpReply) { sync->onNetworkReplyResponse(mIpReply); }
void DesktopWindow::onDownloadFinish(const QString &url, const QString &path, const QString &fileId, bool isSyncTask)
{
    sync->onDownloadFinish(url, path, fileId, isSyncTask);
}
void DesktopWindow::onDecompressionSuccess(const QString &destPath, const QString &fileUrl, const QString &fullpath,
                                           const QString &fileId)
{
    sync->onDecompressionSuccess(destPath, fileUrl, fullpath, fileId);
}
void DesktopWindow::onSyncSuccess() { loader->onSyncSuccess(); }
void DesktopWindow::onUploadFinish(const QString &fileUrl, const QString &path, const QString &fileId, bool isSyncTask)
{
    sync->onUploadFinish(fileUrl, path, fileId, isSyncTask);
}
void DesktopWindow::onCompressSuccess(const QString &destPath) { sync->onCompressSuccess(destPath); }
void DesktopWindow::onCloudDiskClick() { sync->onCloudDiskClick(); }
void DesktopWindow::onCloudWindowClose() { sync->onCloudWindowClose(); }
void DesktopWindow::onSettingDialogClose(bool isNew, SettingInfo *mSettingInfo)
{
    loader->onSettingDialogClose(isNew, mSettingInfo);
}
void DesktopWindow::askSyncToCloud(const QString &path, bool noQuestion) { sync->askSyncToCloud(path, noQuestion); }
