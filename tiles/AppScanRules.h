#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The rules of the installed-program scan, free of threads and widgets so tables can test them.
namespace AppScanRules
{
// One program found by the scan. The icon is a name or a file; it becomes a picture on the GUI
// thread only, since icon lookups are not safe on a worker thread.
struct ScannedApp {
    QString name;
    QString path;
    QString iconName;
    QString program;
};

// Word lists: the menu pass sees a shortcut's target (in lower case) and its base name; the
// registry pass sees a candidate path (in lower case) and its display name.
bool isExcludedFromMenu(const QString &targetLower, const QString &baseName);
bool isMenuWhitelisted(const QString &targetLower);
bool isExcludedFromRegistry(const QString &pathLower, const QString &displayName);

// A registry icon entry as a path: quotes, then ",0", dropped; backslashes made forward slashes.
QString cleanDisplayIcon(const QString &displayIcon);
// The first program in the compatibility store that lies in the install folder, or "".
QString storeMatch(const QStringList &storeKeys, const QString &installLocation);
// Updates, and entries without a name or an uninstall command, are never programs to list.
bool isListedUninstallEntry(const QString &releaseType, const QString &displayName, const QString &uninstallString);
// The header of a Windows program built for the GUI subsystem.
bool isGuiExecutableHeader(const QByteArray &dosHeader, const QByteArray &ntHeaders);
bool isGuiExecutable(const QString &path);

// A freedesktop desktop entry, as far as the scan reads it.
struct DesktopEntry {
    QString type;
    QString name;
    QString exec;
    QString tryExec;
    QString icon;
    bool noDisplay = false;
    bool hidden = false;
    bool terminal = false;
};
// Reads the [Desktop Entry] group; the name is the first of languages ("zh_CN", "zh") present,
// else the plain Name.
DesktopEntry parseDesktopEntry(const QByteArray &text, const QStringList &languages);
// The stand-in for "a program with a window": an application that wants neither a terminal nor
// to be hidden from menus.
bool isWindowProgram(const DesktopEntry &entry);
// The program of an Exec line: its first word, with the entry quoting rules undone.
QString execProgram(const QString &exec);
// The language keys tried for names, best first, from a locale name such as "zh_CN.UTF-8".
QStringList nameLanguages(const QString &localeName);

bool lessByName(const ScannedApp &a, const ScannedApp &b);
// Sorted by name ignoring case; of entries with one path (ignoring case) the first stays.
void sortAndDedupe(QList<ScannedApp> *apps);
// Entries whose name contains the search text, ignoring case; an empty text keeps all.
QList<int> matchingRows(const QStringList &names, const QString &text);
} // namespace AppScanRules
