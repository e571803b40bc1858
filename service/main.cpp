// HmMessageCenter: the message-center service. The composition root of the service: signals
// first, then the switch, the settings file and the service's context.
#include "service/PublicUtils.h"
#include "service/ServiceProcess.h"
#include "service/ServiceSettings.h"
#include "service/ServiceShell.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char **argv)
{
    // Before anything that takes time: a stop signal that comes while the service starts must
    // still end it cleanly.
    const int signalFd = service::ServiceProcess::installSignalPipe();

    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const service::ServiceShell::Switch sw = service::ServiceShell::parse(arguments);

    // A daemon detaches before Qt starts any thread.
    int startedFd = -1;
    if (sw.mode == service::ServiceShell::Mode::Daemon) {
        startedFd = service::ServiceProcess::detach();
        if (startedFd >= 0)
            service::ServiceProcess::useSystemLog();
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("HmMessageCenter"));
    QCoreApplication::setApplicationVersion(QLatin1String(service::PublicUtils::kVersion));
    service::ServiceSettings::useServiceSettings();
    service::PublicUtils::getInstance();
    return service::ServiceShell::exec(sw, signalFd, startedFd);
}
