#include "platform/OnScreenKeyboard.h"

#include "platform/ProgramRunner.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <signal.h>

namespace
{
QMutex g_mutex;
QString g_program = QString::fromLatin1(OnScreenKeyboard::kDefaultProgram);
qint64 g_pid = 0;
QString g_started;

// The process the pid names is still the keyboard that was started (pids are reused).
bool stillOurs(qint64 pid, const QString &program)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> args = f.readAll().split('\0');
    const QByteArray wanted = QFile::encodeName(program);
    // A script runs under its interpreter, with its own path as the next word.
    return args.value(0) == wanted || args.value(1) == wanted;
}
} // namespace

QString OnScreenKeyboard::program()
{
    QString name;
    {
        QMutexLocker lock(&g_mutex);
        name = g_program;
    }
    if (name.isEmpty())
        return QString();
    if (name.contains(QLatin1Char('/'))) {
        const QFileInfo fi(name);
        return fi.isFile() && fi.isExecutable() ? fi.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(name);
}

void OnScreenKeyboard::setProgram(const QString &nameOrPath)
{
    QMutexLocker lock(&g_mutex);
    g_program = nameOrPath;
}

bool OnScreenKeyboard::open()
{
    const QString path = program();
    if (path.isEmpty())
        return false;
    QMutexLocker lock(&g_mutex);
    if (stillOurs(g_pid, g_started))
        return true;
    qint64 pid = 0;
    if (!ProgramRunner::startDetached(path, {}, QString(), &pid))
        return false;
    g_pid = pid;
    g_started = path;
    return true;
}

bool OnScreenKeyboard::isOpen()
{
    QMutexLocker lock(&g_mutex);
    return stillOurs(g_pid, g_started);
}

bool OnScreenKeyboard::close()
{
    QMutexLocker lock(&g_mutex);
    const bool running = stillOurs(g_pid, g_started);
    if (running)
        ::kill(pid_t(g_pid), SIGTERM);
    g_pid = 0;
    g_started.clear();
    return running;
}
