/*
 * Checks how another program's window is found and raised through an external command-line tool,
 * with a shell script in the tool's place. The script prints a fixed window list and appends the
 * arguments of other calls to a log, which the test reads back. The parsing cases work on plain
 * text; the rest first point WindowControl at a tool path. That path and the log are shared state,
 * so both are reset between cases.
 */
#include "core/PublicUtils.h"
#include "platform/ProcessList.h"
#include "platform/WindowControl.h"
#include "support/ProgramRecorder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Lets a test table carry the list, since addColumn and QFETCH pass values through Qt's meta-type
// system.
Q_DECLARE_METATYPE(QList<WindowControl::WindowEntry>)

inline bool operator==(const WindowControl::WindowEntry &a, const WindowControl::WindowEntry &b)
{
    return a.id == b.id && a.pid == b.pid;
}

class TestWindowControl : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_tmp;
    QString m_log;

    // A stand-in for the window tool: lists two windows of pid for "-lp", records any other call.
    QString writeTool(qint64 pid, bool listFails = false)
    {
        // The directory name holds a space, so a caller that split the path at spaces would not
        // find the tool.
        const QString path = m_tmp.filePath(QStringLiteral("tool dir/wmctrl"));
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        // The first arg call puts the pid in both %1 places; the second fills %2 and %3 together,
        // so a marker-like piece of the log path is not replaced in turn. With listFails, "exit 3"
        // runs before the first printf and no window is listed. Each logged argument gets its own
        // brackets, which keeps the argument boundaries visible.
        const QString text = QStringLiteral("#!/bin/sh\n"
                                            "if [ \"$1\" = \"-lp\" ]; then\n"
                                            "  %3\n"
                                            "  printf '0x00a00001 -1 1    host Panel\\n'\n"
                                            "  printf '0x00c00007  0 %1 host Board tool\\n'\n"
                                            "  printf '0x00c00009  0 %1 host Second window\\n'\n"
                                            "  exit 0\n"
                                            "fi\n"
                                            "line=''; for a in \"$@\"; do line=\"$line[$a]\"; done\n"
                                            "printf '%s\\n' \"$line\" >> '%2'\n")
                                 .arg(pid)
                                 .arg(m_log, listFails ? QStringLiteral("exit 3") : QString());
        f.write(text.toUtf8());
        f.close();
        // A newly written file is not executable, and without this bit the script could not be
        // started.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        m_log = m_tmp.filePath(QStringLiteral("tool.log"));
    }
    void cleanup()
    {
        // Qt Test calls cleanup after each data row too, so a row starts with no tool path or log
        // lines from the one before.
        WindowControl::setToolProgram(QString());
        QFile::remove(m_log);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<WindowControl::WindowEntry>>("expected");
        QTest::newRow("two windows") << "0x01e00003  0 4242   host Title with  spaces\n0x01e00010 1 77 host x\n"
                                     << QList<WindowControl::WindowEntry>{{"0x01e00003", 4242}, {"0x01e00010", 77}};
        QTest::newRow("sticky window") << "0x00a00001 -1 1 host Panel"
                                       << QList<WindowControl::WindowEntry>{{"0x00a00001", 1}};
        QTest::newRow("unknown pid dropped") << "0x00a00001 0 0 N/A Desktop\n" << QList<WindowControl::WindowEntry>{};
        // Covers an error message, an empty line, a line with too few fields and an id that is not
        // hexadecimal; each must yield no entry.
        QTest::newRow("garbage") << "Cannot get client list properties.\n\n 12 34\n0xZZ 0 5 host t"
                                 << QList<WindowControl::WindowEntry>{};
        QTest::newRow("bare line without host") << "0x2 0 9" << QList<WindowControl::WindowEntry>{{"0x2", 9}};
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QList<WindowControl::WindowEntry>, expected);
        QCOMPARE(WindowControl::parseWindowList(text), expected);
    }

    void raisesFirstWindowOfTheNamedProgram()
    {
        const QString exe = m_tmp.filePath(QStringLiteral("wc-fixture"));
        // A copy of sleep under its own name gives the lookup a process that no other program on
        // the machine is likely to share.
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), exe));
        QProcess fixture;
        fixture.start(exe, {QStringLiteral("60")});
        QVERIFY(fixture.waitForStarted(5000));
        QTRY_VERIFY(ProcessList::isRunning(QStringLiteral("wc-fixture")));
        WindowControl::setToolProgram(writeTool(fixture.processId()));

        PublicUtils::activateProcessWindow(QStringLiteral("WC-FIXTURE")); // names are compared exactly
        PublicUtils::activateProcessWindow(QStringLiteral("wc-fixture"));
        PublicUtils::showDesktop();
        PublicUtils::showTaskView();
        // Four calls, two expected lines: the upper-case name and showTaskView add none. The
        // listing puts a window of pid 1 first, so 0x00c00007 shows that the choice goes by pid
        // and then takes the first match.
        QTRY_COMPARE(readLines(m_log).size(), 2);
        QStringList lines = readLines(m_log);
        lines.sort(); // the two detached calls may finish in either order
        QCOMPARE(lines, (QStringList{"[-i][-a][0x00c00007]", "[-k][on]"}));
        fixture.kill();
        fixture.waitForFinished(5000);
    }

    void withoutUsableToolNothingHappens_data()
    {
        QTest::addColumn<bool>("toolExists");
        QTest::newRow("no tool") << false;
        QTest::newRow("listing fails") << true;
    }
    void withoutUsableToolNothingHappens()
    {
        QFETCH(bool, toolExists);
        // The test's own pid belongs to a running process, so an empty result comes from the tool
        // and not from a dead pid.
        const qint64 self = QCoreApplication::applicationPid();
        WindowControl::setToolProgram(toolExists ? writeTool(self, true)
                                                 : m_tmp.filePath(QStringLiteral("none/wmctrl")));
        QVERIFY(WindowControl::windowsOf({self}).isEmpty());
        QVERIFY(!WindowControl::activateFirstWindow({self}));
    }
};

QTEST_GUILESS_MAIN(TestWindowControl)
#include "tst_windowcontrol.moc"
