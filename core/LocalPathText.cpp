#include "core/LocalPathText.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QStringList>
#include <QUrl>

namespace LocalPathText
{
namespace {
QString fromUrl(const QUrl &url)
{
    if (!url.isLocalFile())
        return QString();
    const QString path = url.toLocalFile();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QString();
    return QDir::cleanPath(path);
}
} // namespace

QString localPath(const QString &uriText)
{
    const QString text = uriText.trimmed();
    if (!text.startsWith(QLatin1String("file://")))
        return QString();
    return fromUrl(QUrl(text));
}

QString androidPath(const QString &uriText)
{
    const QString text = uriText.trimmed();
    if (!text.startsWith(QLatin1String("file:///")) || !localPath(text).isEmpty())
        return QString();
    // Both "file:///storage/…" and "file:////storage/…" (a path already starting with "/").
    QString path = text.mid(int(qstrlen("file://")));
    while (path.startsWith(QLatin1String("//")))
        path.remove(0, 1);
    if (path.isEmpty() || path.contains(QLatin1Char(':')))
        return QString();
    return path;
}

QStringList localPaths(const QMimeData *data)
{
    QStringList out;
    if (!data)
        return out;
    for (const QUrl &url : data->urls()) {
        const QString p = fromUrl(url);
        if (!p.isEmpty())
            out << p;
    }
    // The text is read only when the URL list named nothing that exists, so a file present in both
    // is not listed twice.
    if (!out.isEmpty() || !data->hasText())
        return out;
    for (const QString &line : data->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString p = localPath(line);
        if (!p.isEmpty())
            out << p;
    }
    return out;
}
} // namespace LocalPathText
