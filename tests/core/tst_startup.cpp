#include "core/AppFont.h"
#include "core/InstallRepair.h"
#include "platform/InstanceChannel.h"
#include "platform/ProcessList.h"
#include "platform/Registry.h"
#include "platform/SingleInstance.h"
#include "support/ChildProcess.h"
#include "support/LinkFixture.h"

#include <QDir>
#include <QFontDatabase>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QWebChannel>

#include <sys/inotify.h>
#include <unistd.h>
#include <QtTest>

#include <csignal>

namespace {
constexpr const char *kTitle = "禾朗学堂2";
// Catches a start that hangs (the program gives up on a silent running copy within seconds);
// a loaded machine can take many seconds just to start the program.
constexpr int kStartBoundMs = 60000;

void makeFile(const QString &path, const QByteArray &content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
}
} // namespace

// Start-up of the desktop program: the hand-over between two starts, tested with real
// processes, and the first instance's preparations.
class TestStartup : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_runtime;
    QList<ChildProcess *> m_firsts;

    static QString lumora() { return qEnvironmentVariable("LUMORA_BIN_DIR") + "/Lumora"; }

    // Everything a run of the program touches points into this test's folder.
    QProcessEnvironment isolatedEnv() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LUMORA_RUNTIME_DIR", m_runtime);
        env.insert("HOME", m_dir.path() + "/home");
        env.insert("XDG_CONFIG_HOME", m_dir.path() + "/home/.config");
        env.insert("XDG_DATA_HOME", m_dir.path() + "/home/.local/share");
        env.insert("LUMORA_SETTINGS_FILE", m_dir.path() + "/Lumora2.ini");
        env.insert("LUMORA_REGISTRY_DIR", m_dir.path() + "/registry");
        env.insert("LUMORA_AUTOSTART_DIR", m_dir.path() + "/autostart");
        return env;
    }

    // Runs a start to its end; the exit code, or -1 when it ran over the limit or crashed.
    int runToEnd(const QStringList &args, const QString &program = QString())
    {
        ChildProcess p;
        p.setProcessEnvironment(isolatedEnv());
        p.start(program.isEmpty() ? lumora() : program, args);
        const bool ended = p.waitForFinished(kStartBoundMs);
        if (!ended) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QProcess *startFirst(const QStringList &args = {}, const QString &program = QString())
    {
        auto *p = new ChildProcess(this);
        p->setProcessEnvironment(isolatedEnv());
        p->start(program.isEmpty() ? lumora() : program, args);
        m_firsts << p;
        return p;
    }

    static QString socketPath(const QString &runtime) { return runtime + "/" + QString::fromUtf8(kTitle); }

    // Processes of this test: those that carry its runtime folder in their environment.
    QList<qint64> ourLumoraProcesses() const
    {
        QList<qint64> out;
        const QByteArray marker = "LUMORA_RUNTIME_DIR=" + QFile::encodeName(m_runtime);
        for (const ProcessList::Entry &e : ProcessList::snapshot()) {
            if (e.name != "Lumora")
                continue;
            QFile env(QString("/proc/%1/environ").arg(e.pid));
            if (env.open(QIODevice::ReadOnly) && env.readAll().split('\0').contains(marker))
                out << e.pid;
        }
        return out;
    }

    // Ends every start of this test; false when a copy of the program could not be ended.
    bool stopFirsts()
    {
        for (ChildProcess *p : qAsConst(m_firsts)) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
            delete p;
        }
        m_firsts.clear();
        // Copies a first instance started on its own are not its children, and one forked just
        // before its parent went may start later and find the lock free; none may outlive the
        // test. Only a living one can start another, so this ends once a look finds none.
        return QTest::qWaitFor(
            [this] {
                const QList<qint64> left = ourLumoraProcesses();
                for (qint64 pid : left)
                    ::kill(pid_t(pid), SIGKILL);
                return left.isEmpty();
            },
            kStartBoundMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFile::exists(lumora()), "the Lumora program is built before its tests");
        // The program's links stay inside the test: no broker or port another program may hold.
        QSettings ini(m_dir.path() + "/Lumora2.ini", QSettings::IniFormat);
        const quint16 refusing = refusingTcpPort();
        ini.setValue("Mqtt/brokerPort", refusing);
        ini.setValue("Cloud/brokerHost", QString::fromLatin1(kRefusingHost));
        ini.setValue("Cloud/brokerPort", refusing);
        const QString refusingRoot = QString("https://%1:%2").arg(kRefusingHost).arg(refusing);
        ini.setValue("Cloud/gatewayBase", refusingRoot + "/gateway");
        ini.setValue("Cloud/ipPageUrl", refusingRoot + "/ip/%1");
        ini.setValue("Transfer/broadcastAddress", QString::fromLatin1(kRefusingHost));
        ini.setValue("Transfer/udpPort", freeUdpPort());
        ini.setValue("Transfer/tcpPort", freeTcpPort());
        ini.sync();
        QCOMPARE(ini.status(), QSettings::NoError);
    }

    void init()
    {
        static int serial = 0;
        m_runtime = m_dir.path() + QString("/runtime-%1").arg(++serial);
        QVERIFY(QDir().mkpath(m_runtime));
        qputenv("LUMORA_RUNTIME_DIR", QFile::encodeName(m_runtime));
    }

    void cleanup() { QVERIFY2(stopFirsts(), "a copy of the program outlived the test"); }

    void moreThanOneArgumentEndsAtOnce()
    {
        QCOMPARE(runToEnd({"open:9", "extra"}), 0);
        QCOMPARE(QDir(m_runtime).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), QStringList());
    }

    // The test plays the running instance with the same lock and channel.
    void secondStartHandsItsCommandOver_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("received");
        QTest::newRow("no argument") << QStringList() << QByteArray("ShowNormal:0");
        QTest::newRow("one argument") << QStringList{"open:9"} << QByteArray("open:9");
        QTest::newRow("chinese path") << QStringList{"send:/home/老师/课件 1.pptx"}
                                      << QString("send:/home/老师/课件 1.pptx").toUtf8();
    }

    void secondStartHandsItsCommandOver()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, received);
        SingleInstance lock;
        QVERIFY(lock.tryAcquire());
        InstanceChannel channel(QString::fromUtf8(kTitle));
        QVERIFY(channel.listen());
        QSignalSpy spy(&channel, &InstanceChannel::signalCopyData);

        ChildProcess second;
        second.setProcessEnvironment(isolatedEnv());
        second.start(lumora(), args);
        QVERIFY(spy.wait(kStartBoundMs));
        QVERIFY(second.waitForFinished(kStartBoundMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<quint32>(), quint32(10086));
        QCOMPARE(spy.at(0).at(1).toByteArray(), received);
        QVERIFY(lock.isHeld());
        QVERIFY(channel.isListening());
    }

    void secondStartWithoutRunningWindowStillEnds()
    {
        SingleInstance lock;
        QVERIFY(lock.tryAcquire());
        QCOMPARE(runToEnd({}), 0);
    }

    void twoRealStartsLeaveOneProgram()
    {
        QProcess *first = startFirst();
        QVERIFY(first->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socketPath(m_runtime)), kStartBoundMs);
        // With an argument, one that opens nothing on the machine running the test.
        for (const QStringList &args : {QStringList(), QStringList{"ShowNormal:0"}}) {
            QCOMPARE(runToEnd(args), 0);
            QCOMPARE(first->state(), QProcess::Running);
        }
        QCOMPARE(ourLumoraProcesses(), QList<qint64>{first->processId()});
    }

    void firstStartWithArgumentHandsItToItself()
    {
        // The first instance starts a copy with the command; the copy hands it back and ends.
        // The copy lives only briefly: its start is counted from the program file's opens (each
        // exec opens it once), which the kernel queues, so a loaded machine cannot hide it. The
        // program runs from a file of this test's own, so other tests starting or copying the
        // built program are not counted.
        const QString program = m_dir.path() + "/solo/a/b/Lumora"; // nothing to repair two levels up
        QVERIFY(QDir().mkpath(QFileInfo(program).path()));
        if (!QFile::exists(program))
            QVERIFY(QFile::copy(lumora(), program));
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(program).constData(), IN_OPEN) >= 0);
        int execs = 0;
        const auto countExecs = [&] {
            alignas(inotify_event) char buffer[4096];
            ssize_t n;
            while ((n = ::read(watch, buffer, sizeof buffer)) > 0) {
                for (char *p = buffer; p < buffer + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event *>(p)->len)
                    execs += (reinterpret_cast<inotify_event *>(p)->mask & IN_OPEN) ? 1 : 0;
            }
            return execs;
        };
        QProcess *first = startFirst({"ShowNormal:0"}, program);
        QVERIFY(first->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(countExecs() >= 2, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(ourLumoraProcesses(), QList<qint64>{first->processId()}, 60000);
        ::close(watch);
        QCOMPARE(first->state(), QProcess::Running);
    }

    void lockOfKilledProgramIsRecovered()
    {
        QProcess *first = startFirst();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socketPath(m_runtime)), kStartBoundMs);
        ::kill(pid_t(first->processId()), SIGKILL);
        QVERIFY(first->waitForFinished());
        QVERIFY(QFile::exists(m_runtime + "/Lumora2.lock"));

        QProcess *next = startFirst();
        QVERIFY(next->waitForStarted());
        // The new start is the running instance: it answers on the channel, holds the lock, and
        // a later start hands over to it and ends.
        QVERIFY(InstanceChannel::send(QString::fromUtf8(kTitle), 10086, "ShowNormal:0", kStartBoundMs));
        QFile lockFile(m_runtime + "/Lumora2.lock");
        QVERIFY(lockFile.open(QIODevice::ReadOnly));
        QCOMPARE(lockFile.readLine().trimmed().toLongLong(), next->processId());
        QCOMPARE(runToEnd({}), 0);
        QCOMPARE(next->state(), QProcess::Running);
    }

    void firstStartPreparesItsFolder()
    {
        // An installation tree: the program two levels below the runtime files.
        const QString root = m_dir.path() + "/install";
        const QString app = root + "/a/b";
        QVERIFY(QDir().mkpath(app));
        const QString program = app + "/Lumora";
        QVERIFY(QFile::copy(lumora(), program));
        makeFile(root + "/fonts/Extra.otf");
        makeFile(root + "/FaceDetection/data/live/config.json", "[]");
        makeFile(root + "/exe/Tethermate.exe", "#!/bin/sh\n");
        makeFile(root + "/dll/qwebchannel/qwebchannel.js", "// channel");
        makeFile(app + "/HmMessageCenterSetup.exe");
        Registry::setDirectory(m_dir.path() + "/registry");
        Registry::setAutostartDirectory(m_dir.path() + "/autostart");
        const QString run = QString::fromLatin1(Registry::kRunKey);
        Registry::setValue(run, "Lumora", "C:\\old\\Lumora.exe");
        Registry::setValue(run, "Lumora2", program);

        QProcess *first = startFirst({}, program);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socketPath(m_runtime)), kStartBoundMs);
        // The window exists once the channel's messages are taken; by then the start-up is done.
        QVERIFY(InstanceChannel::send(QString::fromUtf8(kTitle), 10086, "ShowNormal:0", kStartBoundMs));
        QCOMPARE(first->state(), QProcess::Running);

        QVERIFY(QFile::exists(app + "/fonts/Extra.otf"));
        QVERIFY(QFile::exists(app + "/FaceDetection/data/live/config.json"));
        QVERIFY(QFile::exists(app + "/Tethermate.exe"));
        QCOMPARE(QFileInfo(app + "/qwebchannel.js").size(), qint64(10));
        QVERIFY(!QFile::exists(app + "/HmMessageCenterSetup.exe"));
        QVERIFY(!Registry::contains(run, "Lumora"));
        QVERIFY(!QFile::exists(m_dir.path() + "/autostart/Lumora.desktop"));
        QCOMPARE(Registry::value(run, "Lumora2").toString(), program);
    }

    void repairFillsOnlyWhatIsMissing()
    {
        const QString root = m_dir.path() + "/repair";
        const QString app = root + "/a/b";
        QVERIFY(QDir().mkpath(app));
        makeFile(root + "/fonts/SourceHanSansCN-Regular-2.otf");
        makeFile(root + "/FaceDetection/data/haarcascades/x.xml");
        makeFile(root + "/exe/Tethermate.exe", "new");
        makeFile(app + "/Tethermate.exe", "kept");

        // An existing fonts folder is not refreshed, even when the font is missing in it.
        QVERIFY(QDir().mkpath(app + "/fonts"));
        QVERIFY(!InstallRepair::repairRow(app, InstallRepair::fontsRow()));
        QVERIFY(!QFile::exists(app + "/fonts/SourceHanSansCN-Regular-2.otf"));

        InstallRepair::repairRuntimeFiles(app);
        QVERIFY(QFile::exists(app + "/FaceDetection/data/haarcascades/x.xml"));
        QFile kept(app + "/Tethermate.exe");
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("kept"));
        // Without the script in the tree, Qt's own copy is taken (the program links the web
        // channel for its cloud disk; this test loads it here).
        QWebChannel channelLibrary;
        QFile script(app + "/qwebchannel.js");
        QVERIFY(script.open(QIODevice::ReadOnly));
        QVERIFY(script.readAll().contains("QWebChannel"));
        // A folder whose source is missing too stays as made: empty.
        QDir(root + "/FaceDetection").removeRecursively();
        QDir(app + "/FaceDetection").removeRecursively();
        InstallRepair::repairRuntimeFiles(app);
        QVERIFY(QFileInfo(app + "/FaceDetection").isDir());
        QVERIFY(QDir(app + "/FaceDetection").isEmpty());

        QDir(app + "/fonts").removeRecursively();
        QVERIFY(InstallRepair::repairRow(app, InstallRepair::fontsRow()));
        QVERIFY(QFile::exists(AppFont::fontPath(app)));
    }

    void fontFamilyChoice_data()
    {
        QTest::addColumn<QStringList>("registered");
        QTest::addColumn<QStringList>("available");
        QTest::addColumn<QString>("family");
        QTest::newRow("own font") << QStringList{"Source Han Sans CN", "Other"} << QStringList{"Noto Sans CJK SC"}
                                  << "Source Han Sans CN";
        QTest::newRow("system fallback") << QStringList() << QStringList{"DejaVu Sans", "Noto Sans CJK SC"}
                                         << "Noto Sans CJK SC";
        QTest::newRow("nothing") << QStringList() << QStringList{"DejaVu Sans"} << QString();
    }

    void fontFamilyChoice()
    {
        QFETCH(QStringList, registered);
        QFETCH(QStringList, available);
        QFETCH(QString, family);
        QCOMPARE(AppFont::chooseFamily(registered, available), family);
    }

    void missingFontFallsBackToTheSystemCjkFont()
    {
        const QString family = AppFont::install(m_dir.path() + "/none/SourceHanSansCN-Regular-2.otf");
        if (!QFontDatabase().families().contains(AppFont::kFallbackFamily))
            QSKIP("fonts-noto-cjk is not installed");
        QCOMPARE(family, QString(AppFont::kFallbackFamily));
        QCOMPARE(QGuiApplication::font().family(), QString(AppFont::kFallbackFamily));
        QCOMPARE(QGuiApplication::font().pixelSize(), AppFont::kPixelSize);
        QCOMPARE(QGuiApplication::font().hintingPreference(), QFont::PreferNoHinting);
    }

    void chineseQtTranslationsAreBuiltIn_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("qt") << ":/res/qm/qt_zh_CN.qm";
        QTest::newRow("qtbase") << ":/res/qm/qtbase_zh_CN.qm";
    }

    void chineseQtTranslationsAreBuiltIn()
    {
        QFETCH(QString, file);
        QTranslator t;
        QVERIFY(t.load(file));
        QVERIFY(!t.isEmpty());
    }

    void translatedButtonText()
    {
        QTranslator t;
        QVERIFY(t.load(":/res/qm/qtbase_zh_CN.qm"));
        QCOMPARE(t.translate("QPlatformTheme", "Cancel"), QString("取消"));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
