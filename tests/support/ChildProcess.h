#pragma once

#include <QProcess>

#include <sys/types.h>

// A QProcess whose program the kernel kills when this process dies, however it dies (a failed
// check that aborts, a crash, SIGKILL from ctest's timeout): a stand-in or broker left behind
// would hold its port, its files and any lock its parent's shell passed down. The tie is to the
// thread that starts the program, so start it from the thread that lives as long as the test.
// What the program itself starts in a new session (a daemon) is not tied.
class ChildProcess : public QProcess
{
    Q_OBJECT
public:
    explicit ChildProcess(QObject *parent = nullptr);

protected:
    void setupChildProcess() override;

private:
    pid_t m_parentPid;
};
