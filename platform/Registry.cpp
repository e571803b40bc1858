#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace {

QMutex g_pathsMutex;
QString g_directory;
QString g_autostartDirectory;

QString configHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QStringList splitKey(const QString &key)
{
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    return key.split(separators, Qt::SkipEmptyParts);
}

// Canonical hive name, or an empty text for a path that does not start with a hive.
QString hiveName(const QString &first)
{
    const QString h = first.toUpper();
    if (h == QLatin1String("HKCU"))
        return QStringLiteral("HKEY_CURRENT_USER");
    if (h == QLatin1String("HKLM"))
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    if (h == QLatin1String("HKCR"))
        return QStringLiteral("HKEY_CLASSES_ROOT");
    if (h == QLatin1String("HKU"))
        return QStringLiteral("HKEY_USERS");
    if (h == QLatin1String("HKCC"))
        return QStringLiteral("HKEY_CURRENT_CONFIG");
    static const QRegularExpression valid(QStringLiteral("^HKEY_[A-Z_]+$"));
    return valid.match(h).hasMatch() ? h : QString();
}

// One key opened in its hive file; the settings object stands inside the key's group.
struct OpenKey
{
    std::unique_ptr<QSettings> settings;
    QStringList names; // the key's names below the hive, as the caller spelled them
};

OpenKey openKey(const QString &key, bool forWriting)
{
    OpenKey k;
    QStringList parts = splitKey(key);
    if (parts.isEmpty())
        return k;
    const QString hive = hiveName(parts.takeFirst());
    if (hive.isEmpty())
        return k;
    const QString dir = Registry::directory();
    if (forWriting)
        QDir().mkpath(dir);
    k.settings = std::make_unique<QSettings>(dir + QLatin1Char('/') + hive + QStringLiteral(".ini"),
                                             QSettings::IniFormat);
    k.names = parts;
    // Names are matched ignoring case; a new name keeps the caller's spelling.
    for (const QString &part : qAsConst(parts)) {
        QString group = Registry::encodeName(part);
        const QStringList children = k.settings->childGroups();
        for (const QString &child : children) {
            if (Registry::decodeName(child).compare(part, Qt::CaseInsensitive) == 0) {
                group = child;
                break;
            }
        }
        k.settings->beginGroup(group);
    }
    return k;
}

QString storedValueName(QSettings &s, const QString &name)
{
    const QStringList keys = s.childKeys();
    for (const QString &k : keys)
        if (Registry::decodeName(k).compare(name, Qt::CaseInsensitive) == 0)
            return k;
    return Registry::encodeName(name);
}

bool isRunKey(const QStringList &namesBelowHive, const QString &key)
{
    const QStringList run = splitKey(QString::fromLatin1(Registry::kRunKey));
    const QStringList given = splitKey(key);
    if (given.isEmpty() || hiveName(given.first()) != run.first() || namesBelowHive.size() != run.size() - 1)
        return false;
    for (int i = 0; i < namesBelowHive.size(); ++i)
        if (namesBelowHive.at(i).compare(run.at(i + 1), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

void writeAutostartEntry(const QString &name, const QString &program)
{
    QDir().mkpath(Registry::autostartDirectory());
    QSaveFile f(Registry::autostartEntryPath(name));
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(Registry::autostartEntryText(name, program).toUtf8());
    f.commit();
}

void removeAutostartEntry(const QString &name)
{
    QFile::remove(Registry::autostartEntryPath(name));
}

} // namespace

QString Registry::directory()
{
    {
        QMutexLocker lock(&g_pathsMutex);
        if (!g_directory.isEmpty())
            return g_directory;
    }
    const QString env = qEnvironmentVariable("LUMORA_REGISTRY_DIR");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    return configHome() + QStringLiteral("/Lumora/registry");
}

void Registry::setDirectory(const QString &dir)
{
    QMutexLocker lock(&g_pathsMutex);
    g_directory = dir.isEmpty() ? QString() : QDir::cleanPath(dir);
}

QString Registry::autostartDirectory()
{
    {
        QMutexLocker lock(&g_pathsMutex);
        if (!g_autostartDirectory.isEmpty())
            return g_autostartDirectory;
    }
    const QString env = qEnvironmentVariable("LUMORA_AUTOSTART_DIR");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    return configHome() + QStringLiteral("/autostart");
}

void Registry::setAutostartDirectory(const QString &dir)
{
    QMutexLocker lock(&g_pathsMutex);
    g_autostartDirectory = dir.isEmpty() ? QString() : QDir::cleanPath(dir);
}

QVariant Registry::value(const QString &key, const QString &name, const QVariant &defaultValue)
{
    OpenKey k = openKey(key, false);
    if (!k.settings || name.isEmpty())
        return defaultValue;
    return k.settings->value(storedValueName(*k.settings, name), defaultValue);
}

bool Registry::contains(const QString &key, const QString &name)
{
    OpenKey k = openKey(key, false);
    return k.settings && !name.isEmpty() && k.settings->contains(storedValueName(*k.settings, name));
}

void Registry::setValue(const QString &key, const QString &name, const QVariant &value)
{
    OpenKey k = openKey(key, true);
    if (!k.settings || name.isEmpty())
        return;
    const QString stored = storedValueName(*k.settings, name);
    k.settings->setValue(stored, value);
    k.settings->sync();
    // The entry is named as the value is stored, whatever spelling the caller used.
    if (isRunKey(k.names, key))
        writeAutostartEntry(decodeName(stored), value.toString());
}

void Registry::removeValue(const QString &key, const QString &name)
{
    OpenKey k = openKey(key, false);
    if (!k.settings || name.isEmpty())
        return;
    const QString stored = storedValueName(*k.settings, name);
    if (k.settings->contains(stored)) {
        k.settings->remove(stored);
        k.settings->sync();
    }
    if (isRunKey(k.names, key))
        removeAutostartEntry(decodeName(stored));
}

void Registry::removeKey(const QString &key)
{
    OpenKey k = openKey(key, false);
    if (!k.settings || k.names.isEmpty())
        return;
    if (isRunKey(k.names, key)) {
        const QStringList names = k.settings->childKeys();
        for (const QString &n : names)
            removeAutostartEntry(decodeName(n));
    }
    // Inside the key's group, an empty name removes the group with everything below it.
    k.settings->remove(QString());
    k.settings->sync();
}

QStringList Registry::valueNames(const QString &key)
{
    OpenKey k = openKey(key, false);
    QStringList out;
    if (!k.settings)
        return out;
    const QStringList keys = k.settings->childKeys();
    for (const QString &n : keys)
        out << decodeName(n);
    return out;
}

QStringList Registry::subKeys(const QString &key)
{
    OpenKey k = openKey(key, false);
    QStringList out;
    if (!k.settings)
        return out;
    const QStringList groups = k.settings->childGroups();
    for (const QString &g : groups)
        out << decodeName(g);
    return out;
}

QString Registry::autostartEntryPath(const QString &runValueName)
{
    QString file = runValueName;
    for (QChar &c : file)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('_');
    if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String(".."))
        file = QStringLiteral("_");
    return autostartDirectory() + QLatin1Char('/') + file + QStringLiteral(".desktop");
}

QString Registry::autostartEntryText(const QString &name, const QString &program)
{
    QString shownName = name;
    for (QChar &c : shownName)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Exec=%2\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(shownName, desktopExecQuote(program));
}

QString Registry::desktopExecQuote(const QString &program)
{
    // Quoting rule first, then the general string escape doubles every backslash; "%" would
    // otherwise start a field code.
    QString quoted;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            continue;
        quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString Registry::encodeName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c == QLatin1Char('%'))
            out += QStringLiteral("%25");
        else if (c == QLatin1Char('/'))
            out += QStringLiteral("%2F");
        else if (c == QLatin1Char('\\'))
            out += QStringLiteral("%5C");
        else
            out += c;
    }
    return out;
}

QString Registry::decodeName(const QString &encoded)
{
    QString out;
    out.reserve(encoded.size());
    for (int i = 0; i < encoded.size(); ++i) {
        const QStringRef code = encoded.midRef(i, 3);
        if (code == QLatin1String("%25")) {
            out += QLatin1Char('%');
            i += 2;
        } else if (code.compare(QLatin1String("%2F"), Qt::CaseInsensitive) == 0) {
            out += QLatin1Char('/');
            i += 2;
        } else if (code.compare(QLatin1String("%5C"), Qt::CaseInsensitive) == 0) {
            out += QLatin1Char('\\');
            i += 2;
        } else {
            out += encoded.at(i);
        }
    }
    return out;
}
