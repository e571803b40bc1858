#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class IpMsgUdpHelper;
class QNetworkReply;
class TcpServerHelper;

namespace service {

class MqttBusiness;
class SerialProbe;
class ServiceUpdate;

// The service's controller: checks for an update, starts the link once the board's USB link is
// there, learns the Android side's address over the serial port at each (re)connection,
// announces it to the desktop, binds the Android side and receives its pictures while the
// desktop does not run.
class ServieceUtil final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServieceUtil)
public:
    explicit ServieceUtil(QObject *parent = nullptr);
    ~ServieceUtil() override;

    void startMqtt(const QString &androidMac);
    void startUdpBind();
    void createTcpReceiver(qlonglong taskId, int tcpType, const QStringList &paths);

    // The update check and its retry.
    void checkUpdate();
    void checkUpdateLater();
    void parseUpdateReply(const QByteArray &body);

    // For tests and the owner: what the controller holds now.
    MqttBusiness *link() const;
    SerialProbe *serialProbe() const { return serial; }
    ServiceUpdate *update() const { return m_update; }
    QString getAndroidIp() const { return androidIp; }
    QString getAndroidMac() const { return androidMac; }
    bool isBinding() const { return udpHelper != nullptr; }
    int receiverCount() const { return receivers.size(); }

public Q_SLOTS:
    void onMqttStateChange(int state);
    void onBindSuccess(const QString &anIp, const QString &anMac);
    void onAndroidOn();
    void onAndroidOff();
    void onAnnotatSavePath(qlonglong taskId, int type);
    void onReceiveFileSucces(int tcpType, qlonglong taskId, const QString &data);
    void onTcpClintConnect(TcpServerHelper *tcpHelper, int type, const QStringList &pathList,
                           const QString &sendUserName);
    void onTcpDisconnect(qlonglong taskId, TcpServerHelper *tcpHelper);
    void destroyTcp(qlonglong taskId, TcpServerHelper *tcpHelper);
    void onReadyRead();
    void checkIsSupportSerialPort();
    void networkReplyResponse(QNetworkReply *mIpReply);
    void onTaskChange(const QString &url, qlonglong downloadSize, const QString &status, const QString &speed,
                      bool isUpdateProgress);

private:
    void onSerialAddress(const QString &ip);
    void onSerialFallback(bool answered);
    void closeBinder();

    QString androidMac;
    QString androidIp;
    IpMsgUdpHelper *udpHelper = nullptr;
    QPointer<MqttBusiness> mqttBusiness;
    bool ownsLink = false;
    QList<TcpServerHelper *> receivers;
    ServiceUpdate *m_update = nullptr;
    SerialProbe *serial = nullptr;
};

} // namespace service
