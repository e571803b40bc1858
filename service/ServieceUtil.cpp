/*
 * Drives the connection to a board's Android side, mostly by reacting to signals. Construction
 * starts an update check and, after a delay, opens the broker link if a USB adapter is present.
 * State 2 of that link starts the serial handshake, the address it yields starts a UDP bind, and a
 * successful bind stores address and MAC and subscribes to the Android status. An accepted picture
 * request gets a folder and a TCP receiver, which stays in the receivers list until it
 * disconnects. The steps share the last address, the link and a single binder.
 */
#include "service/ServieceUtil.h"

#include "core/AppSettings.h"
#include "messaging/IpMsgUdpHelper.h"
#include "messaging/PictureFolder.h"
#include "messaging/TcpHelper.h"
#include "messaging/TcpServerHelper.h"
#include "service/MqttBusiness.h"
#include "service/PublicUtils.h"
#include "service/SerialProbe.h"
#include "service/ServiceSettings.h"
#include "service/ServiceUpdate.h"

#include <QDateTime>
#include <QTimer>

namespace service {

namespace {
constexpr int kReceiverDeleteMs = 10;
const char kLocalBroker[] = "127.0.0.1";
} // namespace

ServieceUtil::ServieceUtil(QObject *parent) : QObject(parent)
{
    serial = new SerialProbe(this);
    connect(serial, &SerialProbe::signalAddress, this, &ServieceUtil::onSerialAddress);
    connect(serial, &SerialProbe::signalFallback, this, &ServieceUtil::onSerialFallback);

    m_update = new ServiceUpdate(this);
    checkUpdate();

    const int delay = ServiceSettings::intValue(ServiceSettings::kGroup, ServiceSettings::kStartDelayKey,
                                                ServiceSettings::kDefaultStartDelayMs, 0, 3600000);
    // The controller is the timer's context object, so a controller deleted during the delay never
    // runs this lambda.
    QTimer::singleShot(delay, this, [this] {
        if (PublicUtils::hasUsbAdapter())
            startMqtt(QString());
        else
            qInfo("HmMsgCenterService: no USB link to the board; the broker link stays off");
    });
}

ServieceUtil::~ServieceUtil()
{
    serial->close();
    closeBinder();
    // Each receiver leaves the list before it is deleted, so the list never holds a dead pointer.
    while (!receivers.isEmpty())
        delete receivers.takeLast();
    // The update's worker ends before its task goes.
    delete m_update;
    m_update = nullptr;
    // A link found in the shared context belongs to someone else and stays alive; only one made
    // here is deleted. Its signals are cut first, so nothing it emits while going down reaches a
    // half-destroyed controller.
    if (ownsLink && mqttBusiness) {
        mqttBusiness->disconnect(this);
        delete mqttBusiness.data();
    }
}

MqttBusiness *ServieceUtil::link() const
{
    return mqttBusiness.data();
}

// Called twice in a normal run: with an empty MAC after the start delay, which only brings the
// link up, and with the bound MAC from onBindSuccess, which reuses that link and subscribes.
void ServieceUtil::startMqtt(const QString &mac)
{
    // The QPointer turns null when the link is destroyed elsewhere, so a later call sets up a link
    // again instead of using a dead one.
    if (!mqttBusiness) {
        PublicUtils *context = PublicUtils::getInstance();
        MqttBusiness *held = context->getMqttBusiness();
        ownsLink = !held;
        MqttBusiness *link = held ? held : new MqttBusiness(QLatin1String(kLocalBroker), this);
        connect(link, &MqttBusiness::signalMqttStateChange, this, &ServieceUtil::onMqttStateChange);
        connect(link, &MqttBusiness::signalAndroidOn, this, &ServieceUtil::onAndroidOn);
        connect(link, &MqttBusiness::signalAndroidOff, this, &ServieceUtil::onAndroidOff);
        connect(link, &MqttBusiness::signalAnnotatSavePath, this, &ServieceUtil::onAnnotatSavePath);
        // Publishing the new link in the context is what lets the picture slots below find it,
        // since they ask PublicUtils rather than this object.
        if (!held)
            context->setMqttBusiness(link);
        mqttBusiness = link;
    }
    if (!mac.isEmpty()) {
        mqttBusiness->setAndroidMac(mac);
        mqttBusiness->subscribeAndroidStatus();
    }
}

// ---- serial handshake

void ServieceUtil::onMqttStateChange(int state)
{
    if (state == 0) {
        // Keeps the local broker running: started again when it went away (nothing while it runs).
        PublicUtils::startLocalBroker();
        return;
    }
    // Every (re)connection starts a handshake once the previous one has ended.
    if (state == 2 && !serial->hasPort())
        serial->startHandshake();
}

void ServieceUtil::checkIsSupportSerialPort()
{
    serial->checkIsSupportSerialPort();
}

void ServieceUtil::onReadyRead()
{
    serial->onReadyRead();
}

void ServieceUtil::onSerialFallback(bool answered)
{
    // The desktop learns that no board answered, and offers binding by hand.
    if (!answered && mqttBusiness)
        mqttBusiness->sendSerialPortState(QStringLiteral("unUse"), QString());
}

void ServieceUtil::onSerialAddress(const QString &ip)
{
    // Must be stored before startUdpBind, which reads the address from this member.
    androidIp = ip;
    qInfo("HmMsgCenterService: the board gives the Android address %s", qPrintable(ip));
    if (mqttBusiness)
        mqttBusiness->sendSerialPortState(QStringLiteral("use"), ip);
    startUdpBind();
}

// ---- binding

void ServieceUtil::startUdpBind()
{
    // One binder at a time: an address that arrives during a bind is still kept in androidIp, but
    // starts no second helper.
    if (udpHelper)
        return;
    udpHelper = new IpMsgUdpHelper();
    connect(udpHelper, &IpMsgUdpHelper::signalBindSuccess, this, &ServieceUtil::onBindSuccess);
    udpHelper->doOperation(IpMsgUdpHelper::OpenSocket);
    udpHelper->startBind(androidIp);
}

void ServieceUtil::onBindSuccess(const QString &anIp, const QString &anMac)
{
    androidMac = anMac;
    // Stops the helper's timer at once, although the helper itself goes only later.
    if (udpHelper)
        udpHelper->stopTimer();
    // The address the board gave is kept; when the broker broke meanwhile (which clears it),
    // the address that answered stands in, so the settings never get an empty one.
    const QString ip = androidIp.isEmpty() ? anIp : androidIp;
    PublicUtils::writeIniValue(QStringLiteral("BindAndroid"), QStringLiteral("androidip"), ip);
    PublicUtils::writeIniValue(QStringLiteral("BindAndroid"), QStringLiteral("androidMac"), anMac);
    qInfo("HmMsgCenterService: bound the Android side %s at %s", qPrintable(anMac), qPrintable(ip));
    startMqtt(anMac);
    // This slot runs inside a signal of udpHelper, so deleting the helper here would destroy the
    // sender in mid-emission. The zero timer puts it off until control is back in the event loop.
    QTimer::singleShot(0, this, &ServieceUtil::closeBinder);
}

// Can be called repeatedly: the destructor, onAndroidOn and the timer from onBindSuccess all end
// here, and whichever comes second finds a null pointer and returns.
void ServieceUtil::closeBinder()
{
    if (!udpHelper)
        return;
    udpHelper->doOperation(IpMsgUdpHelper::Idle);
    udpHelper->doOperation(IpMsgUdpHelper::CloseSocket);
    delete udpHelper;
    udpHelper = nullptr;
}

void ServieceUtil::onAndroidOn()
{
    // Once the Android side is online, neither the probe nor a bind still under way is needed.
    serial->stopProbe();
    closeBinder();
}

void ServieceUtil::onAndroidOff()
{
    // Forgets the address but not the MAC; a bind that succeeds after this falls back to the
    // address that answered.
    androidIp.clear();
    PublicUtils::getInstance()->setAndroidConnected(false);
}

// ---- pictures

void ServieceUtil::onAnnotatSavePath(qlonglong taskId, int type)
{
    // Only so many receivers wait for their peer at once (Transfer/maxWaiting): a request beyond
    // them gets no folder, no receiver and no answer.
    if (!TcpHelper::getInstance()->hasRoom(TcpServerHelper::RecvPictures)) {
        qInfo("HmMsgCenterService: too many picture receivers wait; the request of task %lld is refused", taskId);
        return;
    }
    // Two requests within one second get folders of their own ("-2", "-3" ...).
    QString folder = PictureFolder::make(PublicUtils::getDataDir(), PictureFolder::kindWord(type),
                                         QDateTime::currentDateTime());
    if (folder.isEmpty())
        folder = PublicUtils::getDataDir(); // the receiver's writes then fail on their own
    // The receiver is created before the answer goes out, because the peer may begin sending as
    // soon as it reads the answer.
    createTcpReceiver(taskId, TcpServerHelper::RecvPictures, {folder});
    if (MqttBusiness *link = PublicUtils::getInstance()->getMqttBusiness())
        link->sendAnnotatPicAnswer(taskId);
}

void ServieceUtil::createTcpReceiver(qlonglong taskId, int tcpType, const QStringList &paths)
{
    // A receiver whose peer never comes or falls silent gives up by itself (Transfer/
    // receiverTimeoutMs) and reports a disconnect, which frees the port for the desktop.
    auto *receiver = new TcpServerHelper(taskId, tcpType, paths, QString(), QString(), QString());
    connect(receiver, &TcpServerHelper::signalRecvFileSuccess, this, &ServieceUtil::onReceiveFileSucces);
    connect(receiver, &TcpServerHelper::signalClintConnect, this, &ServieceUtil::onTcpClintConnect);
    connect(receiver, &TcpServerHelper::signalDisconnect, this, &ServieceUtil::onTcpDisconnect);
    // The receiver gets no parent here; this list owns it, and destroyTcp or the destructor
    // deletes it.
    receivers.append(receiver);
}

void ServieceUtil::onReceiveFileSucces(int tcpType, qlonglong taskId, const QString &data)
{
    Q_UNUSED(data)
    if (tcpType != TcpServerHelper::RecvPictures)
        return;
    if (MqttBusiness *link = PublicUtils::getInstance()->getMqttBusiness())
        link->sendAnnotatPicFinish(taskId);
}

void ServieceUtil::onTcpClintConnect(TcpServerHelper *, int, const QStringList &, const QString &) {}

void ServieceUtil::onTcpDisconnect(qlonglong taskId, TcpServerHelper *tcpHelper)
{
    // The signal comes from the receiver itself, so its deletion waits 10 ms. If two disconnects
    // arrive in that time, the first timer deletes the receiver and the second finds the guard
    // null.
    const QPointer<TcpServerHelper> guard(tcpHelper);
    QTimer::singleShot(kReceiverDeleteMs, this, [this, guard, taskId] {
        if (guard)
            destroyTcp(taskId, guard.data());
    });
}

void ServieceUtil::destroyTcp(qlonglong taskId, TcpServerHelper *tcpHelper)
{
    // Membership in the list is the proof of ownership: a pointer that is not in it, or was
    // already removed, is left alone, so no receiver is deleted twice.
    Q_UNUSED(taskId)
    if (!receivers.removeOne(tcpHelper))
        return;
    delete tcpHelper;
}

// ---- update

void ServieceUtil::checkUpdate()
{
    m_update->checkUpdate();
}

void ServieceUtil::checkUpdateLater()
{
    m_update->checkUpdateLater();
}

void ServieceUtil::parseUpdateReply(const QByteArray &body)
{
    m_update->parseUpdateReply(body);
}

void ServieceUtil::networkReplyResponse(QNetworkReply *mIpReply)
{
    m_update->networkReplyResponse(mIpReply);
}

void ServieceUtil::onTaskChange(const QString &url, qlonglong downloadSize, const QString &status,
                                const QString &speed, bool isUpdateProgress)
{
    m_update->onTaskChange(url, downloadSize, status, speed, isUpdateProgress);
}

} // namespace service
