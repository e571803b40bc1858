#include "platform/OnScreenKeyboard.h"

#include "platform/ProgramRunner.h"

#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace
{
QMutex g_mutex;
QString g_program = QString::fromLatin1(OnScreenKeyboard::kDefaultProgram);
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
    return !path.isEmpty() && ProgramRunner::startDetached(path, {});
}
