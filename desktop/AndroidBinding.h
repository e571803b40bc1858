#pragma once

#include <QObject>
#include <QString>

class BindAndroidDialog;
class IpMsgUdpHelper;
class LoadingDialog;
class MqttBusiness;
class QWidget;
class Toast;

// The desktop's side of the board's Android half: the service's address report, binding by UDP
// (to a known address, by search or reconnect broadcast, or typed by the teacher), and the
// Android side coming up and going down. Owns the binder, the binding dialog and its overlay;
// the overlay sits over host. On the GUI thread.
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

    AndroidBinding(MqttBusiness *link, Toast *toast, QWidget *host, QObject *parent);
    ~AndroidBinding() override;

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

    IpMsgUdpHelper *udpHelper() const { return m_udpHelper; }
    bool androidBound() const { return m_androidBound; }
    QString androidIp() const { return m_androidIp; }
    BindAndroidDialog *bindDialog() const { return m_bindDialog; }
    LoadingDialog *bindLoadingDialog() const { return m_bindLoadingDialog; }

private:
    // Starts a binder unless one runs; false when one already did.
    bool startBinder();
    void finishBinder();
    void onBindDialogClosed();
    static QString storedAndroidMac();
    static int transferSetting(const char *key, int fallback);

    void showToast(const QString &text);

    MqttBusiness *m_link;
    Toast *m_toast;
    QWidget *m_host;
    IpMsgUdpHelper *m_udpHelper = nullptr;
    // A binding answer arrived; never cleared.
    bool m_androidBound = false;
    // The address the service reported, and whether the last report carried one.
    QString m_androidIp;
    bool m_androidIpFromSerial = false;
    BindAndroidDialog *m_bindDialog = nullptr;
    // The typed binding's own overlay: the sync's overlay is another one, so neither closing
    // takes the other away.
    LoadingDialog *m_bindLoadingDialog = nullptr;
};
