#include "platform/ProgramRunner.h"

#include <QProcess>

ProgramRunner::Result ProgramRunner::run(const QString &program, const QStringList &arguments,
                                         const QString &workingDirectory, int startTimeoutMs, int finishTimeoutMs)
{
    Result r;
    if (program.isEmpty())
        return r;
    QProcess p;
    if (!workingDirectory.isEmpty())
        p.setWorkingDirectory(workingDirectory);
    p.setProgram(program);
    p.setArguments(arguments);
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted(startTimeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        return r;
    }
    r.started = true;
    p.closeWriteChannel();
    if (p.waitForFinished(finishTimeoutMs)) {
        r.finished = true;
        r.crashed = p.exitStatus() == QProcess::CrashExit;
        r.exitCode = p.exitCode();
    } else {
        p.kill();
        p.waitForFinished(1000);
    }
    r.output = p.readAllStandardOutput();
    r.errorOutput = p.readAllStandardError();
    return r;
}

bool ProgramRunner::startDetached(const QString &program, const QStringList &arguments,
                                  const QString &workingDirectory, qint64 *pid)
{
    if (program.isEmpty())
        return false;
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    if (!workingDirectory.isEmpty())
        p.setWorkingDirectory(workingDirectory);
    p.setStandardInputFile(QProcess::nullDevice());
    return p.startDetached(pid);
}
