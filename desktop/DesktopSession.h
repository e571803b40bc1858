#pragma once

#include <QObject>
#include <QString>

#include <functional>

class DesktopWindow;
class PublicDialog;

// The teacher's session on the desktop: sign-in, the sign-out question and its upload, tearing
// the signed-in desktop down, a sign-in of the same account elsewhere, and the tray quit.
// Lives inside DesktopWindow, on the GUI thread.
class DesktopSession final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopSession)
public:
    // "Desktop"/"logoutCloseMs": the transfer engines and the store close this long after sign-out.
    static constexpr int kLogoutCloseMs = 1000;

    explicit DesktopSession(DesktopWindow *window);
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

    // Any upload or download of the signed-in teacher that has not succeeded.
    static bool hasUnfinishedTransfer();
    PublicDialog *otherDeviceNotice() const { return otherDeviceDialog; }
    int signInGeneration() const { return generation; }

    // How the program ends itself; tests put their own in place.
    using QuitHandler = std::function<void()>;
    static void setQuitHandler(const QuitHandler &handler);

Q_SIGNALS:
    // The step a second after sign-out ran: closed the store, or skipped for a newer sign-in.
    void signalLogoutSettled(bool closed);

private:
    void quitNow();

    DesktopWindow *w;
    int generation = 0;
    QString closingUsername; // whose store the delayed close is for
    PublicDialog *otherDeviceDialog = nullptr;
};
