#include "desktop/AndroidBinding.h"

#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "core/ui/LoadingDialog.h"
#include "core/ui/Toast.h"
#include "desktop/DesktopWindow.h"
#include "filemanager/FileManageWindow.h"
#include "messaging/IpMsgUdpHelper.h"
#include "messaging/MqttBusiness.h"
#include "messaging/ui/BindAndroidDialog.h"
#include "tiles/SettingDialog.h"

#include <QHostAddress>
#include <QTimer>

namespace
{
const QString kBindGroup = QString::fromLatin1(SettingsKeys::kGroupBindAndroid);
} // namespace

AndroidBinding::AndroidBinding(DesktopWindow *window) : QObject(window), w(window) {}

int AndroidBinding::transferSetting(const char *key, int fallback)
{
    const int v = PublicUtils::getConfigInt(QStringLiteral("Transfer"), QLatin1String(key), fallback);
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
    return v != 0 && v != 0xFFFFFFFFu && !address.isMulticast();
}

void AndroidBinding::onSerialPortType(const QString &androidIp)
{
    // Anyone on the broker can publish here; an address that cannot be the board is no report.
    if (!androidIp.isEmpty() && !isBindableAddress(androidIp))
        return;
    w->androidIpFromSerial = !androidIp.isEmpty();
    if (!androidIp.isEmpty()) {
        w->androidIp = androidIp;
        bindAndroidByIp();
        return;
    }
    PublicUtils::getInstance()->setSerialUnused(true);
    if (!storedAndroidMac().isEmpty())
        startAndroidSearch();
}

bool AndroidBinding::startBinder()
{
    if (w->udpHelper)
        return false;
    w->udpHelper = new IpMsgUdpHelper;
    connect(w->udpHelper, &IpMsgUdpHelper::signalBindSuccess, w, &DesktopWindow::onBindSuccess);
    w->udpHelper->doOperation(IpMsgUdpHelper::OpenSocket);
    return true;
}

void AndroidBinding::bindAndroidByIp()
{
    if (startBinder())
        w->udpHelper->startBind(w->androidIp);
}

void AndroidBinding::startAndroidSearch()
{
    if (!startBinder())
        return;
    if (!storedAndroidMac().isEmpty()) {
        w->udpHelper->doOperation(IpMsgUdpHelper::SendReconnect);
        w->udpHelper->setBroadcastMode(false);
    } else {
        w->udpHelper->doOperation(IpMsgUdpHelper::SendSearch);
        w->udpHelper->setBroadcastMode(true);
    }
}

void AndroidBinding::finishBinder()
{
    IpMsgUdpHelper *helper = w->udpHelper;
    if (!helper)
        return;
    w->udpHelper = nullptr;
    helper->disconnect(w);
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
    w->androidBound = true;
    if (w->udpHelper)
        w->udpHelper->stopTimer();
    PublicUtils::getInstance()->setBindSuccess(true);
    PublicUtils::writeIniValue(kBindGroup, QString::fromLatin1(SettingsKeys::kAndroidIp), anIp);
    PublicUtils::writeIniValue(kBindGroup, QString::fromLatin1(SettingsKeys::kAndroidMac), anMac);
    w->setupMqttBusiness(anMac);
    delete w->bindLoadingDialog;
    w->bindLoadingDialog = nullptr;
    if (w->bindDialog) {
        // The confirm dialog under it may be the sender of this very binding.
        w->bindDialog->hide();
        w->bindDialog->deleteLater();
        w->bindDialog = nullptr;
    }
    finishBinder();
}

void AndroidBinding::onSettingDialogShowBind()
{
    if (w->settingDialog) {
        w->settingDialog->deleteLater();
        w->settingDialog = nullptr;
    }
    startAndroidSearch();
    QTimer::singleShot(transferSetting("bindDialogDelayMs", kBindDialogDelayMs), w, [this] {
        if (!w->androidBound)
            showBindDialog();
    });
}

void AndroidBinding::showBindDialog()
{
    if (!w->bindDialog) {
        w->bindDialog = new BindAndroidDialog;
        connect(w->bindDialog, &BindAndroidDialog::signalStartBind, w, &DesktopWindow::onStartBind);
        connect(w->bindDialog, &BindAndroidDialog::signalCloseBindDialog, this, &AndroidBinding::onBindDialogClosed);
    }
    w->bindDialog->show();
}

void AndroidBinding::onBindDialogClosed()
{
    // With a MAC stored the hidden dialog stays for next time and the search goes on.
    if (!storedAndroidMac().isEmpty())
        return;
    QTimer::singleShot(0, w, [this] {
        if (w->udpHelper)
            w->udpHelper->stopTimer();
        delete w->bindDialog;
        w->bindDialog = nullptr;
        finishBinder();
    });
}

void AndroidBinding::onStartBind(const QString &anIp)
{
    if (!w->bindLoadingDialog) {
        w->bindLoadingDialog = new LoadingDialog(w);
        w->bindLoadingDialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
        w->bindLoadingDialog->setWindowModality(Qt::ApplicationModal);
    }
    w->bindLoadingDialog->showInRect(w->geometry());
    QTimer::singleShot(transferSetting("bindRequestDelayMs", kBindRequestDelayMs), w, [this, anIp] {
        if (w->udpHelper && isBindableAddress(anIp))
            w->udpHelper->doOperationTo(IpMsgUdpHelper::SendBind, anIp);
    });
    QTimer::singleShot(transferSetting("bindTimeoutMs", kBindTimeoutMs), w, [this] {
        if (!w->androidBound)
            w->showToast(w->geometry(), QString::fromUtf8(kBindTimeoutText));
        delete w->bindLoadingDialog;
        w->bindLoadingDialog = nullptr;
    });
}

void AndroidBinding::onAndroidOn()
{
    finishBinder();
    if (!w->fileManager) {
        w->fileManager = new FileManageWindow;
        QObject::connect(w->fileManager, &FileManageWindow::signalSendAndroidToLumoraDesktop, w,
                         &DesktopWindow::onSendAndroidToLumoraDesktop);
    }
}

void AndroidBinding::onAndroidOff()
{
    if (w->fileManager)
        w->fileManager->hideOnAndroidOff();
    if (w->androidIpFromSerial)
        w->androidIp.clear();
    PublicUtils::getInstance()->setAndroidConnected(false);
    PublicUtils::getInstance()->clearAndroidApps();
}
