/*
 * Runs lumora-board as a child process and turns its standard output into lines that a test can
 * wait for. start launches it and waits for READY, then send writes control lines to it. Both
 * public waits share waitLineWith and differ only in how they pass the time between looks. The
 * waits also share m_taken, so a line that one wait passes over is gone for the next, though
 * lines() still shows it.
 */
#include "support/BoardProcess.h"

#include "support/LinkFixture.h"
#include "support/RefusingPort.h"

#include <QElapsedTimer>
#include <QSignalSpy>

BoardProcess::~BoardProcess()
{
    if (m_proc.state() != QProcess::NotRunning) {
        m_proc.kill();
        m_proc.waitForFinished(3000);
    }
}

bool BoardProcess::start(const QString &storage, const QStringList &arguments)
{
    // A broker port that refuses keeps the board's MQTT side away from any real broker.
    const QString deadPort = QString::number(refusingTcpPort());
    QObject::connect(&m_proc, &QProcess::readyReadStandardOutput, [this] { collect(); });
    // The board's errors go straight to the test's own stderr and never mix with the lines parsed
    // here.
    m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_proc.start(qEnvironmentVariable("LUMORA_BIN_DIR") + QStringLiteral("/lumora-board"),
                 withOwnBindingPort(QStringList{"--storage", storage, "--broker-port", deadPort} + arguments));
    return m_proc.waitForStarted(5000) && waitLine(QStringLiteral("READY"), 10000);
}

void BoardProcess::send(const QString &line)
{
    m_proc.write(line.toUtf8() + '\n');
}

void BoardProcess::collect()
{
    // A read can end in mid-line: "REA" stays in m_partial until "DY\n" completes it.
    m_partial += m_proc.readAllStandardOutput();
    int nl;
    while ((nl = m_partial.indexOf('\n')) >= 0) {
        m_lines << QString::fromUtf8(m_partial.left(nl));
        m_partial.remove(0, nl + 1);
    }
}

bool BoardProcess::takeLine(const QString &prefix, QString *line)
{
    collect();
    while (m_taken < m_lines.size()) {
        // Lines that don't match are used up too: with A, B, A read, waiting for B leaves only the
        // last A.
        const QString l = m_lines.at(m_taken++);
        if (l.startsWith(prefix)) {
            if (line)
                *line = l;
            return true;
        }
    }
    return false;
}

bool BoardProcess::waitLineWith(const QString &prefix, int timeoutMs, QString *line,
                                const std::function<void(int)> &waitForMore)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Looking before the checks below finds lines already read, even when the board has ended
        // or timeoutMs is 0.
        if (takeLine(prefix, line))
            return true;
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || m_proc.state() == QProcess::NotRunning)
            return false;
        waitForMore(int(left));
    }
}

bool BoardProcess::waitLine(const QString &prefix, int timeoutMs, QString *line)
{
    // The spy's wait runs an event loop, so this process goes on serving its sockets and timers.
    QSignalSpy more(&m_proc, &QProcess::readyReadStandardOutput);
    return waitLineWith(prefix, timeoutMs, line, [&more](int ms) { more.wait(ms); });
}

bool BoardProcess::waitLineHoldingEvents(const QString &prefix, int timeoutMs, QString *line)
{
    return waitLineWith(prefix, timeoutMs, line, [this](int ms) { m_proc.waitForReadyRead(ms); });
}
