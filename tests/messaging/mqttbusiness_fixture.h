#pragma once

// The desktop's Android link against a real mosquitto and lumora-board: what the test cases of
// this program share.
#include "support/MosquittoFixture.h"
#include "core/AndroidAppInfo.h"
#include "core/AppSettings.h"
#include "core/DirInfo.h"
#include "core/PublicUtils.h"
#include "messaging/MqttBusiness.h"
#include "messaging/MqttUtils.h"
#include "platform/Registry.h"
#include "platform/mqtt/MqttClient.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

namespace MqttBusinessFixture {

inline const QString W = QStringLiteral("00:E0:4C:68:01:23");
inline const QString A = QStringLiteral("0A:1B:2C:3D:4E:5F");
inline const QString P = QStringLiteral("AA:BB:CC:DD:EE:FF");
inline const QString kId = QStringLiteral("00E04C680123_viveridurede");
inline const QString kStatusTopic = QStringLiteral("/edu/dsf/bs/status/") + kId;
inline const QString kRoot = QStringLiteral("/storage/emulated/0/");
inline const QString kSender =
    QStringLiteral(R"("sender":{"uuid":"00E04C680123_viveridurede","name":"Teacher","username":"Teacher","nickname":"Teacher","avatar":""})");

// The envelope the desktop writes, with the id left as a pattern.
inline QRegularExpression golden(const QString &type, const QString &action, const QString &data)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(
        QStringLiteral(R"(\{"id":"[1-9][0-9]{12}",)") +
        QRegularExpression::escape(QStringLiteral(R"("platform":"windows","source":"pc","type":")") + type +
                                   QStringLiteral(R"(","action":")") + action + QStringLiteral("\",") + kSender +
                                   QStringLiteral(",\"data\":") + data + QLatin1Char('}'))));
}

inline bool matches(const QByteArray &payload, const QRegularExpression &re)
{
    return re.match(QString::fromUtf8(payload)).hasMatch();
}

// Writes its arguments one per line beside itself, then stays a while if asked.
inline QString writeRecorder(const QString &dir, const QString &name, int sleepSec = 0)
{
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n{ echo $#; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$0.args.tmp\"\n"
            "mv \"$0.args.tmp\" \"$0.args\"\n");
    if (sleepSec)
        f.write(QStringLiteral("sleep %1\n").arg(sleepSec).toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

inline QStringList recordedArgs(const QString &program)
{
    QFile f(program + QStringLiteral(".args"));
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<not started>")};
    // first line: the number of arguments, then one per line
    const QStringList l = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    const int n = l.value(0).toInt();
    return l.mid(1, n);
}

} // namespace MqttBusinessFixture

using namespace MqttBusinessFixture;

class TestMqttBusiness : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void presenceAndSubscriptions();
    void brokerRestartGivesOneOnAndResubscribes();
    void brokerDownAtStart();
    void androidStatusBeforeConnection();
    void cleanQuitLeavesRetainedOff();
    void senderFollowsNewMacAfterABreak();
    void killedProcessLeavesWillOff();
    void destructorSignalsOffOnce();
    void requests_data();
    void requests();
    void requestsDroppedWhileDisconnected();
    void refusedMacs();
    void androidOnAndAppList();
    void dirListings();
    void unclaimedListingsFreed_data();
    void unclaimedListingsFreed();
    void incoming_data();
    void incoming();
    void appInstallAndUninstall();
    void copyToWindowsReportsProgress();
    void compassStartsSiblings_data();
    void compassStartsSiblings();
    void compassNoApp_data();
    void compassNoApp();
    void fleetPanelGetsAutorun();
    void hotspotDoesNotBlock();
    void cameraRunsConfiguredProgram();
    void badInputIgnored_data();
    void badInputIgnored();

private:
    // A new link; the broker's log from here on is the one waitSubscribed() reads.
    std::unique_ptr<MqttBusiness> makeLink(bool withAndroid = true);
    // Waits until the broker logged `count` subscriptions to topic since the last makeLink() or
    // markLog(): every link has the same client id, so lines of earlier links do not count.
    bool waitSubscribed(const QString &topic, int count = 1);
    void markLog() { m_logMark = broker.log().size(); }
    int m_logMark = 0;

    QTemporaryDir tmp;
    QString storage;
    MosquittoFixture broker;
    std::unique_ptr<BoardFixture> board;
    QTcpServer stream; // takes the file streams the requests start, so none reaches a real port
    QList<std::function<void(MqttBusiness *)>> m_ops; // operations of the requests table
};
