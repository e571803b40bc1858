#include "desktop/DesktopWindow.h"

#include "core/DesignCanvas.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "core/ui/LoadingDialog.h"
#include "core/ui/PublicDialog.h"
#include "core/ui/Toast.h"
#include "desktop/MoveView.h"
#include "desktop/SmoothStackedWidget.h"
#include "desktop/WindowLayout.h"
#include "login/MqttLogin.h"
#include "login/ui/ForgetPasswordDialog.h"
#include "login/ui/LoginView.h"
#include "login/ui/LogoutDialog.h"
#include "login/ui/OrganizationLoginDialog.h"
#include "messaging/IpMsgUdpHelper.h"
#include "messaging/MqttBusiness.h"
#include "tiles/DesktopItemView.h"
#include "tiles/RecommendApp.h"
#include "tiles/WeatherView.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDesktopWidget>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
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

} // namespace

DesktopWindow::DesktopWindow(QWidget *parent) : QMainWindow(parent)
{
    setupUi();
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnBottomHint);
    setAcceptDrops(true);

    buildDesktop();

    onResolutionRatioChanged();
    connect(QApplication::desktop(), &QDesktopWidget::resized, this, &DesktopWindow::onResolutionRatioChanged);
    // A panel that appears or moves changes the available area without a new screen size.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::availableGeometryChanged, this, &DesktopWindow::onResolutionRatioChanged);

    // Only makes sure the PC's identity is stored early.
    PublicUtils::getWindowsMac();
    setupMqttBusiness(QString());
}

DesktopWindow::~DesktopWindow()
{
    PublicUtils::getInstance()->clearAndroidApps();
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
    page->setFrameShape(QFrame::NoFrame);
    page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page->horizontalHeader()->hide();
    page->verticalHeader()->hide();
    page->setShowGrid(false);
    page->setStyleSheet(QStringLiteral("QTableWidget{background: transparent; border: none;}"));
    page->viewport()->setAutoFillBackground(false);
    pages.append(page);
    pageRects.append(QRect(0, 0, kDesignWidth, kDesignHeight));
    pageStack->addPage(page);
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
        tile = new DesktopItemView(parent, info);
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

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    addDesktopPage();
    for (int row = 0; row <= 8; ++row) {
        BaseItemView *tile = addFixedTile(row, now);
        Q_UNUSED(tile)
        // Rows 2 to 6 open through the window (tile clicks, a later part of the window).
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
    switch (backgroundType) {
    case 0:
        frame->setStyleSheet(QStringLiteral("border-image: url(:/res/image/wallpaper%1.jpg)").arg(background));
        break;
    case 1:
        frame->setStyleSheet(QStringLiteral("background-color: ") + background);
        break;
    case 2:
        frame->setStyleSheet(QStringLiteral("border-image: url(%1);").arg(background));
        break;
    default:
        break;
    }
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
    // Quitting with the sign-out and upload is a later part of the window; until then it just quits.
    connect(quitAction, &QAction::triggered, this, &DesktopWindow::onBtnCloseClicked);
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
        if (!mqttBusiness)
            mqttBusiness = new MqttBusiness(QStringLiteral("127.0.0.1"), this);
        if (!PublicUtils::getInstance()->getMqttBusiness())
            PublicUtils::getInstance()->setMqttBusiness(mqttBusiness);
    }
    if (!androidMac.isEmpty()) {
        mqttBusiness->setAndroidMac(androidMac);
        mqttBusiness->subscribeAndroidStatus();
    }
}

void DesktopWindow::onAppFree() {}

void DesktopWindow::onCopyData(quint32 dwData, const QByteArray &payload)
{
    if (dwData != kCopyDataId)
        return;
    const QString text = QString::fromUtf8(payload);
    Q_EMIT signalCommandReceived(text);
    if (text == QLatin1String("ShowNormal:0"))
        showNormal();
}

void DesktopWindow::mouseReleaseEvent(QMouseEvent *) {}

void DesktopWindow::mouseMoveEvent(QMouseEvent *) {}
