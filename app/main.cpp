#include "app/Globals.h"
#include "app/QMyApplication.h"
#include "core/AppFont.h"
#include "core/HeapTuning.h"
#include "core/InstallRepair.h"
#include "core/PublicUtils.h"
#include "core/UrlLauncher.h"
#include "desktop/DesktopWindow.h"
#include "platform/InstanceChannel.h"
#include "platform/SingleInstance.h"
#include "platform/WebEngineSandbox.h"

#include <QDir>
#include <QFile>
#include <QTranslator>

namespace {

constexpr const char *kShowCommand = "ShowNormal:0";
constexpr const char *kServiceInstaller = "HmMessageCenterSetup.exe";

QString channelName()
{
    return QString::fromUtf8(DesktopWindow::kWindowTitle);
}

// The single-instance lock, held until the process ends. A lock that cannot be made at all
// (an unusable runtime folder) counts as first instance: the desktop must still come up.
bool isFirstInstance()
{
    static SingleInstance instance;
    return instance.tryAcquire() || !instance.isHeldElsewhere();
}

// A second start only hands its command over. It builds no window: the window would join the
// local broker with the running desktop's client id and knock that one offline.
void forwardToRunningInstance(const QString &command)
{
    InstanceChannel::send(channelName(), InstanceChannel::kCopyDataId, command.toUtf8());
}

} // namespace

int main(int argc, char **argv)
{
    keepLargeBuffersOutOfHeap();
    createGlobalObjects();
    connectCoreHooks();
    WebEngineSandbox::prepare();
    QMyApplication app(argc, argv);
    if (argc > 2)
        return 0;
    const QString command = argc == 2 ? QString::fromLocal8Bit(argv[1]) : QString();

    if (!isFirstInstance()) {
        forwardToRunningInstance(command.isEmpty() ? QString::fromLatin1(kShowCommand) : command);
        return 0;
    }
    // Listening starts at once; messages wait in the socket until the event loop runs.
    InstanceChannel channel(channelName());
    channel.listen();

    const QString appDir = QCoreApplication::applicationDirPath();
    QDir::setCurrent(appDir);
    PublicUtils::startLocalBroker();
    PublicUtils::removeOldAutostart();
    const QString installer = appDir + QLatin1Char('/') + QLatin1String(kServiceInstaller);
    if (QFile::exists(installer))
        QFile::remove(installer);

    InstallRepair::repairRow(appDir, InstallRepair::fontsRow());
    AppFont::install(AppFont::fontPath(appDir));

    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral(":/res/qm/qt_zh_CN.qm")))
        QCoreApplication::installTranslator(&qtTranslator);
    QTranslator qtBaseTranslator;
    if (qtBaseTranslator.load(QStringLiteral(":/res/qm/qtbase_zh_CN.qm")))
        QCoreApplication::installTranslator(&qtBaseTranslator);

    InstallRepair::repairRuntimeFiles(appDir);
    // Files, folders, the trash and pages open through it, so a teacher hears when nothing can.
    UrlLauncher launcher;
    launcher.install();

    auto *window = new DesktopWindow;
    app.setMainWindow(window);
    QObject::connect(&channel, &InstanceChannel::signalCopyData, window, &DesktopWindow::onCopyData);
    window->showOrRelaunch(command);

    const int code = app.exec();
    app.setMainWindow(nullptr);
    delete window;
    return code;
}
