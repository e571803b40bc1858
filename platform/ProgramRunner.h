#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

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

    // What a stored path stands for: an executable regular file is a program; a desktop entry of
    // type Application runs its Exec line (its program looked up on PATH when not absolute), one
    // of type Link opens its URL; a path that is gone, or an entry whose program is gone, is
    // missing; any other file or folder is a document for its default application.
    struct Launch
    {
        enum Kind { Missing, Program, Document };
        Kind kind = Missing;
        QString program;
        QStringList arguments;
        QUrl document;
    };
    static Launch launchFor(const QString &path);
    // Whether path arrived from a peer: it lies inside one of peerFolders (the folders received,
    // synced and downloaded items land in), links resolved on both sides. Such a desktop entry or
    // executable never runs as a program; only what the teacher put elsewhere does.
    static bool arrivedFromPeer(const QString &path, const QStringList &peerFolders);
    // A desktop entry by its name, whatever its content.
    static bool isDesktopEntry(const QString &path);
    // Starts what launchFor found; documents go to the desktop's default handler.
    static bool startPath(const QString &path);

    // The arguments of a desktop entry's Exec value (already unescaped as a string value): split
    // at blanks, double quotes grouping and backslash escaping inside them, field codes such as
    // %f or %U removed and "%%" read as "%".
    static QStringList desktopExecArguments(const QString &exec);
    // The keys of a desktop entry's [Desktop Entry] group, values unescaped; empty when unreadable.
    static QMap<QString, QString> readDesktopEntry(const QString &path);
    // The keys of an entry's main group, values unescaped; the first of a repeated key wins.
    static QMap<QString, QString> parseDesktopEntry(const QByteArray &text);
};
