// Idle cost of the desktop: CPU and wakeups a second while nobody touches it, signed out and then
// signed in, with a real broker and the stand-in cloud and no board.
//
// Usage: bench_idle [--seconds N] [--settle N]   (default 60 s of measure after 10 s of settling)
// Under xvfb-run it uses that display; with no display it runs offscreen. Targets: under 0.3 % of
// a CPU and under 20 wakeups a second in both states.
//
// The desktop runs in a child process of this program (the measured process holds nothing of the
// bench's own). Wakeups are the voluntary and involuntary context switches of all its threads.
#include "app/Globals.h"
#include "app/QMyApplication.h"
#include "core/AppSettings.h"
#include "core/HeapTuning.h"
#include "desktop/DesktopWindow.h"
#include "support/CloudFixture.h"
#include "support/LinkFixture.h"
#include "support/MosquittoFixture.h"
#include "support/TypedSignIn.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace
{

// Both targets are strict upper bounds, as report() compares with less-than. Over a 60 s measure
// at 100 clock ticks a second, 17 ticks give 0.283 % and pass, while 18 ticks give exactly 0.3 %
// and miss; 1200 wakeups in that time are 20.0 a second and miss too.
constexpr double kCpuTargetPercent = 0.3;
constexpr double kWakeupTarget = 20.0;
// Bounds the start of the child process and, separately, the wait for each of its replies.
constexpr int kReplyTimeoutMs = 120000;

// --- the desktop's side -------------------------------------------------------------------------

void say(const char *line)
{
    // Standard output is a pipe to the measuring process here, so stdio would hold the line back
    // in its buffer. Without the flush the parent's waitLine() would sit until its timeout.
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Runs the real desktop in the child and speaks a line protocol with class Desktop: "shown" once
// the window is exposed, "signedin" after a sign-in, and a line starting with "failed" when either
// goes wrong. End of input is the order to quit.
int runDesktop(int argc, char **argv)
{
    keepLargeBuffersOutOfHeap();
    createGlobalObjects();
    connectCoreHooks();
    QMyApplication app(argc, argv);
    auto *window = new DesktopWindow;
    app.setMainWindow(window);
    window->showOrRelaunch(QString());
    if (!QTest::qWaitForWindowExposed(window)) {
        say("failed not exposed");
        return 1;
    }
    say("shown");
    // One command a line on standard input: "signin".
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[64] = {};
        // One byte of the zeroed buffer stays unread so that the text is always terminated. Each
        // read is taken as one whole command, which holds because the parent sends a command and
        // then waits for its reply.
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf - 1);
        if (n <= 0) {
            // A pipe whose other end is closed stays readable, so the notifier would keep firing
            // until the event loop has ended.
            input.setEnabled(false);
            QCoreApplication::exit(0);
            return;
        }
        if (QByteArray(buf).trimmed() == "signin")
            say(signInAsDemoTeacher(window) ? "signedin" : "failed sign-in");
    });
    const int code = app.exec();
    // The window goes before app, which is a local destroyed on return; the application is made to
    // let go of the pointer first.
    app.setMainWindow(nullptr);
    delete window;
    return code;
}

// --- the measuring side -------------------------------------------------------------------------

struct Counters
{
    // User plus system time of the whole process, in clock ticks since it started. The switch
    // counts are running totals as well, so only the difference of two samples means anything.
    qint64 cpuTicks = 0;
    QMap<int, qint64> switches; // per thread id
    QMap<int, QString> names;
};

// Reads the number behind the first occurrence of field, or 0 when it is absent:
// "voluntary_ctxt_switches:\t150" gives 150. That name is also the tail of
// "nonvoluntary_ctxt_switches:", and the right line is found only because the kernel writes the
// voluntary one first.
qint64 statusField(const QByteArray &status, const char *field)
{
    const int at = status.indexOf(field);
    if (at < 0)
        return 0;
    const int end = status.indexOf('\n', at);
    return status.mid(at + int(qstrlen(field)), end - at - int(qstrlen(field))).trimmed().toLongLong();
}

Counters sample(qint64 pid)
{
    Counters c;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        // Fields after the command's closing parenthesis: state is the first, utime the 12th.
        const QByteArray line = stat.readAll();
        // The command name may itself hold spaces or parentheses, so splitting starts after the
        // last ')' and the space behind it. Index 11 is then utime and index 12 stime.
        const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
        c.cpuTicks = f.value(11).toLongLong() + f.value(12).toLongLong();
    }
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks + QLatin1Char('/') + tid + QStringLiteral("/status"));
        // A thread can end between the listing and this open; it is then left out of the sample.
        if (!status.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = status.readAll();
        c.switches[tid.toInt()] = statusField(s, "voluntary_ctxt_switches:") +
                                  statusField(s, "nonvoluntary_ctxt_switches:");
        const int at = s.indexOf("Name:");
        c.names[tid.toInt()] = QString::fromUtf8(s.mid(at + 5, s.indexOf('\n', at) - at - 5).trimmed());
    }
    return c;
}

struct Idle
{
    double cpuPercent = 0;
    double wakeups = 0;
    QList<QPair<double, QString>> busiest; // wakeups a second, thread name
};

// Turns two samples, a before b, into rates a second. The CPU share is of one CPU, so several busy
// threads can take it above 100 %.
Idle difference(const Counters &a, const Counters &b, double seconds)
{
    Idle r;
    r.cpuPercent = 100.0 * double(b.cpuTicks - a.cpuTicks) / double(sysconf(_SC_CLK_TCK)) / seconds;
    qint64 total = 0;
    for (auto it = b.switches.cbegin(); it != b.switches.cend(); ++it) {
        // A thread that started after the first sample has no entry in a and counts from 0, so its
        // switches all fall within the measure. The walk is over b, so a thread gone by then adds
        // nothing.
        const qint64 d = it.value() - a.switches.value(it.key(), 0);
        total += d;
        if (d > 0)
            r.busiest.append({double(d) / seconds, b.names.value(it.key())});
    }
    r.wakeups = double(total) / seconds;
    // Highest rate first, since report() prints only the head of this list.
    std::sort(r.busiest.begin(), r.busiest.end(), [](const auto &x, const auto &y) { return x.first > y.first; });
    return r;
}

class Desktop
{
public:
    bool start(const QString &self, const QProcessEnvironment &env)
    {
        m_proc.setProcessEnvironment(env);
        // Only standard output carries replies; the child's error output goes straight to this
        // program's own, where it can't be mistaken for one.
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start(self, {QStringLiteral("--desktop")});
        return m_proc.waitForStarted(kReplyTimeoutMs) && waitLine("shown");
    }
    ~Desktop()
    {
        if (m_proc.state() == QProcess::NotRunning)
            return;
        // Closing the child's input makes its read return 0, and it leaves its event loop with
        // code 0. It is killed only if that takes more than 20 s.
        m_proc.closeWriteChannel();
        if (!m_proc.waitForFinished(20000)) {
            m_proc.kill();
            m_proc.waitForFinished(5000);
        }
    }
    bool signIn()
    {
        m_proc.write("signin\n");
        return waitLine("signedin");
    }
    qint64 pid() const { return m_proc.processId(); }
    bool running() const { return m_proc.state() == QProcess::Running; }

private:
    // Waits for one reply and drops other lines, so whatever else the desktop prints does no harm.
    // A "failed" line ends the wait at once instead of running into the timeout.
    bool waitLine(const QByteArray &wanted)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < kReplyTimeoutMs) {
            while (m_proc.canReadLine()) {
                const QByteArray line = m_proc.readLine().trimmed();
                if (line == wanted)
                    return true;
                if (line.startsWith("failed")) {
                    std::fprintf(stderr, "desktop: %s\n", line.constData());
                    return false;
                }
            }
            // Checked only after the buffered lines are used up, so a last "failed" line from a
            // child that has already ended is still reported.
            if (m_proc.state() == QProcess::NotRunning)
                return false;
            m_proc.waitForReadyRead(1000);
        }
        return false;
    }
    QProcess m_proc;
};

// Lets the event loop run for seconds (the broker's and cloud's processes are children of this
// one; nothing of theirs is counted).
void pause(int seconds)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < qint64(seconds) * 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 200);
}

Idle measure(const Desktop &desktop, int seconds)
{
    const Counters before = sample(desktop.pid());
    QElapsedTimer t;
    t.start();
    pause(seconds);
    // The rates are divided by the time that really passed, because pause() can overrun: 60.2 s of
    // waiting is counted as 60.2, not 60.
    const double elapsed = t.nsecsElapsed() / 1e9;
    return difference(before, sample(desktop.pid()), elapsed);
}

bool report(const char *state, const Idle &idle)
{
    const bool met = idle.cpuPercent < kCpuTargetPercent && idle.wakeups < kWakeupTarget;
    std::printf("%-10s CPU %.3f %% (target under %.1f %%), %.1f wakeups/s (target under %.0f): %s\n", state,
                idle.cpuPercent, kCpuTargetPercent, idle.wakeups, kWakeupTarget, met ? "met" : "NOT met");
    for (int i = 0; i < std::min(6, int(idle.busiest.size())); ++i)
        std::printf("           %7.1f/s  %s\n", idle.busiest.at(i).first, qPrintable(idle.busiest.at(i).second));
    std::fflush(stdout);
    return met;
}

int option(const QStringList &args, const QString &name, int fallback)
{
    const int at = args.indexOf(name);
    // A missing option, or one with no value behind it, gives the fallback. Zero, negative and
    // non-numeric values become 1, so a measure lasts at least a second.
    return at >= 0 && at + 1 < args.size() ? qMax(1, args.at(at + 1).toInt()) : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    // Decided before any application object exists, since a process may have only one and the
    // desktop makes its own.
    if (argc >= 2 && qstrcmp(argv[1], "--desktop") == 0)
        return runDesktop(argc, argv);

    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int seconds = option(args, QStringLiteral("--seconds"), 60);
    const int settle = option(args, QStringLiteral("--settle"), 10);
    // The broker's and the cloud's fixtures find the programs built beside this one.
    if (qEnvironmentVariableIsEmpty("LUMORA_BIN_DIR"))
        qputenv("LUMORA_BIN_DIR", QFile::encodeName(QCoreApplication::applicationDirPath()));

    QTemporaryDir dir;
    MosquittoFixture broker;
    CloudFixture cloud;
    if (!dir.isValid() || !broker.start() || !cloud.start({QStringLiteral("--demo")})) {
        std::fprintf(stderr, "no broker or no stand-in cloud: %s\n", qPrintable(cloud.error()));
        return 1;
    }
    const QString ini = dir.filePath(QStringLiteral("Lumora2.ini"));
    // Directs the writes below to the temporary file; the child is given the same path through
    // LUMORA_SETTINGS_FILE. All of it must be written before the desktop starts.
    AppSettings::setSettingsFilePath(ini);
    const QString port = QString::number(broker.port());
    const QList<QPair<QString, QString>> values{
        {QStringLiteral("Mqtt/brokerPort"), port},
        {QStringLiteral("Cloud/brokerHost"), broker.host()},
        {QStringLiteral("Cloud/brokerPort"), port},
        {QStringLiteral("Transfer/tcpPort"), QString::number(freeTcpPort())},
        {QStringLiteral("Transfer/udpPort"), QString::number(freeUdpPort())},
        {QStringLiteral("Transfer/broadcastAddress"), QStringLiteral("127.0.0.2")},
        {QStringLiteral("Setting/dataRoot"), dir.filePath(QStringLiteral("data"))},
        {QStringLiteral("Setting/dataSame"), QStringLiteral("1")},
    };
    // Each name is split at its first slash into group and key: "Mqtt/brokerPort" becomes group
    // "Mqtt", key "brokerPort".
    for (const auto &v : values)
        AppSettings::writeIniValue(v.first.section(QLatin1Char('/'), 0, 0), v.first.section(QLatin1Char('/'), 1),
                                   v.second);
    cloud.writeSettings(ini);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString runtime = dir.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Settings, home, registry and autostart are all led into the temporary directory, so the run
    // leaves the user's own alone and starts from the same state each time.
    env.insert(QStringLiteral("LUMORA_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("LUMORA_SETTINGS_FILE"), ini);
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("home/.config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("home/.local/share")));
    env.insert(QStringLiteral("LUMORA_REGISTRY_DIR"), dir.filePath(QStringLiteral("registry")));
    env.insert(QStringLiteral("LUMORA_AUTOSTART_DIR"), dir.filePath(QStringLiteral("autostart")));

    std::printf("display %s, %d s of measure after %d s of settling\n",
                qPrintable(env.value(QStringLiteral("QT_QPA_PLATFORM"), env.value(QStringLiteral("DISPLAY")))),
                seconds, settle);
    // Declared after the directory, the broker and the cloud, and so destroyed before them: the
    // desktop shuts down while what it uses is still there.
    Desktop desktop;
    if (!desktop.start(app.applicationFilePath(), env)) {
        std::fprintf(stderr, "the desktop did not come up\n");
        return 1;
    }
    pause(settle);
    const Idle out = measure(desktop, seconds);
    const bool outMet = report("signed out", out);
    if (!desktop.signIn()) {
        std::fprintf(stderr, "the demo teacher could not sign in\n");
        return 1;
    }
    // Settles a second time so that the burst of work around signing in stays out of the signed-in
    // figures.
    pause(settle);
    const Idle in = measure(desktop, seconds);
    const bool inMet = report("signed in", in);
    // A process that is gone leaves an empty second sample, and its zero or negative rates would
    // pass both targets. The result therefore counts only if the desktop is still running.
    if (!desktop.running()) {
        std::fprintf(stderr, "the desktop ended during the measure\n");
        return 1;
    }
    // Exit code 2 means the measure ran but a target was missed; 1 is kept for a bench that could
    // not be carried out.
    return outMet && inMet ? 0 : 2;
}
