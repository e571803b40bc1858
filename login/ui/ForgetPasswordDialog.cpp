/*
 * Runs a password reset in two pages that share one panel: phone and SMS code first, then the new
 * password twice. Button slots check the input and send requests through http; all replies come
 * back to networkReplyResponse(), which recognises them by URL and moves the dialog on. The path
 * is account check, SMS request, code check, page switch, password update and finally
 * signalOnClose. A one-second timer blocks the SMS button after a code is requested. The dialog
 * does not close itself; it only emits the signal.
 */
#include "login/ui/ForgetPasswordDialog.h"

#include "core/ApiReply.h"
#include "core/ui/LoadingDialog.h"
#include "core/ui/Toast.h"
#include "login/LoginRules.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace
{
// %1, %2 and %3 are the pictures for the normal, pressed and hover states.
const char *const kEyeLook =
    "QPushButton {                border-image: url(:/res/image/%1.png);}            QPushButton:pressed {       "
    "         border-image: url(:/res/image/%2.png);}            QPushButton:hover {                border-image: "
    "url(:/res/image/%3.png);}";
// Written with an ASCII comma, while LoginRules::networkErrorText() has a full-width one, so the
// two texts do not compare equal.
const char *const kNetworkError = "网络异常,请检查网络状态";

QLabel *tip(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    // Tips start hidden; the slots and the reply handler show them when a check fails.
    l->hide();
    return l;
}

QLineEdit *editor(QWidget *parent, const char *name, const QString &placeholder, const QRect &geometry)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(geometry);
    e->setPlaceholderText(placeholder);
    // Turns off the editor's own right-click menu with its copy and paste entries.
    e->setContextMenuPolicy(Qt::NoContextMenu);
    return e;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}
} // namespace

ForgetPasswordDialog::ForgetPasswordDialog(QWidget *parent) : ScaledDialog(parent, 2160), http(this)
{
    setObjectName(QStringLiteral("ForgetPasswordDialog"));
    setupUi();
    toast = new Toast(this);
    loading = new LoadingDialog(this);
    countdownTimer = new QTimer(this);
    countdownTimer->setInterval(1000);
    connect(countdownTimer, &QTimer::timeout, this, &ForgetPasswordDialog::updateTimer);
    connect(&http, &HttpHelper::signalNetworkReply, this, &ForgetPasswordDialog::networkReplyResponse);

    // These slots carry names that Qt can connect by itself, but they are connected by hand here.
    // Calling QMetaObject::connectSlotsByName() as well would run them twice per signal.
    connect(btnClose, &QPushButton::clicked, this, &ForgetPasswordDialog::on_btnClose_clicked);
    connect(btnGetYan, &QPushButton::clicked, this, &ForgetPasswordDialog::on_btnGetYan_clicked);
    connect(btnNext, &QPushButton::clicked, this, &ForgetPasswordDialog::on_btnNext_clicked);
    connect(btnComplete, &QPushButton::clicked, this, &ForgetPasswordDialog::on_btnComplete_clicked);
    connect(btnEye, &QPushButton::clicked, this, &ForgetPasswordDialog::on_btnEye_clicked);
    connect(btnEyeAgain, &QPushButton::clicked, this, &ForgetPasswordDialog::on_btnEyeAgain_clicked);
    connect(editPhone, &QLineEdit::textChanged, this, &ForgetPasswordDialog::on_editPhone_textChanged);
    connect(editYan, &QLineEdit::textChanged, this, &ForgetPasswordDialog::on_editYan_textChanged);
    connect(editPwd, &QLineEdit::textChanged, this, &ForgetPasswordDialog::on_editPwd_textChanged);
    connect(editAgainPwd, &QLineEdit::textChanged, this, &ForgetPasswordDialog::on_editAgainPwd_textChanged);
    followScreen();
    editPhone->setFocus();
}

void ForgetPasswordDialog::setupUi()
{
    // Geometry is given in design pixels of a 3840 x 2160 screen.
    resize(3840, 2160);
    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setGeometry(0, 0, 3840, 2160);
    gbGroup = new QGroupBox(groupBox);
    gbGroup->setObjectName(QStringLiteral("gbGroup"));
    // Centred in the design area: (3840 - 1200) / 2 = 1320 and (2160 - 900) / 2 = 570.
    gbGroup->setGeometry(1320, 570, 1200, 900);
    lbTitle = new QLabel(QStringLiteral("忘记密码"), gbGroup);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    lbTitle->setGeometry(0, 30, 1200, 60);
    lbTitle->setAlignment(Qt::AlignCenter);
    btnClose = button(gbGroup, "btnClose", QString(), QRect(1120, 30, 50, 50));

    gbForget = new QGroupBox(gbGroup);
    gbForget->setObjectName(QStringLiteral("gbForget"));
    gbForget->setGeometry(0, 90, 1200, 810);
    editPhone = editor(gbForget, "editPhone", QStringLiteral("请输入手机号码"), QRect(150, 110, 900, 110));
    // The validator refuses typed characters other than digits. With the length limit below, a
    // typed number can be too short but not too long.
    editPhone->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), this));
    editPhone->setMaxLength(11);
    lbPhoneTips = tip(gbForget, "lbPhoneTips", QStringLiteral("手机号码格式不正确"), QRect(150, 225, 900, 40));
    editYan = editor(gbForget, "editYan", QStringLiteral("请输入验证码"), QRect(150, 290, 560, 110));
    btnGetYan = button(gbForget, "btnGetYan", QStringLiteral("获取验证码"), QRect(740, 290, 310, 110));
    btnGetYan->setEnabled(false);
    lbPwdErrorTips = tip(gbForget, "lbPwdErrorTips", QStringLiteral("验证码错误"), QRect(150, 405, 900, 40));
    btnNext = button(gbForget, "btnNext", QStringLiteral("下一步"), QRect(150, 560, 900, 110));
    btnNext->setEnabled(false);

    gbSetPassword = new QGroupBox(gbGroup);
    gbSetPassword->setObjectName(QStringLiteral("gbSetPassword"));
    // Same rectangle as gbForget, so just one of the two pages may be visible at a time.
    gbSetPassword->setGeometry(0, 90, 1200, 810);
    editPwd = editor(gbSetPassword, "editPwd", QStringLiteral("请输入密码"), QRect(150, 110, 900, 110));
    // Equal to LoginRules::kPasswordMax, so in practice the length check on completion catches
    // passwords that are too short.
    editPwd->setMaxLength(16);
    editPwd->setEchoMode(QLineEdit::Password);
    // Lies inside the right end of the editor (970 to 1020 of 150 to 1050). It must be created
    // after the editor, since later siblings are stacked on top and would otherwise be covered.
    btnEye = button(gbSetPassword, "btnEye", QString(), QRect(970, 140, 50, 50));
    btnEye->hide();
    lbSetPwdTips =
        tip(gbSetPassword, "lbSetPwdTips", QStringLiteral("6-16位支持字母、数字、下划线"), QRect(150, 225, 900, 40));
    editAgainPwd = editor(gbSetPassword, "editAgainPwd", QStringLiteral("请再次输入密码"), QRect(150, 290, 900, 110));
    editAgainPwd->setMaxLength(16);
    editAgainPwd->setEchoMode(QLineEdit::Password);
    btnEyeAgain = button(gbSetPassword, "btnEyeAgain", QString(), QRect(970, 320, 50, 50));
    btnEyeAgain->hide();
    lbAgainSetPwdTips =
        tip(gbSetPassword, "lbAgainSetPwdTips", QStringLiteral("两次密码输入不一致"), QRect(150, 405, 900, 40));
    btnComplete = button(gbSetPassword, "btnComplete", QStringLiteral("完成"), QRect(150, 560, 900, 110));
    btnComplete->setEnabled(false);
    gbSetPassword->hide();

    // Lists every widget placed above; a new one with a fixed geometry belongs here too.
    for (QWidget *w : QList<QWidget *>{groupBox, gbGroup, lbTitle, btnClose, gbForget, editPhone, lbPhoneTips, editYan,
                                       btnGetYan, lbPwdErrorTips, btnNext, gbSetPassword, editPwd, btnEye, lbSetPwdTips,
                                       editAgainPwd, btnEyeAgain, lbAgainSetPwdTips, btnComplete})
        record(w);
}

// Rebuilds the style sheets with sizes taken from the current xScale, so font sizes, radii and
// paddings follow the dialog's scale. It also refreshes toastRect, which depends on the panel's
// current geometry.
void ForgetPasswordDialog::applyStyles()
{
    auto px = [this](int n) { return TileLayout::scaledPixels(n, xScale); };
    groupBox->setStyleSheet(QStringLiteral("QGroupBox#groupBox{background: #4d000000; border: none;}"));
    gbGroup->setStyleSheet(
        QStringLiteral("QGroupBox#gbGroup{background: #FFFFFF; border: none; border-radius: %1px;}").arg(px(16)));
    for (QGroupBox *page : {gbForget, gbSetPassword})
        page->setStyleSheet(QStringLiteral("QGroupBox{background: transparent; border: none;}"));
    lbTitle->setStyleSheet(QStringLiteral("font-size: %1px; color: #333333;").arg(px(40)));
    btnClose->setStyleSheet(QStringLiteral("QPushButton{border-image: url(:/res/image/btn_close_cloud.png);"
                                           "background: transparent; border: none;}"));
    const QString edit = QStringLiteral("QLineEdit{font-size: %1px; color: #333333; background: #FFFFFF;"
                                        " border: %2px solid #CCCCCC; border-radius: %3px; padding-left: %4px;}"
                                        "QLineEdit:focus{border-color: #DE6F6F;}")
                             .arg(px(36))
                             .arg(qMax(1, px(2)))
                             .arg(px(8))
                             .arg(px(30));
    for (QLineEdit *e : {editPhone, editYan, editPwd, editAgainPwd})
        e->setStyleSheet(edit);
    const QString tipStyle = QStringLiteral("font-size: %1px; color: #FF3333;").arg(px(24));
    for (QLabel *l : {lbPhoneTips, lbPwdErrorTips, lbSetPwdTips, lbAgainSetPwdTips})
        l->setStyleSheet(tipStyle);
    const QString red = QStringLiteral("QPushButton{font-size: %1px; color: #FFFFFF; background: #DE6F6F;"
                                       " border: none; border-radius: %2px;}"
                                       "QPushButton:hover, QPushButton:pressed{background: #BA5757;}"
                                       "QPushButton:disabled{background: rgba(204, 204, 204, 0.97);}")
                            .arg(px(40))
                            .arg(px(8));
    for (QPushButton *b : {btnGetYan, btnNext, btnComplete})
        b->setStyleSheet(red);
    // The eye pictures are taken from the flags, so restyling keeps what the user has toggled.
    setEyeLook(btnEye, passwordHidden);
    setEyeLook(btnEyeAgain, repeatHidden);
    // The panel's column over the full dialog height, moved by the dialog's own position. At
    // design size with the dialog at 0,0 this is x 1320, y 0, 1200 wide and 2160 high. Both the
    // toast and the loading box are placed in it.
    toastRect = QRect(gbGroup->x() + x(), y(), gbGroup->width(), height());
}

void ForgetPasswordDialog::setEyeLook(QPushButton *eye, bool hidden)
{
    const QString name = hidden ? QStringLiteral("btn_eye_close") : QStringLiteral("btn_eye_open");
    // The same picture serves all three states, so hovering or pressing does not change the eye.
    eye->setStyleSheet(QString::fromLatin1(kEyeLook).arg(name, name, name));
}

void ForgetPasswordDialog::showLoading()
{
    loading->setCloseOnOutsidePress(false);
    loading->showInRect(toastRect);
}

void ForgetPasswordDialog::showMessage(const QString &text)
{
    toast->showMessage(toastRect, text, 0);
}

void ForgetPasswordDialog::updateNext()
{
    // Only emptiness is tested here; whether the code is right is decided by the server after the
    // click.
    btnNext->setEnabled(!editPhone->text().isEmpty() && !editYan->text().isEmpty());
}

void ForgetPasswordDialog::on_editPhone_textChanged(const QString &arg1)
{
    lbPhoneTips->hide();
    // While the countdown runs, the button shows the seconds left and must stay disabled, whatever
    // is typed.
    if (!countdownTimer->isActive())
        btnGetYan->setEnabled(!arg1.isEmpty());
    updateNext();
}

void ForgetPasswordDialog::on_editYan_textChanged(const QString &arg1)
{
    Q_UNUSED(arg1)
    updateNext();
    lbPwdErrorTips->hide();
}

void ForgetPasswordDialog::on_editPwd_textChanged(const QString &arg1)
{
    // Enabled as soon as both editors hold text; length and equality are checked on the click,
    // where a tip can be shown.
    btnComplete->setEnabled(!editPwd->text().isEmpty() && !editAgainPwd->text().isEmpty());
    lbSetPwdTips->hide();
    // An empty editor has nothing to reveal, so its eye is hidden.
    btnEye->setVisible(!arg1.isEmpty());
}

void ForgetPasswordDialog::on_editAgainPwd_textChanged(const QString &arg1)
{
    btnComplete->setEnabled(!editPwd->text().isEmpty() && !editAgainPwd->text().isEmpty());
    lbAgainSetPwdTips->hide();
    btnEyeAgain->setVisible(!arg1.isEmpty());
}

void ForgetPasswordDialog::on_btnEye_clicked()
{
    // The flag is the state; echo mode and picture are both derived from it and have to change
    // together.
    passwordHidden = !passwordHidden;
    editPwd->setEchoMode(passwordHidden ? QLineEdit::Password : QLineEdit::Normal);
    setEyeLook(btnEye, passwordHidden);
}

void ForgetPasswordDialog::on_btnEyeAgain_clicked()
{
    repeatHidden = !repeatHidden;
    editAgainPwd->setEchoMode(repeatHidden ? QLineEdit::Password : QLineEdit::Normal);
    setEyeLook(btnEyeAgain, repeatHidden);
}

void ForgetPasswordDialog::on_btnClose_clicked()
{
    Q_EMIT signalOnClose();
}

// Starts the chain for an SMS code. Only the account check is sent here; the SMS itself is
// requested in networkReplyResponse() once the account is known to exist.
void ForgetPasswordDialog::on_btnGetYan_clicked()
{
    if (editPhone->text().size() != 11) {
        lbPhoneTips->setText(QStringLiteral("手机号码格式不正确"));
        lbPhoneTips->show();
        return;
    }
    // Stays up over both requests: a successful account check leaves it showing, and the SMS reply
    // hides it.
    showLoading();
    http.postApi(QLatin1String(kIsUsePath), QJsonObject{{"username", editPhone->text()}}, QString());
}

// Runs once a second while the timer is active and shows the remaining seconds on the button. At
// zero the button gets its text back and can be used again.
void ForgetPasswordDialog::updateTimer()
{
    --countdown;
    if (countdown > 0) {
        btnGetYan->setText(QString::number(countdown));
        return;
    }
    // Reset for the next run, as starting the timer does not set the counter.
    countdown = kCountdownSecs;
    btnGetYan->setText(QStringLiteral("获取验证码"));
    btnGetYan->setEnabled(true);
    countdownTimer->stop();
}

void ForgetPasswordDialog::on_btnNext_clicked()
{
    // The reply decides whether the password page opens. No loading box is shown for this request.
    http.postApi(QLatin1String(kCheckPath), QJsonObject{{"username", editPhone->text()}, {"code", editYan->text()}},
                 QString());
}

void ForgetPasswordDialog::on_btnComplete_clicked()
{
    const QString password = editPwd->text();
    // The checks run in order and stop at the first failure, so one tip appears per click. A
    // five-character password shows the length tip even if the repetition differs as well.
    if (password.size() < LoginRules::kPasswordMin || password.size() > LoginRules::kPasswordMax) {
        lbSetPwdTips->show();
        return;
    }
    if (editAgainPwd->text() != password) {
        lbAgainSetPwdTips->show();
        return;
    }
    showLoading();
    http.postApi(QLatin1String(kUpdatePath),
                 QJsonObject{{"username", editPhone->text()}, {"password", password}, {"code", editYan->text()}},
                 QString());
}

void ForgetPasswordDialog::networkReplyResponse(QNetworkReply *mIpReply)
{
    // Deletion waits for the event loop, so the reply can still be read below and every early
    // return is covered.
    mIpReply->deleteLater();
    if (mIpReply->error() != QNetworkReply::NoError) {
        loading->hide();
        showMessage(QString::fromUtf8(kNetworkError));
        return;
    }
    const ApiReply reply = ApiReply::parse(mIpReply->readAll());
    // An answer that is not a JSON object ends the wait without a message.
    if (!reply.isObject()) {
        loading->hide();
        return;
    }
    // The request is recognised by its URL alone, so each path needs its own branch and has to be
    // built from the same gateway base.
    const QString url = mIpReply->url().toString();
    const QString base = http.gatewayBase();
    if (url == base + QLatin1String(kIsUsePath)) {
        // Success with data "1" means the account exists. Success with other data leads to the
        // unknown-account tip, and a failed call shows the server's message.
        if (reply.isSuccess() && reply.data().toString() == QLatin1String("1")) {
            lbPhoneTips->hide();
            if (!countdownTimer->isActive())
                countdownTimer->start();
            btnGetYan->setEnabled(false);
            // The first tick comes a second later, so the full number is put on the button right
            // away.
            btnGetYan->setText(QString::number(kCountdownSecs));
            http.getApi(QLatin1String(kSmsPath) + editPhone->text(), QString());
        } else if (reply.isSuccess()) {
            loading->hide();
            lbPhoneTips->setText(LoginRules::unknownAccountText());
            lbPhoneTips->show();
        } else {
            loading->hide();
            showMessage(reply.msg());
        }
    } else if (url.startsWith(base + QLatin1String(kSmsPath))) {
        // Matched by prefix: the phone editor may have changed since the request went out.
        loading->hide();
        if (reply.isSuccess()) {
            showMessage(QStringLiteral("验证码发送成功"));
            editYan->setFocus();
        } else {
            showMessage(reply.msg());
        }
    } else if (url == base + QLatin1String(kCheckPath)) {
        if (reply.isSuccess()) {
            // The old page is hidden before the new one is shown, as both occupy the same place.
            // The countdown is stopped because its button is no longer in view.
            gbForget->hide();
            gbSetPassword->show();
            btnGetYan->setText(QStringLiteral("获取验证码"));
            btnGetYan->setEnabled(false);
            countdownTimer->stop();
            editPwd->setFocus();
            lbTitle->setText(QStringLiteral("设置密码"));
        } else if (reply.code() == 3000 || reply.code() == 3001) {
            lbPwdErrorTips->show();
        } else {
            showMessage(reply.msg());
        }
    } else if (url == base + QLatin1String(kUpdatePath)) {
        loading->hide();
        if (reply.isSuccess()) {
            showMessage(QStringLiteral("修改成功"));
            // The delay leaves the success message on screen before the owner is told to close. If
            // the dialog is destroyed earlier, the pending call is dropped with it.
            QTimer::singleShot(kCloseDelayMs, this, &ForgetPasswordDialog::signalOnClose);
        } else {
            showMessage(reply.msg());
        }
    }
}
