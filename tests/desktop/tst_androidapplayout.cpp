/*
 * Checks the layout arithmetic of AndroidAppLayout with tables of inputs and expected results,
 * without making a window. Slots are numbered down each column, then across the columns, then on
 * to the next page, and the first app page is page 2. A page holds 16 columns of 7 cells, each 240
 * by 255, which makes 112 slots. Each _data slot fills the table that the slot of the same name
 * reads with QFETCH, so column names and types have to match in both.
 */
#include "desktop/AndroidAppLayout.h"

#include <QtTest>

using Slot = AndroidAppLayout::Slot;
// The table columns hold these types, and QFETCH can only read types known to QVariant.
Q_DECLARE_METATYPE(Slot)
Q_DECLARE_METATYPE(QList<Slot>)
Q_DECLARE_METATYPE(QList<int>)

namespace
{
// Builds the tiles of slots 0 to n - 1 in slot order, leaving out those in skip. slotsUpTo(12,
// {5}) gives 11 tiles, with slot 6 at list index 5.
QList<Slot> slotsUpTo(int n, const QList<int> &skip = {})
{
    QList<Slot> out;
    for (int k = 0; k < n; ++k)
        if (!skip.contains(k))
            out.append(AndroidAppLayout::slotOf(k));
    return out;
}
} // namespace

// Where the app tiles of the signed-out desktop go, which apps get one, and which hole the
// next installed app fills.
class TestAndroidAppLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void slotPlaces_data();
    void slotPlaces();
    void pages_data();
    void pages();
    void tiledEntries_data();
    void tiledEntries();
    void settingsPackage_data();
    void settingsPackage();
    void firstFree_data();
    void firstFree();
};

// The expected places follow from k by division. For k = 59, 59 = 8 * 7 + 3 gives column 8 and row
// 3, so (1920, 765). For k = 230, two full pages take 224 slots and the remaining 6 gives row 6 of
// column 0 on page 4, so (0, 1530).
void TestAndroidAppLayout::slotPlaces_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<Slot>("slot");
    QTest::newRow("first") << 0 << Slot{2, 0, 0};
    QTest::newRow("bottom of the first column") << 6 << Slot{2, 0, 1530};
    QTest::newRow("top of the second column") << 7 << Slot{2, 240, 0};
    QTest::newRow("middle") << 59 << Slot{2, 8 * 240, 3 * 255};
    QTest::newRow("last of page 2") << 111 << Slot{2, 3600, 1530};
    QTest::newRow("first of page 3") << 112 << Slot{3, 0, 0};
    QTest::newRow("second of page 3") << 113 << Slot{3, 0, 255};
    QTest::newRow("last of page 3") << 223 << Slot{3, 3600, 1530};
    QTest::newRow("page 4") << 230 << Slot{4, 0, 1530};
}

void TestAndroidAppLayout::slotPlaces()
{
    QFETCH(int, k);
    QFETCH(Slot, slot);
    const Slot got = AndroidAppLayout::slotOf(k);
    QCOMPARE(got.page, slot.page);
    QCOMPARE(got.x, slot.x);
    QCOMPARE(got.y, slot.y);
    // Every tile stays clear of the band under the grid.
    QVERIFY(got.y + AndroidAppLayout::kCellHeight <= 1785);
    // The last column starts at 3600, so a cell 240 wide ends exactly at 3840.
    QVERIFY(got.x + AndroidAppLayout::kCellWidth <= 3840);
}

// The page count rounds up: 112 apps fill one page and the 113th opens a second, while no apps
// need no page.
void TestAndroidAppLayout::pages_data()
{
    QTest::addColumn<int>("apps");
    QTest::addColumn<int>("pages");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("a full page") << 112 << 1;
    QTest::newRow("one more") << 113 << 2;
    QTest::newRow("two full pages") << 224 << 2;
}

void TestAndroidAppLayout::pages()
{
    QFETCH(int, apps);
    QFETCH(int, pages);
    QCOMPARE(AndroidAppLayout::pagesFor(apps), pages);
    // The last app's page is the last page added.
    if (apps > 0)
        QCOMPARE(AndroidAppLayout::slotOf(apps - 1).page, AndroidAppLayout::kFirstPage + pages - 1);
}

// The result lists positions in the package list, not names. Only the first match of the hidden
// package is dropped, whatever its letter case: with the match at positions 1 and 3 of four, the
// tiled positions are 0, 2 and 3.
void TestAndroidAppLayout::tiledEntries_data()
{
    QTest::addColumn<QStringList>("packages");
    QTest::addColumn<QList<int>>("tiled");
    const QString lower = QStringLiteral("vaz.ud.udozaroverivaru");
    const QString upper = QStringLiteral("VAZ.UD.UDOZAROVERIVARU");
    const QString a = QStringLiteral("com.example.a");
    const QString b = QStringLiteral("com.example.b");
    QTest::newRow("no hidden app") << QStringList{a, b} << QList<int>{0, 1};
    QTest::newRow("hidden app dropped") << QStringList{a, lower, b} << QList<int>{0, 2};
    QTest::newRow("capitals are the hidden app too") << QStringList{upper, a} << QList<int>{1};
    QTest::newRow("twice: the second keeps its tile") << QStringList{a, upper, b, lower} << QList<int>{0, 2, 3};
    QTest::newRow("only the hidden app") << QStringList{lower} << QList<int>{};
    QTest::newRow("a longer name is not hidden") << QStringList{lower + QStringLiteral(".x"), a} << QList<int>{0, 1};
    QTest::newRow("empty list") << QStringList{} << QList<int>{};
}

void TestAndroidAppLayout::tiledEntries()
{
    QFETCH(QStringList, packages);
    QFETCH(QList<int>, tiled);
    QCOMPARE(AndroidAppLayout::tiledEntries(packages), tiled);
}

void TestAndroidAppLayout::settingsPackage_data()
{
    QTest::addColumn<QStringList>("packages");
    QTest::addColumn<QString>("settings");
    QTest::newRow("none") << QStringList{QStringLiteral("com.example.a")} << QString();
    QTest::newRow("one") << QStringList{QStringLiteral("com.example.a"), QStringLiteral("com.android.settings")}
                         << QStringLiteral("com.android.settings");
    // The last package does not match, so this row tells the last match apart from the last entry.
    QTest::newRow("the last one wins") << QStringList{QStringLiteral("com.a.setting"), QStringLiteral("com.b.settings"),
                                                      QStringLiteral("com.c")}
                                       << QStringLiteral("com.b.settings");
    // The capital S keeps the second package from matching, so the earlier one is chosen although
    // it comes first.
    QTest::newRow("letter case counts") << QStringList{QStringLiteral("com.a.setting"),
                                                       QStringLiteral("com.b.Settings")}
                                        << QStringLiteral("com.a.setting");
}

void TestAndroidAppLayout::settingsPackage()
{
    QFETCH(QStringList, packages);
    QFETCH(QString, settings);
    // The second argument holds the positions that got a tile, so it has to be made from the same
    // package list.
    QCOMPARE(AndroidAppLayout::settingsPackage(packages, AndroidAppLayout::tiledEntries(packages)), settings);
}

// "slot" is the slot the next app gets. "before" is the list index of the tile that follows the
// hole, or -1 when the app goes at the end. Both numbers agree in the rows with a hole, because no
// tile is missing ahead of the first one.
void TestAndroidAppLayout::firstFree_data()
{
    QTest::addColumn<QList<Slot>>("tiles");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("before");
    QTest::newRow("no tiles") << QList<Slot>{} << 0 << -1;
    QTest::newRow("no hole: at the end") << slotsUpTo(12) << 12 << -1;
    QTest::newRow("hole at slot 5") << slotsUpTo(12, {5}) << 5 << 5;
    QTest::newRow("two holes: the first") << slotsUpTo(12, {3, 8}) << 3 << 3;
    QTest::newRow("first slot free") << slotsUpTo(3, {0}) << 0 << 0;
    QTest::newRow("after a full page") << slotsUpTo(112) << 112 << -1;
    QTest::newRow("last of page 2 free") << slotsUpTo(113, {111}) << 111 << 111;
    // Slot 112 sits at (0, 0) like slot 0, but on the next page.
    QList<int> firstPage;
    // Leaves out all 112 slots of the first app page, so the list holds only slot 112, at index 0.
    // A search that looked at x and y alone would take it for slot 0 and find no hole.
    for (int k = 0; k < 112; ++k)
        firstPage.append(k);
    QTest::newRow("a whole page free") << slotsUpTo(113, firstPage) << 0 << 0;
}

void TestAndroidAppLayout::firstFree()
{
    QFETCH(QList<Slot>, tiles);
    QFETCH(int, slot);
    QFETCH(int, before);
    const AndroidAppLayout::Free free = AndroidAppLayout::firstFree(tiles);
    QCOMPARE(free.slot, slot);
    QCOMPARE(free.before, before);
}

// Makes a main() without an application object, which is enough as long as no case here needs an
// event loop or widgets.
QTEST_APPLESS_MAIN(TestAndroidAppLayout)
#include "tst_androidapplayout.moc"
