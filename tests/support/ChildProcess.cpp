#include "support/ChildProcess.h"

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

ChildProcess::ChildProcess(QObject *parent) : QProcess(parent), m_parentPid(::getpid()) {}

void ChildProcess::setupChildProcess()
{
    // In the child between fork and exec: only calls safe there.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before the tie was made.
    if (::getppid() != m_parentPid)
        ::_exit(127);
}
