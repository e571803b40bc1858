#pragma once

#include "support/ChildProcess.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// A running lumora-board, driven by control lines; its output lines are kept for waiting on.
class BoardProcess
{
public:
    BoardProcess() = default;
    ~BoardProcess();
    BoardProcess(const BoardProcess &) = delete;
    BoardProcess &operator=(const BoardProcess &) = delete;

    // Starts it with the storage folder and extra options; true once it reports READY.
    bool start(const QString &storage, const QStringList &arguments);
    void send(const QString &line);
    // Waits for the next output line (after those already taken) that starts with prefix.
    bool waitLine(const QString &prefix, int timeoutMs, QString *line = nullptr);
    // The same, blocking on the board's output alone: no event of this process is handled
    // meanwhile, so what the board sends to it waits in the socket until the wait is over.
    bool waitLineHoldingEvents(const QString &prefix, int timeoutMs, QString *line = nullptr);
    QStringList lines() const { return m_lines; }

private:
    void collect();
    // The next untaken line that starts with prefix, from what has been read so far.
    bool takeLine(const QString &prefix, QString *line);
    // Takes lines until one starts with prefix, calling waitForMore(ms left) between looks.
    bool waitLineWith(const QString &prefix, int timeoutMs, QString *line, const std::function<void(int)> &waitForMore);

    ChildProcess m_proc;
    QByteArray m_partial;
    QStringList m_lines;
    int m_taken = 0;
};
