#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class DirInfo;

// Rules of the file manager's entries that need no widget.
namespace FileEntryRules
{
inline const QString kRootPath = QStringLiteral("/storage/emulated/0/");
inline const QString kRootName = QStringLiteral("内部储存");

// FileSortType: 0 by name, 1 by time, 2 by size; any other value leaves the list as it is.
// Files sort before folders through their keys (".." + name, minus size, minus time).
void sortDirInfos(int sortType, QList<DirInfo *> &list);
// The keys of an entry as the listing reader sets them.
void setSortKeys(DirInfo *info);

// A parentless copy with its sort keys.
DirInfo *copyEntry(const DirInfo *info);

// name when no name in taken is candidate, else "base (n).ext", "base (n+1).ext", ...
QString makeUniqueName(const QString &name, const QString &candidate, int n, const QStringList &taken);

// The path label: the root is "内部储存", its sub-folders "内部储存/…", other paths as they are.
QString pathTitle(const QString &folder);

// A new entry's Android path in folder, without a doubled "/".
QString childPath(const QString &folder, const QString &name);
// The folder that holds an entry: its path up to and with the last "/" before its name.
QString parentFolder(const QString &entryPath);
// The last name of a path ("" for the root, which ends in "/").
QString lastName(const QString &path);
} // namespace FileEntryRules
