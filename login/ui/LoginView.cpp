/*
 * Runs the sign-in page with its three tabs: phone and password, QR code, and an organisation's
 * own account. Requests leave through one HttpHelper, and networkReplyResponse sorts the answers
 * by URL, handing them to the QR and organisation handlers here or to AccountSignIn, which shares
 * the helper and reports back by signals. Two timers drive the QR tab: one counts the code's
 * lifetime down, the other polls its status. Camera choice runs beside this on a DevCamera thread,
 * which has to end before the page does.
 */
#include "login/ui/LoginView.h"

#include "login/DevCamera.h"
#include "login/ui/SelectCameraDialog.h"

#include "core/ApiReply.h"
#include "core/AppSettings.h"
#include "core/CloudSettings.h"
#include "core/PortalAddress.h"
#include "core/PublicUtils.h"
#include "core/ui/FittedPicture.h"
#include "core/ui/LoadingDialog.h"
#include "core/ui/Toast.h"
#include "login/AccountSignIn.h"
#include "login/DevCamera.h"
#include "login/LoginRules.h"
#include "login/LoginSettings.h"
#include "login/ui/QrCodeWidget.h"
#include "login/ui/SelectCameraDialog.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

namespace
{
// The tick of the lifetime countdown, not the pace of id requests: 60 ticks of 1000 ms make one
// new id a minute.
constexpr int kQrIdIntervalMs = 1000;
constexpr int kQrPollIntervalMs = 2000;
constexpr int kQrLifetimeSecs = 60;
const char *const kOrganizationNameKey = "organizationName";
const char *const kQrIdPath = "/user/user/hero/createQrCodeId";
const char *const kQrStatusPath = "/user/user/hero/qrCode/loginStatus";
const char *const kQrTextPath = "/hmteacher/#/download/mobile?AppQrId=";
const char *const kOrganLoginPath = "/user/edu/cloud/organ/login";
const char *const kTicketCheckPath = "/sso-oauth/client/validateTgt";
const char *const kLogoutPath = "/sso-oauth/client/logout";
const char *const kQrTipFirst = "使用禾朗学堂APP扫码登录";
const char *const kQrTipError = "网络异常，点击重试";

// Everything but letters, digits and "-._~" is escaped, so "a&b=c" becomes "a%26b%3Dc". The result
// is pure ASCII, which is why Latin-1 loses nothing.
QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}
// %1 is the picture's name without folder or extension; updateEyeLook() fills it in.
const char *const kEyeStyle =
    "QPushButton {border-image: url(:/res/image/%1.png);background:#00000000;border: 0px;border-radius: 0px;}";

QPushButton *boxButton(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    // A press leaves the keyboard focus where it was, for example in the edit the button lies on.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    return l;
}
} // namespace

// The order counts: setupUi() creates the widgets that the later lines use, and both timers must
// exist before on_tabLogin_currentChanged(0) is called, since that stops them.
LoginView::LoginView(QWidget *parent) : QWidget(parent), http(this)
{
    setupUi();
    loading = new LoadingDialog(this);
    toast = new Toast(this);
    // Tab pages follow their tab widget; every other form widget keeps a design rectangle.
    for (QWidget *w : QList<QWidget *>{
             groupBox,      tabLogin,   editPhone,      btnPhoneClear,       editPwd,      btnEye, btnPwdClear,
             btnForget,     btnLogin,   btnRegisterWeb, btnRegisterWebArrow, lbQrCodeTips, lbQrCodeLine, gbCode, wdCodeWidget,
             refreshWidget, btnRefresh, ivMechansim,    lbMechanism,         btnArrow,     lbOne,  btnMechanism})
        scaled.record(w);
    editPwd->setEchoMode(QLineEdit::Password);
    // AccountSignIn sends through this view's helper, but the answers arrive in
    // networkReplyResponse(), which passes them on to it.
    m_signIn = new AccountSignIn(http, this);
    connect(m_signIn, &AccountSignIn::signalFailed, this, [this](const QString &message) {
        hideLoading();
        // An empty message ends the chain quietly: the loading dialog goes, but no toast appears.
        if (!message.isEmpty())
            showToast(message);
    });
    connect(m_signIn, &AccountSignIn::signalLoginSuccess, this, [this] {
        hideLoading();
        Q_EMIT signalLoginSuccess();
    });
    connect(&http, &HttpHelper::signalNetworkReply, this, &LoginView::networkReplyResponse);
    camera = new DevCamera(this, QCoreApplication::applicationDirPath() + QStringLiteral("/FaceDetection/data/"));
    // The thread runs from here on, yet its picture signals stay unconnected until openCamera().
    camera->start(QThread::InheritPriority);
    btnRefresh->hide();

    qrIdTimer = new QTimer(this);
    qrIdTimer->setInterval(kQrIdIntervalMs);
    qrPollTimer = new QTimer(this);
    qrPollTimer->setInterval(kQrPollIntervalMs);
    connect(qrIdTimer, &QTimer::timeout, this, &LoginView::getQrIdTimeRun);
    connect(qrPollTimer, &QTimer::timeout, this, &LoginView::qrLoginTimeRun);
    connect(btnRefresh, &QPushButton::clicked, this, &LoginView::on_btnRefresh_clicked);

    // Digits only, pasted text included. An empty edit counts as an unfinished match, not a wrong
    // one, so the number can still be erased completely.
    editPhone->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), this));
    editPhone->setMaxLength(LoginRules::kPhoneLength);
    editPhone->setPlaceholderText(QStringLiteral("请输入手机号码"));
    editPhone->setContextMenuPolicy(Qt::NoContextMenu);
    editPwd->setMaxLength(LoginRules::kPasswordMax);
    editPwd->setPlaceholderText(QStringLiteral("请输入密码"));
    editPwd->setContextMenuPolicy(Qt::NoContextMenu);
    editPhone->clear();
    editPwd->clear();
    // The text slots are not connected yet, so the state they would give two empty edits is set by
    // hand.
    btnLogin->setEnabled(false);
    btnEye->hide();
    btnPwdClear->hide();
    btnPhoneClear->hide();
    updateEyeLook();
    editPhone->setFocus();

    // The slot names follow Qt's auto-connection pattern, but connectSlotsByName() is not called
    // here or in setupUi(). Adding that call would connect these slots a second time and run them
    // twice for each signal.
    connect(tabLogin, &QTabWidget::currentChanged, this, &LoginView::on_tabLogin_currentChanged);
    connect(editPhone, &QLineEdit::textChanged, this, &LoginView::on_editPhone_textChanged);
    connect(editPwd, &QLineEdit::textChanged, this, &LoginView::on_editPwd_textChanged);
    connect(btnForget, &QPushButton::clicked, this, &LoginView::on_btnForget_clicked);
    connect(btnLogin, &QPushButton::clicked, this, &LoginView::on_btnLogin_clicked);
    connect(btnPhoneClear, &QPushButton::clicked, this, &LoginView::on_btnPhoneClear_clicked);
    connect(btnPwdClear, &QPushButton::clicked, this, &LoginView::on_btnPwdClear_clicked);
    connect(btnEye, &QPushButton::clicked, this, &LoginView::on_btnEye_clicked);
    connect(btnRegisterWeb, &QPushButton::clicked, this, &LoginView::on_btnRegisterWeb_clicked);
    connect(btnRegisterWebArrow, &QPushButton::clicked, this, &LoginView::on_btnRegisterWebArrow_clicked);
    tabLogin->setCurrentIndex(0);
    // Index 0 is already current, so setCurrentIndex() emits nothing and the slot has to be called
    // directly.
    on_tabLogin_currentChanged(0);

    // btnMechanism is a QLabel and has no clicked signal; eventFilter() turns its left press into
    // signalOrganizationLogin.
    btnMechanism->installEventFilter(this);
    // Signals queued between threads need argument types known to the meta-type system, and
    // onShowCamera() takes such a list.
    qRegisterMetaType<QList<QRect>>("QList<QRect>");
    applyStyles();
    updateToastArea();
}

LoginView::~LoginView()
{
    // Replies still in flight must not reach a page that is half destroyed.
    disconnect(&http, nullptr, this, nullptr);
    // The thread's signals block on this thread: cut them before waiting for it.
    capturing = false;
    disconnect(camera, nullptr, this, nullptr);
    // Has to come before wait(), which returns only once the thread has finished.
    camera->stopCapture();
    camera->wait();
    // The chooser has no Qt parent, so nothing else deletes it with the view. It is null when no
    // chooser is open, and deleting null does nothing.
    delete chooser;
    chooser = nullptr;
}

// Lists the system's cameras without the virtual device that delivers the screen. The first match
// ends the loop: after removeAt() the later entries move down one place, and going on would skip
// one.
QList<QCameraInfo> LoginView::availableCameras()
{
    QList<QCameraInfo> cameras = QCameraInfo::availableCameras();
    for (int i = 0; i < cameras.size(); ++i)
        if (cameras[i].description() == QLatin1String("screen-capture-recorder")) {
            cameras.removeAt(i);
            break;
        }
    return cameras;
}

// Not a mere query: without a camera it also tells the teacher so, which is why its callers just
// return on false.
bool LoginView::hasCamera()
{
    if (!availableCameras().isEmpty())
        return true;
    showToast(QStringLiteral("未检测到摄像头"));
    return false;
}

// Starts capturing or switches the device; it may be called again while capturing.
// UniqueConnection keeps a second call from doubling the slots. A blocking connection holds the
// emitting thread until the slot has returned, and would deadlock if the signal came from this
// view's own thread.
void LoginView::openCamera(const QString &name)
{
    capturing = true;
    cameraName = name;
    connect(camera, &DevCamera::signalShowCamera, this, &LoginView::onShowCamera,
            Qt::ConnectionType(Qt::BlockingQueuedConnection | Qt::UniqueConnection));
    connect(camera, &DevCamera::signalShowCameraFail, this, &LoginView::onShowCameraFail,
            Qt::ConnectionType(Qt::BlockingQueuedConnection | Qt::UniqueConnection));
    // Set last, so both slots are connected before the thread is told which device to use.
    camera->setCameraName(name);
}

void LoginView::onShowCamera(QImage, QList<QRect>) {}

void LoginView::onShowCameraFail() {}

void LoginView::on_gbFace_clicked() {}

void LoginView::on_btnChange_clicked()
{
    if (!hasCamera())
        return;
    // The two lists run in parallel: entry i of both belongs to the same camera.
    QStringList descriptions;
    QStringList deviceNames;
    for (const QCameraInfo &info : availableCameras()) {
        descriptions.append(info.description());
        deviceNames.append(info.deviceName());
    }
    // Created on the first press and reused until onSelectCameraClose() gives it up.
    if (!chooser) {
        chooser = new SelectCameraDialog(nullptr);
        connect(chooser, &SelectCameraDialog::signalSelectCameraClose, this, &LoginView::onSelectCameraClose);
        connect(chooser, &SelectCameraDialog::signalSelectCameraIndex, this, &LoginView::onSelectCameraItem);
    }
    chooser->setScaledPosition(x(), y(), xScale, yScale);
    chooser->show();
    // With no earlier choice the first device is marked. value(0) gives an empty string instead of
    // failing if the last camera was unplugged after hasCamera() looked.
    chooser->setCameraList(descriptions, deviceNames, cameraName.isEmpty() ? deviceNames.value(0) : cameraName);
}

// Before capturing, the choice is only remembered for on_lbDiscern_clicked(). While capturing,
// another name switches the camera at once, and the current name changes nothing.
void LoginView::onSelectCameraItem(const QString &name)
{
    if (!capturing)
        cameraName = name;
    else if (name != cameraName)
        openCamera(name);
}

// This runs inside a signal of the chooser, so it must not be deleted on the spot; deleteLater()
// waits until control is back in the event loop. Clearing the pointer makes the next press on the
// change button build a new one.
void LoginView::onSelectCameraClose()
{
    if (!chooser)
        return;
    chooser->disconnect(this);
    chooser->deleteLater();
    chooser = nullptr;
}

void LoginView::on_lbDiscern_clicked()
{
    if (capturing || !hasCamera())
        return;
    // A camera chosen earlier wins over the first one in the list.
    const QString name = cameraName.isEmpty() ? availableCameras().value(0).deviceName() : cameraName;
    openCamera(name);
}

// Creates the widgets with geometry in DesignSize pixels. Siblings created later lie on top, so
// the small buttons must follow the edits they sit on.
void LoginView::setupUi()
{
    setObjectName(QStringLiteral("LoginView"));
    resize(DesignSize);
    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setGeometry(600, 100, 1200, 1200);

    tabLogin = new QTabWidget(this);
    tabLogin->setObjectName(QStringLiteral("tabLogin"));
    tabLogin->setGeometry(700, 0, 1000, 1300);
    tabLogin->setDocumentMode(true);
    tabLogin->tabBar()->setExpanding(false);
    tabLogin->tabBar()->setDrawBase(false);
    tabLogin->tabBar()->setFocusPolicy(Qt::NoFocus);
    tabAccount = new QWidget;
    tabAccount->setObjectName(QStringLiteral("tabAccount"));
    tabQrCode = new QWidget;
    tabQrCode->setObjectName(QStringLiteral("tabQrCode"));
    tabMechanism = new QWidget;
    tabMechanism->setObjectName(QStringLiteral("tabMechanism"));
    // The pages had no parent until now; addTab() hands them to the tab widget. Their order fixes
    // the indexes 0, 1 and 2 that on_tabLogin_currentChanged() tests.
    tabLogin->addTab(tabAccount, QStringLiteral("账号登录"));
    tabLogin->addTab(tabQrCode, QStringLiteral("扫码登录"));
    tabLogin->addTab(tabMechanism, QStringLiteral(" 第三方登录"));

    editPhone = new QLineEdit(tabAccount);
    editPhone->setObjectName(QStringLiteral("editPhone"));
    editPhone->setGeometry(100, 110, 800, 120);
    btnPhoneClear = boxButton(tabAccount, "btnPhoneClear", QRect(820, 140, 60, 60));
    editPwd = new QLineEdit(tabAccount);
    editPwd->setObjectName(QStringLiteral("editPwd"));
    editPwd->setGeometry(100, 290, 800, 120);
    btnEye = boxButton(tabAccount, "btnEye", QRect(740, 320, 60, 60));
    btnPwdClear = boxButton(tabAccount, "btnPwdClear", QRect(820, 320, 60, 60));
    btnForget = boxButton(tabAccount, "btnForget", QRect(700, 430, 200, 60));
    btnForget->setText(QStringLiteral("忘记密码"));
    btnLogin = new QPushButton(QStringLiteral(" 登录"), tabAccount);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnLogin->setGeometry(100, 540, 800, 120);
    btnLogin->setCursor(Qt::PointingHandCursor);
    btnRegisterWeb = boxButton(tabAccount, "btnRegisterWeb", QRect(370, 740, 200, 60));
    btnRegisterWeb->setText(QStringLiteral("账号注册"));
    btnRegisterWebArrow = boxButton(tabAccount, "btnRegisterWebArrow", QRect(575, 750, 40, 40));

    lbQrCodeTips =
        label(tabQrCode, "lbQrCodeTips", QStringLiteral("请使用禾朗学堂APP扫码登录"), QRect(280, 763, 450, 50));
    lbQrCodeTips->setAlignment(Qt::AlignCenter);
    lbQrCodeLine = label(tabQrCode, "lbQrCodeLine", QString(), QRect(376, 10, 270, 13));
    gbCode = new QGroupBox(tabQrCode);
    gbCode->setObjectName(QStringLiteral("gbCode"));
    gbCode->setGeometry(244, 183, 500, 500);
    // Leaves an even white margin for the code: 15 + 470 + 15 = 500, the side of gbCode.
    wdCodeWidget = new QrCodeWidget(gbCode);
    wdCodeWidget->setObjectName(QStringLiteral("wdCodeWidget"));
    wdCodeWidget->setGeometry(15, 15, 470, 470);
    // A cover of the same size as the code: shown, it hides the code; hidden, it reveals it. As a
    // child it also disappears together with wdCodeWidget.
    refreshWidget = new QWidget(wdCodeWidget);
    refreshWidget->setObjectName(QStringLiteral("refreshWidget"));
    refreshWidget->setGeometry(0, 0, 470, 470);
    // Its picture is read at the size it is shown at, under the refresh button.
    refreshPicture = new QLabel(refreshWidget);
    refreshPicture->setObjectName(QStringLiteral("refreshPicture"));
    refreshPicture->setScaledContents(true);
    btnRefresh = boxButton(refreshWidget, "btnRefresh", QRect(190, 190, 120, 120));

    ivMechansim = label(tabMechanism, "ivMechansim", QString(), QRect(170, 250, 120, 120));
    ivMechansim->setScaledContents(true);
    QString organization;
    AppSettings::readIniValue(QLatin1String(CloudSettings::kGroup), QLatin1String(kOrganizationNameKey), organization);
    // Without a configured name the tab shows a general caption.
    if (organization.isEmpty())
        organization = QStringLiteral("机构统一身份认证");
    lbMechanism = label(tabMechanism, "lbMechanism", organization, QRect(310, 250, 460, 120));
    btnArrow = label(tabMechanism, "btnArrow", QString(), QRect(780, 290, 40, 40));
    btnArrow->setPixmap(QPixmap(QStringLiteral(":/res/image/login/btn_arrow_down.png")));
    btnArrow->setScaledContents(true);
    lbOne = label(tabMechanism, "lbOne", QStringLiteral("跳转至"), QRect(290, 520, 160, 60));
    lbOne->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The u tag only underlines the text; it is no link, so the label by itself does not react to
    // a press.
    btnMechanism = label(tabMechanism, "btnMechanism", QStringLiteral("<u>第三方登录</u>"), QRect(460, 520, 300, 60));
    btnMechanism->setCursor(Qt::PointingHandCursor);
}

// Pixel sizes in a style sheet do not follow a widget's geometry, so the sheets are built anew
// from xScale, in the constructor and after each resize.
void LoginView::applyStyles()
{
    auto px = [this](int n) { return TileLayout::scaledPixels(n, xScale); };
    groupBox->setStyleSheet(QStringLiteral("QGroupBox{background: rgba(0, 0, 0, 0.55); border: none;"
                                           " border-radius: %1px;}")
                                .arg(px(30)));
    // %4 stands twice and one arg() fills both margins. qMax keeps the line under the selected tab
    // at least one pixel high when the scale is small.
    tabLogin->setStyleSheet(QStringLiteral("QTabWidget::pane{border: none; background: transparent;}"
                                           "QTabWidget::tab-bar{alignment: center;}"
                                           "QTabBar{background: transparent;}"
                                           "QTabBar::tab{font-size: %1px; color: rgba(255, 255, 255, 0.6);"
                                           " background: transparent; border: none; width: %2px; height: %3px;"
                                           " margin-left: %4px; margin-right: %4px; margin-top: %5px;}"
                                           "QTabBar::tab:selected{color: #FFFFFF;"
                                           " border-bottom: %6px solid #DE6F6F;}")
                                .arg(px(50))
                                .arg(px(260))
                                .arg(px(70))
                                .arg(px(20))
                                .arg(px(277))
                                .arg(qMax(1, px(6))));
    for (QWidget *tab : {tabAccount, tabQrCode, tabMechanism})
        tab->setStyleSheet(QStringLiteral("background: transparent;"));
    // The right padding keeps the text clear of the buttons: an edit ends at 100 + 800 = 900, so
    // its text ends at 900 - 180 = 720, left of the eye button at 740.
    const QString edit =
        QStringLiteral("QLineEdit{font-size: %1px; color: #FFFFFF; background: rgba(255, 255, 255, 0.12);"
                       " border: %2px solid rgba(255, 255, 255, 0.45); border-radius: %3px;"
                       " padding-left: %4px; padding-right: %5px;}"
                       "QLineEdit:focus{border-color: #FFFFFF;}")
            .arg(px(40))
            .arg(qMax(1, px(2)))
            .arg(px(60))
            .arg(px(40))
            .arg(px(180));
    editPhone->setStyleSheet(edit);
    editPwd->setStyleSheet(edit);
    const QString clear = QStringLiteral("QPushButton{border-image: url(:/res/image/login/btn_input_clear.png);"
                                         "background: transparent; border: none;}");
    btnPhoneClear->setStyleSheet(clear);
    btnPwdClear->setStyleSheet(clear);
    btnLogin->setStyleSheet(QStringLiteral("QPushButton{font-size: %1px; color: #FFFFFF; background: #DE6F6F;"
                                           " border: none; border-radius: %2px;}"
                                           "QPushButton:hover, QPushButton:pressed{background: #BA5757;}"
                                           "QPushButton:disabled{background: rgba(204, 204, 204, 0.97);}")
                                .arg(px(40))
                                .arg(px(60)));
    const QString link = QStringLiteral("QPushButton{font-size: %1px; color: #FFFFFF; background: transparent;"
                                        " border: none;}");
    btnForget->setStyleSheet(link.arg(px(32)));
    btnRegisterWeb->setStyleSheet(link.arg(px(36)));
    btnRegisterWebArrow->setStyleSheet(
        QStringLiteral("QPushButton{border-image: url(:/res/image/login/btn_register_arrow.png);"
                       "background: transparent; border: none;}"));
    // Rendered for the label's present size and the screen's pixel ratio, hence repeated after
    // each resize.
    ivMechansim->setPixmap(FittedPicture::stretched(QStringLiteral(":/res/image/login/icon_mechanism.png"),
                                                    ivMechansim->size(), ivMechansim->devicePixelRatioF()));
    // refreshPicture is not among the recorded widgets; it takes its size from refreshWidget,
    // which must have been scaled before.
    refreshPicture->setGeometry(refreshWidget->rect());
    refreshPicture->setPixmap(FittedPicture::stretched(QStringLiteral(":/res/image/login/bg_null_qr_code.png"),
                                                       refreshWidget->size(), refreshWidget->devicePixelRatioF()));
    btnRefresh->setStyleSheet(QStringLiteral("QPushButton{border-image: url(:/res/image/login/btn_refrush_code.png);"
                                             "background: transparent; border: none;}"));
    lbQrCodeTips->setStyleSheet(QStringLiteral("font-size: %1px; color: #FFFFFF;").arg(px(32)));
    lbQrCodeLine->setStyleSheet(
        QStringLiteral("background: rgba(222, 111, 111, 0.35); border: none; border-radius: %1px;").arg(qMax(1, px(6))));
    gbCode->setStyleSheet(
        QStringLiteral("QGroupBox{background: #FFFFFF; border: none; border-radius: %1px;}").arg(px(12)));
    const QString text = QStringLiteral("font-size: %1px; color: #FFFFFF; background: transparent;");
    lbMechanism->setStyleSheet(text.arg(px(40)));
    lbOne->setStyleSheet(text.arg(px(36)));
    btnMechanism->setStyleSheet(
        QStringLiteral("font-size: %1px; color: #F5A3A3; background: transparent;").arg(px(36)));
    updateEyeLook();
}

// Shows the state, not the action: an open eye means the password is readable.
void LoginView::updateEyeLook()
{
    btnEye->setStyleSheet(QString::fromLatin1(kEyeStyle).arg(passwordShown ? QStringLiteral("btn_phone_eye_open")
                                                                           : QStringLiteral("btn_phone_eye_close")));
}

void LoginView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Has to come first: applyStyles() reads xScale and yScale and the new widget sizes, and
    // updateToastArea() reads the moved groupBox.
    scaled.apply(size(), DesignSize, xScale, yScale);
    applyStyles();
    updateToastArea();
}

// x() and y() of the view count from its parent, so the owner passes the remaining distance here.
// It has to be called again when that distance changes, or toasts and the loading dialog keep the
// old place.
void LoginView::setWindowOffset(int x, int y)
{
    dx = x;
    dy = y;
    updateToastArea();
}

// With groupBox at x = 600, the view at (0, 0) and an offset of (100, 50), the area starts at
// (700, 110). The 60 is added as it is, without scaling.
void LoginView::updateToastArea()
{
    toastRect = QRect(groupBox->x() + this->x() + dx, this->y() + dy + 60, groupBox->width(), height());
}

void LoginView::showToast(const QString &text)
{
    toast->showMessage(toastRect, text, 0);
}

void LoginView::showLoading()
{
    // Presses are swallowed while a chain runs: the teacher cannot dismiss it half-way.
    loading->setCloseOnOutsidePress(false);
    // setWindowFlags() hides a widget, and a changed modality takes effect only at the next show,
    // so both come before showInRect().
    loading->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    loading->setWindowModality(Qt::ApplicationModal);
    loading->showInRect(toastRect);
}

void LoginView::hideLoading()
{
    loading->hide();
}

// Clearing fires the text slots, which hide the eye and clear buttons and disable btnLogin.
// Whether the password is readable stays as it was.
void LoginView::clearLoginInputs()
{
    editPhone->clear();
    editPwd->clear();
    editPhone->setFocus();
}

QString LoginView::qrLoginText(const QString &id) const
{
    // The id stands after the "#", so it belongs to the fragment, which a browser does not send to
    // the server.
    return http.serviceRoot() + QLatin1String(kQrTextPath) + id;
}

// Used both to build the request and, in networkReplyResponse(), to recognise its answer, so the
// two cannot drift apart.
QString LoginView::ticketCheckAddress() const
{
    return LoginSettings::ssoRoot() + QLatin1String(kTicketCheckPath);
}

QString LoginView::ticketCheckUrl(const QString &tgt) const
{
    // The ticket comes from an outside page: encoded, it cannot add or change query items.
    return ticketCheckAddress() + QStringLiteral("?appkey=") + encoded(LoginSettings::ssoAppKey()) +
           QStringLiteral("&tgt=") + encoded(tgt) + QStringLiteral("&client=pc&deviceId=") +
           encoded(LoginSettings::appGuid());
}

QString LoginView::logoutUrl(const QString &tgt) const
{
    return LoginSettings::ssoRoot() + QLatin1String(kLogoutPath) + QStringLiteral("?tgt=") + encoded(tgt);
}

void LoginView::validateTgt(const QString &tgt)
{
    // Kept for ssoLogout(), which needs the same ticket later; it is stored before the answer is
    // known.
    ticket = tgt;
    http.getUrl(ticketCheckUrl(tgt));
}

void LoginView::ssoLogout()
{
    // With no ticket there is no organisation session to end, for example after a sign-in by phone
    // number.
    if (!ticket.isEmpty())
        http.getUrl(logoutUrl(ticket));
}

void LoginView::handleTicketCheck(const QJsonObject &reply)
{
    // A missing or non-boolean "success" reads as false and counts as a refusal.
    if (!reply.value(QStringLiteral("success")).toBool()) {
        Q_EMIT signalOrganizationLoginFailed();
        return;
    }
    // Going through QVariant accepts a number as well as a string: 12345 becomes "12345", where
    // QJsonValue::toString() would give an empty text.
    const QString openId = reply.value(QStringLiteral("data")).toVariant().toString();
    // Drops what an earlier chain left in AccountSignIn before this one begins.
    m_signIn->clear();
    http.postApi(QLatin1String(kOrganLoginPath),
                 QJsonObject{{"loginType", QStringLiteral("1")},
                             {"openId", openId},
                             {"platformCode", AccountSignIn::kPlatformCode}},
                 QString());
}

// Second answer of the organisation chain. A refusal ends it with the service's own message; on
// success AccountSignIn takes over at the personal-info step, as there is no phone number or
// password to check.
void LoginView::handleOrganLogin(const ApiReply &reply)
{
    if (!reply.isSuccess()) {
        hideLoading();
        showToast(reply.msg());
        return;
    }
    const QJsonObject data = reply.dataObject();
    const QJsonObject user = data.value(QStringLiteral("user")).toObject();
    // No password of this teacher is known here (the presence link brings it later): the editor's
    // text and a nickname left from another chain belong to somebody else.
    m_signIn->requestPersonalInfo(data.value(QStringLiteral("app_token")).toString(),
                                  user.value(QStringLiteral("uuid")).toString(),
                                  user.value(QStringLiteral("name")).toString(), QString(), QString(), true);
}

void LoginView::stopQrTimers()
{
    if (qrIdTimer->isActive())
        qrIdTimer->stop();
    if (qrPollTimer->isActive())
        qrPollTimer->stop();
}

// Covers the code without the refresh button while the id is on its way. handleQrId() then lifts
// the cover, or showQrNetworkError() adds the button.
void LoginView::requestQrId()
{
    btnRefresh->hide();
    refreshWidget->show();
    http.getApi(QLatin1String(kQrIdPath), QString());
}

// Common end for a lost connection and an unreadable body, whichever request it was. A failed
// account sign-in therefore also stops the QR timers and puts that tab into its retry state.
void LoginView::replyFailed()
{
    hideLoading();
    showToast(LoginRules::networkErrorText());
    qrId.clear();
    showQrNetworkError();
}

// With the timers stopped nothing retries by itself; the refresh button starts over through
// requestQrId().
void LoginView::showQrNetworkError()
{
    stopQrTimers();
    refreshWidget->show();
    btnRefresh->show();
    lbQrCodeTips->setText(QString::fromUtf8(kQrTipError));
}

// Handles the first id and each renewal alike. On a renewal qrIdTimer is still running and is left
// alone, while qrPollTimer was stopped by getQrIdTimeRun() and starts again for the new id.
void LoginView::handleQrId(const ApiReply &reply)
{
    if (!reply.isSuccess()) {
        showQrNetworkError();
        return;
    }
    lbQrCodeTips->setText(QString::fromUtf8(kQrTipFirst));
    wdCodeWidget->show();
    refreshWidget->hide();
    btnRefresh->hide();
    qrId = reply.data().toVariant().toString();
    wdCodeWidget->setQrStr(qrLoginText(qrId));
    // Set before the timer can tick: at zero the first tick would ask for another id at once.
    qrCountdown = kQrLifetimeSecs;
    if (!qrIdTimer->isActive())
        qrIdTimer->start();
    if (!qrPollTimer->isActive())
        qrPollTimer->start();
}

// From 60, the first 59 ticks only count down; the 60th reaches 0 and asks for a new id. The count
// is refilled before the answer comes, so if none arrives the next try follows 60 ticks later.
void LoginView::getQrIdTimeRun()
{
    if (qrCountdown > 0) {
        --qrCountdown;
        if (qrCountdown > 0)
            return;
    }
    qrCountdown = kQrLifetimeSecs;
    // The old id is not polled while its successor is on the way; handleQrId() resumes polling.
    qrPollTimer->stop();
    http.getApi(QLatin1String(kQrIdPath), QString());
}

void LoginView::qrLoginTimeRun()
{
    http.postApi(QLatin1String(kQrStatusPath), QJsonObject{{"qrCodeId", qrId}}, QString());
}

// Reads one poll answer. A refusal stops the cycle and offers the refresh button; a success
// without a token means nobody has signed in with the code yet.
void LoginView::handleQrStatus(const ApiReply &reply)
{
    if (!reply.isSuccess()) {
        showQrNetworkError();
        return;
    }
    const QJsonObject data = reply.dataObject();
    const QJsonObject user = data.value(QStringLiteral("user")).toObject();
    // A field absent from the answer becomes an empty string.
    auto member = [&user](const char *key) { return user.value(QLatin1String(key)).toString(); };
    const QString token = data.value(QStringLiteral("token")).toString();
    // The timers are left running, so the next poll asks again.
    if (token.isEmpty())
        return;
    stopQrTimers();
    hide();
    // Leaves the page on the account tab for its next showing; the change of tab also clears qrId
    // through on_tabLogin_currentChanged().
    tabLogin->setCurrentIndex(0);
    hideLoading();
    // The user's data is stored before the menu is requested, the step that leads on to
    // AccountSignIn's closing signals.
    PublicUtils::getInstance()->setUserInfo(token, member("uuid"), member("name"), member("username"),
                                            member("password"), member("nickname"), member("email"), member("sex"),
                                            LoginRules::fullHeadPath(member("headPath"), http.gatewayBase()), true);
    m_signIn->requestMenu(token);
}

void LoginView::on_btnRefresh_clicked()
{
    requestQrId();
}

// The account tab ends the QR cycle, the QR tab starts a new one with a fresh id, and index 2
// leaves a running cycle as it is.
void LoginView::on_tabLogin_currentChanged(int index)
{
    if (index == 0) {
        qrId.clear();
        stopQrTimers();
    } else if (index == 1) {
        requestQrId();
    }
}

void LoginView::on_editPhone_textChanged(const QString &arg1)
{
    btnPhoneClear->setVisible(!arg1.isEmpty());
    // Both edits are read, not just arg1, because the button needs both filled.
    // on_editPwd_textChanged() repeats the same test, so the order of typing does not matter.
    btnLogin->setEnabled(!editPhone->text().isEmpty() && !editPwd->text().isEmpty());
}

void LoginView::on_editPwd_textChanged(const QString &arg1)
{
    btnEye->setVisible(!arg1.isEmpty());
    btnPwdClear->setVisible(!arg1.isEmpty());
    btnLogin->setEnabled(!editPhone->text().isEmpty() && !editPwd->text().isEmpty());
}

void LoginView::on_btnForget_clicked()
{
    Q_EMIT signalForgetPassword();
}

void LoginView::on_btnLogin_clicked()
{
    // Both texts are taken now: later edits must not change the running chain.
    const QString phone = editPhone->text();
    const QString password = editPwd->text();
    // Input that breaks the rules is refused here without a request, with the text used for a
    // wrong account.
    if (!LoginRules::inputAcceptable(phone, password)) {
        showToast(LoginRules::wrongAccountText());
        return;
    }
    // Shown before start(), so that a failure reported from inside that call finds the dialog open
    // and hides it.
    showLoading();
    m_signIn->start(phone, password);
}

void LoginView::on_btnPhoneClear_clicked()
{
    // This fires on_editPhone_textChanged(), which hides the very button that was pressed and
    // disables btnLogin.
    editPhone->clear();
    editPhone->setFocus();
}

void LoginView::on_btnPwdClear_clicked()
{
    editPwd->clear();
    editPwd->setFocus();
}

void LoginView::on_btnEye_clicked()
{
    // The flag, the echo mode and the picture must change together; the text itself is not
    // touched.
    passwordShown = !passwordShown;
    editPwd->setEchoMode(passwordShown ? QLineEdit::Normal : QLineEdit::Password);
    updateEyeLook();
}

// Shared by the caption and the arrow beside it, so both open the same page in the system's
// browser.
void LoginView::openRegisterPage()
{
    QDesktopServices::openUrl(QUrl(PortalAddress::page(QLatin1String(kRegisterPath))));
}

void LoginView::on_btnRegisterWeb_clicked()
{
    openRegisterPage();
}

void LoginView::on_btnRegisterWebArrow_clicked()
{
    openRegisterPage();
}

// The event type is tested before the cast, which is valid only for mouse events. Returning true
// consumes the left press; other buttons and events take the normal way.
bool LoginView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == btnMechanism && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Q_EMIT signalOrganizationLogin();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Receives the replies of this view and of AccountSignIn. The order of tests matters: logout
// first, so that its errors stay silent, then the network error, then the route. A failed request
// thus shows an error even if its URL has no route.
void LoginView::networkReplyResponse(QNetworkReply *mIpReply)
{
    // Scheduled first, so that each early return is covered. The reply stays usable below, as it
    // is deleted only after control is back in the event loop.
    mIpReply->deleteLater();
    const QString url = mIpReply->url().toString();
    // The service's logout answer is not read, and a sign-out is no time for a network message.
    if (url.startsWith(LoginSettings::ssoRoot() + QLatin1String(kLogoutPath)))
        return;
    if (mIpReply->error() != QNetworkReply::NoError) {
        replyFailed();
        return;
    }
    using LoginRules::Route;
    // The gateway, menu and ticket addresses are passed in because they are known only at run
    // time.
    const Route route = LoginRules::routeOf(url, http.gatewayBase(), m_signIn->menuPath(), ticketCheckAddress());
    if (route == Route::None)
        return;
    // A body cut short or not an envelope at all fails like a lost connection.
    const ApiReply reply = ApiReply::parse(mIpReply->readAll());
    if (!reply.isObject()) {
        replyFailed();
        return;
    }
    switch (route) {
    case Route::DeviceCheck:
        m_signIn->handleDeviceCheck(reply);
        break;
    case Route::AccountLogin:
        m_signIn->handleAccountLogin(reply);
        break;
    case Route::PersonalInfo:
        m_signIn->handlePersonalInfo(reply);
        break;
    case Route::Menu:
        m_signIn->handleMenu(reply);
        break;
    case Route::QrCodeId:
        handleQrId(reply);
        break;
    case Route::QrStatus:
        handleQrStatus(reply);
        break;
    case Route::OrganLogin:
        handleOrganLogin(reply);
        break;
    case Route::TicketCheck:
        // The ticket check gets the bare JSON object, since its "success" field is read directly
        // instead of through ApiReply::isSuccess().
        handleTicketCheck(reply.object());
        break;
    case Route::None:
        break;
    }
}
