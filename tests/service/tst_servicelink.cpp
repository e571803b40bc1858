// The service's link on a real mosquitto: presence, reconnection, what it publishes byte for
// byte, and the compass commands and picture requests it carries out only while the desktop
// program does not run.
#include "core/AppSettings.h"
#include "platform/ProcessList.h"
#include "platform/Registry.h"
#include "service/MqttBusiness.h"
#include "service/PublicUtils.h"
#include "support/MosquittoFixture.h"
#include "support/ProgramRecorder.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using service::MqttBusiness;

namespace {

// W is the PC's MAC and A the Android side's. Topics ending in W are the ones the link listens on,
// topics ending in A the ones it answers on, so a swapped pair makes a case wait for nothing.
const QString W = QStringLiteral("00:E0:4C:68:01:23");
const QString A = QStringLiteral("0A:1B:2C:3D:4E:5F");
// The link's MQTT client id: W without its colons, plus a suffix. The same text is the sender uuid
// in each envelope and the start of its subscription lines in the broker's log.
const QString kId = QStringLiteral("00E04C680123_HmMessageCenter");
const QString kStatus = QStringLiteral("/edu/dsf/bs/status/") + kId;
const QString kCompassIn = QStringLiteral("/edu/dsf/cmd/compass/") + W;
const QString kCompassOut = QStringLiteral("/edu/dsf/cmd/compass/") + A;
const QString kPicIn = QStringLiteral("/edu/dsf/cmd/annotat/pic/") + W;
const QString kPicOut = QStringLiteral("/edu/dsf/cmd/annotat/pic/") + A;
const QString kSerialPort = QStringLiteral("/edu/dsf/cmd/SerialPort/") + W;
const QString kAndroidStatus = QStringLiteral("/edu/dsf/android/status");
const QString kAppPaths = QString::fromLatin1(Registry::kAppPathsKey) + QLatin1Char('\\');

// The envelope the service writes, with its id as a pattern.
QRegularExpression golden(const QString &type, const QString &action, const QString &data)
{
    // The pattern is anchored at both ends, and only the id is left open: 13 digits, the first not
    // zero. The rest is escaped, so a changed field order or a lost space fails the match. The
    // four-argument arg() fills its places in one pass, so a percent sign inside data is not taken
    // for another place.
    return QRegularExpression(QRegularExpression::anchoredPattern(
        QStringLiteral(R"(\{"id":"[1-9][0-9]{12}",)") +
        QRegularExpression::escape(
            QStringLiteral(R"("platform":"windows","source":"pc","type":"%1","action":"%2","sender":{"uuid":"%3",)"
                           R"("name":"Teacher","username":"Teacher","nickname":"Teacher","avatar":""},"data":%4})")
                .arg(type, action, kId, data))));
}

// Builds a message as the Android side would send it. The three arguments go in unescaped: data
// has to be valid JSON itself, and type and action must hold no quotes.
QByteArray peer(const QString &type, const QString &action, const QString &data = QStringLiteral("{}"))
{
    return QStringLiteral(R"({"id":"1","platform":"android","source":"android","type":"%1","action":"%2",)"
                          R"("sender":{"uuid":"android"},"data":%3})")
        .arg(type, action, data)
        .toUtf8();
}

// Gives one entry per message, in order of arrival. A payload without an action adds an empty
// string instead of being skipped, so an unexpected message still breaks the comparison with the
// expected list.
QStringList actions(const QList<WatchedMessage> &messages)
{
    QStringList out;
    static const QRegularExpression re(QStringLiteral("\"action\":\"([^\"]*)\""));
    for (const WatchedMessage &m : messages)
        out << re.match(QString::fromUtf8(m.payload)).captured(1);
    return out;
}

} // namespace

// The cases share one broker, one settings file and one registry directory, while each builds its
// own link under the same client id. What a case leaves behind in these has to be undone by init()
// or by the case itself.
class TestServiceLink : public QObject
{
    Q_OBJECT
private:
    // Holds the settings, the registry, the recorder scripts and their logs for the whole run. It
    // is not emptied between cases, so each case needs log names of its own.
    QTemporaryDir m_tmp;
    MosquittoFixture m_broker;
    QString m_desktopName;

    // Gives a link that is connected and has its picture subscription logged by the broker. Cases
    // that publish to the link start here, because an ordinary MQTT message sent before the
    // subscription exists is not delivered later.
    std::unique_ptr<MqttBusiness> connectedLink(bool withAndroid = true)
    {
        auto link = std::make_unique<MqttBusiness>(QStringLiteral("127.0.0.1"));
        if (withAndroid)
            link->setAndroidMac(A);
        // On failure the macro leaves its function with a plain return, which would not compile in
        // a function that returns a pointer. The lambda takes that return: the failure is
        // recorded, and the helper still goes on to return the link.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), 10000); }();
        if (withAndroid)
            link->subscribeAndroidStatus();
        waitSubscribed(kPicIn);
        return link;
    }
    // Reads subscriptions from the broker's log, since the link's own word would not prove that
    // the broker has them. The closing newline makes the topic match to its end. The count covers
    // matching lines so far, so a caller that wants a fresh subscription asks for one more than it
    // has seen.
    bool waitSubscribed(const QString &topic, int count = 1)
    {
        const QString line = kId + QStringLiteral(" 0 ") + topic + QLatin1Char('\n');
        return QTest::qWaitFor([&] { return m_broker.logCount(line) >= count; }, 10000);
    }
    void install(int row, const QString &key, const QString &path)
    {
        // The key alone decides where the path is stored; the row number only shows at the call
        // which table row is meant.
        Q_UNUSED(row)
        Registry::setValue(kAppPaths + key, QStringLiteral("Name"), path);
    }

private Q_SLOTS:
    // The settings file and the registry directory are redirected before anything is written or a
    // link is built, so the cases work on the temporary directory. The broker has to be up before
    // its port can go into the settings.
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        AppSettings::setSettingsFilePath(m_tmp.filePath("HMMessageCenter.ini"));
        Registry::setDirectory(m_tmp.filePath("registry"));
        QVERIFY(m_broker.start());
        // A desktop process name of this test's own: another test's desktop never silences it.
        m_desktopName = QStringLiteral("LumoraT%1").arg(QCoreApplication::applicationPid());
        // Each name is split at its first slash: "Mqtt/brokerPort" becomes group "Mqtt" and key
        // "brokerPort".
        for (const auto &kv : QList<QPair<QString, QString>>{{"BindAndroid/windowsMac", W},
                                                             {"Mqtt/brokerPort", QString::number(m_broker.port())},
                                                             {"Mqtt/reconnectMs", "300"},
                                                             {"Service/desktopProcess", m_desktopName}})
            AppSettings::writeIniValue(kv.first.section('/', 0, 0), kv.first.section('/', 1), kv.second);
    }

    // Qt Test runs this before each case and also before each data row, so the rows of compass()
    // and publishes() start from the same state too.
    void init()
    {
        if (!m_broker.isRunning())
            QVERIFY(m_broker.restart());
        // Drops the programs installed by earlier rows. Without it "booth missing" would find the
        // HmVisualizer entry that "booth" wrote, and start it instead of answering noApp.
        Registry::removeKey(QString::fromLatin1(Registry::kAppPathsKey));
        // Each case hears only its own link's presence.
        m_broker.clearRetained(kStatus);
    }

    void presence()
    {
        // The watch has to be listening before the link exists, as the constructor alone sets the
        // connection going and the first "on" follows from it.
        MqttWatch watch(m_broker, kStatus);
        QVERIFY(watch.ready());
        auto link = std::make_unique<MqttBusiness>(QStringLiteral("127.0.0.1"));
        QSignalSpy states(link.get(), &MqttBusiness::signalMqttStateChange);
        QVERIFY(watch.waitFor(kStatus));
        QVERIFY(golden("status", "on", "{}").match(QString::fromUtf8(watch.on(kStatus).first().payload)).hasMatch());
        QVERIFY(m_broker.readOne(kStatus, 5, true).contains(R"("action":"on")"));
        // State 2 goes with a standing connection; reconnectsAfterBrokerRestart() sees 0 when it
        // is lost and 2 once it is back.
        QTRY_VERIFY(states.contains({2}));
        QCOMPARE(link->getClientId(), kId);
        const QString log = m_broker.log();
        // Mosquitto logs the protocol, the clean-session flag and the keepalive after a client's
        // id, and a will's retain flag and QoS in a second pair of brackets. These are settled at
        // connection time and cannot be read from the payloads, hence the look into the log.
        QVERIFY(log.contains("as " + kId + " (p2, c1, k4)"));
        QVERIFY(log.contains("(r1, q2)"));
        QVERIFY(waitSubscribed(kCompassIn));
        QVERIFY(waitSubscribed(kPicIn));
        // The Android side's status only once its MAC is known.
        QVERIFY(!m_broker.log().contains(kId + " 0 " + kAndroidStatus));
        // The MAC becomes the last part of topics such as kCompassOut, where a slash would add a
        // level and # is the MQTT wildcard. Such a text has to be refused before any topic is
        // built from it.
        QVERIFY(!link->setAndroidMac("0A:1B:2C:3D:4E:5F/#"));
        QVERIFY(link->setAndroidMac(A));
        link->subscribeAndroidStatus();
        QVERIFY(waitSubscribed(kAndroidStatus));
    }

    void reconnectsAfterBrokerRestart()
    {
        auto link = connectedLink();
        QVERIFY(waitSubscribed(kAndroidStatus));
        // Taken before the restart, so that the wait below for one more line can only be met by a
        // subscription made afterwards.
        const int subscribed = m_broker.logCount(kId + " 0 " + kCompassIn + "\n");
        QSignalSpy off(link.get(), &MqttBusiness::signalAndroidOff);
        QSignalSpy states(link.get(), &MqttBusiness::signalMqttStateChange);
        QVERIFY(m_broker.restart());
        // Losing the broker also counts as losing the Android side. This wait has to come before
        // the one for isConnected(), which could otherwise still be true from the old connection
        // and pass at once.
        QTRY_VERIFY_WITH_TIMEOUT(off.count() >= 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), 10000);
        QVERIFY(states.contains({0}) && states.last() == QVariantList{2});
        QVERIFY(waitSubscribed(kCompassIn, subscribed + 1));
        // The case never calls subscribeAndroidStatus() again: the second line must come from the
        // link renewing this subscription by itself after it reconnects.
        QVERIFY(waitSubscribed(kAndroidStatus, 2));
        QVERIFY(m_broker.readOne(kStatus, 5, true).contains(R"("action":"on")"));
    }

    void publishes_data()
    {
        // "what" picks the call in the switch of publishes(). The data column is the exact text
        // expected on the wire, including the four spaces after the brace, because golden()
        // escapes it and does not parse it.
        QTest::addColumn<int>("what");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("retained");
        QTest::newRow("serial use") << 0 << kSerialPort << "SerialPort" << "use" << R"({    "androidIp": "127.0.0.2"})"
                                    << true;
        QTest::newRow("serial unUse") << 1 << kSerialPort << "SerialPort" << "unUse" << R"({    "androidIp": ""})"
                                      << true;
        QTest::newRow("picture answer") << 2 << kPicOut << "annotatPic" << "answer"
                                        << R"({    "taskId": 1711600000000})" << false;
        QTest::newRow("picture finish") << 3 << kPicOut << "annotatPic" << "finish"
                                        << R"({    "taskId": 1711600000000})" << false;
        QTest::newRow("no app") << 4 << kCompassOut << "noApp" << "OPEN_BOOTH" << "{}" << false;
    }
    void publishes()
    {
        QFETCH(int, what);
        QFETCH(QString, topic);
        QFETCH(QString, type);
        QFETCH(QString, action);
        QFETCH(QString, data);
        QFETCH(bool, retained);
        auto link = connectedLink();
        // Three of the messages are not retained and reach only those already subscribed, so the
        // watch must be ready before the link sends.
        MqttWatch watch(m_broker, topic);
        QVERIFY(watch.ready());
        switch (what) {
        case 0: link->sendSerialPortState("use", "127.0.0.2"); break;
        case 1: link->sendSerialPortState("unUse", QString()); break;
        case 2: link->sendAnnotatPicAnswer(1711600000000LL); break;
        case 3: link->sendAnnotatPicFinish(1711600000000LL); break;
        case 4: link->sendNoApp("OPEN_BOOTH"); break;
        }
        QVERIFY(watch.waitFor(topic));
        const QString payload = QString::fromUtf8(watch.on(topic).first().payload);
        QVERIFY2(golden(type, action, data).match(payload).hasMatch(), qPrintable(payload));
        // A reader that comes after the message still gets it only if the broker retained it, so
        // an empty result stands for "not retained".
        QCOMPARE(!m_broker.readOne(topic, 2, true).isEmpty(), retained);
        // Both serial rows use one topic. A "use" left retained would be the first message the
        // watch of the "unUse" row receives, and first() would compare the wrong one.
        m_broker.clearRetained(topic);
    }

    // Each row: the word, the App Paths row it starts (or -1), whether that row is installed,
    // and what the started program was given.
    void compass_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("installed");
        // One entry per start, in the recorder's form: each argument in square brackets, so an
        // empty string is a start without arguments. Two empty strings are two starts.
        QTest::addColumn<QStringList>("runs");
        QTest::newRow("whiteboard") << "OPEN_WHITEBOARD" << "HmInkpad" << true << QStringList{""};
        QTest::newRow("booth") << "OPEN_BOOTH" << "HmVisualizer" << true << QStringList{""};
        QTest::newRow("recording") << "OPEN_SCREEN_RECORDING" << "HMLessonCast" << true << QStringList{""};
        QTest::newRow("transfer") << "OPEN_SCREEN_TRANSFER" << "HmMirrorHub" << true << QStringList{""};
        // The desktop's own single-instance rule makes the second start hand over.
        QTest::newRow("lumora twice") << "OPEN_LUMORA" << "Lumora2" << true << QStringList{"", ""};
        QTest::newRow("booth missing") << "OPEN_BOOTH" << "HmVisualizer" << false << QStringList{};
        QTest::newRow("lumora missing") << "OPEN_LUMORA" << "Lumora2" << false << QStringList{};
    }
    void compass()
    {
        QFETCH(QString, word);
        QFETCH(QString, key);
        QFETCH(bool, installed);
        QFETCH(QStringList, runs);
        auto link = connectedLink();
        // Named after the data row, since the recorder adds to its log and rows sharing one would
        // see each other's starts.
        const QString log = m_tmp.filePath(QStringLiteral("%1.log").arg(QTest::currentDataTag()));
        if (installed)
            install(0, key, writeRecorder(m_tmp.filePath(key + ".sh"), log));
        MqttWatch watch(m_broker, kCompassOut);
        QVERIFY(watch.ready());
        QVERIFY(m_broker.publish(kCompassIn, peer("compass", word)));
        if (installed) {
            QTRY_COMPARE_WITH_TIMEOUT(readLines(log), runs, 10000);
        } else {
            // Each start that finds nothing says so.
            const int starts = word == QLatin1String("OPEN_LUMORA") ? 2 : 1;
            // waitFor() returns once the expected number is there; the comparison of the whole
            // list then also catches an answer too many or one with another word.
            QVERIFY(watch.waitFor(kCompassOut, starts, 10000));
            QStringList expected;
            for (int i = 0; i < starts; ++i)
                expected << word;
            QCOMPARE(actions(watch.on(kCompassOut)), expected);
            QVERIFY(golden("noApp", word, "{}").match(QString::fromUtf8(watch.on(kCompassOut).first().payload)).hasMatch());
        }
    }

    // Words that do nothing, and a file that is not a program, leave the next noApp the first
    // thing the Android side hears.
    void quietWords()
    {
        auto link = connectedLink();
        const QString log = m_tmp.filePath("quiet.log");
        const QString document = m_tmp.filePath("notes.txt");
        QFile f(document);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The content is a working script that would leave the log behind if anything ran it. Only
        // the missing execute permission marks it as no program, and the last check of the case
        // relies on that.
        f.write("#!/bin/sh\necho started >> '" + log.toUtf8() + "'\n");
        f.close();
        install(0, "HmInkpad", document); // readable, not executable
        MqttWatch watch(m_broker, kCompassOut);
        QVERIFY(watch.ready());
        for (const char *word : {"OPEN_WIFI", "CLOSE_WIFI", "OPEN_BLUETOOTH", "CLOSE_BLUETOOTH", "RESET",
                                 "SET_VOLUME", "MULTITASKING", "open_booth", "SOMETHING_ELSE"})
            QVERIFY(m_broker.publish(kCompassIn, peer("compass", word)));
        // A known word is not enough: the type has to be "compass" as well. Text that is not JSON
        // must be dropped without ending the link, which still has to answer the two messages
        // below.
        QVERIFY(m_broker.publish(kCompassIn, peer("notCompass", "OPEN_BOOTH")));
        QVERIFY(m_broker.publish(kCompassIn, "not json"));
        // These two do get a noApp, the first because its entry is not executable, the second
        // because it has no entry. Being sent last they mark the end: an answer to any earlier
        // message would stand in front of them in the list.
        QVERIFY(m_broker.publish(kCompassIn, peer("compass", "OPEN_WHITEBOARD")));
        QVERIFY(m_broker.publish(kCompassIn, peer("compass", "OPEN_SCREEN_TRANSFER")));
        QVERIFY(watch.waitFor(kCompassOut, 2, 10000));
        QCOMPARE(actions(watch.on(kCompassOut)), (QStringList{"OPEN_WHITEBOARD", "OPEN_SCREEN_TRANSFER"}));
        QVERIFY(!QFile::exists(log));
    }

    void startSiblingRules()
    {
        auto link = connectedLink();
        const QString log = m_tmp.filePath("rules.log");
        // The fleet panel gets exactly "-autorun".
        install(6, "HmFleetPanel", writeRecorder(m_tmp.filePath("fleet.sh"), log));
        link->startSiblingApp(6, "X");
        QTRY_COMPARE(readLines(log), QStringList{"[-autorun]"});
        // A desktop entry runs its Exec line as arguments, never through a shell.
        const QString entry = m_tmp.filePath("booth.desktop");
        const QString script = writeRecorder(m_tmp.filePath("booth.sh"), log);
        QFile f(entry);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The quoted path is the program and the rest its arguments: --camera stays as it is, "a
        // b" is one argument without its quotes, %U is dropped, and ;id is passed on as text where
        // a shell would have run it as a command.
        f.write("[Desktop Entry]\nType=Application\nName=Booth\nExec=\"" + script.toUtf8() +
                "\" --camera \"a b\" %U ;id\n");
        f.close();
        install(1, "HmVisualizer", entry);
        link->startSiblingApp(1, "OPEN_BOOTH");
        // Both programs write to one log, so the line from the fleet panel still stands first.
        QTRY_COMPARE(readLines(log), (QStringList{"[-autorun]", "[--camera][a b][;id]"}));
        // Outside the table nothing runs and nothing is answered.
        link->startSiblingApp(8, "X");
        link->startSiblingApp(-1, "X");
        QCOMPARE(readLines(log).size(), 2);
    }

    // The hotspot switcher and the camera run without blocking the link; a repeated command
    // while the first run still goes starts no second one.
    void hotspotAndCameraRunConfiguredPrograms()
    {
        auto link = connectedLink();
        const QString log = m_tmp.filePath("tools.log");
        // A name of this test's own, so its runs can be counted.
        const QString name = QStringLiteral("TetherS%1").arg(QCoreApplication::applicationPid());
        const QString hotspot = m_tmp.filePath(name);
        QFile f(hotspot);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The sleep keeps the first run alive while the command is repeated. If the script ended
        // at once, a second start would be allowed and the case would show nothing.
        f.write("#!/bin/sh\necho \"hotspot $*\" >> '" + log.toUtf8() + "'\nsleep 30\n");
        f.close();
        QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
        service::PublicUtils::setHotspotProgram(hotspot);
        AppSettings::writeIniValue("Compass", "cameraProgram", writeRecorder(m_tmp.filePath("camera"), log));
        QVERIFY(m_broker.publish(kCompassIn, peer("compass", "OPEN_HOTSPOT")));
        QTRY_COMPARE(readLines(log), QStringList{"hotspot open"});
        QVERIFY(m_broker.publish(kCompassIn, peer("compass", "OPEN_HOTSPOT")));
        QVERIFY(m_broker.publish(kCompassIn, peer("compass", "OPEN_WINDOWS_CAMERA")));
        // The camera command is sent after the repeated hotspot command, so its empty line also
        // marks that the repeat has been dealt with. A second start would show as another "hotspot
        // open" line.
        QTRY_COMPARE(readLines(log), (QStringList{"hotspot open", ""}));
        QCOMPARE(ProcessList::pidsOf(name).size(), 1);
        link.reset(); // ends the run it started
        // The wait is far shorter than the script's 30 seconds of sleep, so the process can only
        // be gone because the link's end stopped it.
        QTRY_VERIFY(ProcessList::pidsOf(name).isEmpty());
        // The program path is static and the camera setting lies in the shared file; both would
        // outlive this case, so they are emptied again.
        service::PublicUtils::setHotspotProgram(QString());
        AppSettings::writeIniValue("Compass", "cameraProgram", QString());
    }

    void pictureAsks_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<qlonglong>("taskId");
        QTest::addColumn<int>("type");
        QTest::newRow("number") << R"({"taskId":1711600000000,"type":1})" << 1711600000000LL << 1;
        QTest::newRow("digits") << R"({"taskId":"1711600000123","type":2})" << 1711600000123LL << 2;
        // The two fields are read differently. Digits in quotes are accepted as a taskId, as in
        // the row above, but a quoted type is not converted: "2" arrives as 0.
        QTest::newRow("type as text") << R"({"taskId":5,"type":"2"})" << 5LL << 0;
        // An ask without a taskId is still passed on, with 0 in its place.
        QTest::newRow("no taskId") << R"({"type":0})" << 0LL << 0;
    }
    void pictureAsks()
    {
        QFETCH(QString, data);
        QFETCH(qlonglong, taskId);
        QFETCH(int, type);
        auto link = connectedLink();
        QSignalSpy asks(link.get(), &MqttBusiness::signalAnnotatSavePath);
        // Carries the same data as the ask but another action. Were it taken for one, the count
        // below would go past 1.
        QVERIFY(m_broker.publish(kPicIn, peer("annotatPic", "answer", data))); // not an ask
        QVERIFY(m_broker.publish(kPicIn, peer("annotatPic", "ask", data)));
        QTRY_COMPARE(asks.count(), 1);
        QCOMPARE(asks.first().at(0).toLongLong(), taskId);
        QCOMPARE(asks.first().at(1).toInt(), type);
    }

    // While a process of the desktop's name runs, compass commands and picture asks are the
    // desktop's; the Android side's status is still followed.
    void desktopRunningLeavesCommandsToIt()
    {
        auto link = connectedLink();
        QSignalSpy asks(link.get(), &MqttBusiness::signalAnnotatSavePath);
        QSignalSpy on(link.get(), &MqttBusiness::signalAndroidOn);
        MqttWatch watch(m_broker, kCompassOut);
        QVERIFY(watch.ready());

        const QString dummy = m_tmp.filePath(m_desktopName);
        // The link goes by the process name alone, so a copy of sleep under the configured name is
        // enough to stand for the desktop.
        QVERIFY(QFile::copy("/bin/sleep", dummy));
        QProcess desktop;
        desktop.start(dummy, {"600"});
        QVERIFY(desktop.waitForStarted());
        QTRY_VERIFY(ProcessList::isRunning(m_desktopName));

        QVERIFY(m_broker.publish(kCompassIn, peer("compass", "OPEN_BOOTH")));
        QVERIFY(m_broker.publish(kPicIn, peer("annotatPic", "ask", R"({"taskId":7,"type":0})")));
        // Sent last on purpose: once the status has arrived, the two commands before it have had
        // their turn, and their silence means they were left alone rather than not yet delivered.
        QVERIFY(m_broker.publish(kAndroidStatus, peer("status", "on")));
        QTRY_COMPARE(on.count(), 1);
        QVERIFY(service::PublicUtils::getInstance()->isAndroidConnected());

        desktop.kill();
        QVERIFY(desktop.waitForFinished());
        QTRY_VERIFY(!ProcessList::isRunning(m_desktopName));
        // Word and taskId differ from the first round, OPEN_BOOTH and 7. A command that was only
        // held back while the desktop ran would show up in the lists below. Nothing is installed
        // here, so a command that is carried out shows as a noApp.
        QVERIFY(m_broker.publish(kCompassIn, peer("compass", "OPEN_SCREEN_RECORDING")));
        QVERIFY(m_broker.publish(kPicIn, peer("annotatPic", "ask", R"({"taskId":8,"type":0})")));
        QVERIFY(watch.waitFor(kCompassOut, 1, 10000));
        QTRY_COMPARE(asks.count(), 1);
        QCOMPARE(actions(watch.on(kCompassOut)), QStringList{"OPEN_SCREEN_RECORDING"});
        QCOMPARE(asks.first().at(0).toLongLong(), 8LL);
    }

    void androidStatus()
    {
        auto link = connectedLink();
        QSignalSpy on(link.get(), &MqttBusiness::signalAndroidOn);
        QSignalSpy off(link.get(), &MqttBusiness::signalAndroidOff);
        QVERIFY(waitSubscribed(kAndroidStatus));
        QVERIFY(m_broker.publish(kAndroidStatus, peer("status", "off")));
        // Has the right action but the wrong type. If it counted, signalAndroidOn would come
        // twice, once for this and once for the real status after it.
        QVERIFY(m_broker.publish(kAndroidStatus, peer("compass", "on")));
        QVERIFY(m_broker.publish(kAndroidStatus, peer("status", "on")));
        QTRY_COMPARE(on.count(), 1);
        QCOMPARE(off.count(), 1);
    }

    void cleanEndSaysOff()
    {
        MqttWatch watch(m_broker, kStatus);
        QVERIFY(watch.ready());
        auto link = connectedLink();
        QSignalSpy off(link.get(), &MqttBusiness::signalAndroidOff);
        link.reset();
        // Compared without waiting: the signal has to come from within the link's destruction, as
        // nothing is left to send it afterwards.
        QCOMPARE(off.count(), 1);
        QVERIFY(watch.waitFor(kStatus, 2));
        QCOMPARE(actions(watch.on(kStatus)), (QStringList{"on", "off"}));
        QVERIFY(m_broker.readOne(kStatus, 5, true).contains(R"("action":"off")"));
        // After a proper DISCONNECT an MQTT broker discards the client's will, so the "off" seen
        // above was published by the link itself.
        QTRY_VERIFY(m_broker.log().contains("Received DISCONNECT from " + kId));
    }
};

QTEST_GUILESS_MAIN(TestServiceLink)
#include "tst_servicelink.moc"
