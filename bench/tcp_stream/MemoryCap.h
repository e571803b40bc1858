#pragma once

#include <QString>
#include <QtGlobal>

// A memory cgroup holding the benchmark's processes, so the page cache of what they write stays
// within a cap and the kernel hands the same pages round again. Without it every received file
// takes pages never used since boot or given back to the host, and a virtual machine pays for
// their first touch: the plain copy of the same bytes ranged 0.8-9 s on one machine. Needs root
// and a cgroup file system with the memory controller; otherwise the run stays uncapped and says so.
class MemoryCap
{
public:
    explicit MemoryCap(qint64 capMiB);
    ~MemoryCap();
    bool active() const { return !m_dir.isEmpty(); }
    QString why() const { return m_why; }
    // Moves a process (0 for this one) into the cap; children started after it follow.
    bool add(qint64 pid);

private:
    QString m_dir;
    QString m_parentProcs;
    QString m_why;
};
