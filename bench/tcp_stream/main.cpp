// Framed file stream between the PC side and lumora-board over loopback, against a plain socket
// copy of the same bytes (socat, file to socket to file) measured in the same round.
//   bench_tcp_stream [--big-mib N] [--small N] [--rounds N] [--tries N] [--only STEPS] [--memcap MiB]
// --only runs the plain copy and the named big-file steps (up, down, sink, source or halves for
// the last two, comma separated; to profile them), no small files.
// --memcap caps the memory of every process that takes part (see MemoryCap.h; 0 turns it off).
// A first round over the same files is not counted: it pays for the machine's first touch of
// page cache and memory, which is no property of the stream. The steps of a round run in
// alternating order, so no step always follows the same one. CPU time is user and system
// apart, for each end that is ours.
#include "MemoryCap.h"
#include "core/AppSettings.h"
#include "core/HeapTuning.h"
#include "messaging/TcpServerHelper.h"
#include "support/ProcMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

// The programs are built into one folder, the benchmark's own.
QString binDir()
{
    const QString env = qEnvironmentVariable("LUMORA_BIN_DIR");
    return env.isEmpty() ? QCoreApplication::applicationDirPath() : env;
}

quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress(QHostAddress::LocalHost), 0);
    return s.serverPort();
}

struct Cpu
{
    double user = 0;
    double sys = 0;
    Cpu operator-(const Cpu &o) const { return {user - o.user, sys - o.sys}; }
};

// User and system time of a process so far; of this process to the microsecond, of another in
// clock ticks.
Cpu cpuTimes(qint64 pid)
{
    if (pid == 0) {
        struct rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return {usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6, usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6};
    }
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    f.open(QIODevice::ReadOnly);
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    const double tick = double(sysconf(_SC_CLK_TCK));
    return {fields.value(11).toLongLong() / tick, fields.value(12).toLongLong() / tick};
}

void makeFile(const QString &path, qint64 size)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((i * 7919) >> 3);
    for (qint64 done = 0, n = 0; done < size; ++n) {
        memcpy(block.data(), &n, sizeof n); // no two blocks alike
        const qint64 w = qMin<qint64>(block.size(), size - done);
        f.write(block.constData(), w);
        done += w;
    }
}

bool sameEnds(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    const qint64 tail = qMax<qint64>(0, fa.size() - (1 << 20));
    const QByteArray ha = fa.read(1 << 20), hb = fb.read(1 << 20);
    fa.seek(tail);
    fb.seek(tail);
    return ha == hb && fa.read(1 << 20) == fb.read(1 << 20);
}

// lumora-board driven by control lines.
class Board
{
public:
    bool start(const QString &storage, quint16 tcpPort)
    {
        QObject::connect(&m_proc, &QProcess::readyReadStandardOutput, [this] {
            m_buf += m_proc.readAllStandardOutput();
            int nl;
            while ((nl = m_buf.indexOf('\n')) >= 0) {
                m_lines << QString::fromUtf8(m_buf.left(nl));
                m_buf.remove(0, nl + 1);
            }
        });
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start(binDir() + QStringLiteral("/lumora-board"),
                     {"--storage", storage, "--broker-port", QString::number(freePort()), "--udp-port",
                      QString::number(freePort()), "--tcp-port", QString::number(tcpPort)});
        return m_proc.waitForStarted() && waitLine("READY", 10000);
    }
    void send(const QString &line) { m_proc.write(line.toUtf8() + '\n'); }
    bool waitLine(const QString &prefix, int ms, QString *got = nullptr)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            while (m_taken < m_lines.size()) {
                const QString l = m_lines.at(m_taken++);
                if (l.startsWith(prefix)) {
                    if (got)
                        *got = l;
                    return true;
                }
            }
            QEventLoop loop;
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
            QObject::connect(&m_proc, &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return false;
    }
    qint64 pid() const { return m_proc.processId(); }
    ~Board()
    {
        m_proc.kill();
        m_proc.waitForFinished();
    }

private:
    QProcess m_proc;
    QByteArray m_buf;
    QStringList m_lines;
    int m_taken = 0;
};

struct Result {
    double seconds = 0;
    qint64 pcPeakKiB = 0;
    qint64 boardPeakKiB = 0;
    Cpu pcCpu;
    Cpu boardCpu;
    bool ok = false;
};

Cpu lowest(const Cpu &a, const Cpu &b)
{
    return {qMin(a.user, b.user), qMin(a.sys, b.sys)};
}

// A step counts with its fastest try and fails with any; its CPU times are the lowest of its
// tries and its peaks the highest.
void keepFastest(Result &best, const Result &r, bool first)
{
    if (first) {
        best = r;
        return;
    }
    const Result before = best;
    if (r.seconds < best.seconds)
        best.seconds = r.seconds;
    best.ok = before.ok && r.ok;
    best.pcCpu = lowest(before.pcCpu, r.pcCpu);
    best.boardCpu = lowest(before.boardCpu, r.boardCpu);
    best.pcPeakKiB = qMax(before.pcPeakKiB, r.pcPeakKiB);
    best.boardPeakKiB = qMax(before.boardPeakKiB, r.boardPeakKiB);
}

// PC sends with the transfer object; the board receives into its storage.
Result pcToBoard(Board &board, int type, const QStringList &paths)
{
    Result r;
    resetPeakMemory();
    resetPeakMemory(board.pid());
    const Cpu pcCpu = cpuTimes(0), boardCpu = cpuTimes(board.pid());
    QElapsedTimer t;
    t.start();
    TcpServerHelper tx(1, type, paths, QString(), QString(), QString());
    QObject::connect(&tx, &TcpServerHelper::signalClintConnect,
                     [](TcpServerHelper *h, int type, QStringList list, QString) {
                         type == TcpServerHelper::SendFolders ? h->sendFolders(list) : h->sendFiles(list);
                     });
    board.send(QStringLiteral("tcp recv in"));
    QString line;
    r.ok = board.waitLine(QStringLiteral("TCP "), 600000, &line) && line.startsWith(QStringLiteral("TCP received"));
    r.seconds = t.elapsed() / 1000.0;
    r.pcPeakKiB = procStatusKiB("VmHWM:");
    r.boardPeakKiB = procStatusKiB("VmHWM:", board.pid());
    r.pcCpu = cpuTimes(0) - pcCpu;
    r.boardCpu = cpuTimes(board.pid()) - boardCpu;
    return r;
}

// The board sends from its storage; the PC receives into saveDir.
Result boardToPc(Board &board, const QString &item, const QString &saveDir)
{
    Result r;
    resetPeakMemory();
    resetPeakMemory(board.pid());
    const Cpu pcCpu = cpuTimes(0), boardCpu = cpuTimes(board.pid());
    QElapsedTimer t;
    t.start();
    TcpServerHelper rx(2, TcpServerHelper::RecvFiles, {saveDir}, QString(), QString(), QString());
    QEventLoop loop;
    int successes = 0;
    QObject::connect(&rx, &TcpServerHelper::signalRecvFileSuccess, [&] { ++successes; });
    QObject::connect(&rx, &TcpServerHelper::signalDisconnect, &loop, &QEventLoop::quit);
    board.send(QStringLiteral("tcp send ") + item);
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    r.seconds = t.elapsed() / 1000.0;
    QString line;
    r.ok = successes > 0 && board.waitLine(QStringLiteral("TCP "), 10000, &line) &&
           line.startsWith(QStringLiteral("TCP sent"));
    r.pcPeakKiB = procStatusKiB("VmHWM:");
    r.boardPeakKiB = procStatusKiB("VmHWM:", board.pid());
    r.pcCpu = cpuTimes(0) - pcCpu;
    r.boardCpu = cpuTimes(board.pid()) - boardCpu;
    return r;
}

// socat file -> socket -> file with 1 MiB buffers, both ends separate processes like the board and the PC.
double plainCopy(const QString &from, const QString &to, quint16 port = 0)
{
    if (!port)
        port = freePort();
    QElapsedTimer t;
    t.start();
    QProcess rx, tx;
    rx.start(QStringLiteral("socat"),
             {"-u", "-b", "1048576", QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(port),
              QStringLiteral("OPEN:%1,creat,trunc").arg(to)});
    rx.waitForStarted();
    for (int i = 0; i < 100; ++i) { // until it listens
        tx.start(QStringLiteral("socat"), {"-u", "-b", "1048576", QStringLiteral("OPEN:%1").arg(from),
                                           QStringLiteral("TCP:127.0.0.1:%1").arg(port)});
        tx.waitForFinished(-1);
        if (tx.exitCode() == 0)
            break;
        QThread::msleep(20);
        t.restart();
    }
    rx.waitForFinished(-1);
    return t.elapsed() / 1000.0;
}

// The board's sender alone: it sends to a socat sink listening on the PC's port (free between
// transfers), which writes the bytes to a file like the PC would.
Result boardToSink(Board &board, quint16 port, const QString &item, const QString &to)
{
    Result r;
    QProcess rx;
    rx.start(QStringLiteral("socat"),
             {"-u", "-b", "1048576", QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(port),
              QStringLiteral("OPEN:%1,creat,trunc").arg(to)});
    rx.waitForStarted();
    QThread::msleep(200); // socat gives no sign that it listens
    resetPeakMemory(board.pid());
    const Cpu boardCpu = cpuTimes(board.pid());
    QElapsedTimer t;
    t.start();
    QEventLoop loop; // the command to the board is written from the event loop
    QObject::connect(&rx, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
    board.send(QStringLiteral("tcp send ") + item);
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    r.seconds = t.elapsed() / 1000.0;
    QString line;
    r.ok = board.waitLine(QStringLiteral("TCP "), 10000, &line) && line.startsWith(QStringLiteral("TCP sent"));
    r.boardPeakKiB = procStatusKiB("VmHWM:", board.pid());
    r.boardCpu = cpuTimes(board.pid()) - boardCpu;
    return r;
}

// The PC's receiver alone: socat sends a file that already holds the framed stream, from the
// allowed peer address.
Result sourceToPc(const QString &framed, quint16 port, const QString &saveDir)
{
    Result r;
    resetPeakMemory();
    const Cpu pcCpu = cpuTimes(0);
    QElapsedTimer t;
    t.start();
    TcpServerHelper rx(3, TcpServerHelper::RecvFiles, {saveDir}, QString(), QString(), QString());
    QEventLoop loop;
    int successes = 0;
    QObject::connect(&rx, &TcpServerHelper::signalRecvFileSuccess, [&] { ++successes; });
    QObject::connect(&rx, &TcpServerHelper::signalDisconnect, &loop, &QEventLoop::quit);
    QProcess tx;
    tx.start(QStringLiteral("socat"), {"-u", "-b", "1048576", QStringLiteral("OPEN:%1").arg(framed),
                                       QStringLiteral("TCP:127.0.0.1:%1,bind=127.0.0.2").arg(port)});
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    r.seconds = t.elapsed() / 1000.0;
    tx.waitForFinished(-1);
    r.ok = successes > 0;
    r.pcPeakKiB = procStatusKiB("VmHWM:");
    r.pcCpu = cpuTimes(0) - pcCpu;
    return r;
}

void makeFramed(const QString &from, const QString &to)
{
    QFile in(from), out(to);
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(TcpServerHelper::packHeader(QFileInfo(from).fileName(), qulonglong(in.size()), 1));
    QByteArray block(1 << 20, Qt::Uninitialized);
    qint64 n;
    while ((n = in.read(block.data(), block.size())) > 0)
        out.write(block.constData(), n);
    out.write(TcpServerHelper::packHeader(QStringLiteral("."), 0, 3));
}

void printCpu(const Result &r)
{
    // A side a plain socat stood in for shows no figures.
    if (r.pcPeakKiB > 0)
        std::printf("  PC user %.3f s sys %.2f s peak %lld KiB", r.pcCpu.user, r.pcCpu.sys, (long long)r.pcPeakKiB);
    if (r.boardPeakKiB > 0)
        std::printf("  board user %.2f s sys %.2f s peak %lld KiB", r.boardCpu.user, r.boardCpu.sys,
                    (long long)r.boardPeakKiB);
}

void print(const char *name, const Result &r, double mib, int files, double baseline)
{
    std::printf("  %-24s %s %7.2f s  %8.1f MB/s", name, r.ok ? "ok  " : "FAIL", r.seconds, mib / r.seconds);
    if (files)
        std::printf("  %8.0f files/s", files / r.seconds);
    if (baseline > 0)
        std::printf("  ratio %.2fx", baseline / r.seconds);
    printCpu(r);
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    keepLargeBuffersOutOfHeap(); // as the desktop does at start
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qint64 bigMiB = 2048;
    int smallCount = 20000;
    int rounds = 3;
    int tries = 3;
    qint64 capMiB = 1536;
    QString only;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--big-mib"))
            bigMiB = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--rounds"))
            rounds = qMax(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--small"))
            smallCount = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--only"))
            only = args[i + 1];
        else if (args[i] == QLatin1String("--tries"))
            tries = qMax(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--memcap"))
            capMiB = args[i + 1].toLongLong();
    }
    // --only takes steps by name, comma separated; "halves" is sink,source.
    const QStringList onlySteps = QString(only).replace(QLatin1String("halves"), QLatin1String("sink,source"))
                                      .split(QLatin1Char(','), Qt::SkipEmptyParts);
    const auto want = [&onlySteps](const char *step) {
        return onlySteps.isEmpty() || onlySteps.contains(QLatin1String(step));
    };

    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/lumora-bench-XXXXXX"));
    const QString pcDir = tmp.filePath("pc"), boardDir = tmp.filePath("board");
    QDir().mkpath(pcDir + "/small");
    QDir().mkpath(boardDir);
    AppSettings::setSettingsFilePath(tmp.filePath("Lumora2.ini"));
    const quint16 port = freePort();
    AppSettings::writeIniValue("Transfer", "tcpPort", QString::number(port));
    AppSettings::writeIniValue("Transfer", "allowedPeer", "127.0.0.2");

    std::printf("making a %lld MiB file and %d small files under %s\n", (long long)bigMiB, smallCount,
                qPrintable(tmp.path()));
    const qint64 bigBytes = bigMiB << 20;
    makeFile(pcDir + "/big.bin", bigBytes);
    QByteArray small(512, 'x');
    for (int i = 0; i < smallCount; ++i) {
        QFile f(pcDir + QStringLiteral("/small/f%1.txt").arg(i));
        f.open(QIODevice::WriteOnly);
        f.write(small + QByteArray::number(i));
    }

    MemoryCap cap(capMiB); // declared before the board, so the board has ended when the cap goes
    Board board;
    if (!board.start(boardDir, port)) {
        std::fprintf(stderr, "lumora-board did not start (LUMORA_BIN_DIR=%s)\n", qPrintable(binDir()));
        return 1;
    }

    const double mib = double(bigMiB);
    // What the board sends lives in its storage for the whole run.
    QFile::copy(pcDir + "/big.bin", boardDir + "/out.bin");
    makeFramed(boardDir + "/out.bin", tmp.filePath("framed.bin"));
    ::sync();
    // The files to send were made outside the cap: they stay in the page cache, and within it
    // only what the steps write takes turns.
    if (cap.add(0) && cap.add(board.pid()))
        std::printf("memory of all processes capped at %lld MiB\n", (long long)capMiB);
    else
        std::printf("memory not capped: %s; figures swing with the machine's memory\n", qPrintable(cap.why()));
    enum Step { Plain, Up, Down, Sink, Source };
    QList<Step> steps{Plain};
    if (want("up"))
        steps << Up;
    if (want("down"))
        steps << Down;
    if (want("sink"))
        steps << Sink;
    if (want("source"))
        steps << Source;
    bool bigOk = true;
    double worstUp = 1e9, worstDown = 1e9, worstUserRatio = 0;
    for (int round = 0; round <= rounds; ++round) {
        QList<Step> order = steps;
        if (round % 2 == 1)
            std::reverse(order.begin(), order.end());
        std::printf(round == 0 ? "warm-up round (not counted)\n" : "round %d\n", round);
        // Each step runs `tries` times, the steps interleaved; a step counts with its fastest try
        // and fails with any. What the machine adds (pages it has to fetch) only ever adds time.
        QMap<Step, Result> best;
        for (int t = 0; t < (round == 0 ? 1 : tries); ++t) {
            for (const Step step : order) {
                ::sync(); // dirty pages of the previous step are not this one's cost
                Result r;
                switch (step) {
                case Plain:
                    r.seconds = plainCopy(pcDir + "/big.bin", tmp.filePath("plain.bin"));
                    r.ok = sameEnds(pcDir + "/big.bin", tmp.filePath("plain.bin"));
                    QFile::remove(tmp.filePath("plain.bin"));
                    break;
                case Up:
                    r = pcToBoard(board, TcpServerHelper::SendFiles, {pcDir + "/big.bin"});
                    r.ok = r.ok && sameEnds(pcDir + "/big.bin", boardDir + "/in/big.bin");
                    QFile::remove(boardDir + "/in/big.bin");
                    break;
                case Down:
                    r = boardToPc(board, "out.bin", pcDir + "/back");
                    r.ok = r.ok && sameEnds(pcDir + "/big.bin", pcDir + "/back/out.bin");
                    QFile::remove(pcDir + "/back/out.bin");
                    break;
                case Sink:
                    r = boardToSink(board, port, "out.bin", tmp.filePath("sink.bin"));
                    r.ok = r.ok && sameEnds(tmp.filePath("framed.bin"), tmp.filePath("sink.bin"));
                    QFile::remove(tmp.filePath("sink.bin"));
                    break;
                case Source:
                    r = sourceToPc(tmp.filePath("framed.bin"), port, pcDir + "/back");
                    r.ok = r.ok && sameEnds(pcDir + "/big.bin", pcDir + "/back/out.bin");
                    QFile::remove(pcDir + "/back/out.bin");
                    break;
                }
                keepFastest(best[step], r, t == 0);
            }
        }
        const double plain = best[Plain].seconds;
        const Result u = best.value(Up), d = best.value(Down), b = best.value(Sink), h = best.value(Source);
        bigOk = bigOk && best[Plain].ok;
        std::printf("  %-24s ok   %7.2f s  %8.1f MB/s\n", "plain socket copy (socat)", plain, mib / plain);
        if (want("up"))
            print("big file PC -> board", u, mib, 0, plain);
        if (want("down"))
            print("big file board -> PC", d, mib, 0, plain);
        if (want("sink"))
            print("board sender -> socat", b, mib, 0, plain);
        if (want("source"))
            print("socat -> PC receiver", h, mib, 0, plain);
        const bool userRatio = want("down") && want("source") && h.pcCpu.user > 0;
        if (userRatio)
            std::printf("  PC user CPU, board sends / socat sends: %.2fx\n", d.pcCpu.user / h.pcCpu.user);
        if (round == 0)
            continue;
        bigOk = bigOk && (!want("up") || u.ok) && (!want("down") || d.ok) && (!want("sink") || b.ok) &&
                (!want("source") || h.ok);
        if (want("up"))
            worstUp = qMin(worstUp, plain / u.seconds);
        if (want("down"))
            worstDown = qMin(worstDown, plain / d.seconds);
        if (userRatio)
            worstUserRatio = qMax(worstUserRatio, d.pcCpu.user / h.pcCpu.user);
    }
    QFile::remove(pcDir + "/big.bin");
    QFile::remove(boardDir + "/out.bin");
    QFile::remove(tmp.filePath("framed.bin"));
    std::printf("counted rounds: %d", rounds);
    if (want("up"))
        std::printf("; lowest ratio PC -> board %.2fx", worstUp);
    if (want("down"))
        std::printf(", board -> PC %.2fx", worstDown);
    if (worstUserRatio > 0)
        std::printf("; highest PC user CPU ratio (board sends / socat sends) %.2fx", worstUserRatio);
    std::printf("\n");
    if (!only.isEmpty())
        return bigOk ? 0 : 1;

    const double smallMiB = smallCount * 516.0 / (1 << 20);
    // Small files: the fastest of `tries` each way, the first try of each direction uncounted.
    Result sUp, sDown;
    bool uncountedOk = true;
    for (int t = 0; t <= tries; ++t) {
        ::sync();
        Result r = pcToBoard(board, TcpServerHelper::SendFolders, {pcDir + "/small"});
        r.ok = r.ok && QDir(boardDir + "/in/small").count() == uint(smallCount) + 2;
        if (t > 0)
            keepFastest(sUp, r, t == 1);
        uncountedOk = uncountedOk && (t > 0 || r.ok);
        ::sync();
        r = boardToPc(board, "in/small", pcDir + "/back");
        r.ok = r.ok && QDir(pcDir + "/back/small").count() == uint(smallCount) + 2;
        if (t > 0)
            keepFastest(sDown, r, t == 1);
        uncountedOk = uncountedOk && (t > 0 || r.ok);
        QDir(pcDir + "/back/small").removeRecursively();
        QDir(boardDir + "/in/small").removeRecursively();
    }
    print("small files PC -> board", sUp, smallMiB, smallCount, 0);
    print("small files board -> PC", sDown, smallMiB, smallCount, 0);

    return bigOk && uncountedOk && sUp.ok && sDown.ok ? 0 : 1;
}
