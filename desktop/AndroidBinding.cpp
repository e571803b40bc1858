/*
 * Finds the Android board on the network and records the binding. An address from the serial
 * report starts a direct bind; otherwise a UDP search runs, aimed at a known board if a MAC is
 * stored, and the settings path can add a dialog for typing an address. These paths share the one
 * helper in m_udpHelper, created by startBinder and retired by finishBinder. A successful answer
 * ends in onBindSuccess, which stores address and MAC, subscribes to the board's status and clears
 * the dialogs away.
 */
#include "desktop/AndroidBinding.h"

#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "core/ui/LoadingDialog.h"
#include "core/ui/Toast.h"
#include "messaging/IpMsgUdpHelper.h"
#include "messaging/MqttBusiness.h"
#include "messaging/ui/BindAndroidDialog.h"

#include <QHostAddress>
#include <QTimer>

namespace
{
const QString kBindGroup = QString::fromLatin1(SettingsKeys::kGroupBindAndroid);
} // namespace

AndroidBinding::AndroidBinding(MqttBusiness *link, Toast *toast, QWidget *host, QObject *parent)
    : QObject(parent), m_link(link), m_toast(toast), m_host(host)
{
}

AndroidBinding::~AndroidBinding()
{
    delete m_bindDialog;
    delete m_bindLoadingDialog;
    if (m_udpHelper) {
        // The helper has no parent, so it is stopped, its socket closed and the object deleted by
        // hand.
        m_udpHelper->doOperation(IpMsgUdpHelper::Idle);
        m_udpHelper->doOperation(IpMsgUdpHelper::CloseSocket);
        delete m_udpHelper;
    }
}

void AndroidBinding::showToast(const QString &text)
{
    if (m_toast)
        m_toast->showMessage(m_host->geometry(), text, 0);
}

int AndroidBinding::transferSetting(const char *key, int fallback)
{
    const int v = PublicUtils::getConfigInt(QStringLiteral("Transfer"), QLatin1String(key), fallback);
    // Zero is a valid delay and 600000 ms the longest; a value such as -1 or 700000 gives the
    // fallback.
    return v >= 0 && v <= 600000 ? v : fallback;
}

QString AndroidBinding::storedAndroidMac()
{
    QString mac;
    PublicUtils::readIniValue(kBindGroup, QString::fromLatin1(SettingsKeys::kAndroidMac), mac);
    return mac;
}

bool AndroidBinding::isBindableAddress(const QString &ip)
{
    QHostAddress address;
    if (!address.setAddress(ip) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    // QHostAddress also reads "1" or "0x7f.1"; only the plain dotted form is an address here.
    if (address.toString() != ip)
        return false;
    const quint32 v = address.toIPv4Address();
    // The all-zero address, the all-ones broadcast and multicast groups cannot name a single
    // board.
    return v != 0 && v != 0xFFFFFFFFu && !address.isMulticast();
}

void AndroidBinding::onSerialPortType(const QString &androidIp)
{
    // Anyone on the broker can publish here; an address that cannot be the board is no report.
    if (!androidIp.isEmpty() && !isBindableAddress(androidIp))
        return;
    // An empty report means that the serial side has no address. The flag remembers the source, so
    // that onAndroidOff forgets only an address that came this way.
    m_androidIpFromSerial = !androidIp.isEmpty();
    if (!androidIp.isEmpty()) {
        m_androidIp = androidIp;
        bindAndroidByIp();
        return;
    }
    PublicUtils::getInstance()->setSerialUnused(true);
    // Without a stored MAC nothing is searched for here; that search starts from
    // onSettingDialogShowBind.
    if (!storedAndroidMac().isEmpty())
        startAndroidSearch();
}

bool AndroidBinding::startBinder()
{
    // Only one attempt runs at a time. The callers start their operation only on true, so a
    // request made during a running attempt does not disturb it.
    if (m_udpHelper)
        return false;
    m_udpHelper = new IpMsgUdpHelper;
    connect(m_udpHelper, &IpMsgUdpHelper::signalBindSuccess, this, &AndroidBinding::onBindSuccess);
    // The signal is connected before the socket opens, so an early answer is not missed.
    m_udpHelper->doOperation(IpMsgUdpHelper::OpenSocket);
    return true;
}

void AndroidBinding::bindAndroidByIp()
{
    if (startBinder())
        m_udpHelper->startBind(m_androidIp);
}

void AndroidBinding::startAndroidSearch()
{
    if (!startBinder())
        return;
    if (!storedAndroidMac().isEmpty()) {
        m_udpHelper->doOperation(IpMsgUdpHelper::SendReconnect);
        m_udpHelper->setBroadcastMode(false);
    } else {
        m_udpHelper->doOperation(IpMsgUdpHelper::SendSearch);
        m_udpHelper->setBroadcastMode(true);
    }
}

void AndroidBinding::finishBinder()
{
    IpMsgUdpHelper *helper = m_udpHelper;
    if (!helper)
        return;
    // Cleared at once, so a new attempt can start before the old helper is gone; a second call
    // then finds null and does nothing.
    m_udpHelper = nullptr;
    helper->disconnect(this);
    helper->stopTimer();
    // The answer that brought us here is still being read from its socket: the socket closes,
    // and the binder goes, once that has returned.
    QTimer::singleShot(0, helper, [helper] {
        helper->doOperation(IpMsgUdpHelper::Idle);
        helper->doOperation(IpMsgUdpHelper::CloseSocket);
        helper->deleteLater();
    });
}

void AndroidBinding::onBindSuccess(const QString &anIp, const QString &anMac)
{
    // The delayed checks in onSettingDialogShowBind and onStartBind read this flag to skip the
    // dialog and the timeout message.
    m_androidBound = true;
    if (m_udpHelper)
        m_udpHelper->stopTimer();
    PublicUtils::getInstance()->setBindSuccess(true);
    PublicUtils::writeIniValue(kBindGroup, QString::fromLatin1(SettingsKeys::kAndroidIp), anIp);
    PublicUtils::writeIniValue(kBindGroup, QString::fromLatin1(SettingsKeys::kAndroidMac), anMac);
    // Without a link or a MAC the binding is still stored, but no status subscription is made.
    if (m_link && !anMac.isEmpty()) {
        m_link->setAndroidMac(anMac);
        m_link->subscribeAndroidStatus();
    }
    delete m_bindLoadingDialog;
    m_bindLoadingDialog = nullptr;
    if (m_bindDialog) {
        // The confirm dialog under it may be the sender of this very binding.
        m_bindDialog->hide();
        m_bindDialog->deleteLater();
        m_bindDialog = nullptr;
    }
    finishBinder();
}

void AndroidBinding::onSettingDialogShowBind()
{
    startAndroidSearch();
    // The search gets this long to succeed by itself; the dialog appears only if the board is
    // still unbound afterwards.
    QTimer::singleShot(transferSetting("bindDialogDelayMs", kBindDialogDelayMs), this, [this] {
        if (!m_androidBound)
            showBindDialog();
    });
}

void AndroidBinding::showBindDialog()
{
    if (!m_bindDialog) {
        m_bindDialog = new BindAndroidDialog;
        connect(m_bindDialog, &BindAndroidDialog::signalStartBind, this, &AndroidBinding::onStartBind);
        connect(m_bindDialog, &BindAndroidDialog::signalCloseBindDialog, this, &AndroidBinding::onBindDialogClosed);
    }
    m_bindDialog->show();
}

void AndroidBinding::onBindDialogClosed()
{
    // With a MAC stored the hidden dialog stays for next time and the search goes on.
    if (!storedAndroidMac().isEmpty())
        return;
    // The dialog is the sender of the signal being handled, so it is deleted only after control
    // has returned to the event loop.
    QTimer::singleShot(0, this, [this] {
        if (m_udpHelper)
            m_udpHelper->stopTimer();
        delete m_bindDialog;
        m_bindDialog = nullptr;
        finishBinder();
    });
}

void AndroidBinding::onStartBind(const QString &anIp)
{
    if (!m_bindLoadingDialog) {
        m_bindLoadingDialog = new LoadingDialog(m_host);
        m_bindLoadingDialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
        m_bindLoadingDialog->setWindowModality(Qt::ApplicationModal);
    }
    m_bindLoadingDialog->showInRect(m_host->geometry());
    QTimer::singleShot(transferSetting("bindRequestDelayMs", kBindRequestDelayMs), this, [this, anIp] {
        // The helper may have been retired during the delay, so it is checked again. A malformed
        // address sends nothing, and the user sees only the timeout message.
        if (m_udpHelper && isBindableAddress(anIp))
            m_udpHelper->doOperationTo(IpMsgUdpHelper::SendBind, anIp);
    });
    QTimer::singleShot(transferSetting("bindTimeoutMs", kBindTimeoutMs), this, [this] {
        if (!m_androidBound)
            showToast(QString::fromUtf8(kBindTimeoutText));
        // Runs after success as well; onBindSuccess has then set the pointer to null, and deleting
        // null does nothing.
        delete m_bindLoadingDialog;
        m_bindLoadingDialog = nullptr;
    });
}

void AndroidBinding::onAndroidOn()
{
    // A connected board needs no further search; without a running helper this has no effect.
    finishBinder();
}

void AndroidBinding::onAndroidOff()
{
    // An address from another source is kept while the board is away.
    if (m_androidIpFromSerial)
        m_androidIp.clear();
    PublicUtils::getInstance()->setAndroidConnected(false);
    PublicUtils::getInstance()->clearAndroidApps();
}
