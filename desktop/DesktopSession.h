#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

class AndroidAppTiles;
class DesktopCloudDisk;
class DesktopPages;
class DesktopSync;
class ForgetPasswordDialog;
class LoginView;
class LogoutDialog;
class MqttLogin;
class OrganizationLoginDialog;
class PublicDialog;
class QWidget;

// The teacher's session on the desktop: sign-in with its dialogs (forgotten password, the
// organisation's sign-on), the presence link, the sign-out question and its upload, tearing the
// signed-in desktop down, a sign-in of the same account elsewhere, and the tray quit. Owns those
// dialogs and the presence link; the dialogs sit over host. On the GUI thread.
class DesktopSession final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopSession)
public:
    // "Desktop"/"logoutCloseMs": the transfer engines and the store close this long after sign-out.
    static constexpr int kLogoutCloseMs = 1000;
    // Where the login view sits on the first page of the signed-out desktop, in design pixels.
    static constexpr QRect kLoginViewRect{1200, 255, 2400, 1530};

    DesktopSession(DesktopPages *pages, DesktopSync *sync, DesktopCloudDisk *cloudDisk, AndroidAppTiles *appTiles,
                   LoginView *loginView, QWidget *host, QObject *parent);
    ~DesktopSession() override;

    void onLoginSuccess();
    void onBtnLogoutClicked();
    void logoutWithSync();
    void performLogout();
    void onOtherDeviceLogin();
    void onScancodePassword(const QString &password);
    void onMenuCloseAction();
    // The settings upload before sign-out or quit has ended (or was given up).
    void afterExitSync();

    // The dialogs of signing in and out.
    void onForgetPassword();
    void onForgetDialogClose();
    void onOrganizationLogin();
    void onValidateTgt(const QString &loginName, const QString &tgt);
    void onOrganDialogClose();
    void onOrganLoginFailed();
    void onBtnShowLogout();
    void onLogoutDialogClose();
    // The teacher's desktop replaces the signed-out one: the login view leaves the pages.
    void onSigningIn();
    // The teacher's desktop is loaded: the presence link starts.
    void onDesktopLoaded();

    // Any upload or download of the signed-in teacher that has not succeeded.
    static bool hasUnfinishedTransfer();
    PublicDialog *otherDeviceNotice() const;
    int signInGeneration() const { return generation; }
    MqttLogin *mqttLogin() const;
    PublicDialog *logoutConfirmDialog() const;
    LogoutDialog *logoutDialog() const;

    // How the program ends itself; tests put their own in place.
    using QuitHandler = std::function<void()>;
    static void setQuitHandler(const QuitHandler &handler);

Q_SIGNALS:
    // The step a second after sign-out ran: closed the store, or skipped for a newer sign-in.
    void signalLogoutSettled(bool closed);
    // The signed-out desktop is back on the pages.
    void signalSignedOut();
    // The program ends now.
    void signalQuitting();

private:
    void quitNow();
    void dropLogoutConfirm();

    DesktopPages *m_pages;
    DesktopSync *m_sync;
    DesktopCloudDisk *m_cloudDisk;
    AndroidAppTiles *m_appTiles;
    LoginView *m_loginView;
    QWidget *m_host;
    int generation = 0;
    QString closingUsername; // whose store the delayed close is for
    // End the process when the settings upload before it has finished.
    bool quitAfterSync = false;
    // Several of these are children of the window as well: whichever of the two goes first,
    // the other finds the pointer cleared instead of deleting the object again.
    QPointer<MqttLogin> m_mqttLogin;
    QPointer<PublicDialog> m_logoutConfirmDialog;
    QPointer<PublicDialog> otherDeviceDialog;
    QPointer<ForgetPasswordDialog> m_forgetDialog;
    QPointer<OrganizationLoginDialog> m_organDialog;
    QPointer<LogoutDialog> m_logoutDialog;
};
