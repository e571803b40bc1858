// Compass commands, sibling programs and bad input reaching the desktop's Android link.
#include "mqttbusiness_fixture.h"

// Each row ties a command word to the registry key of the program it starts. The booth appears
// twice, to compare a signed-in teacher with nobody signed in.
void TestMqttBusiness::compassStartsSiblings_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("whiteboard") << "OPEN_WHITEBOARD" << "HmInkpad" << true;
    QTest::newRow("booth") << "OPEN_BOOTH" << "HmVisualizer" << true;
    QTest::newRow("screen recording") << "OPEN_SCREEN_RECORDING" << "HMLessonCast" << true;
    QTest::newRow("screen transfer") << "OPEN_SCREEN_TRANSFER" << "HmMirrorHub" << true;
    QTest::newRow("booth signed out") << "OPEN_BOOTH" << "HmVisualizer" << false;
}

// Registers a recorder under the sibling's key, lets the board send the command, and reads from
// the recorder's file which arguments the link passed.
void TestMqttBusiness::compassStartsSiblings()
{
    QFETCH(QString, word);
    QFETCH(QString, key);
    QFETCH(bool, signedIn);
    const QString program = writeRecorder(tmp.path(), key + QStringLiteral("_prog"));
    // Two rows use HmVisualizer, so arguments left by the signed-in row could otherwise be taken
    // for those of the signed-out one.
    QFile::remove(program + QStringLiteral(".args"));
    Registry::setValue(QString::fromLatin1(Registry::kAppPathsKey) + QLatin1Char('\\') + key, QStringLiteral("Name"),
                       program);
    // The password has a space, a quote and a letter outside ASCII, so it arrives unchanged only
    // if the link passes it as one argument without breaking it up or re-encoding it.
    if (signedIn)
        PublicUtils::getInstance()->setUserInfo(QStringLiteral("tok"), QString(), QString(),
                                                QStringLiteral("13800000000"), QStringLiteral("pa ss\"wörd"),
                                                QString(), QString(), QString(), QString(), false);
    auto link = makeLink();
    QTRY_VERIFY(link->isConnected());
    // Being connected is not enough: a command sent before the broker has the subscription would
    // be lost.
    QVERIFY(waitSubscribed(QStringLiteral("/edu/dsf/android/status")));
    QVERIFY(board->send(QStringLiteral("compass ") + word));
    // Signed out, the program still gets two arguments, both empty, so the positions of phone and
    // password do not shift.
    const QStringList want = signedIn ? QStringList{QStringLiteral("13800000000"), QStringLiteral("pa ss\"wörd")}
                                      : QStringList{QString(), QString()};
    QTRY_COMPARE_WITH_TIMEOUT(recordedArgs(program), want, 10000);
    // Takes the entry out again so that a later test does not find this program registered.
    Registry::removeKey(QString::fromLatin1(Registry::kAppPathsKey) + QLatin1Char('\\') + key);
}

// An answer is due only when the word belongs to a program that cannot be started. Words that lead
// to no program stay unanswered, and the last row shows that a word is matched whole and not by
// its beginning.
void TestMqttBusiness::compassNoApp_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("path"); // "" = no App Paths entry
    QTest::addColumn<bool>("noApp");
    QTest::newRow("not registered") << "OPEN_BOOTH" << "" << true;
    QTest::newRow("registered, file gone") << "OPEN_SCREEN_TRANSFER" << "/nonexistent/HmMirrorHub" << true;
    QTest::newRow("word without a program") << "OPEN_WIFI" << "" << false;
    QTest::newRow("word that is not in the table") << "OPEN_BOOTH/../x" << "" << false;
}

void TestMqttBusiness::compassNoApp()
{
    QFETCH(QString, word);
    QFETCH(QString, path);
    QFETCH(bool, noApp);
    // The first arg() call fills %1 and leaves %2 open, so key.arg(name) below gives the full path
    // for one program.
    const QString key = QStringLiteral("%1\\%2").arg(QString::fromLatin1(Registry::kAppPathsKey));
    // Entries left by other tests would turn the "not registered" row into a successful start.
    for (const char *k : {"HmVisualizer", "HmMirrorHub"})
        Registry::removeKey(key.arg(QLatin1String(k)));
    // The only row with a path uses OPEN_SCREEN_TRANSFER, so the entry always goes under
    // HmMirrorHub.
    if (!path.isEmpty())
        Registry::setValue(key.arg(QStringLiteral("HmMirrorHub")), QStringLiteral("Name"), path);
    auto link = makeLink();
    QTRY_VERIFY(link->isConnected());
    QVERIFY(waitSubscribed(QStringLiteral("/edu/dsf/android/status")));
    // The watch has to be listening before the command is sent, or a quick answer would be missed.
    MqttWatch watch(broker, QStringLiteral("/edu/dsf/cmd/compass/") + A);
    QVERIFY(watch.ready());
    QSignalSpy serial(link.get(), &MqttBusiness::signalSerialPortType);
    QVERIFY(board->send(QStringLiteral("compass ") + word));
    // the board's next message is handled after the command; a request then marks the point by
    // which any answer to the command went out
    QVERIFY(board->send(QStringLiteral(R"(send /edu/dsf/cmd/SerialPort/%1 SerialPort unUse {})").arg(W)));
    QTRY_COMPARE(serial.size(), 1);
    // Goes out on the same topic as a real answer, so silence can be proved without waiting for a
    // timeout: if MARK is the first message, nothing came before it.
    link->sendNoApp(QStringLiteral("MARK"));
    QVERIFY(watch.waitFor(QStringLiteral("/edu/dsf/cmd/compass/") + A, noApp ? 2 : 1, 10000));
    const QList<WatchedMessage> got = watch.on(QStringLiteral("/edu/dsf/cmd/compass/") + A);
    // waitFor() is given the number to wait for; this line also rules out extra messages. For
    // OPEN_BOOTH without an entry the two are the answer and MARK, for OPEN_WIFI there is MARK
    // alone.
    QCOMPARE(got.size(), noApp ? 2 : 1);
    if (noApp)
        QVERIFY2(matches(got.at(0).payload, golden("noApp", word, "{}")), got.at(0).payload.constData());
    QVERIFY(matches(got.last().payload, golden("noApp", "MARK", "{}")));
    Registry::removeKey(key.arg(QStringLiteral("HmMirrorHub")));
}

// A user is signed in, yet the program gets -autorun as its only argument and neither name nor
// password.
void TestMqttBusiness::fleetPanelGetsAutorun()
{
    const QString program = writeRecorder(tmp.path(), QStringLiteral("HmFleetPanel_prog"));
    Registry::setValue(QString::fromLatin1(Registry::kAppPathsKey) + QStringLiteral("\\HmFleetPanel"),
                       QStringLiteral("Name"), program);
    PublicUtils::getInstance()->setUserInfo(QStringLiteral("tok"), QString(), QString(), QStringLiteral("u"),
                                            QStringLiteral("p"), QString(), QString(), QString(), QString(), false);
    auto link = makeLink();
    // Called directly and not through the board, so the test need not wait for the connection or a
    // subscription.
    link->startSiblingApp(6, QStringLiteral("ANY"));
    QTRY_COMPARE_WITH_TIMEOUT(recordedArgs(program), QStringList{QStringLiteral("-autorun")}, 10000);
}

// Sends two messages in a row, the first of which starts a program that runs for 20 seconds. If
// the link waited for that program to end, the second would be handled far too late.
void TestMqttBusiness::hotspotDoesNotBlock()
{
    const QString program = writeRecorder(tmp.path(), QStringLiteral("Tethermate"), 20);
    QFile::remove(program + QStringLiteral(".args"));
    SystemUtils::setHotspotProgram(program);
    auto link = makeLink();
    QTRY_VERIFY(link->isConnected());
    QVERIFY(waitSubscribed(QStringLiteral("/edu/dsf/android/status")));
    QSignalSpy serial(link.get(), &MqttBusiness::signalSerialPortType);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(board->send(QStringLiteral("compass OPEN_HOTSPOT")));
    QVERIFY(board->send(QStringLiteral(R"(send /edu/dsf/cmd/SerialPort/%1 SerialPort use {"androidIp":"127.0.0.3"})").arg(W)));
    QTRY_COMPARE(serial.size(), 1);
    QTRY_COMPARE(recordedArgs(program), QStringList{QStringLiteral("open")});
    // the next message was handled while the hotspot program still runs (it stays 20 s)
    QVERIFY(clock.elapsed() < 10000);
    // The hotspot program is set for the whole process, so it is reset here for the tests that
    // follow.
    SystemUtils::setHotspotProgram(QString());
}

void TestMqttBusiness::cameraRunsConfiguredProgram()
{
    const QString program = writeRecorder(tmp.path(), QStringLiteral("camera"));
    QFile::remove(program + QStringLiteral(".args"));
    AppSettings::writeIniValue(QStringLiteral("Compass"), QStringLiteral("cameraProgram"), program);
    auto link = makeLink();
    QTRY_VERIFY(link->isConnected());
    QVERIFY(waitSubscribed(QStringLiteral("/edu/dsf/android/status")));
    QVERIFY(board->send(QStringLiteral("compass OPEN_WINDOWS_CAMERA")));
    QTRY_COMPARE_WITH_TIMEOUT(recordedArgs(program), QStringList(), 10000);
    // The expected argument list is empty, so the existence of the file is what shows that the
    // program ran at all.
    QVERIFY(QFile::exists(program + QStringLiteral(".args")));
    // Clears the entry so that later tests do not start the recorder as the camera.
    AppSettings::writeIniValue(QStringLiteral("Compass"), QStringLiteral("cameraProgram"), QString());
}

// Each row is one message the link has to drop without a signal or a change of state. They run
// from broken JSON through wrong types, topics and actions to oversized input, unusable phone ids
// and repeated keys.
void TestMqttBusiness::badInputIgnored_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QByteArray>("payload");
    const QString status = QStringLiteral("/edu/dsf/android/status");
    const QString apps = QStringLiteral("/edu/dsf/appinfo/") + W;
    const QString dir = QStringLiteral("/edu/dsf/dirinfo/") + W;
    QTest::newRow("not json") << dir << QByteArray("not json at all");
    QTest::newRow("empty") << status << QByteArray();
    QTest::newRow("json null") << status << QByteArray("null");
    QTest::newRow("array") << apps << QByteArray(R"([{"type":"appinfo","action":"ack","data":[]}])");
    QTest::newRow("truncated") << status << QByteArray(R"({"type":"status","action":"on")");
    // The bytes FF and FE never occur in valid UTF-8, although the JSON behind them is well
    // formed.
    QTest::newRow("invalid utf-8") << status << QByteArray("\xff\xfe{\"type\":\"status\"}");
    QTest::newRow("type is a number") << apps << QByteArray(R"({"type":1,"action":"ack","data":[]})");
    QTest::newRow("action is an object") << status << QByteArray(R"({"type":"status","action":{"on":1}})");
    // A well-formed directory answer on the application topic: the type has to fit the topic it
    // arrives on.
    QTest::newRow("type of another topic") << apps << QByteArray(R"({"type":"dirinfo","action":"ack","data":{"dir":"/","fileList":[]}})");
    QTest::newRow("unknown action") << dir << QByteArray(R"({"type":"dirinfo","action":"drop","data":{}})");
    QTest::newRow("action in other case") << status << QByteArray(R"({"type":"status","action":"ON","data":{}})");
    QTest::newRow("unknown topic") << QStringLiteral("/edu/dsf/unknown/") + W
                                   << QByteArray(R"({"type":"status","action":"on","data":{}})");
    // A parser that recurses once per bracket could run out of stack on 100000 of them.
    QTest::newRow("deep nesting") << status << QByteArray(100000, '[');
    // Well-formed JSON with a known type and action, whose data holds a string of 16 MiB.
    QTest::newRow("huge payload")
        << status << QByteArray(R"({"type":"status","action":"on","data":{"x":")") +
                         QByteArray(16 * 1024 * 1024, 'x') + QByteArray(R"("}})");
    const QString fp = QStringLiteral("/edu/dsf/filepass/") + W;
    // The slash adds a topic level and # is an MQTT wildcard, which may not appear in a topic that
    // is published to. An id with such characters must not become part of one.
    QTest::newRow("fast pass, phone id widens the topic")
        << fp << QByteArray(R"({"type":"fastpass","action":"phone2win","data":{"taskId":1,"phoneMac":"AA:BB:CC:DD:EE:FF/#","userName":"a","phoneNum":"1"}})");
    QTest::newRow("fast pass, phone id a wildcard")
        << fp << QByteArray(R"({"type":"fastpass","action":"win2phone","data":{"taskId":1,"phoneMac":"+","userName":"a","phoneNum":"1"}})");
    QTest::newRow("fast pass, phone id missing")
        << fp << QByteArray(R"({"type":"fastpass","action":"phone2win","data":{"taskId":1,"userName":"a","phoneNum":"1"}})");
    // The digits would look usable as text, but the value is a JSON number and not a string.
    QTest::newRow("fast pass, phone id a number")
        << fp << QByteArray(R"({"type":"fastpass","action":"phone2win","data":{"taskId":1,"phoneMac":112233445566}})");
    QTest::newRow("duplicate keys") << status << QByteArray(R"({"type":"status","action":"on","data":{},"data":{}})");
    QTest::newRow("duplicate keys through an escape")
        << status << QByteArray("{\"type\":\"status\",\"action\":\"on\",\"data\":{},\"d\\u0061ta\":{}}");
}

// Publishes the bad message followed by a good one, then checks that the good one caused the only
// signal and that link and user data are as before.
void TestMqttBusiness::badInputIgnored()
{
    QFETCH(QString, topic);
    QFETCH(QByteArray, payload);
    PublicUtils::getInstance()->clearAndroidApps();
    // A retained status would be delivered on subscribing and could change the state this test
    // checks at the end.
    broker.clearRetained(QStringLiteral("/edu/dsf/android/status"));
    auto link = makeLink();
    QTRY_VERIFY(link->isConnected());
    QVERIFY(waitSubscribed(QStringLiteral("/edu/dsf/android/status")));

    // QSignalSpy cannot be copied, so the list holds shared pointers.
    QList<std::shared_ptr<QSignalSpy>> spies;
    const QMetaObject *mo = link->metaObject();
    // Starting at methodOffset() leaves out signals inherited from base classes. The "2" put
    // before each signature is the prefix the SIGNAL() macro adds, which the spy's constructor
    // expects. A signal added to the link later is covered without a change here.
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
        if (mo->method(i).methodType() == QMetaMethod::Signal)
            spies.append(std::make_shared<QSignalSpy>(link.get(), QByteArray("2") + mo->method(i).methodSignature()));
    QSignalSpy serial(link.get(), &MqttBusiness::signalSerialPortType);

    // Published through the broker, which allows an arbitrary topic and raw bytes.
    QVERIFY(broker.publish(topic, payload));
    // the mark comes after the bad message: once it is handled, the bad one was too
    QVERIFY(broker.publish(QStringLiteral("/edu/dsf/cmd/SerialPort/") + W,
                           R"({"type":"SerialPort","action":"use","data":{"androidIp":"127.0.0.9"}})"));
    QTRY_COMPARE_WITH_TIMEOUT(serial.size(), 1, 10000);
    int total = 0;
    for (const auto &s : spies)
        total += s->size();
    // The one signal is the mark's own, counted by the spy in the list. Had the bad message raised
    // one as well, the total would be 2.
    QCOMPARE(total, 1);
    QVERIFY(link->isConnected());
    QVERIFY(PublicUtils::getInstance()->getAndroidApps().isEmpty());
    QVERIFY(!PublicUtils::getInstance()->isAndroidConnected());
    QVERIFY(board->send(QStringLiteral("status on"))); // the board's presence for the next tests
}
