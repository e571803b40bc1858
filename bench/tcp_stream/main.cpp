// Framed file stream between the PC side and lumora-board over loopback, against a plain socket
// copy of the same bytes (socat, file to socket to file) measured in the same run.
//   bench_tcp_stream [--big-mib N] [--small N] [--rounds N]
#include "core/AppSettings.h"
#include "messaging/TcpServerHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

QString binDir()
{
    const QString env = qEnvironmentVariable("LUMORA_BIN_DIR");
    return env.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/bin") : env;
}

quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress(QHostAddress::LocalHost), 0);
    return s.serverPort();
}

qint64 peakKiB(qint64 pid)
{
    QFile f(pid ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void resetPeak(qint64 pid)
{
    QFile f(pid ? QStringLiteral("/proc/%1/clear_refs").arg(pid) : QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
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

struct Result
{
    double seconds = 0;
    qint64 pcPeakKiB = 0;
    qint64 boardPeakKiB = 0;
    bool ok = false;
};

// PC sends with the transfer object; the board receives into its storage.
Result pcToBoard(Board &board, int type, const QStringList &paths)
{
    Result r;
    resetPeak(0);
    resetPeak(board.pid());
    QElapsedTimer t;
    t.start();
    TcpServerHelper tx(1, type, paths, QString(), QString(), QString());
    QObject::connect(&tx, &TcpServerHelper::signalClintConnect, [](TcpServerHelper *h, int type, QStringList list, QString) {
        type == TcpServerHelper::SendFolders ? h->sendFolders(list) : h->sendFiles(list);
    });
    board.send(QStringLiteral("tcp recv in"));
    QString line;
    r.ok = board.waitLine(QStringLiteral("TCP "), 600000, &line) && line.startsWith(QStringLiteral("TCP received"));
    r.seconds = t.elapsed() / 1000.0;
    r.pcPeakKiB = peakKiB(0);
    r.boardPeakKiB = peakKiB(board.pid());
    return r;
}

// The board sends from its storage; the PC receives into saveDir.
Result boardToPc(Board &board, const QString &item, const QString &saveDir)
{
    Result r;
    resetPeak(0);
    resetPeak(board.pid());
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
    r.ok = successes > 0 && board.waitLine(QStringLiteral("TCP "), 10000, &line) && line.startsWith(QStringLiteral("TCP sent"));
    r.pcPeakKiB = peakKiB(0);
    r.boardPeakKiB = peakKiB(board.pid());
    return r;
}

// socat file -> socket -> file with 1 MiB buffers, both ends separate processes like the board and the PC.
double plainCopy(const QString &from, const QString &to)
{
    const quint16 port = freePort();
    QElapsedTimer t;
    t.start();
    QProcess rx, tx;
    rx.start(QStringLiteral("socat"), {"-u", "-b", "1048576", QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(port),
                                       QStringLiteral("OPEN:%1,creat,trunc").arg(to)});
    rx.waitForStarted();
    for (int i = 0; i < 100; ++i) { // until it listens
        tx.start(QStringLiteral("socat"), {"-u", "-b", "1048576", QStringLiteral("OPEN:%1").arg(from), QStringLiteral("TCP:127.0.0.1:%1").arg(port)});
        tx.waitForFinished(-1);
        if (tx.exitCode() == 0)
            break;
        QThread::msleep(20);
        t.restart();
    }
    rx.waitForFinished(-1);
    return t.elapsed() / 1000.0;
}

void print(const char *name, const Result &r, double mib, int files, double baseline)
{
    std::printf("%-28s %s %7.2f s  %8.1f MB/s", name, r.ok ? "ok  " : "FAIL", r.seconds, mib / r.seconds);
    if (files)
        std::printf("  %8.0f files/s", files / r.seconds);
    if (baseline > 0)
        std::printf("  ratio %.2fx", (mib / r.seconds) / (mib / baseline));
    std::printf("  peak PC %lld KiB, board %lld KiB\n", (long long)r.pcPeakKiB, (long long)r.boardPeakKiB);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qint64 bigMiB = 2048;
    int smallCount = 20000;
    int rounds = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--big-mib"))
            bigMiB = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--rounds"))
            rounds = qMax(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--small"))
            smallCount = args[i + 1].toInt();
    }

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

    Board board;
    if (!board.start(boardDir, port)) {
        std::fprintf(stderr, "lumora-board did not start (LUMORA_BIN_DIR=%s)\n", qPrintable(binDir()));
        return 1;
    }

    // Several rounds, best time of each: dirty pages of the previous step are flushed first,
    // and the other steps alternate with the baseline so both see the same machine.
    const double mib = double(bigMiB);
    double plain = 1e9;
    Result up, down;
    up.seconds = down.seconds = 1e9;
    bool upOk = true, downOk = true;
    for (int round = 0; round < rounds; ++round) {
        ::sync();
        plain = qMin(plain, plainCopy(pcDir + "/big.bin", tmp.filePath("plain.bin")));
        QFile::remove(tmp.filePath("plain.bin"));
        ::sync();
        const Result u = pcToBoard(board, TcpServerHelper::SendFiles, {pcDir + "/big.bin"});
        upOk = upOk && u.ok && sameEnds(pcDir + "/big.bin", boardDir + "/in/big.bin");
        ::sync();
        const Result d = boardToPc(board, "in/big.bin", pcDir + "/back");
        downOk = downOk && d.ok && sameEnds(boardDir + "/in/big.bin", pcDir + "/back/big.bin");
        QFile::remove(boardDir + "/in/big.bin");
        QFile::remove(pcDir + "/back/big.bin");
        up.seconds = qMin(up.seconds, u.seconds);
        down.seconds = qMin(down.seconds, d.seconds);
        up.pcPeakKiB = qMax(up.pcPeakKiB, u.pcPeakKiB);
        up.boardPeakKiB = qMax(up.boardPeakKiB, u.boardPeakKiB);
        down.pcPeakKiB = qMax(down.pcPeakKiB, d.pcPeakKiB);
        down.boardPeakKiB = qMax(down.boardPeakKiB, d.boardPeakKiB);
    }
    up.ok = upOk;
    down.ok = downOk;
    QFile::remove(pcDir + "/big.bin");
    std::printf("%-28s ok   %7.2f s  %8.1f MB/s   (best of %d)\n", "plain socket copy (socat)", plain, mib / plain, rounds);
    print("big file PC -> board", up, mib, 0, plain);
    print("big file board -> PC", down, mib, 0, plain);

    const double smallMiB = smallCount * 516.0 / (1 << 20);
    Result sUp = pcToBoard(board, TcpServerHelper::SendFolders, {pcDir + "/small"});
    sUp.ok = sUp.ok && QDir(boardDir + "/in/small").count() == uint(smallCount) + 2;
    print("small files PC -> board", sUp, smallMiB, smallCount, 0);

    Result sDown = boardToPc(board, "in/small", pcDir + "/back");
    sDown.ok = sDown.ok && QDir(pcDir + "/back/small").count() == uint(smallCount) + 2;
    print("small files board -> PC", sDown, smallMiB, smallCount, 0);

    return up.ok && down.ok && sUp.ok && sDown.ok ? 0 : 1;
}
