#pragma once

#include "core/HttpHelper.h"
#include "tiles/TileLayout.h"

#include <QCameraInfo>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

class AccountSignIn;
class DevCamera;
class ApiReply;
class LoadingDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QNetworkReply;
class QPushButton;
class QTabWidget;
class QTimer;
class QrCodeWidget;
class SelectCameraDialog;
class Toast;

// The sign-in tile on the first desktop page while nobody is signed in: account, QR code and
// organisation tabs. One dispatcher tells every gateway reply of the page apart by its URL.
class LoginView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginView)
public:
    static constexpr QSize DesignSize{2400, 1530};
    static constexpr const char *kRegisterPath = "/tutornest/#/register?source=1";

    explicit LoginView(QWidget *parent = nullptr);
    ~LoginView() override;

    // Empties both editors and focuses the phone editor (sign-out, back to the sign-in page).
    void clearLoginInputs();
    // How far the desktop window stands from its full-size position.
    void setWindowOffset(int dx, int dy);
    QPoint windowOffset() const { return QPoint(dx, dy); }
    // Where the page's toasts and loading overlay appear, in the parent's coordinates.
    QRect toastArea() const { return toastRect; }

    // The organisation ticket handed over by the sign-on page: checked with the service, then
    // exchanged for a gateway token.
    void validateTgt(const QString &tgt);
    // Ends the held ticket with the sign-on service (every sign-out; the ticket stays held).
    void ssoLogout();
    QString heldTicket() const { return ticket; }
    QString currentQrId() const { return qrId; }
    // The text a QR id is shown as.
    QString qrLoginText(const QString &id) const;
    // The service addresses of the held ticket.
    QString ticketCheckUrl(const QString &tgt) const;
    QString logoutUrl(const QString &tgt) const;

    // For tests and the desktop: the page's own popups and gateway client.
    LoadingDialog *loadingDialog() const { return loading; }
    Toast *toastWidget() const { return toast; }
    HttpHelper &httpHelper() { return http; }
    AccountSignIn *signIn() const { return m_signIn; }

    // Face sign-in: the thread idles from the page's start until a camera is handed to it.
    static QList<QCameraInfo> availableCameras();
    bool hasCamera();
    void openCamera(const QString &name);
    DevCamera *cameraThread() const { return camera; }
    bool isCapturing() const { return capturing; }
    QString chosenCamera() const { return cameraName; }
    SelectCameraDialog *cameraChooser() const { return chooser; }

Q_SIGNALS:
    void signalForgetPassword();
    void signalLoginSuccess();
    void signalOrganizationLogin();
    void signalOrganizationLoginFailed();

public Q_SLOTS:
    void networkReplyResponse(QNetworkReply *mIpReply);

private Q_SLOTS:
    void on_tabLogin_currentChanged(int index);
    void on_btnRefresh_clicked();
    void getQrIdTimeRun();
    void qrLoginTimeRun();
    void on_editPhone_textChanged(const QString &arg1);
    void on_editPwd_textChanged(const QString &arg1);
    void on_btnForget_clicked();
    void on_btnLogin_clicked();
    void on_btnPhoneClear_clicked();
    void on_btnPwdClear_clicked();
    void on_btnEye_clicked();
    void on_btnRegisterWeb_clicked();
    void on_btnRegisterWebArrow_clicked();
    void onShowCamera(QImage image, QList<QRect> faces);
    void onShowCameraFail();
    void on_btnChange_clicked();
    void on_gbFace_clicked();
    void onSelectCameraClose();
    void onSelectCameraItem(const QString &cameraName);
    void on_lbDiscern_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();
    void applyStyles();
    void updateToastArea();
    void updateEyeLook();
    void showToast(const QString &text);
    void showLoading();
    void hideLoading();
    void openRegisterPage();
    void showQrNetworkError();
    // A reply that failed or could not be read: the network-error text, the QR code's retry.
    void replyFailed();
    void stopQrTimers();
    void requestQrId();
    void handleQrId(const ApiReply &reply);
    void handleQrStatus(const ApiReply &reply);
    void handleTicketCheck(const QJsonObject &reply);
    void handleOrganLogin(const ApiReply &reply);
    QString ticketCheckAddress() const;

    // Form.
    QGroupBox *groupBox = nullptr;
    QTabWidget *tabLogin = nullptr;
    QWidget *tabAccount = nullptr;
    QWidget *tabQrCode = nullptr;
    QWidget *tabMechanism = nullptr;
    QLineEdit *editPhone = nullptr;
    QPushButton *btnPhoneClear = nullptr;
    QLineEdit *editPwd = nullptr;
    QPushButton *btnEye = nullptr;
    QPushButton *btnPwdClear = nullptr;
    QPushButton *btnForget = nullptr;
    QPushButton *btnLogin = nullptr;
    QPushButton *btnRegisterWeb = nullptr;
    QPushButton *btnRegisterWebArrow = nullptr;
    QLabel *lbQrCodeTips = nullptr;
    QLabel *lbQrCodeLine = nullptr;
    QGroupBox *gbCode = nullptr;
    QrCodeWidget *wdCodeWidget = nullptr;
    QWidget *refreshWidget = nullptr;
    QLabel *refreshPicture = nullptr;
    QPushButton *btnRefresh = nullptr;
    QLabel *ivMechansim = nullptr;
    QLabel *lbMechanism = nullptr;
    QLabel *btnArrow = nullptr;
    QLabel *lbOne = nullptr;
    QLabel *btnMechanism = nullptr;

    TileLayout::Children scaled;
    float xScale = 1.0f;
    float yScale = 1.0f;
    bool passwordShown = false;
    QRect toastRect;
    LoadingDialog *loading = nullptr;
    Toast *toast = nullptr;
    HttpHelper http;
    QTimer *qrIdTimer = nullptr;
    QTimer *qrPollTimer = nullptr;
    int qrCountdown = 60;
    QString qrId;
    AccountSignIn *m_signIn = nullptr; // the chain's held token, uuid, name and nickname
    QString ticket;
    int dx = 0;
    int dy = 0;
    DevCamera *camera = nullptr;
    QString cameraName;
    bool capturing = false;
    SelectCameraDialog *chooser = nullptr;
};
