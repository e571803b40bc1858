// The desktop's Android link against a real mosquitto and lumora-board: presence, reconnection,
// every outgoing request byte for byte, every incoming kind (commands and bad input are in
// mqttbusiness_commands.cpp).
#include "mqttbusiness_fixture.h"

#include <atomic>

// Qt's object hooks (the table debugging tools use): every QObject made and destroyed.
extern quintptr Q_CORE_EXPORT qtHookData[];

namespace {

// Positions in Qt's hook table: entry 3 is called from the QObject constructor and entry 4 from
// its destructor. Qt declares its own names for them in a private header.
enum { kHookAddQObject = 3, kHookRemoveQObject = 4 };
// Atomic because the hooks run in whichever thread makes or destroys the object. It holds a
// difference since the last reset, so it can drop below zero when objects older than the reset are
// destroyed.
std::atomic<int> liveObjects{0};
// Runs inside the QObject constructor, so it must not create a QObject itself, or it would call
// itself without end. The object is not fully built yet, and its pointer is left alone.
void objectAdded(QObject *)
{
    ++liveObjects;
}
void objectRemoved(QObject *)
{
    --liveObjects;
}

} // namespace

// Builds the world all tests share: settings, broker, storage, TCP listener and one board. The
// order is fixed by what each step needs: the broker's port is known only after it starts, and the
// board needs the broker and both ports.
void TestMqttBusiness::initTestCase()
{
    QVERIFY(tmp.isValid());
    // QSignalSpy stores signal arguments as QVariants, and queued connections copy them by type,
    // so both argument types must be registered before a spy or a queued receiver meets them.
    qRegisterMetaType<DirInfoList>();
    qRegisterMetaType<AndroidAppInfo *>();
    // The settings path has to be redirected before the first writeIniValue, so that the values
    // below land in the temporary directory.
    AppSettings::setSettingsFilePath(tmp.filePath(QStringLiteral("Lumora2.ini")));
    Registry::setDirectory(tmp.filePath(QStringLiteral("registry")));
    QVERIFY(broker.start());
    AppSettings::writeIniValue(QStringLiteral("BindAndroid"), QStringLiteral("windowsMac"), W);
    AppSettings::writeIniValue(QStringLiteral("Mqtt"), QStringLiteral("brokerPort"), QString::number(broker.port()));
    // A retry every 300 ms keeps the reconnection tests short. Their time limits, such as the 1500
    // ms of silence in destructorSignalsOffOnce, are chosen with this value in mind.
    AppSettings::writeIniValue(QStringLiteral("Mqtt"), QStringLiteral("reconnectMs"), QStringLiteral("300"));

    storage = tmp.filePath(QStringLiteral("storage"));
    // "list/" is only listed; requests of other tests change the rest of the storage
    QDir().mkpath(storage + QStringLiteral("/list/课件"));
    QFile f(storage + QStringLiteral("/list/批注.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Five bytes: dirListings expects a size of 5 and a sort size of -5, and
    // copyToWindowsReportsProgress looks for this text in the stream.
    f.write("hello");
    f.close();
    QVERIFY(stream.listen(QHostAddress::LocalHost, 0));
    // Binding to port 0 lets the system choose a free port. The inner scope closes the probe
    // again, so that the number is free for the board to bind.
    quint16 udpPort;
    {
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        udpPort = probe.localPort();
    }
    board = std::make_unique<BoardFixture>(
        broker, storage,
        QStringList{QStringLiteral("--mac"), A, QStringLiteral("--pc-mac"), W, QStringLiteral("--tcp-port"),
                    QString::number(stream.serverPort()), QStringLiteral("--udp-port"), QString::number(udpPort)});
    QVERIFY(board->waitConnected());
}

// Runs before each test and each table row. A test that failed between stopping and restarting the
// broker leaves it down, so it is brought back here. Sign-in data and the connected flag live in a
// singleton and would otherwise carry over, for example from the signed-in row of requests.
void TestMqttBusiness::init()
{
    if (!broker.isRunning())
        QVERIFY(broker.restart());
    PublicUtils::getInstance()->clearUserInfo();
    PublicUtils::getInstance()->setAndroidConnected(false);
}

// A broker hands a retained message to each new subscriber, so one left on this topic would reach
// the next test's link as if it had just been sent.
void TestMqttBusiness::cleanup()
{
    broker.clearRetained(QStringLiteral("/edu/dsf/cmd/SerialPort/") + W);
}

// The log mark is set before the link exists, so that waitSubscribed sees this link's
// subscriptions and none from earlier tests. The link starts connecting by itself, so callers must
// wait for isConnected. The host given here is not used: the tests rely on the link reaching the
// local broker regardless. Without withAndroid, the link has no board MAC and does not follow the
// Android status.
std::unique_ptr<MqttBusiness> TestMqttBusiness::makeLink(bool withAndroid)
{
    markLog();
    auto link = std::make_unique<MqttBusiness>(QStringLiteral("ignored.example"));
    if (withAndroid) {
        link->setAndroidMac(A);
        link->subscribeAndroidStatus();
    }
    return link;
}

// Looks for mosquitto's subscription line, made of client id, QoS and topic, in the part of the
// log after the last markLog. The newline belongs to the search text, because without it a topic
// would also match longer topics that begin with it.
bool TestMqttBusiness::waitSubscribed(const QString &topic, int count)
{
    const QString line = kId + QStringLiteral(" 0 ") + topic + QLatin1Char('\n');
    return QTest::qWaitFor([&] { return broker.log().mid(m_logMark).count(line) >= count; }, 10000);
}

void TestMqttBusiness::presenceAndSubscriptions()
{
    // The broker's log keeps growing over the whole run, so subscriptions of earlier links under
    // the same client id are counted first and stepped over below.
    const int before = broker.logCount(kId + QStringLiteral(" 0 /edu/dsf/appinfo/") + W + QLatin1Char('\n'));
    auto link = makeLink();
    QTRY_VERIFY(link->isConnected());
    QCOMPARE(link->getClientId(), kId);
    QVERIFY(matches(broker.readOne(kStatusTopic, 5, true), golden("status", "on", "{}")));
    QVERIFY(waitSubscribed(QStringLiteral("/edu/dsf/android/status")));

    // the seven per-PC topics in order, then the Android status
    const QStringList order{QStringLiteral("/edu/dsf/appinfo/"),     QStringLiteral("/edu/dsf/dirinfo/"),
                            QStringLiteral("/edu/dsf/datatransfer/"), QStringLiteral("/edu/dsf/filepass/"),
                            QStringLiteral("/edu/dsf/cmd/compass/"),  QStringLiteral("/edu/dsf/cmd/annotat/pic/"),
                            QStringLiteral("/edu/dsf/cmd/SerialPort/")};
    const QString log = broker.log();
    int at = 0;
    // Steps to the appinfo line of this link. With two earlier ones the loop runs three times and
    // stops at the third; searching from at + 1 keeps it from finding the same line again.
    for (int i = 0; i < before + 1; ++i)
        at = log.indexOf(kId + QStringLiteral(" 0 /edu/dsf/appinfo/") + W + QLatin1Char('\n'), at + 1);
    QVERIFY(at > 0);
    for (const QString &t : order) {
        // The search starts at the current position itself, because the first topic in the list is
        // the very line the loop above stopped at.
        const int next = log.indexOf(kId + QStringLiteral(" 0 ") + t + W + QLatin1Char('\n'), at);
        QVERIFY2(next >= at, qPrintable(t));
        at = next;
    }
    QVERIFY(log.indexOf(kId + QStringLiteral(" 0 /edu/dsf/android/status\n"), at) > at);
    // the link never listens to the Android side's own command topic
    QVERIFY(!log.contains(kId + QStringLiteral(" 0 /edu/dsf/cmd/") + W + QLatin1Char('\n')));
}

// Checks that a reconnection repeats the whole start-up exactly once: one retained "on", one
// subscription per topic, and the Android status among them although nobody asks for it again.
void TestMqttBusiness::brokerRestartGivesOneOnAndResubscribes()
{
    auto link = makeLink();
    QTRY_VERIFY(link->isConnected());
    QVERIFY(waitSubscribed(QStringLiteral("/edu/dsf/android/status")));
    QSignalSpy off(link.get(), &MqttBusiness::signalAndroidOff);
    QSignalSpy on(link.get(), &MqttBusiness::signalAndroidOn);

    broker.stop();
    // Taken once the broker is down, so everything after this offset belongs to the second
    // connection.
    const int logBefore = broker.log().size();
    QTRY_VERIFY_WITH_TIMEOUT(!link->isConnected(), 15000);
    QVERIFY(off.size() >= 1); // the break, and one more for each failed attempt meanwhile
    QVERIFY(broker.restart());
    QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), 10000);

    // In mosquitto's log this reads as not a duplicate, QoS 2 and retained. The text stops at "m"
    // because the message number that follows varies.
    const QString onPublish = QStringLiteral("Received PUBLISH from %1 (d0, q2, r1, m").arg(kId);
    QTRY_VERIFY_WITH_TIMEOUT(
        broker.log().mid(logBefore).contains(kId + QStringLiteral(" 0 /edu/dsf/android/status\n")), 10000);
    // the board came back too and its retained "on" reaches the link through the new subscription
    QTRY_VERIFY_WITH_TIMEOUT(on.size() >= 1, 10000);
    // The copy is taken only after the Android status line has appeared. That subscription comes
    // last, so the per-PC ones are already in the log and can be counted.
    const QString after = broker.log().mid(logBefore);
    QCOMPARE(after.count(onPublish), 1);
    for (const QString &t : {QStringLiteral("/edu/dsf/appinfo/"), QStringLiteral("/edu/dsf/dirinfo/"),
                             QStringLiteral("/edu/dsf/datatransfer/"), QStringLiteral("/edu/dsf/filepass/"),
                             QStringLiteral("/edu/dsf/cmd/compass/"), QStringLiteral("/edu/dsf/cmd/annotat/pic/"),
                             QStringLiteral("/edu/dsf/cmd/SerialPort/")})
        QCOMPARE(after.count(kId + QStringLiteral(" 0 ") + t + W + QLatin1Char('\n')), 1);
    QCOMPARE(after.count(kId + QStringLiteral(" 0 /edu/dsf/android/status\n")), 1);
    QVERIFY(matches(broker.readOne(kStatusTopic, 5, true), golden("status", "on", "{}")));
}

// A link created while no broker answers must behave like one that lost its connection: it reports
// a break for each failed attempt, keeps trying, and then announces itself and subscribes as
// usual.
void TestMqttBusiness::brokerDownAtStart()
{
    broker.stop();
    auto link = makeLink();
    QSignalSpy off(link.get(), &MqttBusiness::signalAndroidOff);
    // every failed attempt is a break, and the link keeps trying
    QTRY_VERIFY_WITH_TIMEOUT(off.size() >= 3, 10000);
    QVERIFY(!link->isConnected());
    QVERIFY(broker.restart());
    QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), 10000);
    QVERIFY(matches(broker.readOne(kStatusTopic, 5, true), golden("status", "on", "{}")));
    QVERIFY(waitSubscribed(QStringLiteral("/edu/dsf/android/status")));
}

void TestMqttBusiness::androidStatusBeforeConnection()
{
    broker.stop();
    // Built by hand instead of with makeLink, so that the mark can be set after the early
    // subscribe call, while the broker is still down. What waitSubscribed finds then comes from
    // the later connection.
    auto link = std::make_unique<MqttBusiness>();
    QVERIFY(link->setAndroidMac(A));
    link->subscribeAndroidStatus(); // not connected: remembered for the connection
    markLog();
    QVERIFY(broker.restart());
    QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), 10000);
    QVERIFY(waitSubscribed(QStringLiteral("/edu/dsf/android/status")));
}

void TestMqttBusiness::cleanQuitLeavesRetainedOff()
{
    auto link = makeLink();
    QTRY_VERIFY(link->isConnected());
    QVERIFY(matches(broker.readOne(kStatusTopic, 5, true), golden("status", "on", "{}")));
    // Destroying the link sends a proper DISCONNECT, upon which the broker discards the will. The
    // retained "off" read below must therefore have been published by the link itself before it
    // left.
    link.reset();
    QTRY_VERIFY(broker.log().contains(QStringLiteral("Client %1 disconnected.").arg(kId)));
    QVERIFY(matches(broker.readOne(kStatusTopic, 5, true), golden("status", "off", "{}")));
}

// The client id follows the PC's MAC at each connection, and the sender record of every message
// with it.
void TestMqttBusiness::senderFollowsNewMacAfterABreak()
{
    auto link = makeLink(false);
    QTRY_VERIFY(link->isConnected());
    const QString id2 = QStringLiteral("00E04C680199_viveridurede");
    // Changing the setting does not touch the running connection: the id is derived again when the
    // link next connects, which the takeover below forces.
    AppSettings::writeIniValue(QStringLiteral("BindAndroid"), QStringLiteral("windowsMac"),
                               QStringLiteral("00:E0:4C:68:01:99"));
    // A failing QVERIFY returns from the function at once, so the old MAC is put back by a guard.
    // Later tests build their topics and client id from it.
    const auto restore = qScopeGuard(
        [] { AppSettings::writeIniValue(QStringLiteral("BindAndroid"), QStringLiteral("windowsMac"), W); });
    // A client taking over the link's id ends the link's connection; the link connects again.
    MqttClient takeover;
    // MQTT allows one connection per client id, so the broker drops the link when this client
    // connects under the same one. As the link returns under its new id, the two do not keep
    // throwing each other out.
    takeover.setHostname(broker.host());
    takeover.setPort(broker.port());
    takeover.setClientId(kId);
    takeover.connectToHost();
    QTRY_VERIFY_WITH_TIMEOUT(link->isConnected() && link->getClientId() == id2, 15000);
    // The golden() patterns used elsewhere do not fit the changed client id, so the pattern is
    // spelled out here. It is anchored at both ends, and only the message id may vary: 13 digits,
    // the first not zero.
    const QRegularExpression on(QRegularExpression::anchoredPattern(
        QStringLiteral(R"(\{"id":"[1-9][0-9]{12}",)") +
        QRegularExpression::escape(QStringLiteral(R"("platform":"windows","source":"pc","type":"status","action":"on",)"
                                                  R"("sender":{"uuid":")") +
                                   id2 +
                                   QStringLiteral(R"(","name":"Teacher","username":"Teacher","nickname":"Teacher",)"
                                                  R"("avatar":""},"data":{}})"))));
    QVERIFY(matches(broker.readOne(QStringLiteral("/edu/dsf/bs/status/") + id2, 5, true), on));
}

void TestMqttBusiness::killedProcessLeavesWillOff()
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child gets the same settings file and registry directory as this process. It therefore
    // reaches the same broker and uses the same client id, and so the same status topic.
    env.insert(QStringLiteral("LUMORA_SETTINGS_FILE"), AppSettings::settingsFilePath());
    env.insert(QStringLiteral("LUMORA_REGISTRY_DIR"), Registry::directory());
    child.setProcessEnvironment(env);
    // Starts this test program again; main() sees the argument and runs a bare link instead of the
    // tests.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--link-child")});
    QVERIFY(child.waitForStarted());
    // Reading the output also consumes it, so "CONNECTED" is seen by one poll only. The retained
    // status is the second way to notice the connection, and the next check requires it in any
    // case.
    QTRY_VERIFY_WITH_TIMEOUT(child.readAllStandardOutput().contains("CONNECTED") ||
                                 matches(broker.readOne(kStatusTopic, 1, true), golden("status", "on", "{}")),
                             10000);
    QVERIFY(matches(broker.readOne(kStatusTopic, 5, true), golden("status", "on", "{}")));
    child.kill(); // SIGKILL: no DISCONNECT, no retained "off" of its own
    QVERIFY(child.waitForFinished());
    // The broker publishes the will once it notices the broken connection, which takes a moment,
    // so the retained status is read repeatedly until it has changed from "on" to "off".
    QTRY_VERIFY_WITH_TIMEOUT(matches(broker.readOne(kStatusTopic, 2, true), golden("status", "off", "{}")), 15000);
}

void TestMqttBusiness::destructorSignalsOffOnce()
{
    auto link = makeLink();
    QTRY_VERIFY(link->isConnected());
    // The spy is an object of its own and outlives the link, so it still counts a signal emitted
    // from within the link's destructor.
    QSignalSpy off(link.get(), &MqttBusiness::signalAndroidOff);
    // Counts the broker's log lines about this client id connecting. The log is cumulative, so
    // only growth beyond this number would betray a new connection.
    const int connects = broker.logCount(QStringLiteral("as %1 (").arg(kId));
    link.reset();
    QCOMPARE(off.size(), 1);
    // no reconnection is scheduled by the ended link (tests retry every 300 ms)
    QVERIFY(!QTest::qWaitFor([&] { return broker.logCount(QStringLiteral("as %1 (").arg(kId)) > connects; }, 1500));
}

// Each row pairs one sending call with the exact topic and payload it must produce. The expected
// data keep their spacing and have the keys in alphabetical order, so any change in how a request
// is serialised shows up here.
void TestMqttBusiness::requests_data()
{
    using Op = std::function<void(MqttBusiness *)>;
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("signedIn");

    // The table holds only an index into this list, because a std::function is no ready-made
    // column type. The list is a member so that it outlives this function and requests() can call
    // the entry.
    QList<Op> &ops = m_ops;
    ops.clear();
    auto row = [&](const char *name, Op op, const QString &topic, const QString &type, const QString &action,
                   const QString &data, bool signedIn = false) {
        // The call is stored first, so its index is the new size minus one: the first row gets 0,
        // the second 1.
        ops.append(std::move(op));
        QTest::newRow(name) << int(ops.size() - 1) << topic << type << action << data << signedIn;
    };
    const qint64 task = 1711600000123LL;
    const QString dt = QStringLiteral("/edu/dsf/datatransfer/") + A;
    const QString cmd = QStringLiteral("/edu/dsf/cmd/") + A;
    row("dirinfo get", [](MqttBusiness *l) { l->sendDirInfoGet(kRoot); }, QStringLiteral("/edu/dsf/dirinfo/") + A,
        "dirinfo", "get", R"({    "path": "/storage/emulated/0/"})");
    row("dirinfo search", [](MqttBusiness *l) { l->sendDirInfoSearch(kRoot, QStringLiteral("课件")); },
        QStringLiteral("/edu/dsf/dirinfo/") + A, "dirinfo", "search",
        R"({    "key": "课件",    "path": "/storage/emulated/0/"})");
    row("a2a", [=](MqttBusiness *l) { l->sendDataTransferA2a(task, kRoot + "a.txt", kRoot + "b/"); }, dt,
        "datatransfer", "a2a",
        R"({    "destpath": "/storage/emulated/0/b/",    "srcpath": "/storage/emulated/0/a.txt",    "taskid": 1711600000123})");
    row("a2w", [=](MqttBusiness *l) { l->sendDataTransferA2w(task, kRoot + "批注.txt"); }, dt, "datatransfer", "a2w",
        R"({    "datapath": "/storage/emulated/0/批注.txt",    "taskid": 1711600000123})");
    // 5000000000 is more than 32 bits can hold, so the row fails if the size is narrowed on the
    // way. Signed out, name and mobile are sent as empty strings and not left out.
    row("w2a signed out", [=](MqttBusiness *l) { l->sendDataTransferW2a(3, 5000000000LL, kRoot, task); }, dt,
        "datatransfer", "w2a",
        R"({    "datasize": 5000000000,    "filecount": 3,    "mobile": "",    "name": "",    "savepath": "/storage/emulated/0/",    "taskid": 1711600000123})");
    // The name expected here is the sixth argument of setUserInfo in requests(), "王老师", and not
    // the third, "王".
    row("w2a signed in", [=](MqttBusiness *l) { l->sendDataTransferW2a(1, 500, kRoot, task); }, dt, "datatransfer",
        "w2a",
        R"({    "datasize": 500,    "filecount": 1,    "mobile": "13800000000",    "name": "王老师",    "savepath": "/storage/emulated/0/",    "taskid": 1711600000123})",
        true);
    row("open", [](MqttBusiness *l) { l->sendCmd(QStringLiteral("open"), {{QStringLiteral("path"), kRoot + "a.txt"}}); },
        cmd, "cmd", "open", R"({    "path": "/storage/emulated/0/a.txt"})");
    row("new folder",
        [](MqttBusiness *l) {
            l->sendCmd(QStringLiteral("new"), {{QStringLiteral("name"), QStringLiteral("新建文件夹")},
                                               {QStringLiteral("type"), QStringLiteral("dir")},
                                               {QStringLiteral("path"), kRoot}});
        },
        cmd, "cmd", "new", R"({    "name": "新建文件夹",    "path": "/storage/emulated/0/",    "type": "dir"})");
    // sendCmd passes the JSON types on as it gets them: a task id given as a string stays quoted,
    // while the a2a and a2w rows send the same id as a number.
    row("interrupt with string id",
        [=](MqttBusiness *l) { l->sendCmd(QStringLiteral("interrupt"), {{QStringLiteral("taskid"), QString::number(task)}}); },
        cmd, "cmd", "interrupt", R"({    "taskid": "1711600000123"})");
    // The key is "taskId" here but "taskid" in the copy requests. The spelling differs from
    // request to request and is part of the wire format, so it must not be unified on one side
    // only.
    row("install", [=](MqttBusiness *l) { l->sendCmdInstall(task, QStringLiteral("/home/t/应用.apk"), 1024); }, cmd,
        "cmd", "install", R"({    "apkname": "/home/t/应用.apk",    "apksize": 1024,    "taskId": 1711600000123})");
    row("startup", [](MqttBusiness *l) { l->sendCmdStartup(QStringLiteral("com.example.paint")); }, cmd, "cmd",
        "startup", R"({    "packagename": "com.example.paint"})");
    // An app the board does not list: its list stays as the app-list case expects it.
    row("uninstall", [](MqttBusiness *l) { l->sendCmdUninstall(QStringLiteral("com.example.gone")); }, cmd, "cmd",
        "uninstall", R"({    "packagename": "com.example.gone"})");
    row("noApp", [](MqttBusiness *l) { l->sendNoApp(QStringLiteral("OPEN_BOOTH")); },
        QStringLiteral("/edu/dsf/cmd/compass/") + A, "noApp", "OPEN_BOOTH", "{}");
    // Fast-pass messages go to the phone whose MAC is passed with each call, not to the board set
    // by setAndroidMac.
    row("fastpass answer", [](MqttBusiness *l) { l->sendFastPassAnswer(P, 1, 42); },
        QStringLiteral("/edu/dsf/filepass/") + P, "fastpass", "answer", R"({    "answerType": 1,    "taskId": 42})");
    row("fastpass cancel", [](MqttBusiness *l) { l->sendFastPassCancel(42, P, 2); },
        QStringLiteral("/edu/dsf/filepass/") + P, "fastpass", "cancelPass", R"({    "filePosition": 2,    "taskid": 42})");
    row("pictures answer", [](MqttBusiness *l) { l->sendAnnotatPicAnswer(1711600000000LL); },
        QStringLiteral("/edu/dsf/cmd/annotat/pic/") + A, "annotatPic", "answer", R"({    "taskId": 1711600000000})");
    row("pictures finish", [](MqttBusiness *l) { l->sendAnnotatPicFinish(1711600000000LL); },
        QStringLiteral("/edu/dsf/cmd/annotat/pic/") + A, "annotatPic", "finish", R"({    "taskId": 1711600000000})");
}

void TestMqttBusiness::requests()
{
    QFETCH(int, op);
    QFETCH(QString, topic);
    QFETCH(QString, type);
    QFETCH(QString, action);
    QFETCH(QString, data);
    QFETCH(bool, signedIn);
    // init() signs the user out before every row, so the sign-in does not leak into the rows after
    // this one.
    if (signedIn)
        PublicUtils::getInstance()->setUserInfo(QStringLiteral("tok"), QStringLiteral("u1"), QStringLiteral("王"),
                                                QStringLiteral("13800000000"), QStringLiteral("secret"),
                                                QStringLiteral("王老师"), QString(), QString(), QString(), false);
    auto link = makeLink();
    QTRY_VERIFY(link->isConnected());
    // Requests are not retained, so the watcher must have its subscription confirmed before the
    // call is made; a message sent earlier would be lost to it.
    MqttWatch watch(broker, QStringLiteral("/edu/dsf/#"));
    QVERIFY(watch.ready());
    m_ops.at(op)(link.get());
    QVERIFY(watch.waitFor(topic));
    const WatchedMessage m = watch.on(topic).first();
    QVERIFY2(matches(m.payload, golden(type, action, data)), m.payload.constData());
    // A broker delivers at the lower of the published and the subscribed QoS, so receiving 2
    // proves that the link published with 2.
    QCOMPARE(m.qos, 2);
    // A retained request would be handed to the board again each time it subscribes, and the
    // action would be repeated.
    QVERIFY(!m.retained);
}

void TestMqttBusiness::requestsDroppedWhileDisconnected()
{
    broker.stop();
    auto link = makeLink();
    // Both calls are made while the broker is down. They must vanish without a trace, because a
    // request carried out after a later reconnection would come as a surprise to the user.
    link->sendDirInfoGet(QStringLiteral("/storage/emulated/0/dropped/"));
    link->sendNoApp(QStringLiteral("OPEN_BOOTH"));
    QVERIFY(broker.restart());
    MqttWatch watch(broker, QStringLiteral("/edu/dsf/#"));
    QVERIFY(watch.ready());
    QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), 10000);
    link->sendDirInfoGet(QStringLiteral("/storage/emulated/0/after/"));
    QVERIFY(watch.waitFor(QStringLiteral("/edu/dsf/dirinfo/") + A));
    const QList<WatchedMessage> got = watch.on(QStringLiteral("/edu/dsf/dirinfo/") + A);
    // Had the earlier request been queued, it would have gone out on the same topic before this
    // one, and the count would be 2.
    QCOMPARE(got.size(), 1);
    QVERIFY(got.at(0).payload.contains("/after/"));
    QVERIFY(watch.on(QStringLiteral("/edu/dsf/cmd/compass/") + A).isEmpty());
}

void TestMqttBusiness::refusedMacs()
{
    auto link = makeLink();
    QTRY_VERIFY(link->isConnected());
    // The MAC becomes the last part of a topic, where "+" and "#" are wildcards. The list also
    // holds one that is a byte short and an empty one.
    for (const QString &bad : {QStringLiteral("0A:1B:2C:3D:4E:5F/#"), QStringLiteral("+"), QStringLiteral("#"),
                               QStringLiteral("0A:1B:2C:3D:4E"), QString()}) {
        QVERIFY(!link->setAndroidMac(bad));
        // A refused value must leave the earlier MAC in place, so that requests keep going to the
        // board chosen before.
        QCOMPARE(link->getAndroidMac(), A);
    }
    MqttWatch watch(broker, QStringLiteral("/edu/dsf/#"));
    QVERIFY(watch.ready());
    link->sendFastPassAnswer(QStringLiteral("AA:BB:CC:DD:EE:FF/../#"), 0, 1);
    link->sendFastPassCancel(1, QStringLiteral("+"), 0);
    link->sendFastPassAnswer(P, 0, 2); // the good one, after the bad ones
    QVERIFY(watch.waitFor(QStringLiteral("/edu/dsf/filepass/") + P));
    int filepass = 0;
    // Counts by prefix over everything received, so a message sent to a malformed fast-pass topic
    // would be noticed too, not only one to the phone's own topic.
    for (const WatchedMessage &m : watch.messages())
        if (m.topic.startsWith(QStringLiteral("/edu/dsf/filepass/")))
            ++filepass;
    QCOMPARE(filepass, 1);
}

void TestMqttBusiness::androidOnAndAppList()
{
    // The app list lives in a singleton and survives from test to test, so it is emptied before
    // the exact size and order are checked.
    PublicUtils::getInstance()->clearAndroidApps();
    auto link = makeLink();
    QSignalSpy on(link.get(), &MqttBusiness::signalAndroidOn);
    QSignalSpy apps(link.get(), &MqttBusiness::signalGetAnAppSuccess);
    QSignalSpy off(link.get(), &MqttBusiness::signalAndroidOff);
    // the board's retained "on" arrives with the subscription
    QTRY_VERIFY_WITH_TIMEOUT(on.size() == 1, 10000);
    QVERIFY(PublicUtils::getInstance()->isAndroidConnected());
    // The test never asks for the apps: the link sends the request on its own when the board
    // reports "on". The board prints what it receives, and the text after the second space is the
    // payload.
    QVERIFY(board->waitLine([](const QString &l) {
        return l.startsWith(QStringLiteral("RECV /edu/dsf/appinfo/") + A + QLatin1Char(' ')) &&
               golden("appinfo", "get", "{}").match(l.section(QLatin1Char(' '), 2)).hasMatch();
    }));
    QTRY_COMPARE(apps.size(), 1);
    const QList<AndroidAppInfo *> list = PublicUtils::getInstance()->getAndroidApps();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0)->getAppName(), QStringLiteral("画板"));
    QCOMPARE(list.at(0)->getPackageName(), QStringLiteral("com.example.paint"));
    QVERIFY(!list.at(0)->getIcon().isNull());
    QCOMPARE(list.at(1)->getAppName(), QStringLiteral("文件浏览"));

    // Going off and on again must give one more signal each way. The test ends with the board
    // present, as later tests expect it.
    QVERIFY(board->send(QStringLiteral("status off")));
    QTRY_COMPARE(off.size(), 1);
    QVERIFY(board->send(QStringLiteral("status on")));
    QTRY_COMPARE(on.size(), 2);
}

void TestMqttBusiness::dirListings()
{
    QStringList suffixes;
    // The folder source gives 3 by 3 pixels and the file source 5 by 5, so the size of an entry's
    // picture tells which one was used. The sources are static while this lambda refers to a local
    // list, which is why the last line of the test replaces them.
    MqttBusiness::setIconSources([] { QPixmap p(3, 3); p.fill(Qt::yellow); return p; },
                                 [&suffixes](const QString &s) {
                                     suffixes << s;
                                     QPixmap p(5, 5);
                                     p.fill(Qt::blue);
                                     return p;
                                 });
    auto link = makeLink();
    QTRY_VERIFY(link->isConnected());
    QVERIFY(waitSubscribed(QStringLiteral("/edu/dsf/android/status")));
    QSignalSpy listed(link.get(), &MqttBusiness::signalAndoidDirInfos);
    const QString listDir = kRoot + QStringLiteral("list/");
    link->sendDirInfoGet(listDir);
    QTRY_COMPARE(listed.size(), 1);
    QCOMPARE(listed.at(0).at(0).toString(), listDir);
    const auto list = listed.at(0).at(1).value<DirInfoList>();
    QCOMPARE(list.size(), 2);
    const qint64 mtime = QFileInfo(storage + QStringLiteral("/list/批注.txt")).lastModified().toMSecsSinceEpoch();
    QCOMPARE(list.at(0)->getName(), QStringLiteral("课件"));
    QCOMPARE(list.at(0)->getType(), QStringLiteral("dir"));
    // A folder's sort name is its plain name, while the file below gets ".." in front and negated
    // sort values: size 5 becomes -5. Display values stay unchanged, so sorting must use the
    // separate ones.
    QCOMPARE(list.at(0)->getSortName(), QStringLiteral("课件"));
    QCOMPARE(list.at(0)->getPath(), listDir + QStringLiteral("课件/"));
    QCOMPARE(list.at(0)->getPixmap().size(), QSize(3, 3));
    QCOMPARE(list.at(1)->getName(), QStringLiteral("批注.txt"));
    QCOMPARE(list.at(1)->getSortName(), QStringLiteral("..批注.txt"));
    QCOMPARE(list.at(1)->getSize(), 5);
    QCOMPARE(list.at(1)->getSortSize(), -5);
    QCOMPARE(list.at(1)->getTime(), mtime);
    QCOMPARE(list.at(1)->getSortTime(), -mtime);
    QCOMPARE(list.at(1)->getPixmap().size(), QSize(5, 5));
    // The suffix source is asked once, for the file only; the folder never reaches it.
    QCOMPARE(suffixes, QStringList{QStringLiteral("txt")});
    // Without a parent no other object deletes an entry, so its lifetime hangs on the lists that
    // hold it. unclaimedListingsFreed depends on this.
    for (const auto &d : list)
        QVERIFY(!d->parent());

    // an icon of its own for a file; a folder keeps the folder icon whatever it carries
    const QString png = QStringLiteral(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==");
    QSignalSpy pasted(link.get(), &MqttBusiness::signalPasteAndoidDirInfos);
    // The entries mix the forms a number can take: the task id and the first size are strings, the
    // other sizes are numbers. Both must be read, so "7" gives a size of 7.
    const QString json = QStringLiteral(
        R"({"taskId":"1711600000123","dir":"/storage/emulated/0/b/","fileList":[{"name":"x.png","type":"file","size":"7","time":1711600000000,"path":"/storage/emulated/0/b/x.png","icon":"%1"},{"name":"d","type":"dir","size":0,"time":1,"path":"/storage/emulated/0/b/d/","icon":"%1"},{"name":"bad","type":"file","size":1,"time":1,"path":"/x/bad.doc","icon":"!!!"}]})")
                             .arg(png);
    QVERIFY(board->send(QStringLiteral("send /edu/dsf/dirinfo/%1 dirinfo paste %2").arg(W, json)));
    QTRY_COMPARE(pasted.size(), 1);
    QCOMPARE(pasted.at(0).at(0).toLongLong(), 1711600000123LL);
    QCOMPARE(pasted.at(0).at(1).toString(), QStringLiteral("/storage/emulated/0/b/"));
    const auto p = pasted.at(0).at(2).value<DirInfoList>();
    QCOMPARE(p.size(), 3);
    QCOMPARE(p.at(0)->getSize(), 7);
    // 1 by 1 is the icon the entry carries itself. The folder next to it carries the same one, yet
    // shows the 3 by 3 picture of the folder source.
    QCOMPARE(p.at(0)->getPixmap().size(), QSize(1, 1));
    QCOMPARE(p.at(1)->getPixmap().size(), QSize(3, 3));
    QVERIFY(p.at(2)->getPixmap().isNull()); // not an image: the entry stays, without a picture

    QSignalSpy found(link.get(), &MqttBusiness::signalSearchDirInfos);
    link->sendDirInfoSearch(listDir, QStringLiteral("批注"));
    QTRY_COMPARE(found.size(), 1);
    const auto s = found.at(0).at(1).value<DirInfoList>();
    QCOMPARE(s.size(), 1);
    QCOMPARE(s.at(0)->getPath(), listDir + QStringLiteral("批注.txt"));
    MqttBusiness::setIconSources([] { return QPixmap(); }, [](const QString &) { return QPixmap(); });
}

// The three cases differ in who holds the listing last: the link alone, a receiver called
// directly, or an event waiting in the queue with its own copy of the list.
void TestMqttBusiness::unclaimedListingsFreed_data()
{
    QTest::addColumn<int>("receiver");
    QTest::newRow("nobody listening") << 0;
    QTest::newRow("a receiver that keeps nothing") << 1;
    QTest::newRow("a queued receiver that keeps nothing") << 2;
}

// Listings the desktop never asked for (a board, or anyone on the broker) cost nothing once
// handled: ten acks of a hundred entries leave no entry behind, counted by object lifetimes.
void TestMqttBusiness::unclaimedListingsFreed()
{
    QFETCH(int, receiver);
    auto link = makeLink();
    QTRY_VERIFY(link->isConnected());
    QVERIFY(waitSubscribed(QStringLiteral("/edu/dsf/android/status")));
    QObject context;
    int entriesSeen = 0;
    // Sender and receiver are in the same thread, so the automatic connection calls the lambda
    // directly. Its only purpose is to read each entry, which shows that entries are still alive
    // at delivery.
    if (receiver > 0)
        connect(link.get(), &MqttBusiness::signalAndoidDirInfos, &context,
                [&entriesSeen](const QString &, const DirInfoList &l) {
                    for (const auto &d : l)
                        entriesSeen += d->getName().isEmpty() ? 0 : 1;
                },
                receiver == 2 ? Qt::QueuedConnection : Qt::AutoConnection);
    // Created before the hooks are installed, so that the spy itself does not enter the count.
    QSignalSpy marker(link.get(), &MqttBusiness::signalFileProgress);

    QJsonArray entries;
    for (int i = 0; i < 100; ++i)
        entries.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("f%1.txt").arg(i)},
                                   {QStringLiteral("type"), QStringLiteral("file")},
                                   {QStringLiteral("size"), i},
                                   {QStringLiteral("time"), 1711600000000LL},
                                   {QStringLiteral("path"), kRoot + QStringLiteral("f%1.txt").arg(i)}});
    const QString json = QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("dir"), kRoot}, {QStringLiteral("fileList"), entries}})
            .toJson(QJsonDocument::Compact));

    // Another tool may already have put its functions in these entries, so the old values are kept
    // and written back after the measurement.
    const quintptr oldAdd = qtHookData[kHookAddQObject];
    const quintptr oldRemove = qtHookData[kHookRemoveQObject];
    // Set to zero before the hooks are installed, so that only what happens during the ten
    // listings counts.
    liveObjects = 0;
    qtHookData[kHookAddQObject] = reinterpret_cast<quintptr>(&objectAdded);
    qtHookData[kHookRemoveQObject] = reinterpret_cast<quintptr>(&objectRemoved);
    for (int i = 0; i < 10; ++i)
        QVERIFY(board->send(QStringLiteral("send /edu/dsf/dirinfo/%1 dirinfo ack %2").arg(W, json)));
    // A message after them marks that all ten were handled.
    QVERIFY(board->send(QStringLiteral("send /edu/dsf/datatransfer/%1 datatransfer progress {\"taskId\":\"1\"}").arg(W)));
    QTRY_COMPARE_WITH_TIMEOUT(marker.size(), 1, 15000);
    QTest::qWait(0); // queued deliveries of the last listing
    QCoreApplication::sendPostedEvents();
    // Read while the hooks are still in place and after the queued deliveries have run; otherwise
    // entries held by waiting events would look like leftovers.
    const int grown = liveObjects;
    qtHookData[kHookAddQObject] = oldAdd;
    qtHookData[kHookRemoveQObject] = oldRemove;

    QCOMPARE(entriesSeen, receiver > 0 ? 1000 : 0);
    // A single listing left behind would add 100 and all ten 1000, so a limit of 50 catches even
    // one, with room for a few objects made by Qt or the test helpers meanwhile.
    QVERIFY2(grown < 50, qPrintable(QStringLiteral("%1 objects more than before").arg(grown)));
}

void TestMqttBusiness::incoming_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("json");
    // Signals are stored as SIGNAL() text, so one test body can watch signals of different shapes.
    // The signature must match the declaration, down to qlonglong.
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QVariantList>("expected");

    const QString dt = QStringLiteral("/edu/dsf/datatransfer/") + W;
    const QString fp = QStringLiteral("/edu/dsf/filepass/") + W;
    const QByteArray progress = SIGNAL(signalFileProgress(QString, qlonglong, int, QString, QString, qlonglong, int));
    const QByteArray fastPass = SIGNAL(signalFileFastPass(QString, qlonglong, QString, QString, QString));
    QTest::newRow("progress") << dt << "datatransfer" << "progress"
                              << R"({"taskId":"1711600000123","totalfilenum":3,"progress":100,"filename":"课件.pptx","surplustime":"5秒","surplussize":"2048","surplusnum":2})"
                              << progress
                              << QVariantList{QStringLiteral("1711600000123"), 3LL, 100, QStringLiteral("课件.pptx"),
                                              QStringLiteral("5秒"), 2048LL, 2};
    // Shows which fields take either form. The string "3" and the string "50" both read as 0 and
    // the numeric task id as an empty string, whereas the remaining size is accepted as 9 here and
    // as "2048" in the row above.
    QTest::newRow("progress with numeric task id")
        << dt << "datatransfer" << "progress"
        << R"({"taskId":1711600000123,"totalfilenum":"3","progress":"50","surplussize":9})" << progress
        << QVariantList{QString(), 0LL, 0, QString(), QString(), 9LL, 0};
    QTest::newRow("phone2win") << fp << "fastpass" << "phone2win"
                               << R"({"taskId":5,"phoneMac":"AA:BB:CC:DD:EE:FF","userName":"张三","phoneNum":"13800000000"})"
                               << fastPass
                               << QVariantList{QStringLiteral("phone2win"), 5LL, P, QStringLiteral("张三"),
                                               QStringLiteral("13800000000")};
    // The task id may be a string, "6" giving 6, but a user name that is a number reads as empty,
    // and so does the missing phone number.
    QTest::newRow("win2phone with string id")
        << fp << "fastpass" << "win2phone" << R"({"taskId":"6","phoneMac":"AA:BB:CC:DD:EE:FF","userName":1})"
        << fastPass << QVariantList{QStringLiteral("win2phone"), 6LL, P, QString(), QString()};
    QTest::newRow("phone cancel") << fp << "fastpass" << "cancelPass" << R"({"taskId":5,"filePosition":2})"
                                  << QByteArray(SIGNAL(signalPhoneCancelPass(qlonglong, int))) << QVariantList{5LL, 2};
    QTest::newRow("pictures ask") << QStringLiteral("/edu/dsf/cmd/annotat/pic/") + W << "annotatPic" << "ask"
                                  << R"({"taskId":1711600000000,"type":1})"
                                  << QByteArray(SIGNAL(signalAnnotatSavePath(qlonglong, int)))
                                  << QVariantList{1711600000000LL, 1};
    QTest::newRow("serial use") << QStringLiteral("/edu/dsf/cmd/SerialPort/") + W << "SerialPort" << "use"
                                << R"({"androidIp":"127.0.0.2"})"
                                << QByteArray(SIGNAL(signalSerialPortType(QString)))
                                << QVariantList{QStringLiteral("127.0.0.2")};
    // When the port is given up, the signal carries an empty string although the message names an
    // address. An empty string is thus how receivers learn that it is no longer in use.
    QTest::newRow("serial unUse") << QStringLiteral("/edu/dsf/cmd/SerialPort/") + W << "SerialPort" << "unUse"
                                  << R"({"androidIp":"10.0.0.1"})"
                                  << QByteArray(SIGNAL(signalSerialPortType(QString))) << QVariantList{QString()};
}

void TestMqttBusiness::incoming()
{
    QFETCH(QString, topic);
    QFETCH(QString, type);
    QFETCH(QString, action);
    QFETCH(QString, json);
    QFETCH(QByteArray, signal);
    QFETCH(QVariantList, expected);
    auto link = makeLink();
    QTRY_VERIFY(link->isConnected());
    // The Android status is the last subscription made, so once it is in the log the per-PC topics
    // are in place too, and the board's message cannot come too early.
    QVERIFY(waitSubscribed(QStringLiteral("/edu/dsf/android/status")));
    QSignalSpy spy(link.get(), signal.constData());
    // A signature that does not exist on the link makes the spy invalid, which fails here at once
    // instead of as a timeout further down.
    QVERIFY(spy.isValid());
    QVERIFY(board->send(QStringLiteral("send %1 %2 %3 %4").arg(topic, type, action, json)));
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0), expected);
}

void TestMqttBusiness::appInstallAndUninstall()
{
    auto link = makeLink();
    // the board's retained "on" brings a whole list first; the single changes come after it
    QSignalSpy listed(link.get(), &MqttBusiness::signalGetAnAppSuccess);
    QTRY_COMPARE_WITH_TIMEOUT(listed.size(), 1, 10000);
    // Done only after the complete list has arrived; cleared earlier, the board's own two apps
    // would still come in and spoil the exact comparison below.
    PublicUtils::getInstance()->clearAndroidApps();
    QSignalSpy installed(link.get(), &MqttBusiness::signalInstallAnAppSuccess);
    QVERIFY(board->send(QStringLiteral(
        R"(send /edu/dsf/appinfo/%1 appinfo install {"appname":"测验","packagename":"com.example.quiz","appicon":"","taskId":"1711600000123"})")
                            .arg(W)));
    QTRY_COMPARE(installed.size(), 1);
    QCOMPARE(installed.at(0).at(0).toLongLong(), 1711600000123LL);
    auto *info = installed.at(0).at(1).value<AndroidAppInfo *>();
    QVERIFY(info);
    QCOMPARE(info->getAppName(), QStringLiteral("测验"));
    // The pointers are compared, so the object given with the signal is the very one kept in the
    // shared list and not a copy.
    QCOMPARE(PublicUtils::getInstance()->getAndroidApps(), QList<AndroidAppInfo *>{info});

    // the board answers the uninstall command with its own report
    QSignalSpy removed(link.get(), &MqttBusiness::signalUninstallAnAppSuccess);
    link->sendCmdUninstall(QStringLiteral("com.example.quiz"));
    QTRY_COMPARE(removed.size(), 1);
    QCOMPARE(removed.at(0).at(0).toString(), QStringLiteral("com.example.quiz"));
    QVERIFY(PublicUtils::getInstance()->getAndroidApps().isEmpty());
}

void TestMqttBusiness::copyToWindowsReportsProgress()
{
    // a board of its own, so no stream started by other tests gets in the way
    const QString mac = QStringLiteral("0A:1B:2C:3D:4E:60");
    QTcpServer pc;
    QVERIFY(pc.listen(QHostAddress::LocalHost, 0));
    // Finds a free UDP port as initTestCase does; the probe is closed before the second board
    // starts, because that board binds the number.
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    const quint16 udpPort = probe.localPort();
    probe.close();
    // This board uses the same storage as the main one, so the file made in initTestCase is there,
    // but it streams to the listener of this test.
    BoardFixture other(broker, storage,
                       {QStringLiteral("--mac"), mac, QStringLiteral("--pc-mac"), W, QStringLiteral("--tcp-port"),
                        QString::number(pc.serverPort()), QStringLiteral("--udp-port"), QString::number(udpPort)});
    QVERIFY(other.waitConnected());

    auto link = makeLink(false);
    QVERIFY(link->setAndroidMac(mac));
    QTRY_VERIFY(link->isConnected());
    // This link does not follow the Android status, so the wait is for the topic on which progress
    // arrives.
    QVERIFY(waitSubscribed(QStringLiteral("/edu/dsf/datatransfer/") + W));
    QSignalSpy progress(link.get(), &MqttBusiness::signalFileProgress);
    link->sendDataTransferA2w(1711600000123LL, kRoot + QStringLiteral("list/批注.txt"));
    QVERIFY(pc.waitForNewConnection(10000));
    QTcpSocket *peer = pc.nextPendingConnection();
    QByteArray got;
    // Each poll appends what has arrived and then looks at the end of everything so far, so an end
    // item split over two reads is still found.
    QTRY_VERIFY_WITH_TIMEOUT((got += peer->readAll()).endsWith("000b:.:0:3:"), 10000);
    QVERIFY2(got.contains("hello"), got.toHex().constData());
    peer->abort(); // the PC drops the connection after the end item
    delete peer;
    // reports while the bytes move, each below 100; 100 once the stream has ended whole
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.constLast().at(2).toInt() == 100, 10000);
    // Leaves out the last report, which must be 100. With a single report the loop has nothing to
    // check.
    for (int i = 0; i + 1 < progress.size(); ++i)
        QVERIFY(progress.at(i).at(2).toInt() < 100);
    QCOMPARE(progress.constLast().at(0).toString(), QStringLiteral("1711600000123"));
    QCOMPARE(progress.constLast().at(3).toString(), QStringLiteral("批注.txt"));
    // The status topic carries no MAC, so both boards share it. This one going offline replaces
    // the retained "on", and the main board has to announce itself again for the tests after this.
    QVERIFY(other.send(QStringLiteral("offline")));
    QVERIFY(board->send(QStringLiteral("status on"))); // the main board's presence again
}

// A link in a process of its own, for the test that kills it.
static int runLinkChild()
{
    // Needs the application object main() has already created. The link gets no board MAC, since
    // the test only looks at its own presence and its will.
    MqttBusiness link;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (link.isConnected()) {
            std::fputs("CONNECTED\n", stdout);
            // Standard output is a pipe here and therefore buffered; without the flush the line
            // would stay in this process, which never ends normally.
            std::fflush(stdout);
            poll.stop();
        }
    });
    poll.start(20);
    // Nothing quits this loop: the process runs until its parent kills it, which is what the test
    // needs.
    return QCoreApplication::exec();
}

int main(int argc, char **argv)
{
    // A GUI application because the listings create QPixmaps, which need one. It is made before
    // the branch below, as the child's link and timer need an event loop as well.
    QGuiApplication app(argc, argv);
    // Has to be handled before the test runner sees the arguments, because Qt Test does not know
    // this option.
    if (argc > 1 && qstrcmp(argv[1], "--link-child") == 0)
        return runLinkChild();
    TestMqttBusiness t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}
