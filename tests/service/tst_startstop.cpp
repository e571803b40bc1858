// The service program as its users run it: one copy per session, stopped by a signal or by its
// own -t, the control switches, and the daemon mode. Every wait ends on the event it checks.
#include "support/MosquittoFixture.h"
#include "support/ServiceFixture.h"

#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <unistd.h>

class TestServiceStartStop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsAndStops()
    {
        ServiceFixture service;
        QProcess *first = service.start({"-e"});
        QVERIFY(first->waitForStarted());
        QVERIFY(service.waitRunning());
        QCOMPARE(service.runningPid(), first->processId());

        // A second copy ends at once with 0 and leaves the first running.
        QCOMPARE(service.run({"-e"}), 0);
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(service.runningPid(), first->processId());

        ::kill(pid_t(first->processId()), SIGTERM);
        QVERIFY(first->waitForFinished(ServiceFixture::kRunTimeoutMs));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);
        QCOMPARE(service.runningPid(), 0);
    }

    // Signals that come while the service starts, with its start-up taking its time, still end
    // it cleanly: the handler is in place before anything slow.
    void signalsWhileStarting_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void signalsWhileStarting()
    {
        QFETCH(int, signal);
        ServiceFixture service;
        QProcess *p = service.start({"-e"});
        QVERIFY(p->waitForStarted());
        QVERIFY(service.waitRunning());
        ::kill(pid_t(p->processId()), signal);
        QVERIFY(p->waitForFinished(ServiceFixture::kRunTimeoutMs));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
    }

    void controlSwitches()
    {
        ServiceFixture service;
        QString out;
        // Nothing runs: the control switches say so and fail; -v still answers.
        QCOMPARE(service.run({"-t"}, &out), 1);
        QVERIFY2(out.contains("not running"), qPrintable(out));
        QCOMPARE(service.run({"-v"}, &out), 0);
        QVERIFY2(out.contains("running: no"), qPrintable(out));
        QVERIFY2(out.contains("HmMsgCenterService 1.0.0"), qPrintable(out));

        QProcess *p = service.start({"-e"});
        QVERIFY(p->waitForStarted());
        QVERIFY(service.waitRunning());
        QCOMPARE(service.run({"-v"}, &out), 0);
        QVERIFY2(out.contains(QStringLiteral("running: yes (pid %1)").arg(p->processId())), qPrintable(out));
        for (const QStringList &sw : {QStringList{"-p"}, QStringList{"-r"}, QStringList{"-c", "7"},
                                      QStringList{"-pause"}, QStringList{"-command", "128"}})
            QCOMPARE(service.run(sw), 0);
        QCOMPARE(p->state(), QProcess::Running);

        QCOMPARE(service.run({"-t"}, &out), 0);
        QVERIFY2(out.contains("stopped"), qPrintable(out));
        QVERIFY(p->waitForFinished(ServiceFixture::kRunTimeoutMs));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
        QCOMPARE(service.run({"-terminate"}, &out), 1);
        QVERIFY2(out.contains("not running"), qPrintable(out));
    }

    void badSwitches_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("unknown") << QStringList{"-x"};
        QTest::newRow("command without code") << QStringList{"-c"};
        QTest::newRow("command with text") << QStringList{"-c", "seven"};
        QTest::newRow("exec with extra") << QStringList{"-e", "now"};
        QTest::newRow("install with three") << QStringList{"-i", "a", "b", "c"};
    }
    void badSwitches()
    {
        QFETCH(QStringList, arguments);
        ServiceFixture service;
        QString out;
        QCOMPARE(service.run(arguments, &out), 1);
        QVERIFY2(out.contains("-i(nstall)"), qPrintable(out));
        QCOMPARE(service.runningPid(), 0);
        QString help;
        QCOMPARE(service.run({"-h"}, &help), 0);
        QCOMPARE(help, out);
    }

    void daemonRunsDetached()
    {
        ServiceFixture service;
        // The starter returns once the daemon runs.
        QCOMPARE(service.run({}), 0);
        QVERIFY(service.waitRunning());
        const qint64 pid = service.runningPid();
        QVERIFY(pid > 0);
        // Away from the starter's session and terminal.
        QVERIFY(::getsid(pid_t(pid)) != ::getsid(0));
        for (int fd : {0, 1, 2})
            QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(fd)).symLinkTarget(),
                     QStringLiteral("/dev/null"));
        // A second daemon finds it and ends; -t stops it.
        QCOMPARE(service.run({}), 0);
        QCOMPARE(service.runningPid(), pid);
        QCOMPARE(service.run({"-t"}), 0);
        QVERIFY(service.waitStopped(pid));
    }

    // A clean stop says "off" itself before it disconnects: the retained presence is "off" and
    // the broker saw a DISCONNECT, so no will was needed.
    void cleanStopSaysOff()
    {
        MosquittoFixture broker;
        QVERIFY(broker.start());
        ServiceFixture service;
        service.setSetting("Mqtt/brokerPort", QString::number(broker.port()));
        service.setSetting("BindAndroid/windowsMac", "00:E0:4C:68:01:23");
        service.setSetting("Service/assumeUsbAdapter", "1");
        service.setSetting("Service/startDelayMs", "0");
        service.setSetting("Serial/portName", service.dir() + "/no-such-port");
        const QString topic = "/edu/dsf/bs/status/00E04C680123_HmMessageCenter";
        MqttWatch watch(broker, topic);
        QVERIFY(watch.ready());

        QProcess *p = service.start({"-e"});
        QVERIFY(watch.waitFor(topic, 1, ServiceFixture::kStartTimeoutMs));
        QVERIFY(watch.on(topic).first().payload.contains(R"("action":"on")"));
        QVERIFY(broker.readOne(topic, 5, true).contains(R"("action":"on")"));

        ::kill(pid_t(p->processId()), SIGTERM);
        QVERIFY(p->waitForFinished(ServiceFixture::kRunTimeoutMs));
        QCOMPARE(p->exitCode(), 0);
        QVERIFY(watch.waitFor(topic, 2));
        QVERIFY(watch.on(topic).at(1).payload.contains(R"("action":"off")"));
        const QByteArray kept = broker.readOne(topic, 5, true);
        QVERIFY2(kept.contains(R"("action":"off")"), kept.constData());
        QVERIFY(broker.log().contains("Received DISCONNECT from 00E04C680123_HmMessageCenter"));
    }
};

QTEST_GUILESS_MAIN(TestServiceStartStop)
#include "tst_startstop.moc"
