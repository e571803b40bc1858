/*
 * Pure arithmetic on list positions and slots, with no widgets or state, so the tile code can ask
 * where an app belongs and where a gap is.
 */
#include "desktop/AndroidAppLayout.h"

namespace AndroidAppLayout
{

Slot slotOf(int k)
{
    const int onPage = k % kPerPage;
    // For k = 120 the position on the page is 8, giving page 3, x 240 and y 255. Using k for the
    // row works because a page holds whole columns (112 = 16 x 7).
    return Slot{kFirstPage + k / kPerPage, (onPage / kRows) * kCellWidth, (k % kRows) * kCellHeight};
}

int pagesFor(int n)
{
    // Rounds up: 112 apps take one page, 113 take two.
    return n <= 0 ? 0 : (n + kPerPage - 1) / kPerPage;
}

bool isHidden(const QString &packageName)
{
    return packageName.compare(kHiddenPackage, Qt::CaseInsensitive) == 0;
}

QList<int> tiledEntries(const QStringList &packageNames)
{
    QList<int> out;
    bool dropped = false;
    for (int i = 0; i < packageNames.size(); ++i) {
        if (!dropped && isHidden(packageNames.at(i))) {
            dropped = true;
            continue;
        }
        out.append(i);
    }
    return out;
}

QString settingsPackage(const QStringList &packageNames, const QList<int> &tiled)
{
    QString found;
    for (int i : tiled)
        if (packageNames.at(i).contains(QLatin1String("setting")))
            found = packageNames.at(i);
    return found;
}

Free firstFree(const QList<Slot> &tiles)
{
    // After tile 1 of 0, 1, 2 is removed, the tile now at index 1 still has slot 2, so the answer
    // is slot 1, before tile 1.
    for (int n = 0; n < tiles.size(); ++n)
        if (tiles.at(n) != slotOf(n))
            return Free{n, n};
    return Free{int(tiles.size()), -1};
}

} // namespace AndroidAppLayout
