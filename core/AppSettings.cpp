/*
 * Reads and writes text values in an INI file and keeps the autostart entry in the registry.
 * settingsFilePath() settles the path anew for each access, and its override is static state
 * guarded by a mutex. The typed getters all go through readIniValue() and so share its conversion
 * rules.
 */
#include "core/AppSettings.h"

#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

namespace {
QMutex g_pathMutex;
QString g_settingsPath;
} // namespace

QString SettingsKeys::syncArchiveKey(const QString &username)
{
    // The user name "u7" gives "settings_u7_1".
    return QStringLiteral("settings_") + username + QStringLiteral("_1");
}

QString AppSettings::settingsFilePath()
{
    {
        // The inner block frees the lock before the slower lookups below, which do not touch the
        // shared path.
        QMutexLocker lock(&g_pathMutex);
        if (!g_settingsPath.isEmpty())
            return g_settingsPath;
    }
    const QString env = qEnvironmentVariable("LUMORA_SETTINGS_FILE");
    if (!env.isEmpty())
        return env;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(SettingsKeys::kFileName);
}

void AppSettings::setSettingsFilePath(const QString &path)
{
    QMutexLocker lock(&g_pathMutex);
    g_settingsPath = path;
}

void AppSettings::readIniValue(const QString &group, const QString &key, QString &value)
{
    value.clear();
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    const QVariant v = settings.value(group + QLatin1Char('/') + key, QVariant());
    if (v.type() == QVariant::String) {
        value = v.toString();
    } else {
        // A missing key gives an invalid variant, and an unquoted a,b in the file comes back as a
        // list of two; neither converts to text, so value stays empty.
        QVariant text = v;
        if (text.convert(QMetaType::QString))
            value = text.toString();
    }
}

void AppSettings::writeIniValue(const QString &group, const QString &key, const QString &value)
{
    // The local object writes its pending change to the file when it is destroyed at the end of
    // the function.
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.beginGroup(group);
    settings.setValue(key, value);
    settings.endGroup();
}

QString AppSettings::getConfig(const QString &group, const QString &key, const QString &defaultValue)
{
    QString value;
    readIniValue(group, key, value);
    return value.isEmpty() ? defaultValue : value;
}

int AppSettings::getConfigInt(const QString &group, const QString &key, int defaultValue)
{
    bool ok = false;
    // " 5 " gives 5, while "5s", an empty text or a number too large for int gives defaultValue.
    const int v = getConfig(group, key).trimmed().toInt(&ok);
    return ok ? v : defaultValue;
}

bool AppSettings::getStartup()
{
    QString v;
    readIniValue(QLatin1String(SettingsKeys::kGroupSetting), QLatin1String(SettingsKeys::kStartup), v);
    // Only the exact text "1" counts as on; "true" does not.
    return v == QLatin1String("1");
}

bool AppSettings::getDataSame()
{
    QString v;
    readIniValue(QLatin1String(SettingsKeys::kGroupSetting), QLatin1String(SettingsKeys::kDataSame), v);
    return v == QLatin1String("1");
}

void AppSettings::setAutostart(const QString &exePath, bool on)
{
    const QString key = QLatin1String(Registry::kRunKey);
    const QString name = QLatin1String(SettingsKeys::kRunValue);
    const QString current = Registry::value(key, name).toString();
    // Converted before the comparison, because the stored value has native separators; on Windows
    // the same path with forward slashes would otherwise look changed and be rewritten.
    const QString path = QDir::toNativeSeparators(exePath);
    if (!on)
        Registry::removeValue(key, name);
    else if (current != path)
        Registry::setValue(key, name, path);
}

void AppSettings::removeOldAutostart()
{
    Registry::removeValue(QLatin1String(Registry::kRunKey), QLatin1String(SettingsKeys::kOldRunValue));
}
