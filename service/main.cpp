#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalFds[2] = {-1, -1};

void onTerminateSignal(int)
{
    const char c = 1;
    (void)::write(g_signalFds[0], &c, 1);
}

void printUsage(QTextStream &out)
{
    out << "HmMessageCenter -[i|u|e|t|v|h]\n"
           "\t-e(xec)\t\t: run in the foreground until stopped\n"
           "\t-v(ersion)\t: print the version\n"
           "\t-h(elp)\t\t: print this help\n"
           "Without a switch the service runs in the foreground; SIGTERM or SIGINT stops it.\n";
}

} // namespace

int main(int argc, char **argv)
{
    // One service per user session, like the named mutex "HmMessageCenter".
    SingleInstance lock(QStringLiteral("HmMessageCenter"));
    if (!lock.tryAcquire())
        return 0;

    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QString sw = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (sw == QLatin1String("-v") || sw == QLatin1String("-version")) {
        out << "HmMsgCenterService " << LUMORA_VERSION << "\n";
        return 0;
    }
    if (sw == QLatin1String("-h") || sw == QLatin1String("-help")) {
        printUsage(out);
        return 0;
    }
    if (!sw.isEmpty() && sw != QLatin1String("-e") && sw != QLatin1String("-exec")) {
        printUsage(out);
        return 1;
    }

    // A signal only writes a byte; the event loop quits in its own thread.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds) == 0) {
        auto *notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        std::signal(SIGTERM, onTerminateSignal);
        std::signal(SIGINT, onTerminateSignal);
    }
    return app.exec();
}
