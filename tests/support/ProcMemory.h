#pragma once

#include <QFile>
#include <QString>

// A process's memory as the kernel counts it, from /proc (pid 0: this process).

// A "Vm…:" line of its status in KiB ("VmHWM:" peak, "VmRSS:" resident); -1 when unknown.
inline qint64 procStatusKiB(const char *field, qint64 pid = 0)
{
    QFile f(pid ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const int skip = int(qstrlen(field));
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(skip).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Starts the peak ("VmHWM:") again from the resident size now.
inline void resetPeakMemory(qint64 pid = 0)
{
    QFile f(pid ? QStringLiteral("/proc/%1/clear_refs").arg(pid) : QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}
