// The broker wrapper against a real mosquitto: session settings, state signals, payloads.
#include "support/MosquittoFixture.h"
#include "messaging/MqttTopic.h"
#include "messaging/MqttUtils.h"
#include "platform/mqtt/MqttClient.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

class TestMqttClient : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void sessionSettingsAndStates();
    void secondConnectKeepsOneConnection();
    void subscribeNeedsConnection();
    void keepAliveAnswered();
    void payloadsTravelUnchanged();
    void publishKeepsQosAndRetain();
    void oversizedPayloadDropped_data();
    void oversizedPayloadDropped();
    void clientDropsOverItsLimit();
    void burstDeliveredInSlices();
    void backlogBounded();
    void brokerLossReported();
    void failedAttemptReported();
    void destructorLeavesCleanly();
    void unacknowledgedPublishStillDisconnects();
    void pendingAttemptFreedWithHandle_data();
    void pendingAttemptFreedWithHandle();

private:
    // A client subscribed to topic, connected; nullptr when that failed.
    std::unique_ptr<MqttClient> subscribedClient(const QString &id, const QString &topic);
    // Publishes the messages from a client of their own, and returns once the broker has handed
    // count messages of the topic to the client id. This thread's event loop does not run
    // meanwhile: the client's thread takes them in while nothing of them is delivered.
    bool burstWhileHeld(const QString &topic, const QList<QByteArray> &messages, const QString &id);
    // Connects a wrapper and waits for state 2.
    bool connectClient(MqttUtils &m, const QString &id, QSignalSpy *states = nullptr);
    QString will(const QString &id) const { return QStringLiteral("will of ") + id; }
    MosquittoFixture broker;
    int counter = 0;
};

void TestMqttClient::initTestCase()
{
    QVERIFY(broker.start());
}

void TestMqttClient::init()
{
    if (!broker.isRunning())
        QVERIFY(broker.restart());
    ++counter;
}

bool TestMqttClient::connectClient(MqttUtils &m, const QString &id, QSignalSpy *states)
{
    QSignalSpy own(&m, &MqttUtils::stateChange);
    QSignalSpy &spy = states ? *states : own;
    m.connectToHost(broker.host(), broker.port(), id, QStringLiteral("/t/will/") + id, will(id));
    return QTest::qWaitFor([&] { return !spy.isEmpty() && spy.last().at(0).toInt() == 2; }, 5000);
}

void TestMqttClient::sessionSettingsAndStates()
{
    MqttUtils m;
    QSignalSpy states(&m, &MqttUtils::stateChange);
    const QString id = QStringLiteral("settings_%1").arg(counter);
    QVERIFY(connectClient(m, id, &states));
    QCOMPARE(states.size(), 2);
    QCOMPARE(states.at(0).at(0).toInt(), 1);
    QCOMPARE(states.at(1).at(0).toInt(), 2);
    // MQTT 3.1.1, clean session, keep-alive 4; will retained with QoS 2
    QTRY_VERIFY(broker.log().contains(QStringLiteral("as %1 (p2, c1, k4)").arg(id)));
    const int at = broker.log().indexOf(QStringLiteral("as %1 (p2").arg(id));
    QVERIFY(broker.log().mid(at).contains(
        QStringLiteral("Will message specified (%1 bytes) (r1, q2)").arg(will(id).toUtf8().size())));
}

void TestMqttClient::secondConnectKeepsOneConnection()
{
    MqttUtils m;
    const QString id = QStringLiteral("twice_%1").arg(counter);
    QVERIFY(connectClient(m, id));
    QSignalSpy states(&m, &MqttUtils::stateChange);
    m.connectToHost(broker.host(), broker.port(), id, QStringLiteral("/t/will/") + id, will(id));
    // a round trip through the broker proves the client is still the one connection
    QVERIFY(m.subscribe(QStringLiteral("/t/twice")));
    QSignalSpy got(&m, &MqttUtils::receiveMsg);
    QTRY_VERIFY(broker.log().contains(QStringLiteral("%1 0 /t/twice").arg(id)));
    QVERIFY(broker.publish(QStringLiteral("/t/twice"), "x"));
    QTRY_COMPARE(got.size(), 1);
    QCOMPARE(states.size(), 0);
    QCOMPARE(broker.logCount(QStringLiteral("as %1 (").arg(id)), 1);
}

void TestMqttClient::subscribeNeedsConnection()
{
    MqttUtils m;
    QVERIFY(!m.subscribe(QStringLiteral("/t/x"))); // no client yet
    m.connectToHost(broker.host(), broker.port(), QStringLiteral("sub_%1").arg(counter), QStringLiteral("/t/w"),
                    QStringLiteral("w"));
    QCOMPARE(m.state(), 1);
    QVERIFY(!m.subscribe(QStringLiteral("/t/x"))); // connecting
    QTRY_COMPARE(m.state(), 2);
    QVERIFY(m.subscribe(QStringLiteral("/t/x")));
}

// An idle connection pings the broker every 4 s; each answer reaches its own wrapper, and the
// wrapper of another client id sharing the process is told only of its own. Answers are watched
// once someone listens, before the connection or after it is up.
void TestMqttClient::keepAliveAnswered()
{
    MqttUtils idle;
    MqttUtils busy;
    const QString id = QStringLiteral("ping_%1").arg(counter);
    const QString other = QStringLiteral("x") + id; // the first id is a tail of this one
    QSignalSpy pings(&idle, &MqttUtils::pingResponse);
    QVERIFY(connectClient(idle, id));
    QVERIFY(connectClient(busy, other));
    QSignalSpy otherPings(&busy, &MqttUtils::pingResponse);
    QTRY_VERIFY_WITH_TIMEOUT(!pings.isEmpty() && !otherPings.isEmpty(), 20000);
    idle.disconnectFromHost();
    busy.disconnectFromHost();
    QTRY_VERIFY(broker.logCount(QStringLiteral("Received DISCONNECT from %1\n").arg(id)) == 1 &&
                broker.logCount(QStringLiteral("Received DISCONNECT from %1\n").arg(other)) == 1);
    // Each answer counted was one the broker sent to that client: none crossed over.
    QVERIFY(pings.size() <= broker.logCount(QStringLiteral("Sending PINGRESP to %1\n").arg(id)));
    QVERIFY(otherPings.size() <= broker.logCount(QStringLiteral("Sending PINGRESP to %1\n").arg(other)));
}

void TestMqttClient::payloadsTravelUnchanged()
{
    MqttUtils m;
    const QString id = QStringLiteral("payload_%1").arg(counter);
    QVERIFY(connectClient(m, id));
    const QString topic = QStringLiteral("/t/payload");
    QVERIFY(m.subscribe(topic));
    QTRY_VERIFY(broker.log().contains(QStringLiteral("%1 0 %2").arg(id, topic)));
    QSignalSpy got(&m, &MqttUtils::receiveMsg);
    const QString text = QStringLiteral(R"({"name":"课件/批注 2024.pptx","emoji":"😀"})");
    QVERIFY(broker.publish(topic, text.toUtf8()));
    QTRY_COMPARE(got.size(), 1);
    QCOMPARE(got.at(0).at(0).toString(), topic);
    QCOMPARE(QString::fromUtf8(got.at(0).at(1).toByteArray()), text);

    MqttWatch watch(broker, QStringLiteral("/t/out"));
    QVERIFY(watch.ready());
    m.publish(QStringLiteral("/t/out"), text, 2, false);
    QVERIFY(watch.waitFor(QStringLiteral("/t/out")));
    QCOMPARE(watch.on(QStringLiteral("/t/out")).at(0).payload, text.toUtf8());
}

void TestMqttClient::publishKeepsQosAndRetain()
{
    MqttUtils m;
    QVERIFY(connectClient(m, QStringLiteral("qos_%1").arg(counter)));
    const QString topic = QStringLiteral("/t/retained/%1").arg(counter);
    MqttWatch watch(broker, topic);
    QVERIFY(watch.ready());
    m.publish(topic, QStringLiteral("kept"), 2, true);
    QVERIFY(watch.waitFor(topic));
    QCOMPARE(watch.on(topic).at(0).qos, 2);
    QCOMPARE(broker.readOne(topic, 3, true), QByteArray("kept"));
    m.publish(topic + QStringLiteral("/plain"), QStringLiteral("gone"), 2, false);
    QCOMPARE(broker.readOne(topic + QStringLiteral("/plain"), 1, true), QByteArray());
    broker.clearRetained(topic);
}

// Each topic takes what its messages can carry: listings and app lists their icons, the rest a
// few fields.
void TestMqttClient::oversizedPayloadDropped_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("delivered");
    const QString status = QStringLiteral("/edu/dsf/android/status");
    const QString dir = QStringLiteral("/edu/dsf/dirinfo/00:E0:4C:68:01:23");
    const QString apps = QStringLiteral("/edu/dsf/appinfo/00:E0:4C:68:01:23");
    QTest::newRow("status at its cap") << status << MqttTopic::kSmallPayloadCap << true;
    QTest::newRow("status over its cap") << status << MqttTopic::kSmallPayloadCap + 1 << false;
    QTest::newRow("listing with icons") << dir << 4 * 1024 * 1024 << true;
    QTest::newRow("listing over its cap") << dir << MqttTopic::kIconPayloadCap + 1 << false;
    QTest::newRow("app list at its cap") << apps << MqttTopic::kIconPayloadCap << true;
    QTest::newRow("16 MiB") << apps << 16 * 1024 * 1024 << false;
}

void TestMqttClient::oversizedPayloadDropped()
{
    QFETCH(QString, topic);
    QFETCH(int, size);
    QFETCH(bool, delivered);
    MqttUtils m;
    const QString id = QStringLiteral("big_%1").arg(counter);
    QVERIFY(connectClient(m, id));
    QVERIFY(m.subscribe(topic));
    QTRY_VERIFY(broker.log().contains(QStringLiteral("%1 0 %2").arg(id, topic)));
    QSignalSpy got(&m, &MqttUtils::receiveMsg);
    QVERIFY(broker.publish(topic, QByteArray(size, 'x')));
    QVERIFY(broker.publish(topic, "after"));
    QTRY_VERIFY(!got.isEmpty() && got.last().at(1).toByteArray() == "after");
    QCOMPARE(got.size(), delivered ? 2 : 1);
    if (delivered)
        QCOMPARE(got.at(0).at(1).toByteArray(), QByteArray(size, 'x'));
    QCOMPARE(m.state(), 2);
}

// The broker client itself drops what is over the limit, in its own thread, before any copy.
void TestMqttClient::clientDropsOverItsLimit()
{
    MqttClient c;
    c.setHostname(broker.host());
    c.setPort(broker.port());
    const QString id = QStringLiteral("limit_%1").arg(counter);
    c.setClientId(id);
    c.setPayloadLimit([](const QString &topic) { return topic == QLatin1String("/t/limit/small") ? 10 : 1000; });
    c.connectToHost();
    QTRY_COMPARE(c.state(), MqttClient::Connected);
    QVERIFY(c.subscribe(QStringLiteral("/t/limit/#")));
    QTRY_VERIFY(broker.log().contains(QStringLiteral("%1 0 /t/limit/#").arg(id)));
    QSignalSpy got(&c, &MqttClient::messageReceived);
    QVERIFY(broker.publish(QStringLiteral("/t/limit/small"), QByteArray(11, 'x')));
    QVERIFY(broker.publish(QStringLiteral("/t/limit/small"), QByteArray(10, 'y')));
    QVERIFY(broker.publish(QStringLiteral("/t/limit/big"), QByteArray(11, 'z')));
    QTRY_COMPARE(got.size(), 2);
    QCOMPARE(got.at(0).at(0).toByteArray(), QByteArray(10, 'y'));
    QCOMPARE(got.at(1).at(0).toByteArray(), QByteArray(11, 'z'));
}

std::unique_ptr<MqttClient> TestMqttClient::subscribedClient(const QString &id, const QString &topic)
{
    auto c = std::make_unique<MqttClient>();
    c->setHostname(broker.host());
    c->setPort(broker.port());
    c->setClientId(id);
    c->connectToHost();
    if (!QTest::qWaitFor([&] { return c->state() == MqttClient::Connected; }, 10000) || !c->subscribe(topic))
        return nullptr;
    const QString line = QStringLiteral("%1 0 %2").arg(id, topic);
    if (!QTest::qWaitFor([&] { return broker.log().contains(line); }, 10000))
        return nullptr;
    return c;
}

bool TestMqttClient::burstWhileHeld(const QString &topic, const QList<QByteArray> &messages, const QString &id)
{
    QProcess pub;
    pub.start(QStringLiteral("mosquitto_pub"), {QStringLiteral("-h"), broker.host(), QStringLiteral("-p"),
                                                QString::number(broker.port()), QStringLiteral("-t"), topic,
                                                QStringLiteral("-l")});
    if (!pub.waitForStarted(10000))
        return false;
    for (const QByteArray &m : messages)
        pub.write(m + '\n');
    pub.closeWriteChannel();
    if (!pub.waitForFinished(30000) || pub.exitCode() != 0)
        return false;
    // MosquittoFixture::log() reads the broker's output by blocking on it alone.
    const QString sent = QStringLiteral("Sending PUBLISH to %1 (d0, q0, r0, m0, '%2'").arg(id, topic);
    const QDeadlineTimer deadline(30000);
    while (broker.logCount(sent) < messages.size())
        if (deadline.hasExpired())
            return false;
    return true;
}

// A burst from the broker reaches the program in slices: the event loop runs again long before
// the last message, however many had arrived while it was busy.
void TestMqttClient::burstDeliveredInSlices()
{
    const QString id = QStringLiteral("burst_%1").arg(counter);
    const QString topic = QStringLiteral("/t/burst");
    auto c = subscribedClient(id, topic);
    QVERIFY(c);
    QSignalSpy got(c.get(), &MqttClient::messageReceived);
    int seenWhenLoopRan = -1;
    connect(c.get(), &MqttClient::messageReceived, c.get(), [&] {
        if (got.size() == 1)
            QTimer::singleShot(0, c.get(), [&] { seenWhenLoopRan = got.size(); });
    });
    QList<QByteArray> messages;
    for (int i = 0; i < 300; ++i)
        messages << QByteArray::number(i);
    QVERIFY(burstWhileHeld(topic, messages, id));
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), 300, 20000);
    QVERIFY2(seenWhenLoopRan > 0 && seenWhenLoopRan < 150, qPrintable(QString::number(seenWhenLoopRan)));
    for (int i = 0; i < 300; i += 37)
        QCOMPARE(got.at(i).at(0).toByteArray(), QByteArray::number(i)); // in order, none lost
}

// Messages that wait for the program's thread hold at most the pending limit; a flood beyond it
// loses its excess, and what comes after the backlog is taken in as before.
void TestMqttClient::backlogBounded()
{
    const QString id = QStringLiteral("backlog_%1").arg(counter);
    const QString topic = QStringLiteral("/t/backlog");
    auto c = subscribedClient(id, topic);
    QVERIFY(c);
    c->setPendingLimit(200 * 1000);
    QSignalSpy got(c.get(), &MqttClient::messageReceived);
    QList<QByteArray> messages;
    for (int i = 0; i < 30; ++i)
        messages << QByteArray(50 * 1000, char('a' + i % 26));
    QVERIFY(burstWhileHeld(topic, messages, id));
    // Still held: the client's thread has met the limit once at least 5 of 30 wait.
    const QDeadlineTimer deadline(30000);
    while (c->droppedMessages() < 26 && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    QCOMPARE(c->droppedMessages(), qint64(26));
    QTRY_COMPARE(got.size(), 4);
    QVERIFY(broker.publish(topic, "after"));
    QTRY_COMPARE(got.size(), 5);
    QCOMPARE(got.last().at(0).toByteArray(), QByteArray("after"));
    QCOMPARE(got.first().at(0).toByteArray(), messages.first());
}

void TestMqttClient::brokerLossReported()
{
    MqttUtils m;
    QVERIFY(connectClient(m, QStringLiteral("loss_%1").arg(counter)));
    QSignalSpy states(&m, &MqttUtils::stateChange);
    QSignalSpy breaks(&m, &MqttUtils::connectBreak);
    broker.stop();
    QTRY_COMPARE_WITH_TIMEOUT(breaks.size(), 1, 15000);
    QCOMPARE(states.size(), 1);
    QCOMPARE(states.at(0).at(0).toInt(), 0);
    QVERIFY(!m.subscribe(QStringLiteral("/t/x")));
    // no retry of its own
    QVERIFY(broker.restart());
    QVERIFY(!states.wait(1500));
    QCOMPARE(m.state(), 0);
}

void TestMqttClient::failedAttemptReported()
{
    MosquittoFixture absent; // a free port nobody listens on
    QVERIFY(absent.start());
    const quint16 port = absent.port();
    absent.stop();

    MqttUtils m;
    QSignalSpy states(&m, &MqttUtils::stateChange);
    QSignalSpy breaks(&m, &MqttUtils::connectBreak);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        m.connectToHost(broker.host(), port, QStringLiteral("fail"), QStringLiteral("/t/w"), QStringLiteral("w"));
        QTRY_COMPARE_WITH_TIMEOUT(breaks.size(), attempt, 15000);
        QCOMPARE(states.size(), 2 * attempt);
        QCOMPARE(states.at(2 * attempt - 2).at(0).toInt(), 1);
        QCOMPARE(states.at(2 * attempt - 1).at(0).toInt(), 0);
    }
    // the same object connects once a broker is there
    m.connectToHost(broker.host(), broker.port(), QStringLiteral("fail_then_ok_%1").arg(counter),
                    QStringLiteral("/t/w"), QStringLiteral("w"));
    QTRY_COMPARE(m.state(), 2);
}

void TestMqttClient::destructorLeavesCleanly()
{
    const QString id = QStringLiteral("clean_%1").arg(counter);
    const QString willTopic = QStringLiteral("/t/will/") + id;
    {
        MqttUtils m;
        QVERIFY(connectClient(m, id));
        m.publish(QStringLiteral("/t/last/") + id, QStringLiteral("bye"), 2, true);
    }
    QTRY_VERIFY(broker.log().contains(QStringLiteral("Client %1 disconnected.").arg(id)));
    // the message sent just before the end went out, the will did not
    QCOMPARE(broker.readOne(QStringLiteral("/t/last/") + id, 3, true), QByteArray("bye"));
    QCOMPARE(broker.readOne(willTopic, 1, true), QByteArray());
    broker.clearRetained(QStringLiteral("/t/last/") + id);
}

// A broker that takes a publication and never acknowledges it still gets a DISCONNECT when the
// client ends, once the wait for the acknowledgement is over; the publication's context goes with
// the handle.
void TestMqttClient::unacknowledgedPublishStillDisconnects()
{
    QTcpServer fake;
    QVERIFY(fake.listen(QHostAddress::LocalHost));
    QByteArray got;
    QTcpSocket *peer = nullptr;
    connect(&fake, &QTcpServer::newConnection, this, [&] {
        peer = fake.nextPendingConnection();
        connect(peer, &QTcpSocket::readyRead, this, [&] {
            const bool first = got.isEmpty();
            got += peer->readAll();
            if (first && got.startsWith('\x10'))
                peer->write(QByteArray("\x20\x02\x00\x00", 4)); // CONNACK, accepted
        });
    });
    const int before = MqttClient::pendingRequestContexts();
    auto client = std::make_unique<MqttClient>();
    client->setHostname(QStringLiteral("127.0.0.1"));
    client->setPort(fake.serverPort());
    client->setClientId(QStringLiteral("unacked_%1").arg(counter));
    client->setKeepAlive(4);
    client->connectToHost();
    QTRY_COMPARE(client->state(), MqttClient::Connected);
    const int connectBytes = got.size();
    QVERIFY(client->publish(QStringLiteral("/t/never"), "x", 2) >= 0);
    QTRY_VERIFY(got.size() > connectBytes && got.at(connectBytes) == '\x34'); // PUBLISH, QoS 2
    QCOMPARE(MqttClient::pendingRequestContexts(), before + 1);
    client.reset();
    QTRY_VERIFY(got.endsWith(QByteArray("\xe0\x00", 2)));
    QCOMPARE(MqttClient::pendingRequestContexts(), before);
}

void TestMqttClient::pendingAttemptFreedWithHandle_data()
{
    QTest::addColumn<bool>("repoint");
    QTest::newRow("client destroyed") << false;
    QTest::newRow("handle replaced for another broker") << true;
}

// A handle destroyed while its connection attempt is still open never calls back: the attempt's
// context is freed with the handle instead.
void TestMqttClient::pendingAttemptFreedWithHandle()
{
    QFETCH(bool, repoint);
    QTcpServer silent; // takes the connection and never answers it
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QSignalSpy taken(&silent, &QTcpServer::newConnection);
    const int before = MqttClient::pendingRequestContexts();
    auto client = std::make_unique<MqttClient>();
    client->setHostname(QStringLiteral("127.0.0.1"));
    client->setPort(silent.serverPort());
    client->setClientId(QStringLiteral("pending_%1").arg(counter));
    client->setKeepAlive(4);
    client->connectToHost();
    QVERIFY(taken.wait(5000));
    QCOMPARE(client->state(), MqttClient::Connecting);
    QCOMPARE(MqttClient::pendingRequestContexts(), before + 1);
    if (repoint) {
        client->disconnectFromHost();
        client->setPort(broker.port());
        client->connectToHost();
        QTRY_COMPARE(client->state(), MqttClient::Connected);
        QCOMPARE(MqttClient::pendingRequestContexts(), before);
    }
    client.reset();
    QCOMPARE(MqttClient::pendingRequestContexts(), before);
}

QTEST_GUILESS_MAIN(TestMqttClient)
#include "tst_mqttclient.moc"
