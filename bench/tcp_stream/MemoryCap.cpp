/*
 * Creates a cgroup named after this process's pid, sets its memory limit, then moves processes in
 * by writing their pids. An empty m_dir means no cap: add() then returns false and the destructor
 * does nothing.
 */
#include "MemoryCap.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace
{

bool writeFile(const QString &path, const QByteArray &value)
{
    QFile f(path);
    // QFile buffers the write, so a value the kernel refuses shows up only at flush().
    return f.open(QIODevice::WriteOnly) && f.write(value) == value.size() && f.flush();
}

} // namespace

MemoryCap::MemoryCap(qint64 capMiB)
{
    if (capMiB <= 0) {
        m_why = QStringLiteral("cap off");
        return;
    }
    // The limit files take bytes: 1536 MiB becomes 1610612736.
    const QByteArray bytes = QByteArray::number(capMiB << 20);
    const QString name = QStringLiteral("lumora-bench-%1").arg(::getpid());
    QString limitFile;
    QFile v2(QStringLiteral("/sys/fs/cgroup/cgroup.controllers"));
    // A v2 root that does not list the memory controller falls through to the v1 path.
    if (v2.open(QIODevice::ReadOnly) && v2.readAll().trimmed().split(' ').contains("memory")) {
        m_dir = QStringLiteral("/sys/fs/cgroup/") + name;
        limitFile = QStringLiteral("memory.max");
        m_parentProcs = QStringLiteral("/sys/fs/cgroup/cgroup.procs");
    } else if (QFile::exists(QStringLiteral("/sys/fs/cgroup/memory/cgroup.procs"))) {
        m_dir = QStringLiteral("/sys/fs/cgroup/memory/") + name;
        limitFile = QStringLiteral("memory.limit_in_bytes");
        m_parentProcs = QStringLiteral("/sys/fs/cgroup/memory/cgroup.procs");
    } else {
        m_why = QStringLiteral("no memory cgroup here");
        return;
    }
    if (!QDir().mkdir(m_dir) || !writeFile(m_dir + QLatin1Char('/') + limitFile, bytes)) {
        m_why = QStringLiteral("cannot make %1 (root needed)").arg(m_dir);
        QDir().rmdir(m_dir);
        m_dir.clear();
    }
}

MemoryCap::~MemoryCap()
{
    if (m_dir.isEmpty())
        return;
    // This process must leave first, as a cgroup with a live member cannot be removed.
    writeFile(m_parentProcs, QByteArray::number(::getpid()));
    // A group still holding a process (a child not yet reaped) cannot go; it is retried once.
    if (!QDir().rmdir(m_dir)) {
        ::usleep(200000);
        QDir().rmdir(m_dir);
    }
}

bool MemoryCap::add(qint64 pid)
{
    // Moves all the process's threads; pages it already holds stay charged to the old group.
    return active() && writeFile(m_dir + QStringLiteral("/cgroup.procs"), QByteArray::number(pid ? pid : ::getpid()));
}
