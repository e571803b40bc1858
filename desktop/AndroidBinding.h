#pragma once

#include <QObject>
#include <QString>

class DesktopWindow;

// The desktop's side of the board's Android half: the service's address report, binding by UDP
// (to a known address, by search or reconnect broadcast, or typed by the teacher), and the
// Android side coming up and going down. Works on DesktopWindow's fields, on the GUI thread.
class AndroidBinding final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AndroidBinding)
public:
    // Settings of the group "Transfer".
    // "bindDialogDelayMs": the search gets this long before the typed binding is offered.
    static constexpr int kBindDialogDelayMs = 1000;
    // "bindRequestDelayMs": from the confirmed address to its bind request.
    static constexpr int kBindRequestDelayMs = 1000;
    // "bindTimeoutMs": from the confirmed address to giving up with a message.
    static constexpr int kBindTimeoutMs = 6000;
    static constexpr const char *kBindTimeoutText = "绑定超时，请确认IP地址是否正确";

    explicit AndroidBinding(DesktopWindow *window);

    void onSerialPortType(const QString &androidIp);
    void bindAndroidByIp();
    void startAndroidSearch();
    void onBindSuccess(const QString &anIp, const QString &anMac);
    void onSettingDialogShowBind();
    void showBindDialog();
    void onStartBind(const QString &anIp);
    void onAndroidOn();
    void onAndroidOff();

    // A reported address the binder may be pointed at: dotted IPv4, unicast.
    static bool isBindableAddress(const QString &ip);

private:
    // Starts a binder unless one runs; false when one already did.
    bool startBinder();
    void finishBinder();
    void onBindDialogClosed();
    static QString storedAndroidMac();
    static int transferSetting(const char *key, int fallback);

    DesktopWindow *w;
};
