/*
 * Takes the first non-empty choice of override, XDG runtime folder and temp folder, and creates it
 * if missing.
 */
#include "platform/RuntimeDir.h"

#include <QDir>
#include <QStandardPaths>

QString RuntimeDir::path()
{
    QString dir = qEnvironmentVariable("LUMORA_RUNTIME_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    return QDir::cleanPath(dir);
}
