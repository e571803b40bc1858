#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// The registry as the Windows programs of the board know it: key paths such as
// "HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run" with named values.
// Each hive is one INI file in the registry folder; "\" and "/" both separate key names, and
// key and value names are matched ignoring case, as the registry does.
// Values under the current user's Run key are mirrored as XDG autostart entries, so that
// "start with the system" does on the desktop what it did on Windows.
// All operations are static and reentrant: each call opens and closes its own file object.
class Registry
{
public:
    static constexpr const char *kRunKey = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    static constexpr const char *kAppPathsKey =
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
    static constexpr const char *kCompatStoreKey =
        "HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility "
        "Assistant\\Store";
    static constexpr const char *kUninstallKey =
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    static constexpr const char *kUninstallWow64Key =
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

    // Folder of the hive files: setDirectory, else $LUMORA_REGISTRY_DIR, else
    // "<XDG config>/Lumora/registry". An empty text restores the default.
    static QString directory();
    static void setDirectory(const QString &dir);
    // Folder of the autostart entries: setAutostartDirectory, else $LUMORA_AUTOSTART_DIR, else
    // "<XDG config>/autostart".
    static QString autostartDirectory();
    static void setAutostartDirectory(const QString &dir);

    static QVariant value(const QString &key, const QString &name, const QVariant &defaultValue = QVariant());
    static bool contains(const QString &key, const QString &name);
    // An empty value name is refused (the INI form has no default value of a key).
    static void setValue(const QString &key, const QString &name, const QVariant &value);
    static void removeValue(const QString &key, const QString &name);
    // Removes the key with its values and subkeys.
    static void removeKey(const QString &key);
    static QStringList valueNames(const QString &key);
    static QStringList subKeys(const QString &key);

    // The autostart entry file a Run value stands for, and its text.
    static QString autostartEntryPath(const QString &runValueName);
    static QString autostartEntryText(const QString &name, const QString &program);
    // One program path as a quoted argument of a desktop entry's Exec line.
    static QString desktopExecQuote(const QString &program);

    // Percent-form of one key or value name, with "/", "\" and "%" escaped so that the name
    // stays one level of the INI file.
    static QString encodeName(const QString &name);
    static QString decodeName(const QString &encoded);
};
