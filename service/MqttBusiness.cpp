/*
 * Links the service to the broker and acts on what arrives there. A connection publishes the
 * presence and subscribes; a break unsubscribes, reports the Android side as gone and schedules a
 * reconnect, which leads back to the same state handler. Incoming messages are sorted by topic,
 * then by type and action: Android status becomes a signal, compass words start programs, and
 * picture requests are passed on as a signal. The two MAC strings address the topics: messages for
 * this PC end in windowsMac, those for the board in androidMac.
 */
#include "service/MqttBusiness.h"

#include "messaging/MqttRead.h"
#include "messaging/MqttTopic.h"
#include "messaging/MqttUtils.h"
#include "messaging/SiblingAppTable.h"
#include "platform/ProgramRunner.h"
#include "service/PublicUtils.h"
#include "service/ServiceSettings.h"

#include <QJsonObject>
#include <QTimer>

namespace service {

MqttBusiness::MqttBusiness(const QString &hostName, QObject *parent)
    : MqttLink(hostName, MqttTopic::ServiceIdSuffix, parent)
{
    m_lumoraRestartMs = ServiceSettings::intValue(ServiceSettings::kGroup, ServiceSettings::kLumoraRestartKey,
                                                  ServiceSettings::kDefaultLumoraRestartMs, 0, 60000);
    connectMqtt();
}

// Reconnecting is switched off before the link closes, so the closing does not lead to a new
// attempt. The signal still reaches listeners, because QObject drops its connections only after
// this body.
MqttBusiness::~MqttBusiness()
{
    autoReconnect = false;
    Q_EMIT signalAndroidOff();
    closeLink();
}

void MqttBusiness::subscribeTopics()
{
    if (!mqtt || topicsSubscribed)
        return;
    // Set even when an address is empty or a subscription fails, so a further call does nothing
    // until unsubscribeTopics clears the flag.
    topicsSubscribed = true;
    if (!windowsMac.isEmpty()) {
        mqtt->subscribe(MqttTopic::CmdCompass + windowsMac);
        mqtt->subscribe(MqttTopic::CmdAnnotatPic + windowsMac);
    }
    // The status topic carries no address, but it is of use only when a board is known. The flag
    // keeps the result of the subscription, so only a successful one is undone later.
    if (!androidMac.isEmpty() && !androidStatusSubscribed)
        androidStatusSubscribed = mqtt->subscribe(MqttTopic::AndroidStatus);
}

void MqttBusiness::unsubscribeTopics()
{
    if (!mqtt)
        return;
    // Without this the next connection would find the topics marked as subscribed and hear
    // nothing.
    topicsSubscribed = false;
    mqtt->unsubscribe(MqttTopic::CmdCompass + windowsMac);
    mqtt->unsubscribe(MqttTopic::CmdAnnotatPic + windowsMac);
    if (androidStatusSubscribed) {
        androidStatusSubscribed = false;
        mqtt->unsubscribe(MqttTopic::AndroidStatus);
    }
}

void MqttBusiness::onMqttStateChange(int state)
{
    // Updated before the presence goes out, since sends are dropped while the connection is down.
    // Any state other than 2 counts as not connected.
    connected = state == 2;
    if (connected) {
        publishPresence(QStringLiteral("on"));
        subscribeTopics();
    }
    // After the presence, so the controller's handshake starts with the service announced.
    Q_EMIT signalMqttStateChange(state);
}

void MqttBusiness::onMqttConnectBreak()
{
    connected = false;
    unsubscribeTopics();
    Q_EMIT signalAndroidOff();
    reconnectLater();
}

void MqttBusiness::sendSerialPortState(const QString &action, const QString &androidIp)
{
    // Goes to this PC's own topic, unlike the answers below. Being retained, the last state also
    // reaches a desktop program that subscribes later.
    publish(MqttTopic::CmdSerialPort + windowsMac, QStringLiteral("SerialPort"), action,
            PublicUtils::jsonToUtf8({{QStringLiteral("androidIp"), androidIp}}), true);
}

void MqttBusiness::sendAnnotatPicAnswer(qint64 taskId)
{
    publish(MqttTopic::CmdAnnotatPic + androidMac, QStringLiteral("annotatPic"), QStringLiteral("answer"),
            PublicUtils::jsonToUtf8({{QStringLiteral("taskId"), taskId}}));
}

void MqttBusiness::sendAnnotatPicFinish(qint64 taskId)
{
    publish(MqttTopic::CmdAnnotatPic + androidMac, QStringLiteral("annotatPic"), QStringLiteral("finish"),
            PublicUtils::jsonToUtf8({{QStringLiteral("taskId"), taskId}}));
}

void MqttBusiness::sendNoApp(const QString &command)
{
    // The command that could not be carried out travels as the action, so the board can tell which
    // request failed.
    publish(MqttTopic::CmdCompass + androidMac, QStringLiteral("noApp"), command, emptyData);
}

void MqttBusiness::onMqttReceiveMsg(const QString &topic, const QByteArray &msg)
{
    const QJsonObject root = PublicUtils::utf8ToJson(msg);
    const QString type = MqttRead::text(root, QStringLiteral("type"));
    const QString action = MqttRead::text(root, QStringLiteral("action"));
    const QJsonObject data = root.value(QStringLiteral("data")).toObject();

    // Handled before the check of windowsMac, because this topic does not depend on the PC's
    // address.
    if (topic == MqttTopic::AndroidStatus) {
        if (type != QLatin1String("status"))
            return;
        if (action == QLatin1String("on")) {
            // Stored before the signal, so a listener that asks the context already sees the board
            // as connected.
            PublicUtils::getInstance()->setAndroidConnected(true);
            Q_EMIT signalAndroidOn();
        } else if (action == QLatin1String("off")) {
            Q_EMIT signalAndroidOff();
        }
        return;
    }
    // With an empty address the comparisons below would be made against the bare topic prefixes.
    if (windowsMac.isEmpty())
        return;
    const bool compass = topic == MqttTopic::CmdCompass + windowsMac;
    const bool pictures = topic == MqttTopic::CmdAnnotatPic + windowsMac;
    if (!compass && !pictures)
        return;
    // While the desktop program runs, it answers these itself.
    if (PublicUtils::isDesktopRunning())
        return;
    if (compass && type == QLatin1String("compass"))
        runCompass(action);
    else if (pictures && type == QLatin1String("annotatPic") && action == QLatin1String("ask"))
        Q_EMIT signalAnnotatSavePath(MqttRead::id(data, QStringLiteral("taskId")),
                                     MqttRead::integer(data, QStringLiteral("type")));
}

// Maps one word to one fixed action; a word that matches none of them is ignored. The numbers
// passed on are rows of SiblingAppTable.
void MqttBusiness::runCompass(const QString &word)
{
    using namespace CompassCommand;
    if (word == Multitasking) {
        PublicUtils::showTaskView();
    } else if (word == OpenHotspot) {
        // Not waited for: a peer repeating the command must not stall the service.
        runAsync(PublicUtils::hotspotProgram(), {QStringLiteral("open")});
    } else if (word == OpenLumora) {
        PublicUtils::showDesktop();
        // Started now and once more after the delay. The link is the timer's context object, so
        // the second start is dropped if the link is destroyed first.
        startSiblingApp(SiblingAppTable::kLumoraRow, word);
        // The desktop's single-instance rule makes the second start hand over to the first.
        QTimer::singleShot(m_lumoraRestartMs, this, [this, word] { startSiblingApp(SiblingAppTable::kLumoraRow, word); });
    } else if (word == OpenWhiteboard) {
        startSiblingApp(0, word);
    } else if (word == OpenBooth) {
        startSiblingApp(1, word);
    } else if (word == OpenScreenRecording) {
        startSiblingApp(2, word);
    } else if (word == OpenScreenTransfer) {
        startSiblingApp(3, word);
    } else if (word == OpenWindowsCamera) {
        runAsync(ServiceSettings::textValue("Compass", "cameraProgram"), {});
    }
}

void MqttBusiness::startSiblingApp(int row, const QString &command)
{
    // A row outside the table gets no answer at all; noApp is kept for a known row without a
    // program to start.
    if (!SiblingAppTable::row(row))
        return;
    // Only what the App Paths row names runs, and only a program; nothing in a message reaches
    // the path or the arguments.
    const ProgramRunner::Launch launch = ProgramRunner::launchFor(SiblingAppTable::appPathsPath(row));
    if (launch.kind != ProgramRunner::Launch::Program) {
        sendNoApp(command);
        return;
    }
    QStringList args = launch.arguments;
    // This row gets its extra switch after the registered arguments and returns before any window
    // is activated.
    if (row == SiblingAppTable::kFleetPanelRow) {
        ProgramRunner::startDetached(launch.program, args << QStringLiteral("-autorun"));
        return;
    }
    ProgramRunner::startDetached(launch.program, args);
    if (row != SiblingAppTable::kWhiteboardRow)
        PublicUtils::activateProcessWindow(SiblingAppTable::processName(row));
}

} // namespace service
