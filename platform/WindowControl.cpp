/*
 * Finds windows by running the tool for a listing, parsing its text and matching process ids.
 * Raising a window or showing the desktop then starts the tool again, detached, without waiting
 * for its result. The one state shared between calls is the path override, which has no lock.
 */
#include "platform/WindowControl.h"

#include "platform/ProgramRunner.h"

#include <QRegularExpression>
#include <QStandardPaths>

namespace
{
QString &toolOverride()
{
    static QString path;
    return path;
}
} // namespace

QString WindowControl::toolProgram()
{
    if (!toolOverride().isEmpty())
        return toolOverride();
    return QStandardPaths::findExecutable(QStringLiteral("wmctrl"));
}

void WindowControl::setToolProgram(const QString &path)
{
    toolOverride() = path;
}

QList<WindowControl::WindowEntry> WindowControl::parseWindowList(const QString &text)
{
    // "0x01e00003 -1 4242 host Title" yields the id and pid 4242; the desktop may be negative, and
    // host and title are ignored.
    static const QRegularExpression line(QStringLiteral("^(0x[0-9a-fA-F]+)\\s+(-?\\d+)\\s+(\\d+)(\\s|$)"));
    QList<WindowEntry> out;
    for (const QString &l : text.split(QLatin1Char('\n'))) {
        const auto m = line.match(l.trimmed());
        if (!m.hasMatch())
            continue;
        bool ok = false;
        const qint64 pid = m.captured(3).toLongLong(&ok);
        // Pid 0 names no process, and a number too big for qint64 clears ok; both entries are
        // skipped.
        if (ok && pid > 0)
            out.append({m.captured(1), pid});
    }
    return out;
}

QList<WindowControl::WindowEntry> WindowControl::windowsOf(const QList<qint64> &pids)
{
    const QString tool = toolProgram();
    if (tool.isEmpty() || pids.isEmpty())
        return {};
    const ProgramRunner::Result listing =
        ProgramRunner::run(tool, {QStringLiteral("-lp")}, QString(), kListTimeoutMs, kListTimeoutMs);
    if (!listing.succeeded())
        return {};
    QList<WindowEntry> out;
    const QList<WindowEntry> all = parseWindowList(QString::fromLocal8Bit(listing.output));
    // The caller's pid order wins over the listing's: for {7, 5}, windows of 7 come first, which
    // decides what activateFirstWindow raises. A repeated pid repeats its windows.
    for (qint64 pid : pids)
        for (const WindowEntry &w : all)
            if (w.pid == pid)
                out.append(w);
    return out;
}

bool WindowControl::activateFirstWindow(const QList<qint64> &pids)
{
    const QList<WindowEntry> windows = windowsOf(pids);
    if (windows.isEmpty())
        return false;
    // "-a" switches to the window's desktop, restores it and gives it the focus.
    return ProgramRunner::startDetached(toolProgram(),
                                        {QStringLiteral("-i"), QStringLiteral("-a"), windows.first().id});
}

void WindowControl::showDesktop()
{
    const QString tool = toolProgram();
    if (!tool.isEmpty())
        ProgramRunner::startDetached(tool, {QStringLiteral("-k"), QStringLiteral("on")});
}

void WindowControl::showTaskView() {}
