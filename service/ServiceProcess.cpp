#include "service/ServiceProcess.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

namespace service {
namespace ServiceProcess {

namespace {

int g_signalWrite = -1;
constexpr int kStartWaitMs = 30000;

void onStopSignal(int)
{
    const int saved = errno;
    const char c = 1;
    (void)::write(g_signalWrite, &c, 1);
    errno = saved;
}

void toSystemLog(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    int priority = LOG_INFO;
    if (type == QtWarningMsg)
        priority = LOG_WARNING;
    else if (type == QtCriticalMsg || type == QtFatalMsg)
        priority = LOG_ERR;
    else if (type == QtDebugMsg)
        priority = LOG_DEBUG;
    syslog(priority, "%s", message.toLocal8Bit().constData());
}

} // namespace

int installSignalPipe()
{
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return -1;
    // Neither end ever blocks: the handler must not, and the reader drains what is there.
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    g_signalWrite = fds[0];
    struct sigaction sa = {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    return fds[1];
}

int detach()
{
    int ready[2] = {-1, -1};
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return -1;
    }
    if (child > 0) {
        // The starter: waits for the daemon's word, then ends as a started service's starter does.
        ::close(ready[1]);
        pollfd p{ready[0], POLLIN, 0};
        ::poll(&p, 1, kStartWaitMs);
        ::close(ready[0]);
        ::waitpid(child, nullptr, 0);
        ::_exit(0);
    }
    ::close(ready[0]);
    ::setsid();
    const pid_t daemon = ::fork();
    if (daemon < 0)
        ::_exit(1);
    if (daemon > 0)
        ::_exit(0);
    ::umask(022);
    if (::chdir("/") != 0)
        ::_exit(1);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        if (null > STDERR_FILENO)
            ::close(null);
    }
    return ready[1];
}

void reportStarted(int fd)
{
    if (fd < 0)
        return;
    const char c = 1;
    (void)::write(fd, &c, 1);
    ::close(fd);
}

void useSystemLog()
{
    ::openlog("HmMsgCenterService", LOG_PID, LOG_USER);
    qInstallMessageHandler(toSystemLog);
}

} // namespace ServiceProcess
} // namespace service
