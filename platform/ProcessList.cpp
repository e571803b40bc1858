#include "platform/ProcessList.h"

#include <QDir>
#include <QFile>

namespace {

constexpr int kCommLength = 15;

QByteArray readSmallFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.read(64 * 1024);
}

} // namespace

QString ProcessList::nameFrom(const QByteArray &comm, const QByteArray &cmdline)
{
    QByteArray c = comm;
    if (c.endsWith('\n'))
        c.chop(1);
    const QString shortName = QString::fromLocal8Bit(c);
    if (c.size() < kCommLength)
        return shortName;
    const int end = cmdline.indexOf('\0');
    const QByteArray argv0 = end < 0 ? cmdline : cmdline.left(end);
    const QString base = QString::fromLocal8Bit(argv0.mid(argv0.lastIndexOf('/') + 1));
    return base.startsWith(shortName) ? base : shortName;
}

QList<ProcessList::Entry> ProcessList::snapshot(const QString &procRoot)
{
    QList<Entry> out;
    const QStringList dirs = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &d : dirs) {
        bool ok = false;
        const qint64 pid = d.toLongLong(&ok);
        if (!ok || pid <= 0)
            continue;
        const QString base = procRoot + QLatin1Char('/') + d;
        const QByteArray comm = readSmallFile(base + QStringLiteral("/comm"));
        if (comm.isEmpty())
            continue; // gone while we looked
        out.append({pid, nameFrom(comm, readSmallFile(base + QStringLiteral("/cmdline")))});
    }
    return out;
}

bool ProcessList::isRunning(const QString &name, Qt::CaseSensitivity cs)
{
    return !pidsOf(name, cs).isEmpty();
}

QList<qint64> ProcessList::pidsOf(const QString &name, Qt::CaseSensitivity cs)
{
    QList<qint64> pids;
    const QList<Entry> all = snapshot();
    for (const Entry &e : all)
        if (e.name.compare(name, cs) == 0)
            pids.append(e.pid);
    return pids;
}
