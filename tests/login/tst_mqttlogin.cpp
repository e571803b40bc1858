#include "core/AppSettings.h"
#include "core/PublicUtils.h"
#include "login/LoginSettings.h"
#include "login/MqttLogin.h"
#include "support/MosquittoFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
const QString kAccount = QStringLiteral("13800000000");
const QString kUuid = QStringLiteral("uuid-teacher-1");
const QString kOwnMac = QStringLiteral("AA:BB:CC:DD:EE:01");
const QString kOtherMac = QStringLiteral("11:22:33:44:55:66");
const QString kStatusTopic = QStringLiteral("/edu/dsf/login/status/") + kAccount;
const QString kScanTopic = QStringLiteral("/edu/dsf/cmd/scancode/") + kUuid;

QByteArray status(const QString &action, const QString &mac, const QDateTime &time)
{
    const QJsonObject msg{{"id", "1"},
                          {"platform", "android"},
                          {"source", "app"},
                          {"type", "status"},
                          {"action", action},
                          {"sender", QJsonObject{{"uuid", kAccount}}},
                          {"data", QJsonObject{{"deviceMac", mac}, {"time", time.toString("yyyy-MM-dd hh:mm:ss")}}}};
    return QJsonDocument(msg).toJson(QJsonDocument::Compact);
}

QByteArray answer(const QByteArray &password)
{
    const QJsonObject msg{{"type", "scancode"},
                          {"action", "answer"},
                          {"data", QJsonObject{{"password", QString::fromLatin1(password.toBase64())}}}};
    return QJsonDocument(msg).toJson(QJsonDocument::Compact);
}
} // namespace

// The presence link against a real broker on its own loopback address, beside a local broker.
class TestMqttLogin : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    MosquittoFixture m_cloudBroker{QStringLiteral("127.0.0.3")};
    MosquittoFixture m_localBroker;

    std::unique_ptr<MqttLogin> startLink(bool scanLogin, const QDateTime &loginTime)
    {
        PublicUtils::getInstance()->setUserInfo("token", kUuid, "Teacher", kAccount, QString(), "nick", "", "", "",
                                                scanLogin);
        return std::make_unique<MqttLogin>(kAccount, loginTime);
    }

    void waitSubscribed(int count)
    {
        QTRY_COMPARE_WITH_TIMEOUT(m_cloudBroker.logCount(QStringLiteral("Received SUBSCRIBE from AABBCCDDEE01_sxtLogin")),
                                  count, 15000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_cloudBroker.start());
        QVERIFY(m_localBroker.start());
        const QString ini = m_tmp.filePath(QStringLiteral("Lumora2.ini"));
        {
            QSettings s(ini, QSettings::IniFormat);
            s.setValue(QStringLiteral("Cloud/brokerHost"), m_cloudBroker.host());
            s.setValue(QStringLiteral("Cloud/brokerPort"), m_cloudBroker.port());
            s.setValue(QStringLiteral("Cloud/presenceReconnectMs"), 200);
            s.setValue(QStringLiteral("BindAndroid/windowsMac"), kOwnMac);
            s.setValue(QStringLiteral("Broker/port"), m_localBroker.port());
        }
        AppSettings::setSettingsFilePath(ini);
    }

    void cleanup()
    {
        m_cloudBroker.clearRetained(kStatusTopic);
    }

    // Only a later "on" of another device signs this PC out; its own, earlier ones, "off", broken
    // texts and times are ignored. Each ignored case goes out before the one that counts, so a
    // single emission proves they were all delivered and dropped.
    void otherDeviceRule()
    {
        const QDateTime login = QDateTime::currentDateTime();
        QVERIFY(m_cloudBroker.publish(kStatusTopic, status("on", kOtherMac, login.addSecs(-3600)), true));
        auto link = startLink(false, login);
        QSignalSpy other(link.get(), &MqttLogin::signalOtherDeviceLogin);
        waitSubscribed(1);
        if (QTest::currentTestFailed())
            return;
        // The retained "on" now is this PC's own, announced before subscribing.
        const QJsonObject retained =
            QJsonDocument::fromJson(m_cloudBroker.readOne(kStatusTopic, 5, true)).object();
        QCOMPARE(retained.value("action").toString(), QStringLiteral("on"));
        QCOMPARE(retained.value("data").toObject().value("deviceMac").toString(), kOwnMac);
        QCOMPARE(retained.value("sender").toObject().value("uuid").toString(), kAccount);

        const QList<QByteArray> ignored{
            status("on", kOwnMac, login.addSecs(3600)),
            status("on", kOtherMac, login.addSecs(-60)),
            status("off", kOtherMac, login.addSecs(3600)),
            QByteArray("not json"),
            QByteArray(R"({"type":"status","action":"on","data":{"deviceMac":"11:22:33:44:55:66","time":"soon"}})"),
            status("on", kOtherMac.toLower(), login.addSecs(-5)),
        };
        for (const QByteArray &msg : ignored)
            QVERIFY(m_cloudBroker.publish(kStatusTopic, msg));
        QVERIFY(m_cloudBroker.publish(kStatusTopic, status("on", kOtherMac, login.addSecs(3600)), true));
        QVERIFY(other.wait(10000));
        // Own "on" with a later time, then one more of the other device: exactly one more emission.
        QVERIFY(m_cloudBroker.publish(kStatusTopic, status("on", kOwnMac, login.addSecs(7200))));
        QVERIFY(m_cloudBroker.publish(kStatusTopic, status("on", kOtherMac, login.addSecs(7200))));
        QTRY_COMPARE_WITH_TIMEOUT(other.count(), 2, 10000);
        QCOMPARE(other.count(), 2);
        // Nothing of the presence went to the local broker.
        QCOMPARE(m_localBroker.logCount(QStringLiteral("sxtLogin")), 0);
    }

    // An account sign-in neither subscribes the scan-code topic nor asks.
    void accountSignInDoesNotAsk()
    {
        auto link = startLink(false, QDateTime::currentDateTime());
        MqttWatch watch(m_cloudBroker, QStringLiteral("/edu/dsf/#"));
        QVERIFY(watch.ready());
        const int before = m_cloudBroker.logCount(QStringLiteral("Received SUBSCRIBE from AABBCCDDEE01_sxtLogin"));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_cloudBroker.logCount(QStringLiteral("Received SUBSCRIBE from AABBCCDDEE01_sxtLogin")) > before, 15000);
        QVERIFY(watch.waitFor(kStatusTopic));
        QVERIFY(watch.on(kScanTopic).isEmpty());
        QCOMPARE(m_cloudBroker.logCount(kScanTopic), 0);
    }

    // After a password-less sign-in the link asks on connect and after each reconnection, every
    // answer is handed on as received, and a broker restart brings no second "on".
    void scanLoginAsksAgainAfterRestart()
    {
        const int connectsBefore = m_cloudBroker.logCount(QStringLiteral("as AABBCCDDEE01_sxtLogin"));
        auto link = startLink(true, QDateTime::currentDateTime());
        QSignalSpy password(link.get(), &MqttLogin::signalScancodePassword);
        const QString ask = QStringLiteral("Received PUBLISH from AABBCCDDEE01_sxtLogin (d0, q2, r0, m");
        const QString on = QStringLiteral("Received PUBLISH from AABBCCDDEE01_sxtLogin (d0, q2, r1, m");
        const int asksBefore = m_cloudBroker.logCount(ask);
        const int onsBefore = m_cloudBroker.logCount(on);
        QTRY_COMPARE_WITH_TIMEOUT(m_cloudBroker.logCount(ask), asksBefore + 1, 15000);
        QVERIFY(m_cloudBroker.publish(kScanTopic, answer("first-pass")));
        QTRY_COMPARE_WITH_TIMEOUT(password.count(), 1, 10000);
        QCOMPARE(password.takeFirst().at(0).toString(), QString::fromLatin1(QByteArray("first-pass").toBase64()));

        QVERIFY(m_cloudBroker.restart());
        QTRY_COMPARE_WITH_TIMEOUT(m_cloudBroker.logCount(ask), asksBefore + 2, 20000);
        QVERIFY(m_cloudBroker.logCount(QStringLiteral("as AABBCCDDEE01_sxtLogin")) >= connectsBefore + 2);
        QCOMPARE(m_cloudBroker.logCount(on), onsBefore + 1);
        QVERIFY(m_cloudBroker.publish(kScanTopic, answer("second-pass")));
        QVERIFY(password.wait(10000));
        QCOMPARE(password.takeFirst().at(0).toString(), QString::fromLatin1(QByteArray("second-pass").toBase64()));
        QVERIFY(!m_cloudBroker.log().contains(QStringLiteral("second-pass")));
    }

    // A sign-out disconnects cleanly: no "off" will replaces the retained "on", and no reconnection follows.
    void signOutLeavesOn()
    {
        auto link = startLink(false, QDateTime::currentDateTime());
        const QString connects = QStringLiteral("as AABBCCDDEE01_sxtLogin");
        QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), 15000);
        const int connected = m_cloudBroker.logCount(connects);
        link->disconnectFromHost();
        QTRY_VERIFY_WITH_TIMEOUT(m_cloudBroker.logCount(QStringLiteral("Client AABBCCDDEE01_sxtLogin disconnected")) > 0,
                                 10000);
        link.reset();
        const QJsonObject retained =
            QJsonDocument::fromJson(m_cloudBroker.readOne(kStatusTopic, 5, true)).object();
        QCOMPARE(retained.value("action").toString(), QStringLiteral("on"));
        QCOMPARE(m_cloudBroker.logCount(connects), connected);
    }

    // A broker that is down when the link starts only means more attempts until it is up.
    void brokerDownAtStart()
    {
        m_cloudBroker.stop();
        auto link = startLink(false, QDateTime::currentDateTime());
        QVERIFY(!link->isConnected());
        QVERIFY(m_cloudBroker.start());
        QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), 15000);
    }

    // Without a MAC the id is generated once and kept, never the bare suffix.
    void clientIdWithoutMac()
    {
        QCOMPARE(LoginSettings::presenceClientId(kOwnMac), QStringLiteral("AABBCCDDEE01_sxtLogin"));
        const QString generated = LoginSettings::presenceClientId(QString());
        QVERIFY(generated.endsWith(QStringLiteral("_sxtLogin")));
        QVERIFY(generated.size() > QStringLiteral("_sxtLogin").size() + 8);
        QCOMPARE(LoginSettings::presenceClientId(QString()), generated);
    }
};

QTEST_MAIN(TestMqttLogin)
#include "tst_mqttlogin.moc"
