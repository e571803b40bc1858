#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

// The service program starts, refuses a second copy and stops on SIGTERM.
class TestServiceStartStop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsAndStops()
    {
        QTemporaryDir runtime;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LUMORA_RUNTIME_DIR", runtime.path());
        const QString exe = qEnvironmentVariable("LUMORA_BIN_DIR") + "/HmMessageCenter";

        QProcess first;
        first.setProcessEnvironment(env);
        first.start(exe, {"-e"});
        QVERIFY(first.waitForStarted());
        QVERIFY(!first.waitForFinished(500)); // keeps running

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(exe, {"-e"});
        QVERIFY(second.waitForFinished(3000));
        QCOMPARE(second.exitCode(), 0);

        ::kill(pid_t(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(3000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestServiceStartStop)
#include "tst_startstop.moc"
