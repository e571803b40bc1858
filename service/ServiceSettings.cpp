#include "service/ServiceSettings.h"

#include "core/AppSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace service {

QString ServiceSettings::choosePath(const QString &overridePath, const QString &appDir, bool appDirWritable,
                                    const QString &configHome)
{
    if (!overridePath.isEmpty())
        return overridePath;
    const QString name = QLatin1String(kFileName);
    if (appDirWritable)
        return QDir(appDir).filePath(name);
    return QDir(configHome).filePath(QStringLiteral("Lumora/") + name);
}

QString ServiceSettings::settingsFilePath()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    return choosePath(qEnvironmentVariable(kOverrideVariable), appDir, QFileInfo(appDir).isWritable(),
                      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

void ServiceSettings::useServiceSettings()
{
    const QString path = settingsFilePath();
    QDir().mkpath(QFileInfo(path).path());
    AppSettings::setSettingsFilePath(path);
}

int ServiceSettings::intValue(const char *group, const char *key, int defaultValue, int min, int max)
{
    const int v = AppSettings::getConfigInt(QLatin1String(group), QLatin1String(key), defaultValue);
    return v >= min && v <= max ? v : defaultValue;
}

QString ServiceSettings::textValue(const char *group, const char *key)
{
    return AppSettings::getConfig(QLatin1String(group), QLatin1String(key)).trimmed();
}

} // namespace service
