#include "service/ServiceShell.h"

#include "platform/InstanceChannel.h"
#include "platform/SingleInstance.h"
#include "service/PublicUtils.h"
#include "service/ServiceProcess.h"
#include "service/ServiceUnit.h"
#include "service/WindowService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLockFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace service {

namespace {

constexpr int kStopPollMs = 50;

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

bool processAlive(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

} // namespace

ServiceShell::Switch ServiceShell::parse(const QStringList &arguments)
{
    Switch sw;
    if (arguments.isEmpty())
        return sw;
    const QString first = arguments.first();
    sw.arguments = arguments.mid(1);
    auto is = [&first](const char *shortForm, const char *longForm) {
        return first == QLatin1String(shortForm) || first == QLatin1String(longForm);
    };
    if (is("-e", "-exec"))
        sw.mode = Mode::Exec;
    else if (is("-i", "-install"))
        sw.mode = Mode::Install;
    else if (is("-u", "-uninstall"))
        sw.mode = Mode::Uninstall;
    else if (is("-t", "-terminate"))
        sw.mode = Mode::Terminate;
    else if (is("-p", "-pause"))
        sw.mode = Mode::Pause;
    else if (is("-r", "-resume"))
        sw.mode = Mode::Resume;
    else if (is("-c", "-command"))
        sw.mode = Mode::Command;
    else if (is("-v", "-version"))
        sw.mode = Mode::Version;
    else if (is("-h", "-help"))
        sw.mode = Mode::Help;
    else
        sw.mode = Mode::Invalid;
    bool ok = true;
    if (sw.mode == Mode::Command && (sw.arguments.size() != 1 || (sw.arguments.first().toInt(&ok), !ok)))
        sw.mode = Mode::Invalid;
    if (sw.mode == Mode::Install && sw.arguments.size() > 2)
        sw.mode = Mode::Invalid;
    const bool takesArguments = sw.mode == Mode::Install || sw.mode == Mode::Command;
    if (!takesArguments && sw.mode != Mode::Invalid && !sw.arguments.isEmpty())
        sw.mode = Mode::Invalid;
    return sw;
}

QString ServiceShell::controlMessage(const Switch &sw)
{
    switch (sw.mode) {
    case Mode::Terminate:
        return QStringLiteral("terminate");
    case Mode::Pause:
        return QStringLiteral("pause");
    case Mode::Resume:
        return QStringLiteral("resume");
    case Mode::Command:
        return QStringLiteral("command ") + QString::number(sw.arguments.value(0).toInt());
    default:
        return QString();
    }
}

QString ServiceShell::usage()
{
    return QStringLiteral("HmMessageCenter -[i|u|e|t|p|r|c|v|h]\n"
                          "\t-i(nstall) [account] [password]\t: install the service's user unit\n"
                          "\t-u(ninstall)\t: uninstall it\n"
                          "\t-e(xec)\t\t: run in the foreground until stopped\n"
                          "\t-t(erminate)\t: stop the running service\n"
                          "\t-p(ause)\t: pause the service\n"
                          "\t-r(esume)\t: resume the service\n"
                          "\t-c(ommand) num\t: send a command code to the service\n"
                          "\t-v(ersion)\t: print the version and whether it is installed and running\n"
                          "\t-h(elp)\t\t: print this help\n"
                          "\tNo switch: run as a daemon. SIGTERM or SIGINT stops a running service.\n");
}

qint64 ServiceShell::runningPid()
{
    // Read without taking the lock, so a copy starting at this moment is never turned away.
    QLockFile lock{SingleInstance::lockPathFor(QLatin1String(kLockName))};
    qint64 pid = 0;
    QString host;
    QString app;
    if (!lock.getLockInfo(&pid, &host, &app))
        return 0;
    return processAlive(pid) ? pid : 0;
}

int ServiceShell::exec(const Switch &sw, int signalFd, int startedFd)
{
    switch (sw.mode) {
    case Mode::Daemon:
    case Mode::Exec:
        return run(signalFd, startedFd);
    case Mode::Install:
        return install(sw);
    case Mode::Uninstall:
        return uninstall();
    case Mode::Terminate:
    case Mode::Pause:
    case Mode::Resume:
    case Mode::Command:
        return control(sw);
    case Mode::Version:
        return version();
    case Mode::Help:
        out() << usage();
        return 0;
    case Mode::Invalid:
        break;
    }
    err() << usage();
    return 1;
}

int ServiceShell::run(int signalFd, int startedFd)
{
    // One service per user session; a second copy ends quietly.
    SingleInstance lock{QLatin1String(kLockName)};
    if (!lock.tryAcquire()) {
        ServiceProcess::reportStarted(startedFd);
        if (lock.isHeldElsewhere())
            return 0;
        err() << "HmMsgCenterService: cannot make the lock " << lock.lockPath() << "\n";
        return 1;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (signalFd >= 0) {
        auto *notifier = new QSocketNotifier(signalFd, QSocketNotifier::Read, app);
        QObject::connect(notifier, &QSocketNotifier::activated, app, [signalFd] {
            char drain[16];
            while (::read(signalFd, drain, sizeof drain) > 0) {
            }
            QCoreApplication::quit();
        });
    }

    WindowService service;
    InstanceChannel channel{QLatin1String(kControlName)};
    QObject::connect(&channel, &InstanceChannel::signalCopyData, &service,
                     [&service](quint32, const QByteArray &payload) {
                         const QString message = QString::fromUtf8(payload);
                         if (message == QLatin1String("terminate"))
                             QCoreApplication::quit();
                         else if (message == QLatin1String("pause"))
                             service.pause();
                         else if (message == QLatin1String("resume"))
                             service.resume();
                         else if (message.startsWith(QLatin1String("command ")))
                             service.processCommand(message.mid(8).toInt());
                     });
    if (!channel.listen())
        err() << "HmMsgCenterService: the control socket " << channel.serverPath() << " cannot listen\n";

    service.start();
    ServiceProcess::reportStarted(startedFd);
    qInfo("HmMsgCenterService %s started", PublicUtils::kVersion);
    const int rc = app->exec();
    // The link says "off" before it disconnects.
    service.stop();
    qInfo("HmMsgCenterService stopped");
    return rc;
}

int ServiceShell::control(const Switch &sw)
{
    const qint64 pid = runningPid();
    if (pid == 0) {
        err() << "HmMsgCenterService is not running\n";
        return 1;
    }
    if (!InstanceChannel::send(QLatin1String(kControlName), InstanceChannel::kCopyDataId,
                               controlMessage(sw).toUtf8())) {
        err() << "HmMsgCenterService does not answer\n";
        return 1;
    }
    if (sw.mode != Mode::Terminate)
        return 0;
    const QDeadlineTimer deadline(kStopWaitMs);
    while (processAlive(pid) && runningPid() == pid) {
        if (deadline.hasExpired()) {
            err() << "HmMsgCenterService did not stop\n";
            return 1;
        }
        QThread::msleep(kStopPollMs);
    }
    out() << "HmMsgCenterService stopped\n";
    return 0;
}

int ServiceShell::install(const Switch &sw)
{
    // A user unit runs as the user who installs it; the password is never kept or shown.
    const QString account = sw.arguments.value(0);
    const passwd *pw = ::getpwuid(::geteuid());
    const QString self = pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
    if (!account.isEmpty() && account != self) {
        err() << "HmMsgCenterService: the service runs in the session of the user who installs it; "
                 "install it as "
              << account << "\n";
        return 1;
    }
    const ServiceUnit::Result r = ServiceUnit::install(QCoreApplication::applicationFilePath());
    for (const QString &m : r.messages)
        (r.ok ? out() : err()) << m << "\n";
    return r.ok ? 0 : 1;
}

int ServiceShell::uninstall()
{
    const ServiceUnit::Result r = ServiceUnit::uninstall(QCoreApplication::applicationFilePath());
    for (const QString &m : r.messages)
        (r.ok ? out() : err()) << m << "\n";
    return r.ok ? 0 : 1;
}

int ServiceShell::version()
{
    out() << WindowService::kServiceName << " " << PublicUtils::kVersion << "\n";
    out() << "installed: " << (ServiceUnit::isInstalled() ? QStringLiteral("yes (%1)").arg(ServiceUnit::unitPath())
                                                          : QStringLiteral("no"))
          << "\n";
    const qint64 pid = runningPid();
    out() << "running: " << (pid ? QStringLiteral("yes (pid %1)").arg(pid) : QStringLiteral("no")) << "\n";
    return 0;
}

} // namespace service
