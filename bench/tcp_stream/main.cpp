// Framed file stream between the PC side and lumora-board over loopback, against a plain socket
// copy of the same bytes (socat, file to socket to file) measured in the same rounds.
//   bench_tcp_stream [--big-mib N] [--small N] [--rounds N] [--only STEPS] [--memcap MiB]
// --only runs the named steps alone, comma separated, to profile them: big-file steps (up, down,
// sink, source, or halves for the last two) with the plain copy beside them, and "small" for the
// small files both ways.
// --memcap caps the memory of every process that takes part (see MemoryCap.h; 0 turns it off).
//
// One plain copy of the same file varies 1.3-3x from round to round on a virtual machine that
// pays again for fresh page-cache pages, so no single round says much. The bench runs many
// short rounds (default 11 of 128 MiB) with the steps interleaved, their order alternating, and
// compares medians: the plain copy's median time over each step's. A first round is not counted.
// CPU is summed over the counted rounds and given per GiB, for each end that is ours and for
// each end of the plain copy. The whole bench runs at nice -20 where it may.
#include "MemoryCap.h"
#include "core/AppSettings.h"
#include "core/HeapTuning.h"
#include "messaging/TcpHelper.h"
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

// Every step takes a port of its own: one left in TIME_WAIT or taken meanwhile fails no later step.
quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress(QHostAddress::LocalHost), 0);
    return s.serverPort();
}

constexpr int kStepTimeoutMs = 600000;

struct Cpu
{
    double user = 0;
    double sys = 0;
    Cpu operator-(const Cpu &o) const { return {user - o.user, sys - o.sys}; }
    Cpu operator+(const Cpu &o) const { return {user + o.user, sys + o.sys}; }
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
    // The PC's port for the transfers that follow.
    bool usePort(quint16 port)
    {
        const QString line = QStringLiteral("tcp port %1").arg(port);
        send(line);
        return waitLine(QStringLiteral("OK ") + line, 10000);
    }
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
    // The plain copy's two ends.
    Cpu senderCpu;
    Cpu receiverCpu;
    bool ok = false;
};

Cpu childrenCpu()
{
    struct rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return {usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6, usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6};
}

// The port the PC's side listens on for the transfers that follow.
void setPcPort(quint16 port)
{
    AppSettings::writeIniValue("Transfer", "tcpPort", QString::number(port));
}

// A socat that takes one connection on port and writes what comes to a file. Started once it
// listens; false at once when it cannot (a port taken meanwhile).
bool startSink(QProcess &rx, quint16 port, const QString &to)
{
    rx.setReadChannel(QProcess::StandardError);
    rx.start(QStringLiteral("socat"),
             {"-d", "-d", "-u", "-b", "1048576", QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(port),
              QStringLiteral("OPEN:%1,creat,trunc").arg(to)});
    if (!rx.waitForStarted())
        return false;
    QByteArray err;
    while (!err.contains("listening on")) {
        if (!rx.waitForReadyRead(10000)) {
            std::fprintf(stderr, "socat did not listen on %u: %s\n", port, err.constData());
            return false;
        }
        err += rx.readAll();
    }
    return true;
}

// PC sends with the transfer object; the board receives into its storage.
Result pcToBoard(Board &board, int type, const QStringList &paths)
{
    Result r;
    const quint16 port = freePort();
    setPcPort(port);
    if (!board.usePort(port))
        return r;
    resetPeakMemory();
    resetPeakMemory(board.pid());
    const Cpu pcCpu = cpuTimes(0), boardCpu = cpuTimes(board.pid());
    QElapsedTimer t;
    t.start();
    TcpServerHelper tx(1, type, paths, QString(), QString(), QString());
    if (!TcpHelper::getInstance()->isListening()) {
        std::fprintf(stderr, "the PC could not listen on %u\n", port);
        return r;
    }
    QObject::connect(&tx, &TcpServerHelper::signalClintConnect,
                     [](TcpServerHelper *h, int type, QStringList list, QString) {
                         type == TcpServerHelper::SendFolders ? h->sendFolders(list) : h->sendFiles(list);
                     });
    board.send(QStringLiteral("tcp recv in"));
    QString line;
    r.ok = board.waitLine(QStringLiteral("TCP "), kStepTimeoutMs, &line) &&
           line.startsWith(QStringLiteral("TCP received"));
    r.seconds = t.nsecsElapsed() / 1e9;
    r.pcPeakKiB = procStatusKiB("VmHWM:");
    r.boardPeakKiB = procStatusKiB("VmHWM:", board.pid());
    r.pcCpu = cpuTimes(0) - pcCpu;
    r.boardCpu = cpuTimes(board.pid()) - boardCpu;
    return r;
}

// The PC receives into saveDir, from the board (source empty) or from socat sending a file
// that already holds the framed stream, from the allowed peer address.
Result toPc(Board &board, const QString &item, const QString &framed, const QString &saveDir)
{
    Result r;
    const quint16 port = freePort();
    setPcPort(port);
    if (framed.isEmpty() && !board.usePort(port))
        return r;
    resetPeakMemory();
    resetPeakMemory(board.pid());
    const Cpu pcCpu = cpuTimes(0), boardCpu = cpuTimes(board.pid());
    QElapsedTimer t;
    t.start();
    TcpServerHelper rx(2, TcpServerHelper::RecvFiles, {saveDir}, QString(), QString(), QString());
    if (!TcpHelper::getInstance()->isListening()) {
        std::fprintf(stderr, "the PC could not listen on %u\n", port);
        return r;
    }
    QEventLoop loop;
    int successes = 0;
    QObject::connect(&rx, &TcpServerHelper::signalRecvFileSuccess, [&] { ++successes; });
    QObject::connect(&rx, &TcpServerHelper::signalDisconnect, &loop, &QEventLoop::quit);
    QProcess tx;
    if (framed.isEmpty())
        board.send(QStringLiteral("tcp send ") + item);
    else
        tx.start(QStringLiteral("socat"), {"-u", "-b", "1048576", QStringLiteral("OPEN:%1").arg(framed),
                                           QStringLiteral("TCP:127.0.0.1:%1,bind=127.0.0.2").arg(port)});
    QTimer::singleShot(kStepTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    r.seconds = t.nsecsElapsed() / 1e9;
    r.pcPeakKiB = procStatusKiB("VmHWM:");
    r.pcCpu = cpuTimes(0) - pcCpu;
    if (framed.isEmpty()) {
        QString line;
        r.ok = successes > 0 && board.waitLine(QStringLiteral("TCP "), 10000, &line) &&
               line.startsWith(QStringLiteral("TCP sent"));
        r.boardPeakKiB = procStatusKiB("VmHWM:", board.pid());
        r.boardCpu = cpuTimes(board.pid()) - boardCpu;
    } else {
        tx.waitForFinished(10000);
        r.ok = successes > 0;
    }
    return r;
}

// socat file -> socket -> file with 1 MiB buffers, both ends separate processes like the board
// and the PC; the CPU of each end is what the kernel reports for it once reaped.
Result plainCopy(const QString &from, const QString &to)
{
    Result r;
    const quint16 port = freePort();
    QProcess rx, tx;
    const Cpu before = childrenCpu();
    if (!startSink(rx, port, to))
        return r;
    const Cpu listening = childrenCpu();
    QElapsedTimer t;
    t.start();
    tx.start(QStringLiteral("socat"), {"-u", "-b", "1048576", QStringLiteral("OPEN:%1").arg(from),
                                       QStringLiteral("TCP:127.0.0.1:%1").arg(port)});
    const bool sent = tx.waitForFinished(kStepTimeoutMs) && tx.exitCode() == 0;
    const Cpu afterSender = childrenCpu();
    const bool received = rx.waitForFinished(kStepTimeoutMs) && rx.exitCode() == 0;
    r.seconds = t.nsecsElapsed() / 1e9;
    r.senderCpu = afterSender - listening;
    r.receiverCpu = childrenCpu() - afterSender + (listening - before);
    r.ok = sent && received;
    return r;
}

// The board's sender alone: it sends to a socat sink listening on a port of its own, which
// writes the bytes to a file like the PC would.
Result boardToSink(Board &board, const QString &item, const QString &to)
{
    Result r;
    const quint16 port = freePort();
    QProcess rx;
    if (!board.usePort(port) || !startSink(rx, port, to))
        return r;
    resetPeakMemory(board.pid());
    const Cpu boardCpu = cpuTimes(board.pid());
    QElapsedTimer t;
    t.start();
    QEventLoop loop; // the command to the board is written from the event loop
    QObject::connect(&rx, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
    board.send(QStringLiteral("tcp send ") + item);
    QTimer::singleShot(kStepTimeoutMs, &loop, &QEventLoop::quit);
    if (rx.state() != QProcess::NotRunning)
        loop.exec();
    r.seconds = t.nsecsElapsed() / 1e9;
    QString line;
    r.ok = board.waitLine(QStringLiteral("TCP "), 10000, &line) && line.startsWith(QStringLiteral("TCP sent"));
    r.boardPeakKiB = procStatusKiB("VmHWM:", board.pid());
    r.boardCpu = cpuTimes(board.pid()) - boardCpu;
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

double median(QVector<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const int n = v.size();
    return n % 2 ? v.at(n / 2) : (v.at(n / 2 - 1) + v.at(n / 2)) / 2;
}

// Every counted round of one step.
struct Series
{
    QVector<double> seconds;
    Cpu pc, board, sender, receiver;
    qint64 pcPeakKiB = 0, boardPeakKiB = 0;
    bool ok = true;
    void add(const Result &r)
    {
        seconds << r.seconds;
        pc = pc + r.pcCpu;
        board = board + r.boardCpu;
        sender = sender + r.senderCpu;
        receiver = receiver + r.receiverCpu;
        pcPeakKiB = qMax(pcPeakKiB, r.pcPeakKiB);
        boardPeakKiB = qMax(boardPeakKiB, r.boardPeakKiB);
        ok = ok && r.ok;
    }
};

double perGiB(const Cpu &c, double gib)
{
    return gib > 0 ? (c.user + c.sys) / gib : 0;
}

} // namespace

int main(int argc, char **argv)
{
    keepLargeBuffersOutOfHeap(); // as the desktop does at start
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Other work on the machine then takes less of the rounds; the children inherit it.
    const bool reniced = setpriority(PRIO_PROCESS, 0, -20) == 0;
    qint64 bigMiB = 128;
    int smallCount = 20000;
    int rounds = 11;
    qint64 capMiB = 1536;
    QString only;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--big-mib"))
            bigMiB = qMax<qint64>(1, args[i + 1].toLongLong());
        else if (args[i] == QLatin1String("--rounds"))
            rounds = qMax(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--small"))
            smallCount = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--only"))
            only = args[i + 1];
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
    AppSettings::writeIniValue("Transfer", "allowedPeer", "127.0.0.2");

    std::printf("%s; %d counted rounds of a %lld MiB file and %d small files under %s\n",
                reniced ? "at nice -20" : "not reniced (needs root)", rounds, (long long)bigMiB, smallCount,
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
    if (!board.start(boardDir, freePort())) {
        std::fprintf(stderr, "lumora-board did not start (LUMORA_BIN_DIR=%s)\n", qPrintable(binDir()));
        return 1;
    }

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
    const char *names[] = {"plain socket copy (socat)", "big file PC -> board", "big file board -> PC",
                           "board sender -> socat", "socat -> PC receiver"};
    const bool bigSteps = want("up") || want("down") || want("sink") || want("source");
    QList<Step> steps;
    if (bigSteps)
        steps << Plain;
    if (want("up"))
        steps << Up;
    if (want("down"))
        steps << Down;
    if (want("sink"))
        steps << Sink;
    if (want("source"))
        steps << Source;
    QMap<Step, Series> series;
    for (int round = 0; bigSteps && round <= rounds; ++round) {
        QList<Step> order = steps;
        if (round % 2 == 1)
            std::reverse(order.begin(), order.end());
        std::printf(round == 0 ? "warm-up round (not counted):" : "round %d:", round);
        for (const Step step : order) {
            ::sync(); // dirty pages of the previous step are not this one's cost
            Result r;
            switch (step) {
            case Plain:
                r = plainCopy(pcDir + "/big.bin", tmp.filePath("plain.bin"));
                r.ok = r.ok && sameEnds(pcDir + "/big.bin", tmp.filePath("plain.bin"));
                QFile::remove(tmp.filePath("plain.bin"));
                break;
            case Up:
                r = pcToBoard(board, TcpServerHelper::SendFiles, {pcDir + "/big.bin"});
                r.ok = r.ok && sameEnds(pcDir + "/big.bin", boardDir + "/in/big.bin");
                QFile::remove(boardDir + "/in/big.bin");
                break;
            case Down:
                r = toPc(board, "out.bin", QString(), pcDir + "/back");
                r.ok = r.ok && sameEnds(pcDir + "/big.bin", pcDir + "/back/out.bin");
                QFile::remove(pcDir + "/back/out.bin");
                break;
            case Sink:
                r = boardToSink(board, "out.bin", tmp.filePath("sink.bin"));
                r.ok = r.ok && sameEnds(tmp.filePath("framed.bin"), tmp.filePath("sink.bin"));
                QFile::remove(tmp.filePath("sink.bin"));
                break;
            case Source:
                r = toPc(board, QString(), tmp.filePath("framed.bin"), pcDir + "/back");
                r.ok = r.ok && sameEnds(pcDir + "/big.bin", pcDir + "/back/out.bin");
                QFile::remove(pcDir + "/back/out.bin");
                break;
            }
            std::printf("  %s %.2f s%s", step == Plain ? "plain" : step == Up ? "up" : step == Down ? "down"
                                          : step == Sink ? "sink" : "source",
                        r.seconds, r.ok ? "" : " FAILED");
            if (!r.ok) {
                std::printf("\n");
                std::fprintf(stderr, "%s failed in round %d\n", names[step], round);
                return 1;
            }
            if (round > 0)
                series[step].add(r);
        }
        std::printf("\n");
    }
    QFile::remove(pcDir + "/big.bin");
    QFile::remove(boardDir + "/out.bin");
    QFile::remove(tmp.filePath("framed.bin"));

    bool met = true;
    if (bigSteps) {
        const double gib = rounds * double(bigMiB) / 1024.0;
        const Series &plain = series[Plain];
        const double plainMedian = median(plain.seconds);
        const double plainSender = perGiB(plain.sender, gib), plainReceiver = perGiB(plain.receiver, gib);
        std::printf("medians of %d rounds of %lld MiB; CPU (user + system) summed over them, per GiB\n", rounds,
                    (long long)bigMiB);
        std::printf("  %-26s %7.3f s  %8.1f MB/s  sender %.2f s/GiB  receiver %.2f s/GiB\n", names[Plain], plainMedian,
                    bigMiB / plainMedian, plainSender, plainReceiver);
        double worstRatio = 1e9, worstCpu = 0;
        for (const Step step : steps) {
            if (step == Plain)
                continue;
            const Series &s = series[step];
            const double m = median(s.seconds);
            const double ratio = plainMedian / m;
            worstRatio = qMin(worstRatio, ratio);
            std::printf("  %-26s %7.3f s  %8.1f MB/s  ratio of medians %.2fx", names[step], m, bigMiB / m, ratio);
            // The PC's own ends are held to the plain copy's CPU; the board's are shown beside them.
            if (step == Up || step == Down || step == Source) {
                const bool sending = step == Up;
                const double ours = perGiB(s.pc, gib), theirs = sending ? plainSender : plainReceiver;
                std::printf("  PC %s %.2f s/GiB (%.2fx)", sending ? "sender" : "receiver", ours, ours / theirs);
                worstCpu = qMax(worstCpu, ours / theirs);
            }
            if (step == Up || step == Down || step == Sink) {
                const double ours = perGiB(s.board, gib), theirs = step == Up ? plainReceiver : plainSender;
                std::printf("  board %s %.2f s/GiB (%.2fx)", step == Up ? "receiver" : "sender", ours, ours / theirs);
            }
            std::printf("  peaks PC %lld board %lld KiB\n", (long long)s.pcPeakKiB, (long long)s.boardPeakKiB);
        }
        met = worstRatio >= 0.9 && worstCpu <= 1.2;
        std::printf("lowest ratio of medians %.2fx (target at least 0.9x); highest PC CPU per GiB %.2fx of the plain "
                    "copy's end (target at most 1.2x): %s\n",
                    worstRatio, worstCpu, met ? "met" : "NOT met");
    }
    if (!want("small") || smallCount <= 0)
        return met ? 0 : 2;

    // Small files: one uncounted round each way, then the median rate of the counted rounds.
    Series sUp, sDown;
    for (int round = 0; round <= rounds; ++round) {
        ::sync();
        Result r = pcToBoard(board, TcpServerHelper::SendFolders, {pcDir + "/small"});
        r.ok = r.ok && QDir(boardDir + "/in/small").count() == uint(smallCount) + 2;
        ::sync();
        Result d = toPc(board, "in/small", QString(), pcDir + "/back");
        d.ok = d.ok && QDir(pcDir + "/back/small").count() == uint(smallCount) + 2;
        QDir(pcDir + "/back/small").removeRecursively();
        QDir(boardDir + "/in/small").removeRecursively();
        if (!r.ok || !d.ok) {
            std::fprintf(stderr, "small files failed in round %d (%s)\n", round, r.ok ? "board -> PC" : "PC -> board");
            return 1;
        }
        if (round > 0) {
            sUp.add(r);
            sDown.add(d);
        }
    }
    const double up = smallCount / median(sUp.seconds), down = smallCount / median(sDown.seconds);
    const bool smallMet = up >= 15000 && down >= 15000;
    std::printf("%d small files, median of %d rounds: PC -> board %.0f files/s, board -> PC %.0f files/s (target at "
                "least 15000 both ways): %s\n",
                smallCount, rounds, up, down, smallMet ? "met" : "NOT met");
    return met && smallMet ? 0 : 2;
}
