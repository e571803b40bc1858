/*
 * Runs the service program in processes of their own, with its settings, lock and home in a
 * temporary folder. The constructor lays out the folders, environment and settings file; each
 * process gets a copy of m_env when it is started, so later changes reach only later processes. A
 * process from start stays in m_started until the destructor ends it, while run waits for its
 * process and returns the exit code. A detached daemon sends no QProcess signals here, so the two
 * wait methods poll the lock file through runningPid instead.
 */
#include "support/ServiceFixture.h"

#include "support/ChildProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QThread>

#include <cerrno>
#include <csignal>

namespace {
bool alive(qint64 pid)
{
    // Signal 0 delivers nothing and only asks whether the pid exists; EPERM means it does, under
    // another user. Zero and negative pids would address process groups, so they are ruled out
    // first.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}
} // namespace

ServiceFixture::ServiceFixture() : m_env(QProcessEnvironment::systemEnvironment())
{
    for (const char *sub : {"run", "registry", "units", "data", "home/.config", "home/.local/share", "home/Desktop"})
        QDir().mkpath(m_dir.filePath(QString::fromLatin1(sub)));
    m_env.insert(QStringLiteral("LUMORA_RUNTIME_DIR"), runtimeDir());
    m_env.insert(QStringLiteral("HMMESSAGECENTER_SETTINGS_FILE"), settingsFile());
    m_env.insert(QStringLiteral("LUMORA_REGISTRY_DIR"), registryDir());
    m_env.insert(QStringLiteral("HMMESSAGECENTER_UNIT_DIR"), unitDir());
    m_env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("home/.config")));
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("home/.local/share")));
    // No user manager is reached from a test, whatever the machine runs.
    m_env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    // Nothing starts the real broker link unless a test asks for it; the cloud is unreachable.
    setSetting(QStringLiteral("Service/assumeUsbAdapter"), QStringLiteral("0"));
    setSetting(QStringLiteral("Setting/dataRoot"), dataRoot());
    setSetting(QStringLiteral("Cloud/gatewayBase"), QStringLiteral("https://127.0.0.1:9/gateway"));
}

ServiceFixture::~ServiceFixture()
{
    // A daemon is not a child of ours: it is found through the lock.
    const qint64 pid = runningPid();
    if (pid)
        ::kill(pid_t(pid), SIGKILL);
    // Ended in the destructor's body, because m_dir is destroyed after it and takes the folder
    // along.
    for (QProcess *p : qAsConst(m_started)) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
        delete p;
    }
}

QString ServiceFixture::program()
{
    return qEnvironmentVariable("LUMORA_BIN_DIR") + QStringLiteral("/HmMessageCenter");
}

void ServiceFixture::setSetting(const QString &groupKey, const QString &value) const
{
    // The local QSettings writes the file when it goes out of scope, so a process started after
    // this call finds the value.
    QSettings s(settingsFile(), QSettings::IniFormat);
    s.setValue(groupKey, value);
}

QProcess *ServiceFixture::start(const QStringList &arguments, const QString &programPath)
{
    auto *p = new ChildProcess;
    p->setProcessEnvironment(m_env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(programPath.isEmpty() ? program() : programPath, arguments);
    m_started << p;
    return p;
}

int ServiceFixture::run(const QStringList &arguments, QString *output, const QString &programPath)
{
    ChildProcess p;
    p.setProcessEnvironment(m_env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programPath.isEmpty() ? program() : programPath, arguments);
    const bool ended = p.waitForFinished(kRunTimeoutMs);
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    // A program that could not be started also ends up here and gives -1, like one that ran over
    // kRunTimeoutMs.
    if (!ended) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

qint64 ServiceFixture::runningPid() const
{
    QLockFile lock(runtimeDir() + QStringLiteral("/HmMessageCenter.lock"));
    qint64 pid = 0;
    QString host, app;
    if (!lock.getLockInfo(&pid, &host, &app))
        return 0;
    // A killed copy leaves its lock file behind, so the recorded pid counts only while that
    // process exists.
    return alive(pid) ? pid : 0;
}

bool ServiceFixture::waitRunning(int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    // The control socket is made after the lock is held and the stop signals are taken.
    while (!runningPid() || !QFileInfo::exists(runtimeDir() + QStringLiteral("/HmMsgCenterService"))) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

bool ServiceFixture::waitStopped(qint64 pid, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    // Either sign is enough: the process is gone, or the lock no longer names it. A copy that has
    // given up its lock but is still exiting therefore counts as stopped.
    while (alive(pid) && runningPid() == pid) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}
