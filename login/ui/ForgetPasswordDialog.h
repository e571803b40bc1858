/*
 * Holds the state and widgets of a password reset form that talks to the service through its own
 * HttpHelper. The public constants fix the request paths and the delays, and networkReplyResponse
 * is the one slot here that takes a reply. The countdown and the two eye flags are plain members
 * that the slots share, and the const getters expose the current countdown, toast rectangle and
 * helper widgets.
 */
#pragma once

#include "core/HttpHelper.h"
#include "login/ui/ScaledDialog.h"

#include <QRect>
#include <QString>

// Pointers need only these forward declarations; HttpHelper and QRect are members by value and
// need their full headers.
class LoadingDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QNetworkReply;
class QPushButton;
class QTimer;
class Toast;

// Password reset in two steps on one dialog: the phone number with its SMS code, then the new
// password twice. The owner deletes the dialog on signalOnClose, after the emission returned.
class ForgetPasswordDialog final : public ScaledDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ForgetPasswordDialog)
public:
    // Also the initial value of countdown, so countdownValue() returns 60 on a fresh dialog.
    static constexpr int kCountdownSecs = 60;
    static constexpr int kCloseDelayMs = 2000;
    // Paths without a host. kSmsPath ends in a slash, which leaves room for a value as the last
    // path segment; the other three have none.
    static constexpr const char *kIsUsePath = "/user/user/hero/phone/isUse";
    static constexpr const char *kSmsPath = "/user/user/getForgetPassCode/";
    static constexpr const char *kCheckPath = "/user/user/check/forgetPasswordCode";
    static constexpr const char *kUpdatePath = "/user/user/app/forgetPassUpdate";

    explicit ForgetPasswordDialog(QWidget *parent = nullptr);

    int countdownValue() const { return countdown; }
    QRect toastArea() const { return toastRect; }
    // Can return null, as the member starts as nullptr.
    LoadingDialog *loadingDialog() const { return loading; }
    Toast *toastWidget() const { return toast; }

Q_SIGNALS:
    void signalOnClose();

public Q_SLOTS:
    void networkReplyResponse(QNetworkReply *mIpReply);
    void updateTimer();
    void on_btnEye_clicked();
    void on_btnEyeAgain_clicked();
    void on_btnComplete_clicked();
    void on_editPwd_textChanged(const QString &arg1);
    void on_editAgainPwd_textChanged(const QString &arg1);
    void on_btnClose_clicked();
    void on_btnGetYan_clicked();
    void on_btnNext_clicked();
    void on_editPhone_textChanged(const QString &arg1);
    void on_editYan_textChanged(const QString &arg1);

protected:
    void applyStyles() override;

private:
    void setupUi();
    void showLoading();
    void showMessage(const QString &text);
    void updateNext();
    void setEyeLook(QPushButton *eye, bool hidden);

    QGroupBox *groupBox = nullptr;
    QGroupBox *gbGroup = nullptr;
    QLabel *lbTitle = nullptr;
    QPushButton *btnClose = nullptr;
    QGroupBox *gbForget = nullptr;
    QLineEdit *editPhone = nullptr;
    QLabel *lbPhoneTips = nullptr;
    QLineEdit *editYan = nullptr;
    QPushButton *btnGetYan = nullptr;
    QLabel *lbPwdErrorTips = nullptr;
    QPushButton *btnNext = nullptr;
    QGroupBox *gbSetPassword = nullptr;
    QLineEdit *editPwd = nullptr;
    QPushButton *btnEye = nullptr;
    QLineEdit *editAgainPwd = nullptr;
    QPushButton *btnEyeAgain = nullptr;
    QLabel *lbSetPwdTips = nullptr;
    QLabel *lbAgainSetPwdTips = nullptr;
    QPushButton *btnComplete = nullptr;

    HttpHelper http;
    Toast *toast = nullptr;
    // One flag per password field, so each field can be shown or hidden without the other.
    bool passwordHidden = true;
    bool repeatHidden = true;
    QRect toastRect;
    LoadingDialog *loading = nullptr;
    QTimer *countdownTimer = nullptr;
    int countdown = kCountdownSecs;
};
