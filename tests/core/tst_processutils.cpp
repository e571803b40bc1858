/*
 * Checks how the desktop starts sibling programs, the local broker and Android apps, kills a
 * process by pid and opens resource pages. Outside effects are redirected to where they can be
 * read back: scripts that log their arguments, a URL recorder, a registry directory and a startup
 * sender that fills m_startupRequests. initTestCase sets up the directories and the sender once,
 * init resets registrations, settings and user state before every row, and cleanup kills the
 * processes a row started. Cases that replace the startup sender must put the recording one back
 * themselves, because init does not.
 */
#include "app/Globals.h"
#include "core/AppSettings.h"
#include "core/CloudSettings.h"
#include "core/Notifier.h"
#include "core/PublicUtils.h"
#include "core/ui/Toast.h"
#include "messaging/MqttBusiness.h"
#include "platform/ProcessList.h"
#include "platform/Registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "support/MosquittoFixture.h"
#include "support/ProgramRecorder.h"
#include "support/UrlRecorder.h"

namespace
{

// Ends in a backslash so that a program's key name can be appended directly.
const QString AppPaths = QString::fromLatin1(Registry::kAppPathsKey) + QLatin1Char('\\');

// Receives what the desktop would be asked to open.

QStringList g_captured;
QtMessageHandler g_testHandler = nullptr;
// Keeps the message and then passes it on, so it still reaches the usual test output. Installing
// the handler makes it active before its predecessor is stored in g_testHandler, hence the null
// check.
void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_captured.append(message);
    if (g_testHandler)
        g_testHandler(type, context, message);
}

} // namespace

class TestProcessUtils : public QObject
{
    Q_OBJECT
private:
    // Root of the scripts, logs, settings and registry used here; it is deleted together with the
    // test object.
    QTemporaryDir m_tmp;
    // The folder name contains a blank on purpose: a program path that was split at blanks would
    // fail to start from here.
    QString m_blankDir;
    // Processes that did start and have to be killed and deleted by stopFixtures.
    QList<QProcess *> m_fixtures;
    // Packages handed to the recording sender, in the order of the calls.
    QList<QString> m_startupRequests;

    // A copy of sleep running under the given name, as a process list shows it.
    QProcess *startNamedProcess(const QString &name)
    {
        const QString exe = m_tmp.filePath(name);
        // A copy left by an earlier row is used again, since QFile::copy refuses to overwrite.
        if (!QFile::exists(exe) && !QFile::copy(QStringLiteral("/bin/sleep"), exe))
            return nullptr;
        // Having the test object as parent, a process that fails to start is still deleted in the
        // end although it never enters m_fixtures.
        auto *p = new QProcess(this);
        p->start(exe, {QStringLiteral("60")});
        if (!p->waitForStarted(5000))
            return nullptr;
        m_fixtures.append(p);
        return p;
    }
    // Waiting after the kill lets each process be reaped before its QProcess is deleted, as
    // destroying one that still runs gives a warning. A process that a test has already killed
    // passes through without harm.
    void stopFixtures()
    {
        for (QProcess *p : qAsConst(m_fixtures)) {
            p->kill();
            p->waitForFinished(5000);
            delete p;
        }
        m_fixtures.clear();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        m_blankDir = m_tmp.filePath(QStringLiteral("program files"));
        QVERIFY(QDir().mkpath(m_blankDir));
        // The registry and settings paths must be redirected before any case runs, because init
        // already removes keys and the settings file through them.
        Registry::setDirectory(m_tmp.filePath(QStringLiteral("registry")));
        AppSettings::setSettingsFilePath(m_tmp.filePath(QStringLiteral("Lumora2.ini")));
        ProcessUtils::setAndroidStartupSender([this](const QString &pkg) { m_startupRequests.append(pkg); });
    }
    // Puts every row at the same start: nothing registered, no settings file, signed out and
    // Android not connected. A case that needs more sets it up itself.
    void init()
    {
        m_startupRequests.clear();
        Registry::removeKey(QString::fromLatin1(Registry::kAppPathsKey));
        QFile::remove(AppSettings::settingsFilePath());
        PublicUtils::getInstance()->clearUserInfo();
        PublicUtils::getInstance()->setAndroidConnected(false);
    }
    void cleanup() { stopFixtures(); }

    void launcherTable()
    {
        const auto &t = ProcessUtils::recommendAppLaunchTable();
        // The order matters as much as the content, because launchSiblingApp picks its program by
        // row index.
        QCOMPARE(t.size(), 7);
        const char *keys[] = {"HmSmartDesk", "HmFarLink",    "HmLectureVault", "HmInkpad",
                              "HmMirrorHub", "HmVisualizer", "HmLessonCast"};
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(QString::fromLatin1(t.at(i).appPathsKey), QString::fromLatin1(keys[i]));
            QCOMPARE(QString::fromLatin1(t.at(i).exeName), QString::fromLatin1(keys[i]) + QStringLiteral(".exe"));
        }
    }

    void launcherPassesIdentity_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("expected");
        // The recorder puts each argument in brackets. The password with its blank, semicolon and
        // $(id) has to arrive as one untouched argument, which shows that no shell took part.
        QTest::newRow("signed in") << 3 << true << "[teacher01][p@ss word;$(id)]";
        // Signed out, the program still gets both arguments, so their positions never shift.
        QTest::newRow("signed out gives two empty arguments") << 0 << false << "[][]";
        QTest::newRow("last row") << 6 << true << "[teacher01][p@ss word;$(id)]";
    }
    void launcherPassesIdentity()
    {
        QFETCH(int, index);
        QFETCH(bool, signedIn);
        QFETCH(QString, expected);
        // The row's tag is part of the log name, so no row can read what another one logged.
        const QString log = m_tmp.filePath(QStringLiteral("sibling-%1.log").arg(QTest::currentDataTag()));
        const QString script = writeRecorder(m_blankDir + QStringLiteral("/sibling %1.sh").arg(index), log);
        QVERIFY(!script.isEmpty());
        const char *key = ProcessUtils::recommendAppLaunchTable().at(index).appPathsKey;
        // The launcher finds the program through the Name value below the row's key, so
        // registering the script there makes it the program to start.
        Registry::setValue(AppPaths + QLatin1String(key), QStringLiteral("Name"), script);
        if (signedIn)
            PublicUtils::getInstance()->setUserInfo("tok", "uuid", "Teacher", "teacher01", "p@ss word;$(id)", "nick",
                                                    "e", "m", "h", false);
        QVERIFY(PublicUtils::launchSiblingApp(nullptr, index));
        // The script runs as a separate process and writes its log some time after the launch call
        // has returned, hence the polling.
        QTRY_COMPARE(readLines(log), QStringList{expected});
    }

    void launcherRefuses_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("registered"); // "-" for no value at all
        QTest::newRow("no value") << 1 << "-";
        QTest::newRow("empty value") << 1 << "";
        QTest::newRow("deleted executable") << 2 << "deleted";
        QTest::newRow("a folder") << 2 << "folder";
        QTest::newRow("index below the table") << -1 << "script";
        QTest::newRow("index past the table") << 7 << "script";
    }
    void launcherRefuses()
    {
        QFETCH(int, index);
        QFETCH(QString, registered);
        const QString log = m_tmp.filePath(QStringLiteral("refused.log"));
        QFile::remove(log);
        const QString script = writeRecorder(m_blankDir + QStringLiteral("/refused.sh"), log);
        QString value = registered;
        // Turns the row's keyword into a real value; "-" and the empty string stay as they are.
        // For "deleted" the script is copied and removed again, giving a path that was valid a
        // moment ago.
        if (registered == QLatin1String("deleted")) {
            value = m_blankDir + QStringLiteral("/gone.sh");
            QVERIFY(QFile::copy(script, value));
            QVERIFY(QFile::remove(value));
        } else if (registered == QLatin1String("folder")) {
            value = m_blankDir;
        } else if (registered == QLatin1String("script")) {
            value = script;
        }
        // Out of range, every row is registered: a clamped index would find one.
        const auto &table = ProcessUtils::recommendAppLaunchTable();
        // Index 2 registers row 2 alone, index 7 or -1 registers all seven rows, and "-" registers
        // nothing.
        if (registered != QLatin1String("-"))
            for (int row = 0; row < table.size(); ++row)
                if (index < 0 || index >= table.size() || row == index)
                    Registry::setValue(AppPaths + QLatin1String(table.at(row).appPathsKey), QStringLiteral("Name"),
                                       value);
        QVERIFY(!PublicUtils::launchSiblingApp(nullptr, index));
        // The log was removed before the call, so finding it now would mean the script ran.
        QVERIFY(!QFile::exists(log));
    }

    // The full program path is the name of the registry value, and the lookup compares its file
    // name with the one asked for. The unrelated first entry shows that the search goes past
    // values that do not match.
    void compatStore()
    {
        const QString store = QString::fromLatin1(Registry::kCompatStoreKey);
        Registry::removeKey(store);
        Registry::setValue(store, QStringLiteral("/opt/Other/Tool.exe"), QStringLiteral("x"));
        Registry::setValue(store, QStringLiteral("/opt/Hm Inkpad/HmInkpad.exe"), QStringLiteral("x"));
        QCOMPARE(PublicUtils::findCompatStorePath(QStringLiteral("HmInkpad.exe")),
                 QStringLiteral("/opt/Hm Inkpad/HmInkpad.exe"));
        QCOMPARE(PublicUtils::findCompatStorePath(QStringLiteral("hminkpad.exe")), QString()); // case counts
        QCOMPARE(PublicUtils::findCompatStorePath(QStringLiteral("HmFarLink.exe")), QString());
        // init clears only the app paths key, so this one has to be cleaned up here.
        Registry::removeKey(store);
    }

    void brokerStart_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("running"); // process name running beside, "" for none
        QTest::addColumn<bool>("started");
        QTest::newRow("installed, no broker running") << true << "" << true;
        QTest::newRow("service not installed") << false << "" << false;
        QTest::newRow("broker already running") << true << "same" << false;
        QTest::newRow("a name differing only in case does not count") << true << "upper" << true;
    }
    // Runs startLocalBroker twice, first under the row's conditions and then under conditions that
    // must lead to a start. The log therefore holds two lines if the first call started the broker
    // and only the marker line if it did not.
    void brokerStart()
    {
        QFETCH(bool, installed);
        QFETCH(QString, running);
        QFETCH(bool, started);
        // A random name keeps the check for a running broker from matching a process left by
        // another row or test run.
        const QString name = QStringLiteral("fakebrk-%1").arg(QRandomGenerator::global()->bounded(10000, 99999));
        const QString serviceDir = m_tmp.filePath(QStringLiteral("message center %1").arg(name));
        QVERIFY(QDir().mkpath(serviceDir));
        // The file is created empty, since the recorder script only logs the path it is given and
        // never reads it.
        QFile conf(serviceDir + QStringLiteral("/mosquitto.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.close();
        const QString log = m_tmp.filePath(name + QStringLiteral(".log"));
        const QString script = writeRecorder(m_blankDir + QStringLiteral("/broker start.sh"), log);
        // The settings name both the program to start, here the recorder, and the process whose
        // presence means that a broker is already running.
        AppSettings::writeIniValue(ProcessUtils::kBrokerGroup, ProcessUtils::kBrokerProgramKey, script);
        AppSettings::writeIniValue(ProcessUtils::kBrokerGroup, ProcessUtils::kBrokerProcessKey, name);
        const QString serviceKey = AppPaths + QLatin1String(ProcessUtils::kMessageCenterKey);
        if (installed)
            Registry::setValue(serviceKey, QStringLiteral("Path"), serviceDir);
        if (running == QLatin1String("same"))
            QVERIFY(startNamedProcess(name));
        else if (running == QLatin1String("upper"))
            QVERIFY(startNamedProcess(name.toUpper()));
        // Waits until the process list shows the fixture, so that startLocalBroker can't look too
        // early and miss it.
        if (!running.isEmpty())
            QTRY_VERIFY(ProcessList::isRunning(running == QLatin1String("same") ? name : name.toUpper()));

        PublicUtils::startLocalBroker();

        // A second start that must happen shows when the first one would have been written.
        Registry::setValue(serviceKey, QStringLiteral("Path"), serviceDir);
        // No process has this name, so the second start is not held back even in the row where a
        // broker seems to run already.
        AppSettings::writeIniValue(ProcessUtils::kBrokerGroup, ProcessUtils::kBrokerProcessKey, name + "-x");
        // With a configuration file set, the second call's arguments differ from those of the
        // first, which took mosquitto.conf from the service directory.
        AppSettings::writeIniValue(ProcessUtils::kBrokerGroup, ProcessUtils::kBrokerConfigKey,
                                   QStringLiteral("marker.conf"));
        PublicUtils::startLocalBroker();
        const QString marker = QStringLiteral("[-c][marker.conf][-d]");
        QTRY_VERIFY(readLines(log).contains(marker));
        QStringList expected;
        if (started)
            expected << QStringLiteral("[-c][%1/mosquitto.conf][-d]").arg(serviceDir);
        expected << marker;
        // Comparing the whole list also catches a start that happened twice or with other
        // arguments.
        QCOMPARE(readLines(log), expected);
    }

    void androidApp_data()
    {
        QTest::addColumn<bool>("connectedAtCall");
        QTest::addColumn<int>("connectAfterMs"); // -1: never
        QTest::addColumn<QString>("package");
        QTest::addColumn<bool>("sendsAtOnce");
        QTest::addColumn<bool>("sendsLater");
        QTest::addColumn<bool>("toasts");
        QTest::newRow("connected: at once") << true << -1 << "com.hm.whiteboard" << true << false << false;
        // The link comes up 200 ms after the call, so the first look finds it down and the later
        // retry finds it up.
        QTest::newRow("comes up in time") << false << 200 << "com.hm.whiteboard" << false << true << false;
        QTest::newRow("never comes up") << false << -1 << "com.hm.whiteboard" << false << false << true;
        // An empty package skips the wait for the link: it is sent although Android is not
        // connected, and no toast follows.
        QTest::newRow("empty package goes at once") << false << -1 << "" << true << false << false;
    }
    void androidApp()
    {
        QFETCH(bool, connectedAtCall);
        QFETCH(int, connectAfterMs);
        QFETCH(QString, package);
        QFETCH(bool, sendsAtOnce);
        QFETCH(bool, sendsLater);
        QFETCH(bool, toasts);
        auto *context = PublicUtils::getInstance();
        context->setAndroidConnected(connectedAtCall);
        Toast toast;
        // Watches the notifier's signal and not the widget, so the area and text of each request
        // can be checked as well as their number.
        QSignalSpy shown(Notifier::instance(), &Notifier::signalToast);
        const QRect area(10, 20, 300, 200);
        if (connectAfterMs >= 0)
            QTimer::singleShot(connectAfterMs, context, [context] { context->setAndroidConnected(true); });
        QElapsedTimer clock;
        clock.start();
        bool settled = false;
        // Fires 150 ms after the retry is due. Only then does a missing message or toast prove
        // anything, so the final counts wait for it.
        QTimer::singleShot(ProcessUtils::kAndroidRetryMs + 150, this, [&settled] { settled = true; });

        PublicUtils::startAndroidApp(area, &toast, package);
        // No event loop has run since the call, so only a message sent directly can be in the list
        // yet.
        QCOMPARE(m_startupRequests, sendsAtOnce ? QStringList{package} : QStringList{});
        if (sendsLater) {
            QTRY_COMPARE(m_startupRequests, QStringList{package});
            // The message has to wait for the retry and not go out as soon as the link comes up at
            // 200 ms. The 30 ms allow for a timer that fires slightly early.
            QVERIFY2(clock.elapsed() >= ProcessUtils::kAndroidRetryMs - 30,
                     qPrintable(QString::number(clock.elapsed())));
        }
        QTRY_VERIFY(settled);
        // Exactly one message in the rows that send, so a retry that sends again after an
        // immediate message would fail here.
        QCOMPARE(m_startupRequests.size(), sendsAtOnce || sendsLater ? 1 : 0);
        QCOMPARE(shown.count(), toasts ? 1 : 0);
        if (toasts) {
            QCOMPARE(shown.at(0).at(0).toRect(), area);
            QCOMPARE(shown.at(0).at(1).toString(), QStringLiteral("Android未连通"));
        }
    }

    // Covers a retry that has nowhere to show its toast: one toast is deleted while the retry is
    // pending, the other call never had one. With the link down throughout, neither a toast
    // request nor a startup message may result.
    void androidAppToastGone()
    {
        QSignalSpy shown(Notifier::instance(), &Notifier::signalToast);
        auto *toast = new Toast;
        bool settled = false;
        PublicUtils::startAndroidApp(QRect(0, 0, 100, 100), toast, QStringLiteral("com.hm.x"));
        PublicUtils::startAndroidApp(QRect(0, 0, 100, 100), nullptr, QStringLiteral("com.hm.y"));
        delete toast;
        QTimer::singleShot(ProcessUtils::kAndroidRetryMs + 150, this, [&settled] { settled = true; });
        QTRY_VERIFY(settled);
        QCOMPARE(shown.count(), 0);
        QVERIFY(m_startupRequests.isEmpty());
    }

    void androidAppWithoutLink()
    {
        // The program's own sender goes to the desktop's link, and there is none yet.
        connectCoreHooks();
        // Marked as connected so that the call goes straight to the sender, the part under test,
        // instead of waiting for a retry.
        PublicUtils::getInstance()->setAndroidConnected(true);
        QVERIFY(!PublicUtils::getInstance()->getMqttBusiness());
        PublicUtils::startAndroidApp(QRect(), nullptr, QStringLiteral("com.hm.x"));
        // connectCoreHooks has replaced the recording sender, and later cases depend on it, so it
        // is put back here.
        ProcessUtils::setAndroidStartupSender([this](const QString &pkg) { m_startupRequests.append(pkg); });
        QVERIFY(m_startupRequests.isEmpty());
    }

    void androidAppThroughTheDesktopLink()
    {
        const QString pcMac = QStringLiteral("00:E0:4C:68:01:23");
        const QString androidMac = QStringLiteral("0A:1B:2C:3D:4E:5F");
        MosquittoFixture broker;
        QVERIFY(broker.start());
        // Neither the desktop's MAC nor the broker's port is passed to the link, so both settings
        // must be written before it is created.
        AppSettings::writeIniValue(QStringLiteral("BindAndroid"), QStringLiteral("windowsMac"), pcMac);
        AppSettings::writeIniValue(QStringLiteral("Mqtt"), QStringLiteral("brokerPort"),
                                   QString::number(broker.port()));
        MqttWatch watch(broker, QStringLiteral("/edu/dsf/cmd/#"));
        // The watcher has to be subscribed before anything is sent, because a broker does not keep
        // ordinary messages for subscribers that come later.
        QVERIFY(watch.ready());
        MqttBusiness link;
        QVERIFY(link.setAndroidMac(androidMac));
        QTRY_VERIFY_WITH_TIMEOUT(link.isConnected(), 10000);
        auto *context = PublicUtils::getInstance();
        // The context now points to a local object, so the pointer must be taken back before this
        // function returns.
        context->setMqttBusiness(&link);
        context->setAndroidConnected(true);
        connectCoreHooks();

        PublicUtils::startAndroidApp(QRect(), nullptr, QStringLiteral("com.example.paint"));

        const QString topic = QStringLiteral("/edu/dsf/cmd/") + androidMac;
        // The result is only stored here. A failing QVERIFY returns at once and would skip the two
        // lines that drop the local link and restore the recording sender.
        const bool seen = watch.waitFor(topic);
        context->setMqttBusiness(nullptr);
        ProcessUtils::setAndroidStartupSender([this](const QString &pkg) { m_startupRequests.append(pkg); });
        QVERIFY(seen);
        const QList<WatchedMessage> sent = watch.on(topic);
        QCOMPARE(sent.size(), 1);
        // The text is matched with the blank after the colon, so the check depends on the
        // payload's JSON layout as well as its content.
        QVERIFY2(sent.first().payload.contains("\"startup\"") &&
                     sent.first().payload.contains("\"packagename\": \"com.example.paint\""),
                 sent.first().payload.constData());
    }

    void killByPid_data()
    {
        QTest::addColumn<QString>("form"); // %1 is the fixture's pid
        QTest::addColumn<bool>("kills");
        QTest::newRow("plain pid") << "%1" << true;
        QTest::newRow("leading blank") << " %1" << false;
        QTest::newRow("trailing blank") << "%1 " << false;
        QTest::newRow("plus sign") << "+%1" << false;
        QTest::newRow("negative") << "-%1" << false;
        QTest::newRow("with letters") << "%1x" << false;
        // The whole text must be a number; reading only the leading digits would accept this row
        // and kill the fixture.
        QTest::newRow("a command after it") << "%1 & true" << false;
        // To the POSIX kill call, 0 means the caller's own process group and -1 every process it
        // may signal, so these must be refused and not passed on.
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("minus one") << "-1" << false;
        QTest::newRow("empty") << "" << false;
    }
    void killByPid()
    {
        QFETCH(QString, form);
        QFETCH(bool, kills);
        QProcess *victim = startNamedProcess(QStringLiteral("kill-fixture"));
        QVERIFY(victim);
        // QProcess::finished is overloaded in Qt 5, so the wanted signature has to be named.
        QSignalSpy finished(victim, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
        // The pid is filled in only where the form has a place for it, since QString::arg warns
        // when there is none.
        PublicUtils::killProcess(form.contains(QLatin1String("%1")) ? form.arg(victim->processId()) : form);
        if (kills) {
            QVERIFY(finished.wait(5000));
            // CrashExit shows that a signal ended the process; the sleep running out would give a
            // normal exit.
            QCOMPARE(victim->exitStatus(), QProcess::CrashExit);
        } else {
            // The fixture sleeps for 60 seconds, so an end within these 300 ms could only come
            // from the call.
            QVERIFY(!finished.wait(300));
        }
    }

    void resources_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("webRoot");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<bool>("toasts");
        const QString home = QUrl::fromLocalFile(QDir::homePath()).toString();
        QTest::newRow("cloud resources signed out") << false << 5 << ""
                                                    << "" << true;
        QTest::newRow("teacher resources signed out") << false << 6 << ""
                                                      << "" << true;
        // The trailing slash of the root must be gone before the page path is added, or the
        // address would contain a double one.
        QTest::newRow("cloud resources") << true << 5 << "https://127.0.0.1:18443/"
                                         << "https://127.0.0.1:18443/tutornest/#/group/cloudres?key=tk.A-1_z" << false;
        QTest::newRow("teacher resources")
            << true << 6 << "https://127.0.0.1:18443"
            << "https://127.0.0.1:18443/tutornest/#/front/teacherResources?key=tk.A-1_z" << false;
        // The "-" makes the test set only the gateway address, so the root has to be derived from
        // it: the path /gateway is dropped.
        QTest::newRow("root from the gateway")
            << true << 5 << "-"
            << "https://127.0.0.1:18444/tutornest/#/group/cloudres?key=tk.A-1_z" << false;
        // The home folder and the recycle bin need no account, so they open while signed out,
        // without a token in the address.
        QTest::newRow("files while signed out") << false << 9 << "" << home << false;
        QTest::newRow("recycle bin") << false << 10 << ""
                                     << "trash:///" << false;
        // An unknown type does nothing at all: no address is opened and no toast asked for, even
        // when signed in.
        QTest::newRow("other type") << true << 7 << ""
                                    << "" << false;
    }
    void resources()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, type);
        QFETCH(QString, webRoot);
        QFETCH(QString, opened);
        QFETCH(bool, toasts);
        UrlRecorder recorder({QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("file"),
                              QStringLiteral("trash")});
        // Three cases: "-" sets the gateway only, other text sets the web root, and an empty
        // string leaves both unset.
        if (webRoot == QLatin1String("-"))
            AppSettings::writeIniValue(CloudSettings::kGroup, CloudSettings::kGatewayKey,
                                       QStringLiteral("https://127.0.0.1:18444/gateway"));
        else if (!webRoot.isEmpty())
            AppSettings::writeIniValue(CloudSettings::kGroup, ProcessUtils::kWebRootKey, webRoot);
        if (signedIn)
            PublicUtils::getInstance()->setUserInfo("tk.A-1_z", "u", "n", "user", "pw", "k", "e", "m", "h", false);
        Toast toast;
        QSignalSpy shown(Notifier::instance(), &Notifier::signalToast);

        // Every row runs twice, with a toast and without. A page that opens is therefore recorded
        // twice, while the request to sign in is counted once, because the second call has no
        // toast to use.
        PublicUtils::openResource(QRect(1, 2, 3, 4), &toast, type);
        PublicUtils::openResource(QRect(1, 2, 3, 4), nullptr, type); // no toast without one

        QList<QUrl> expected;
        if (!opened.isEmpty())
            expected << QUrl(opened) << QUrl(opened);
        // Where the row expects no page, this list is empty, and the comparison proves that
        // nothing was opened.
        QCOMPARE(recorder.urls, expected);
        QCOMPARE(shown.count(), toasts ? 1 : 0);
        if (toasts)
            QCOMPARE(shown.at(0).at(1).toString(), QStringLiteral("请先登录禾朗学堂"));
    }

    void resourceTokenStaysInsideTheQuery()
    {
        QCOMPARE(ProcessUtils::resourcePageUrl(5, QStringLiteral("https://h"), QStringLiteral("a&b#c/d")),
                 QStringLiteral("https://h/tutornest/#/group/cloudres?key=a%26b%23c%2Fd"));
        // Type 9 opens a local folder and has no portal page, so the result is empty and the token
        // goes nowhere.
        QCOMPARE(ProcessUtils::resourcePageUrl(9, QStringLiteral("https://h"), QStringLiteral("t")), QString());
    }

    void resourceTokenNeverLogged()
    {
        UrlRecorder recorder({QStringLiteral("https")});
        recorder.logIt = true; // stands for Qt's own warning when no browser is found
        AppSettings::writeIniValue(CloudSettings::kGroup, ProcessUtils::kWebRootKey,
                                   QStringLiteral("https://127.0.0.1:18443"));
        PublicUtils::getInstance()->setUserInfo("secret-token-42", "u", "n", "user", "pw", "k", "e", "m", "h", false);
        g_captured.clear();
        // Installed only for the two messages that matter and removed before the checks, so the
        // expected count of two is not disturbed by setup or by later output.
        g_testHandler = qInstallMessageHandler(capture);
        PublicUtils::openResource(QRect(), nullptr, 6);
        qWarning("after %s", "secret-token-42"); // the mask ends with the call
        qInstallMessageHandler(g_testHandler);
        QCOMPARE(recorder.urls.size(), 1);
        QCOMPARE(g_captured.size(), 2);
        QVERIFY(!g_captured.at(0).contains(QLatin1String("secret-token-42")));
        // The page address itself stays readable in the message; just the token after "key=" is
        // replaced.
        QVERIFY(g_captured.at(0).contains(QLatin1String("teacherResources?key=***")));
        QCOMPARE(g_captured.at(1), QStringLiteral("after secret-token-42"));
    }
};

QTEST_MAIN(TestProcessUtils)
#include "tst_processutils.moc"
