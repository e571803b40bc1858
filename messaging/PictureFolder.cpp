/*
 * Turns a parent folder, a request kind and a time into a newly made receive folder, creating the
 * upper levels itself and leaving the time-stamped last level to FileUtils::makeFreshFolder.
 */
#include "messaging/PictureFolder.h"

#include "core/FileUtils.h"

#include <QDir>

namespace PictureFolder {

QString kindWord(int type)
{
    switch (type) {
    case 0:
        return QStringLiteral("批注");
    case 1:
        return QStringLiteral("截屏");
    case 2:
        return QStringLiteral("签到");
    default:
        return QString();
    }
}

QString make(const QString &parent, const QString &kind, const QDateTime &now)
{
    QString base = parent;
    // "/srv/in//" becomes "/srv/in", so the joins below add exactly one slash.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (!kind.isEmpty())
        base += QLatin1Char('/') + kind;
    if (!QDir().mkpath(base))
        return QString();
    return FileUtils::makeFreshFolder(base + QLatin1Char('/') + now.toString(QLatin1String(FileUtils::kReceiveFolderFormat)));
}

} // namespace PictureFolder
