#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Starts programs with an argument list, never through a shell, so no text from outside can
// change what runs. Arguments are never logged: some carry the teacher's credentials.
class ProgramRunner
{
public:
    static constexpr int kStartTimeoutMs = 30000;
    static constexpr int kFinishTimeoutMs = 30000;
    // Passed as finishTimeoutMs: wait as long as the program runs.
    static constexpr int kNoLimit = -1;

    struct Result
    {
        bool started = false;
        // Ended on its own within the wait (a program killed after the wait is not finished).
        bool finished = false;
        bool crashed = false;
        int exitCode = -1;
        QByteArray output;
        QByteArray errorOutput;

        bool succeeded() const { return started && finished && !crashed && exitCode == 0; }
    };

    // Runs the program and waits for it; a program still running after the wait is killed.
    static Result run(const QString &program, const QStringList &arguments,
                      const QString &workingDirectory = QString(), int startTimeoutMs = kStartTimeoutMs,
                      int finishTimeoutMs = kFinishTimeoutMs);

    // Starts the program on its own; pid receives its process id. False when it cannot start.
    static bool startDetached(const QString &program, const QStringList &arguments,
                              const QString &workingDirectory = QString(), qint64 *pid = nullptr);
};
