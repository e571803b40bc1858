#include "core/CloudSettings.h"

#include <QCoreApplication>
#include <QSettings>

namespace {
QString &overridePath()
{
    static QString path;
    return path;
}
} // namespace

QString CloudSettings::filePath()
{
    if (!overridePath().isEmpty())
        return overridePath();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Lumora2.ini");
}

void CloudSettings::setFilePath(const QString &path)
{
    overridePath() = path;
}

QString CloudSettings::read(const char *key)
{
    QSettings settings(filePath(), QSettings::IniFormat);
    return settings.value(QStringLiteral("%1/%2").arg(QLatin1String(kGroup), QLatin1String(key))).toString().trimmed();
}

QString CloudSettings::gatewayBase()
{
    QString base = read(kGatewayKey);
    if (base.isEmpty())
        base = QString::fromLatin1(kDefaultGateway);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString CloudSettings::caFile()
{
    return read(kCaFileKey);
}

int CloudSettings::transferTimeoutMs()
{
    bool ok = false;
    const int ms = read(kTimeoutKey).toInt(&ok);
    return ok && ms > 0 ? ms : kDefaultTimeoutMs;
}

QString CloudSettings::serviceRoot(const QString &gatewayBase)
{
    QString root = gatewayBase;
    root.remove(QStringLiteral("/gateway"), Qt::CaseSensitive);
    return root;
}
