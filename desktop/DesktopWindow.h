#pragma once

#include "core/HttpHelper.h"
#include "tiles/LumoraEnum.h"

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QRect>
#include <QSystemTrayIcon>

class BaseItemView;
class DesktopItemInfo;
class ForgetPasswordDialog;
class IpMsgUdpHelper;
class LoadingDialog;
class LoginView;
class LogoutDialog;
class MoveView;
class MqttBusiness;
class MqttLogin;
class OrganizationLoginDialog;
class PublicDialog;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTableWidget;
class SmoothStackedWidget;
class Toast;

// The teacher's desktop: a frameless window over the screen's available area, below all other
// windows, holding the desktop pages with their tiles, the bottom buttons and the login view.
class DesktopWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopWindow)
public:
    // The title a second start looks for.
    static constexpr const char *kWindowTitle = "禾朗学堂2";
    static constexpr quint32 kCopyDataId = 10086;
    static constexpr int kDesignWidth = 3840;
    static constexpr int kDesignHeight = 2040;
    // The tray click first shows the plain desktop, then this window.
    static constexpr int kTrayShowDelayMs = 300;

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

Q_SIGNALS:
    void signalCommandReceived(const QString &text);
    void signalDesktopItemAdded(QList<BaseItemView *> list, int position);
    void signalDesktopItemDeleted(QList<BaseItemView *> list, int position);

public Q_SLOTS:
    // A message of the instance channel arrived.
    void onCopyData(quint32 dwData, const QByteArray &payload);
    // The idle watch calls this after a minute without input.
    void onAppFree();

    void onResolutionRatioChanged();
    void onActivatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason);
    void onBtnMinClicked();
    void onBtnMaxClicked();
    void onBtnCloseClicked();
    void onMoveWindow(int dx, int dy);
    void onChangeLoginPage();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void setupUi();
    void buildDesktop();
    QTableWidget *addDesktopPage();
    BaseItemView *addFixedTile(int row, qint64 now);
    QPushButton *addBottomButton(const QString &name, const QString &picture, const QPoint &pos, bool shown);
    void createTrayIcon();
    void styleTrayMenu();
    void applyBackground();
    void setupMqttBusiness(const QString &androidMac);

    QWidget *centralwidget = nullptr;
    QFrame *frame = nullptr;
    bool fullSize = true;
    QList<QWidget *> scaledWidgets;
    QList<QRect> designRects;
    QList<QTableWidget *> pages;
    QList<QRect> pageRects;
    QList<BaseItemView *> userTiles;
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
};
