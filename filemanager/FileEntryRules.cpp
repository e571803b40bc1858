/*
 * Orders, names and splits the paths of file entries without touching a widget. setSortKeys gives
 * each entry keys that place files ahead of folders, and sortDirInfos compares nothing but these
 * keys, so they must be set first. The path helpers work on the text alone and look up no file.
 */
#include "filemanager/FileEntryRules.h"

#include "core/DirInfo.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace FileEntryRules
{
namespace {
// Two keys where negative ones (files) run the other way, so that smaller files still come first.
bool keyLess(qint64 a, qint64 b)
{
    // Sizes 100 and 5000 are stored as -100 and -5000 for files; the reversed test puts -100
    // first. Against a folder's positive key the plain comparison puts the file first.
    if (a < 0 && b < 0)
        return b < a;
    return a < b;
}
} // namespace

void sortDirInfos(int sortType, QList<DirInfo *> &list)
{
    switch (sortType) {
    case 0: {
        // Folded once per entry, not once per comparison: listings run to thousands of entries.
        std::vector<std::pair<QString, DirInfo *>> keyed;
        keyed.reserve(size_t(list.size()));
        for (DirInfo *d : list)
            keyed.emplace_back(d->getSortName().toLower(), d);
        // Stable, so entries with equal keys keep the order they came in.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (int i = 0; i < list.size(); ++i)
            list[i] = keyed[size_t(i)].second;
        break;
    }
    case 1:
        std::stable_sort(list.begin(), list.end(),
                         [](const DirInfo *a, const DirInfo *b) { return keyLess(a->getSortTime(), b->getSortTime()); });
        break;
    case 2:
        std::stable_sort(list.begin(), list.end(),
                         [](const DirInfo *a, const DirInfo *b) { return keyLess(a->getSortSize(), b->getSortSize()); });
        break;
    default:
        break;
    }
}

void setSortKeys(DirInfo *info)
{
    if (!info)
        return;
    const bool dir = info->getType() == QLatin1String("dir");
    info->setSortName(dir ? info->getName() : QStringLiteral("..") + info->getName());
    info->setSortSize(dir ? info->getSize() : -info->getSize());
    info->setSortTime(dir ? info->getTime() : -info->getTime());
}

// The copy has no parent to delete it, so the caller owns it.
DirInfo *copyEntry(const DirInfo *info)
{
    auto *copy = new DirInfo(nullptr, info);
    if (info) {
        copy->setSortName(info->getSortName());
        copy->setSortSize(info->getSortSize());
        copy->setSortTime(info->getSortTime());
    }
    return copy;
}

QString makeUniqueName(const QString &name, const QString &candidate, int n, const QStringList &taken)
{
    QString current = candidate;
    for (;;) {
        // An empty candidate returns name unchecked.
        if (current.isEmpty())
            return name;
        if (!taken.contains(current))
            return current;
        // Splits name, not current, so numbers don't pile up: "a.txt" gives "a (2).txt", then "a
        // (3).txt".
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        const QString base = dot >= 0 ? name.left(dot) : name;
        const QString ext = dot >= 0 ? name.mid(dot) : QString();
        current = base + QStringLiteral(" (%1)").arg(n) + ext;
        ++n;
    }
}

QString pathTitle(const QString &folder)
{
    if (!folder.contains(kRootPath))
        return folder;
    if (folder == kRootPath)
        return kRootName;
    QString t = folder;
    // The root ends in "/", which the replacement must put back: "/storage/emulated/0/Music/"
    // becomes "内部储存/Music/".
    return t.replace(kRootPath, kRootName + QLatin1Char('/'));
}

QString childPath(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString parentFolder(const QString &entryPath)
{
    QString p = entryPath;
    // Without this, "/storage/emulated/0/A/" would return itself instead of
    // "/storage/emulated/0/". A path without any "/" gives an empty string.
    if (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 ? p.left(slash + 1) : QString();
}

QString lastName(const QString &path)
{
    return path.section(QLatin1Char('/'), -1);
}
} // namespace FileEntryRules
