/*
 * Scans folders for desktop entries on a worker thread and sends the list of usable programs to
 * the receiver. run calls scanInstalledApps, which filters the entries one by one, then sorts and
 * dedupes what is left. The atomic m_stop links the two threads: stop sets it, the scan reads it
 * before each file, and run reads it again before it emits.
 */
#include "tiles/GetAppInfosThread.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStandardPaths>

namespace
{
std::function<void()> &scanHook()
{
    static std::function<void()> hook;
    return hook;
}

// A name with a slash must be an executable file at that path; a bare one is searched for in PATH.
// Empty means not found.
QString resolveProgram(const QString &program)
{
    if (program.contains(QLatin1Char('/')))
        return QFileInfo(program).isExecutable() ? program : QString();
    return QStandardPaths::findExecutable(program);
}

// The first variable that is set and not empty wins, in the order POSIX gives for messages.
QString localeName()
{
    for (const char *var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray v = qgetenv(var);
        if (!v.isEmpty())
            return QString::fromLocal8Bit(v);
    }
    return QLocale::system().name();
}
} // namespace

GetAppInfosThread::GetAppInfosThread(quint64 generation, const QStringList &folders, QObject *parent)
    : QThread(parent), m_generation(generation), m_folders(folders.isEmpty() ? applicationFolders() : folders)
{
    // A queued signal can carry the type across threads only once it is registered.
    qRegisterMetaType<AppScanResult>("AppScanResult");
}

void GetAppInfosThread::stop()
{
    m_stop = true;
    requestInterruption();
    quit();
}

void GetAppInfosThread::setScanHook(const std::function<void()> &hook)
{
    scanHook() = hook;
}

QStringList GetAppInfosThread::applicationFolders()
{
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

QList<AppScanRules::ScannedApp> GetAppInfosThread::scanInstalledApps(const QStringList &folders,
                                                                     const std::atomic_bool *stop)
{
    using namespace AppScanRules;
    // The teacher's language first; Chinese names before the plain one on a board set up so.
    QStringList languages = nameLanguages(localeName());
    QList<ScannedApp> out;
    QSet<QString> seenIds;
    for (const QString &folder : folders) {
        const QString root = QDir(folder).absolutePath() + QLatin1Char('/');
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            if (stop && stop->load())
                return {};
            const QString file = it.next();
            // The desktop-file id: the path below the folder with "/" as "-".
            QString id = file.mid(root.size());
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seenIds.contains(id))
                continue;
            // Noted before the file is opened or judged, so an entry that is unreadable or
            // filtered out still hides its namesake in a later folder.
            seenIds.insert(id);
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            // Reading at most 256 KiB keeps a huge file from filling the memory.
            const DesktopEntry e = parseDesktopEntry(f.read(256 * 1024), languages);
            if (!isWindowProgram(e))
                continue;
            // TryExec names a program that must be present for the entry to count; an entry
            // without the key passes.
            if (!e.tryExec.isEmpty() && resolveProgram(e.tryExec).isEmpty())
                continue;
            const QString program = resolveProgram(execProgram(e.exec));
            if (program.isEmpty())
                continue;
            if (isExcludedFromMenu(program.toLower(), e.name))
                continue;
            out.append(ScannedApp{e.name, file, e.icon, program});
        }
    }
    sortAndDedupe(&out);
    return out;
}

void GetAppInfosThread::run()
{
    // Covers a stop that came before the thread got going.
    if (m_stop)
        return;
    if (scanHook())
        scanHook()();
    auto result = std::make_shared<QList<AppScanRules::ScannedApp>>(scanInstalledApps(m_folders, &m_stop));
    // A stopped scan returns an empty list, which the receiver could not tell from a board without
    // programs.
    if (m_stop)
        return;
    Q_EMIT signalGetAppInfos(m_generation, result);
}
