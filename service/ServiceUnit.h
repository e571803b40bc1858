#pragma once

#include <QString>
#include <QStringList>

namespace service {

// The service's systemd user unit and the registry rows that tell the desktop the service is
// installed. The service acts in the teacher's session, so it is a user unit.
class ServiceUnit
{
public:
    static constexpr const char *kUnitName = "HmMsgCenterService.service";
    // Points the unit folder elsewhere (tests); systemctl is then never run.
    static constexpr const char *kUnitDirVariable = "HMMESSAGECENTER_UNIT_DIR";
    static constexpr const char *kServiceKey = "HmMessageCenter";
    static constexpr const char *kDesktopKey = "Lumora2";
    static constexpr const char *kDesktopProgram = "Lumora";

    // $HMMESSAGECENTER_UNIT_DIR, else "<XDG config>/systemd/user".
    static QString unitDirectory();
    static bool isDefaultDirectory();
    static QString unitPath();

    // The unit for the program at exePath; "" when systemd would not take the path.
    static QString unitText(const QString &exePath);
    // The program word of ExecStart: quoted, "%" doubled (systemd expands no variables there).
    static QString quoteExecArgument(const QString &text);
    // A program path systemd takes: no control characters, quotes or backslashes.
    static bool isUnitSafePath(const QString &path);

    struct Result
    {
        bool ok = false;
        QStringList messages;
    };
    // Writes the unit and the App Paths rows of the service (and of the desktop beside it), and
    // with a running user manager enables and starts it.
    static Result install(const QString &exePath);
    // Stops and disables it where a user manager runs, then removes the unit and the rows.
    static Result uninstall(const QString &exePath);
    static bool isInstalled();

private:
    static bool userManagerRuns();
    static bool systemctl(const QStringList &args, QStringList *messages);
};

} // namespace service
