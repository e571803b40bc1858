// The service, the serial board and the desktop as real processes: the service announces the
// board's address, the desktop (running, or started by OPEN_LUMORA) binds the board through it,
// compass commands go to exactly one of them, and pictures reach the service while no desktop
// runs.
#include "platform/ProcessList.h"
#include "platform/Registry.h"
#include "support/LinkFixture.h"
#include "support/MosquittoFixture.h"
#include "support/ServiceFixture.h"

#include <QDirIterator>
#include <QSettings>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {
const QString W = QStringLiteral("00:E0:4C:68:01:23");
const QString A = QStringLiteral("0A:1B:2C:3D:4E:5F");
const QString kCompassOut = QStringLiteral("/edu/dsf/cmd/compass/") + A;
constexpr int kEventMs = 60000; // a desktop start on a loaded machine
} // namespace

class TestServiceFlow : public QObject
{
    Q_OBJECT
private:
    MosquittoFixture m_broker;
    std::unique_ptr<ServiceFixture> m_service;
    std::unique_ptr<BoardFixture> m_board;
    QString m_desktop;     // a copy of the desktop under a name of this test's own
    QString m_desktopName;
    QString m_desktopIni;

    QString desktopSetting(const QString &key) const
    {
        return QSettings(m_desktopIni, QSettings::IniFormat).value(key).toString();
    }
    QList<qint64> desktops() const { return ProcessList::pidsOf(m_desktopName); }
    static QStringList sendersOf(const QList<WatchedMessage> &messages, const QString &suffix)
    {
        QStringList actions;
        for (const WatchedMessage &m : messages) {
            const QString text = QString::fromUtf8(m.payload);
            if (text.contains("\"uuid\":\"00E04C680123" + suffix + "\""))
                actions << text.section("\"action\":\"", 1).section('"', 0, 0);
        }
        return actions;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_broker.start());
        m_service = std::make_unique<ServiceFixture>();
        const QString dir = m_service->dir();
        const quint16 udp = freeUdpPort();
        const quint16 tcp = freeTcpPort();
        const QString link = dir + "/ttyBoard";
        m_desktopName = QStringLiteral("LumoraF%1").arg(QCoreApplication::applicationPid());
        m_desktop = dir + "/bin/" + m_desktopName;
        QVERIFY(QDir().mkpath(dir + "/bin"));
        QVERIFY(QFile::copy(qEnvironmentVariable("LUMORA_BIN_DIR") + "/Lumora", m_desktop));

        // The two programs share the PC's identity, the broker and the board's ports.
        m_desktopIni = dir + "/Lumora2.ini";
        const QList<QPair<QString, QString>> shared{{"BindAndroid/windowsMac", W},
                                                    {"Mqtt/brokerPort", QString::number(m_broker.port())},
                                                    {"Mqtt/reconnectMs", "300"},
                                                    {"Transfer/udpPort", QString::number(udp)},
                                                    {"Transfer/tcpPort", QString::number(tcp)},
                                                    {"Transfer/udpRepeatMs", "300"},
                                                    {"Cloud/gatewayBase", "https://127.0.0.1:9/gateway"}};
        for (const auto &kv : shared) {
            m_service->setSetting(kv.first, kv.second);
            QSettings(m_desktopIni, QSettings::IniFormat).setValue(kv.first, kv.second);
        }
        for (const auto &kv : QList<QPair<QString, QString>>{{"Service/assumeUsbAdapter", "1"},
                                                             {"Service/startDelayMs", "0"},
                                                             {"Service/desktopProcess", m_desktopName},
                                                             {"Serial/portName", link}})
            m_service->setSetting(kv.first, kv.second);
        // What the service starts inherits its environment: the desktop's files are here too.
        m_service->setEnvironment("LUMORA_SETTINGS_FILE", m_desktopIni);
        m_service->setEnvironment("LUMORA_AUTOSTART_DIR", dir + "/autostart");
        m_service->setEnvironment("QT_QPA_PLATFORM", "offscreen");
        Registry::setDirectory(m_service->registryDir());
        Registry::setValue(QString::fromLatin1(Registry::kAppPathsKey) + "\\Lumora2", "Name", m_desktop);

        m_board = std::make_unique<BoardFixture>(
            m_broker, dir + "/storage",
            QStringList{"--mac", A, "--pc-mac", W, "--udp-address", "127.0.0.2", "--udp-port", QString::number(udp),
                        "--tcp-port", QString::number(tcp), "--serial-link", link});
        QVERIFY(m_board->waitConnected());
        QVERIFY(m_board->waitLine([](const QString &l) { return l.startsWith("TTY READY"); }));
    }

    void cleanupTestCase()
    {
        for (qint64 pid : desktops())
            ::kill(pid_t(pid), SIGKILL);
        Registry::setDirectory(QString());
    }

    void serviceAnnouncesAndBinds()
    {
        QProcess *service = m_service->start({"-e"});
        QVERIFY(m_service->waitRunning());
        QVERIFY(m_board->waitLine([](const QString &l) { return l == "TTY OUT 9923fe7f00000200aa"; }, kEventMs));
        QTRY_VERIFY_WITH_TIMEOUT(
            QSettings(m_service->settingsFile(), QSettings::IniFormat).value("BindAndroid/androidMac").toString() == A,
            kEventMs);
        QVERIFY(m_broker.readOne("/edu/dsf/cmd/SerialPort/" + W, 5, true).contains(R"("androidIp": "127.0.0.2")"));
        QCOMPARE(service->state(), QProcess::Running);
    }

    // With no desktop, the service takes the board's pictures into its data root.
    void picturesReachTheService()
    {
        const QString root = m_service->dataRoot() + "/禾朗学堂/签到";
        QVERIFY(m_board->send("ask 1711600000001 2"));
        QVERIFY(m_board->waitLine([](const QString &l) { return l == "FINISH 1711600000001 2"; }, kEventMs));
        QStringList files;
        for (QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            files << QFileInfo(it.next()).fileName();
        QCOMPARE(files, QStringList{"批注1711600000001.png"});
    }

    // OPEN_LUMORA from the board starts the desktop (twice; the second hands over), and the
    // desktop binds the board through the service's retained announcement.
    void openLumoraStartsTheDesktopWhichBinds()
    {
        QVERIFY(desktops().isEmpty());
        QVERIFY(m_board->send("compass OPEN_LUMORA"));
        QTRY_VERIFY_WITH_TIMEOUT(!desktops().isEmpty(), kEventMs);
        QTRY_COMPARE_WITH_TIMEOUT(desktopSetting("BindAndroid/androidMac"), A, kEventMs);
        QCOMPARE(desktopSetting("BindAndroid/androidip"), QStringLiteral("127.0.0.2"));
        QTRY_COMPARE_WITH_TIMEOUT(desktops().size(), 1, kEventMs);
    }

    // While the desktop runs it answers the compass commands; once it is gone, the service.
    void compassGoesToExactlyOne()
    {
        QVERIFY(!desktops().isEmpty());
        MqttWatch watch(m_broker, kCompassOut);
        QVERIFY(watch.ready());
        QVERIFY(m_board->send("compass OPEN_BOOTH")); // not installed: a noApp answer
        QTRY_VERIFY_WITH_TIMEOUT(sendersOf(watch.on(kCompassOut), "_viveridurede") == QStringList{"OPEN_BOOTH"},
                                 kEventMs);
        for (qint64 pid : desktops())
            ::kill(pid_t(pid), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(desktops().isEmpty(), kEventMs);
        QVERIFY(m_board->send("compass OPEN_SCREEN_RECORDING"));
        QTRY_VERIFY_WITH_TIMEOUT(!sendersOf(watch.on(kCompassOut), "_HmMessageCenter").isEmpty(), kEventMs);
        QCOMPARE(sendersOf(watch.on(kCompassOut), "_HmMessageCenter"), QStringList{"OPEN_SCREEN_RECORDING"});
        QCOMPARE(sendersOf(watch.on(kCompassOut), "_viveridurede"), QStringList{"OPEN_BOOTH"});
    }

    // A desktop that is already running when the service announces binds as well.
    void runningDesktopBindsOnAnnouncement()
    {
        QCOMPARE(m_service->run({"-t"}), 0);
        QSettings(m_desktopIni, QSettings::IniFormat).remove("BindAndroid/androidMac");
        m_broker.clearRetained("/edu/dsf/cmd/SerialPort/" + W);
        QProcess desktop;
        QProcessEnvironment env = m_service->environment();
        desktop.setProcessEnvironment(env);
        desktop.start(m_desktop, QStringList());
        QVERIFY(desktop.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_broker.log().contains("as 00E04C680123_viveridurede"), kEventMs);
        m_service->start({"-e"});
        QTRY_COMPARE_WITH_TIMEOUT(desktopSetting("BindAndroid/androidMac"), A, kEventMs);
        desktop.terminate();
        QVERIFY(desktop.waitForFinished(kEventMs));
    }
};

QTEST_GUILESS_MAIN(TestServiceFlow)
#include "tst_serviceflow.moc"
