#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Where the Android app tiles go on the signed-out desktop: from the third page on, 112 to a
// page, filled column by column (16 columns of 7 rows of 240 x 255 design pixels).
namespace AndroidAppLayout
{
constexpr int kFirstPage = 2;
constexpr int kRows = 7;
constexpr int kPerPage = 112;
constexpr int kCellWidth = 240;
constexpr int kCellHeight = 255;

// The board's own helper app, which the teacher never starts from the desktop.
inline const QString kHiddenPackage = QStringLiteral("vaz.ud.udozaroverivaru");

struct Slot {
    int page = 0;
    int x = 0;
    int y = 0;
    bool operator==(const Slot &o) const { return page == o.page && x == o.x && y == o.y; }
    bool operator!=(const Slot &o) const { return !(*this == o); }
};

Slot slotOf(int k);
// Pages that n app tiles take.
int pagesFor(int n);
bool isHidden(const QString &packageName);

// Which entries of a full app list get a tile, in list order: all but the first hidden one.
QList<int> tiledEntries(const QStringList &packageNames);
// The settings app among the tiled entries: the last whose name contains "setting"; "" when none.
QString settingsPackage(const QStringList &packageNames, const QList<int> &tiled);

// Where one more app goes, given the slots of the app tiles in list order: the first tile that
// is not where its number puts it marks the hole (slot = its number, insert before it);
// without a hole the app takes the next slot at the end (before = -1).
struct Free {
    int slot = 0;
    int before = -1;
};
Free firstFree(const QList<Slot> &tiles);
} // namespace AndroidAppLayout
