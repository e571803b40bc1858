/*
 * Starts, finds, activates and ends programs, and opens the pages and folders behind resource
 * items. Installed programs are looked up through registry values, the broker also through
 * settings and the search path, and each start stops quietly when a lookup finds nothing. Requests
 * for Android apps leave through a sender that must be set beforehand, and are held back once for
 * a short time while the Android side is not connected.
 */
#include "core/ProcessUtils.h"

#include "core/Notifier.h"
#include "core/PortalAddress.h"
#include "core/PublicUtils.h"
#include "platform/ProcessList.h"
#include "platform/ProgramRunner.h"
#include "platform/Registry.h"
#include "platform/WindowControl.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <limits>
#include <sys/types.h>

namespace
{

// Kept inside a function so that it exists whenever it is first asked for; the reference lets the
// setter replace the stored sender.
ProcessUtils::AndroidStartupSender &startupSender()
{
    static ProcessUtils::AndroidStartupSender sender;
    return sender;
}

void sendStartup(const QString &packageName)
{
    if (startupSender())
        startupSender()(packageName);
}

// Trimmed, so a setting of blanks counts as unset and the callers' defaults apply.
QString setting(const char *group, const char *key)
{
    return AppSettings::getConfig(QLatin1String(group), QLatin1String(key)).trimmed();
}

QString appPathsKey(const char *name)
{
    return QLatin1String(Registry::kAppPathsKey) + QLatin1Char('\\') + QLatin1String(name);
}

// The object itself is not called: it only decides whether the message is still wanted. QPointer
// turns null when the object is deleted.
void toastIfAlive(const QPointer<QObject> &toast, const QRect &area, const char *text)
{
    if (toast)
        Notifier::instance()->toast(area, QString::fromUtf8(text), 0);
}

// The portal pages of the cloud-disk and teacher-resource kinds.
QString resourcePagePath(int itemType)
{
    if (itemType == 5)
        return QStringLiteral("/tutornest/#/group/cloudres");
    if (itemType == 6)
        return QStringLiteral("/tutornest/#/front/teacherResources");
    return QString();
}

} // namespace

// Callers name a program by its row number, so changing the order changes which program an index
// starts.
const QList<RecommendAppLaunch> &ProcessUtils::recommendAppLaunchTable()
{
    static const QList<RecommendAppLaunch> table = {
        {"HmSmartDesk", "HmSmartDesk.exe"},       {"HmFarLink", "HmFarLink.exe"},
        {"HmLectureVault", "HmLectureVault.exe"}, {"HmInkpad", "HmInkpad.exe"},
        {"HmMirrorHub", "HmMirrorHub.exe"},       {"HmVisualizer", "HmVisualizer.exe"},
        {"HmLessonCast", "HmLessonCast.exe"},
    };
    return table;
}

// The configured program comes first, then the search path, then the two sbin folders, which an
// ordinary user's path often lacks. Without a program the list is empty. With nothing configured
// and a mosquitto.conf in servicePath, the result is the program, "-c", that file and "-d".
QStringList ProcessUtils::brokerCommand(const QString &servicePath)
{
    QString program = setting(kBrokerGroup, kBrokerProgramKey);
    if (program.isEmpty()) {
        program = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
        if (program.isEmpty())
            program = QStandardPaths::findExecutable(QStringLiteral("mosquitto"),
                                                     {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
    }
    if (program.isEmpty())
        return {};
    QString config = setting(kBrokerGroup, kBrokerConfigKey);
    if (config.isEmpty()) {
        QString inService = servicePath + QStringLiteral("/mosquitto.conf");
        // A backslash is an ordinary file name character on this platform, so a path stored in
        // Windows form would not be found.
        inService.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (QFileInfo(inService).isFile())
            config = inService;
    }
    QStringList command{program};
    if (!config.isEmpty())
        command << QStringLiteral("-c") << config;
    // Makes mosquitto run in the background as a daemon.
    command << QStringLiteral("-d");
    return command;
}

void ProcessUtils::startLocalBroker()
{
    const QString servicePath = Registry::value(appPathsKey(kMessageCenterKey), QStringLiteral("Path")).toString();
    if (servicePath.isEmpty())
        return; // the service is not installed
    QString processName = setting(kBrokerGroup, kBrokerProcessKey);
    if (processName.isEmpty())
        processName = QLatin1String(kDefaultBrokerProcess);
    // Keeps a second broker from being started beside a running one. A broker with another process
    // name needs the processName setting for this to recognise it.
    if (ProcessList::isRunning(processName, Qt::CaseSensitive))
        return;
    const QStringList command = brokerCommand(servicePath);
    if (!command.isEmpty())
        ProgramRunner::startDetached(command.first(), command.mid(1));
}

bool ProcessUtils::launchSiblingApp(QWidget *caller, int index)
{
    Q_UNUSED(caller)
    const QList<RecommendAppLaunch> &table = recommendAppLaunchTable();
    if (index < 0 || index >= table.size())
        return false;
    const QString exe = Registry::value(appPathsKey(table.at(index).appPathsKey), QStringLiteral("Name")).toString();
    // A registered path can outlast the program it names, so the file is checked before the start.
    if (exe.isEmpty() || !QFileInfo(exe).isFile())
        return false;
    // The sibling programs sign the teacher in from these two arguments.
    const UserInfo *user = PublicUtils::getInstance()->getUserInfo();
    return ProgramRunner::startDetached(exe, {user->username, user->password});
}

// The value names themselves are searched, not their data. The first one containing exeName wins,
// so a short name such as "Desk.exe" also matches a path ending in "HmSmartDesk.exe".
QString ProcessUtils::findCompatStorePath(const QString &exeName)
{
    const QStringList names = Registry::valueNames(QLatin1String(Registry::kCompatStoreKey));
    for (const QString &name : names)
        if (name.contains(exeName, Qt::CaseSensitive))
            return name;
    return QString();
}

// With the link down, a named package gets one more try after kAndroidRetryMs, then the toast;
// there is no further retry. An empty package name is passed on at once, whatever the link's
// state.
void ProcessUtils::startAndroidApp(const QRect &area, QObject *toast, const QString &packageName)
{
    PublicUtils *context = PublicUtils::getInstance();
    if (!packageName.isEmpty() && !context->isAndroidConnected()) {
        // The caller's object may be deleted before the timer fires, so the lambda holds a guarded
        // pointer. With context as the receiver, the timer does not fire once that object is gone.
        const QPointer<QObject> guard(toast);
        QTimer::singleShot(kAndroidRetryMs, context, [area, guard, packageName] {
            if (PublicUtils::getInstance()->isAndroidConnected())
                sendStartup(packageName);
            else
                toastIfAlive(guard, area, kAndroidNotConnected);
        });
        return;
    }
    sendStartup(packageName);
}

void ProcessUtils::activateProcessWindow(const QString &exeName)
{
    if (exeName.isEmpty())
        return;
    WindowControl::activateFirstWindow(ProcessList::pidsOf(exeName, Qt::CaseSensitive));
}

void ProcessUtils::killProcess(const QString &pid)
{
    // Only a plain process id: 0 and negative ids would signal whole process groups.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    if (!digits.match(pid).hasMatch())
        return;
    bool ok = false;
    const qint64 id = pid.toLongLong(&ok);
    // Ten digits can exceed pid_t: 4294967295 would become -1 in a 32-bit pid_t, and kill() takes
    // -1 as every process it may signal.
    if (!ok || id <= 0 || id > std::numeric_limits<pid_t>::max())
        return;
    ::kill(pid_t(id), SIGKILL);
}

// Takes the root from the caller instead of the settings, and strips its trailing slashes because
// the path starts with one. Type 5 with token "a b" gives the root plus
// "/tutornest/#/group/cloudres?key=a%20b".
QString ProcessUtils::resourcePageUrl(int itemType, const QString &webRoot, const QString &token)
{
    const QString path = resourcePagePath(itemType);
    if (path.isEmpty())
        return QString();
    QString root = webRoot;
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return PortalAddress::withToken(root + path, token);
}

// Only the portal pages, 5 and 6, need a signed-in user; the home folder (9) and the trash (10)
// open without one. Other types do nothing.
void ProcessUtils::openResource(const QRect &area, QObject *toast, int itemType)
{
    PublicUtils *context = PublicUtils::getInstance();
    switch (itemType) {
    case 5:
    case 6: {
        if (!context->isLogin()) {
            toastIfAlive(QPointer<QObject>(toast), area, kPleaseSignIn);
            return;
        }
        const QString token = context->getUserInfo()->token;
        PortalAddress::openWithToken(PortalAddress::page(resourcePagePath(itemType)), token);
        return;
    }
    case 9:
        QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::homePath()));
        return;
    case 10:
        QDesktopServices::openUrl(QUrl(QStringLiteral("trash:///")));
        return;
    default:
        return;
    }
}

void ProcessUtils::showDesktop()
{
    WindowControl::showDesktop();
}

void ProcessUtils::showTaskView()
{
    WindowControl::showTaskView();
}

// Replaces any earlier sender; an empty function switches sending off again.
void ProcessUtils::setAndroidStartupSender(const AndroidStartupSender &sender)
{
    startupSender() = sender;
}
