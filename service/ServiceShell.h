#pragma once

#include <QString>
#include <QStringList>

namespace service {

// The service program's switches: run (in the foreground or as a daemon), install and
// uninstall its unit, and control a running copy over a local socket only its user reaches.
class ServiceShell
{
public:
    static constexpr const char *kLockName = "HmMessageCenter";
    static constexpr const char *kControlName = "HmMsgCenterService";
    // A terminated copy gets this long to publish its "off" and end.
    static constexpr int kStopWaitMs = 15000;

    enum class Mode { Daemon, Exec, Install, Uninstall, Terminate, Pause, Resume, Command, Version, Help, Invalid };
    struct Switch
    {
        Mode mode = Mode::Daemon;
        // Install: [account [password]]; Command: the code.
        QStringList arguments;
    };

    // The switch and its arguments, from the arguments after the program name.
    static Switch parse(const QStringList &arguments);
    static bool isRunMode(Mode mode) { return mode == Mode::Daemon || mode == Mode::Exec; }
    // The control message a switch sends; "" for the other switches.
    static QString controlMessage(const Switch &sw);
    static QString usage();

    // Carries out the switch; a QCoreApplication exists. signalFd is the stop signals' pipe,
    // startedFd (or -1) the descriptor a daemon reports its start on.
    static int exec(const Switch &sw, int signalFd, int startedFd);

    // The process id of the running copy, 0 when none runs.
    static qint64 runningPid();

private:
    static int run(int signalFd, int startedFd);
    static int control(const Switch &sw);
    static int install(const Switch &sw);
    static int uninstall();
    static int version();
};

} // namespace service
