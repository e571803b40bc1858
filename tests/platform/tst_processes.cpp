/*
 * Checks how process names are worked out and how programs are started, using real system tools
 * and renamed copies of sleep. Names are first tested on made-up comm and cmdline bytes, then on
 * live processes that are started, found in the list, killed and seen to vanish. The runner tests
 * look at argument passing, exit codes, the time limit, the working directory and the separate
 * error output. The copies and the started pids are shared by the object and cleared away at the
 * end.
 */
#include "platform/ProcessList.h"
#include "platform/ProgramRunner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>

// The process list read from /proc and the program runner that never goes through a shell.
class TestProcesses : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // Pids of the started sleepers, kept so that cleanupTestCase can end one that a failed check
    // left running.
    QList<qint64> m_started;

    // Linux names a process after its executable file, so a copy of sleep under another name runs
    // as a process of that name. A copy already made is reused, since QFile::copy doesn't
    // overwrite.
    QString copyOfSleep(const QString &name)
    {
        const QString path = m_dir.path() + QLatin1Char('/') + name;
        if (!QFile::exists(path))
            QFile::copy(QStringLiteral("/bin/sleep"), path);
        return path;
    }

    // A pid that is listed under a different name counts as not listed.
    static bool listed(qint64 pid, const QString &name)
    {
        const QList<ProcessList::Entry> all = ProcessList::snapshot();
        for (const ProcessList::Entry &e : all)
            if (e.pid == pid)
                return e.name == name;
        return false;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void cleanupTestCase()
    {
        for (qint64 pid : qAsConst(m_started))
            ::kill(pid_t(pid), SIGKILL);
    }

    void nameFromProcFiles_data()
    {
        QTest::addColumn<QByteArray>("comm");
        QTest::addColumn<QByteArray>("cmdline");
        QTest::addColumn<QString>("name");
        // The length is given because the bytes contain zeros, which separate the arguments in
        // /proc; without it the array would end at the first one. The path has 14 characters, "-a"
        // has 2, and two zeros make 18.
        QTest::newRow("short") << QByteArray("erl.exe\n") << QByteArray("/opt/x/erl.exe\0-a\0", 18) << "erl.exe";
        // A comm shorter than 15 characters is complete, so it wins over the differing first word.
        QTest::newRow("short, other first word")
            << QByteArray("mosquitto\n") << QByteArray("/usr/sbin/mosq\0", 15) << "mosquitto";
        // The kernel keeps 15 characters, and HmMessageCenter has exactly 15. It may therefore be
        // cut, and the file name in the first word, which begins with it, supplies the rest.
        QTest::newRow("cut by the kernel")
            << QByteArray("HmMessageCenter\n") << QByteArray("/opt/hm/HmMessageCenter.exe\0-e\0", 31)
            << "HmMessageCenter.exe";
        // This name also fills 15 characters, but the command line is empty and offers nothing
        // longer, so the short name stays.
        QTest::newRow("cut, first word is something else")
            << QByteArray("kworker/u16:2-e\n") << QByteArray() << "kworker/u16:2-e";
        QTest::newRow("cut, no path in first word")
            << QByteArray("averyveryverylo\n") << QByteArray("averyveryverylongname\0", 22)
            << "averyveryverylongname";
    }

    void nameFromProcFiles()
    {
        QFETCH(QByteArray, comm);
        QFETCH(QByteArray, cmdline);
        QFETCH(QString, name);
        QCOMPARE(ProcessList::nameFrom(comm, cmdline), name);
    }

    void liveProcessesAreListed_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("windows name") << "erl.exe";
        QTest::newRow("longer than the kernel keeps") << "HmMessageCenter-broker.exe";
    }

    void liveProcessesAreListed()
    {
        QFETCH(QString, fileName);
        qint64 pid = 0;
        QVERIFY(ProgramRunner::startDetached(copyOfSleep(fileName), {"30"}, QString(), &pid));
        m_started << pid;
        QVERIFY(pid > 0);
        // Polled, because the new process may need a moment before it appears under its own name.
        QTRY_VERIFY(listed(pid, fileName));
        QVERIFY(ProcessList::pidsOf(fileName).contains(pid));
        QVERIFY(ProcessList::isRunning(fileName));
        // Names are matched by exact case unless the caller asks otherwise.
        QVERIFY(!ProcessList::pidsOf(fileName.toUpper()).contains(pid));
        QVERIFY(ProcessList::pidsOf(fileName.toUpper(), Qt::CaseInsensitive).contains(pid));
        ::kill(pid_t(pid), SIGKILL);
        QTRY_VERIFY(!ProcessList::pidsOf(fileName).contains(pid));
    }

    void argumentsReachTheProgramVerbatim()
    {
        const QStringList args{"a b", "\"q\"", "x; rm -rf /", "$(id)", "`id`", "&", "|", "*", "禾朗 学堂", ""};
        // printf repeats its format for each argument, so every argument comes back on a bracketed
        // line of its own. One that was split, expanded or dropped would change the lines; the
        // empty one must appear as [].
        const ProgramRunner::Result r = ProgramRunner::run("/usr/bin/printf", QStringList{"[%s]\\n"} + args);
        QVERIFY(r.succeeded());
        QString expected;
        for (const QString &a : args)
            expected += "[" + a + "]\n";
        QCOMPARE(QString::fromUtf8(r.output), expected);
    }

    void resultOfARun_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("success") << "/bin/true" << QStringList() << true << true << 0;
        QTest::newRow("failure code") << "/bin/sh" << QStringList{"-c", "exit 3"} << true << true << 3;
        QTest::newRow("missing program") << m_dir.path() + "/absent" << QStringList() << false << false << -1;
        QTest::newRow("empty program") << QString() << QStringList() << false << false << -1;
        // The file exists but has no execute permission, which counts as not started, just like a
        // missing program.
        QTest::newRow("not executable") << "/etc/passwd" << QStringList() << false << false << -1;
    }

    void resultOfARun()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(bool, started);
        QFETCH(bool, finished);
        QFETCH(int, exitCode);
        const ProgramRunner::Result r = ProgramRunner::run(program, args);
        QCOMPARE(r.started, started);
        QCOMPARE(r.finished, finished);
        QCOMPARE(r.exitCode, exitCode);
        // Exit code 3 is a run that started and finished but did not succeed.
        QCOMPARE(r.succeeded(), started && exitCode == 0);
    }

    void overlongRunIsEnded()
    {
        // This name has 16 characters, one more than the kernel keeps, and no other test uses it,
        // so the isRunning check below sees only this sleeper.
        const QString prog = copyOfSleep("overlong-sleeper");
        const ProgramRunner::Result r = ProgramRunner::run(prog, {"30"}, QString(), 5000, 200);
        QVERIFY(r.started);
        QVERIFY(!r.finished);
        QVERIFY(!r.succeeded());
        // Checked without polling: the process must already be gone when run returns, not merely
        // given up on.
        QVERIFY(!ProcessList::isRunning("overlong-sleeper"));
    }

    void workingDirectoryAndErrorOutput()
    {
        const ProgramRunner::Result r = ProgramRunner::run("/bin/sh", {"-c", "pwd; echo oops >&2"}, m_dir.path());
        QVERIFY(r.succeeded());
        // The shell may report the real path where the temporary folder is reached through a link,
        // so the canonical path is compared.
        QCOMPARE(QString::fromUtf8(r.output).trimmed(), QDir(m_dir.path()).canonicalPath());
        QCOMPARE(r.errorOutput, QByteArray("oops\n"));
        QVERIFY(!ProgramRunner::startDetached(m_dir.path() + "/absent", {}));
    }
};

QTEST_GUILESS_MAIN(TestProcesses)
#include "tst_processes.moc"
