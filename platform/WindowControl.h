#pragma once

#include <QList>
#include <QString>

// Window control the desktop allows from outside: raising another program's window and the
// show-desktop switch, through the EWMH tool "wmctrl" when it is installed. Without it, or
// without a window manager, every call does nothing; none ever blocks for long or fails loudly.
class WindowControl
{
public:
    struct WindowEntry {
        QString id; // as the tool prints it, e.g. "0x01e00003"
        qint64 pid = 0;
    };

    static constexpr int kListTimeoutMs = 2000;

    // The tool's path: setToolProgram, else "wmctrl" found on the search path; empty when absent.
    static QString toolProgram();
    static void setToolProgram(const QString &path);

    // Top-level windows of the given processes, in the window manager's stacking list order.
    static QList<WindowEntry> windowsOf(const QList<qint64> &pids);
    // Restores and raises the first window of the first listed process that has one.
    // Returns whether a window was asked to come forward.
    static bool activateFirstWindow(const QList<qint64> &pids);
    static void showDesktop();
    // There is no common task view on X desktops: nothing happens.
    static void showTaskView();

    // Lines of "wmctrl -lp": id, desktop, pid, host, title.
    static QList<WindowEntry> parseWindowList(const QString &text);
};
