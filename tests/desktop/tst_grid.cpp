/*
 * Checks the placement arithmetic of the desktop as plain numbers, without a window. Positions are
 * design units on a page of 16 columns and 7 rows, each cell 240 by 255. A Layout is built from a
 * tile list, a page count and the shown page; placing or moving a tile then shifts whatever is in
 * the way and reports the indexes of the tiles touched, which the tests compare along with the new
 * rectangles. The remaining tests cover the free-cell search, the removal of empty pages with the
 * renumbering that follows, and ids that must never repeat.
 */
#include "desktop/DesktopGrid.h"
#include "desktop/DesktopIdSource.h"
#include "tiles/LumoraEnum.h"

#include <QtTest>

using namespace DesktopGrid;

Q_DECLARE_METATYPE(DesktopGrid::Tile)

namespace
{
// Takes a cell, not a position: icon(3, 2) covers 240 by 255 units from (720, 510).
Tile icon(int col, int row, int page = 0, int type = LumoraEnum::AppLink)
{
    return Tile{type, QRect(col * CellWidth, row * CellHeight, CellWidth, CellHeight), page};
}

// Unlike icon, this takes x and y in design units, and the size follows from the type.
Tile widget(int type, int x, int y, int page = 0)
{
    return Tile{type, QRect(QPoint(x, y), designSize(type)), page};
}

// A page with every cell taken by an icon.
QList<Tile> fullPage(int page)
{
    // Tiles are appended column by column, so the icon at (c, r) has index c * Rows + r.
    // fullPagePushesToNewPage relies on this order to find its occupant.
    QList<Tile> tiles;
    for (int c = 0; c < Columns; ++c)
        for (int r = 0; r < Rows; ++r)
            tiles.append(icon(c, r, page));
    return tiles;
}

QPoint centreOf(int col, int row)
{
    // The halves are whole numbers, so the centre of (3, 2) is (720 + 120, 510 + 127) = (840,
    // 637).
    return {col * CellWidth + CellWidth / 2, row * CellHeight + CellHeight / 2};
}
} // namespace

class TestGrid : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void spans_data();
    void spans();
    void dropCells_data();
    void dropCells();
    void scaledDrop();
    void intersection_data();
    void intersection();
    void freeCellColumnMajor();
    void newTilePushesOccupant();
    void pushesSeeEarlierPushes();
    void fullPagePushesToNewPage();
    void iconSwapsAcrossPages();
    void iconPushesWidget();
    void widgetPushesAll();
    void dropOnOwnCell();
    void unknownKindsRefused();
    void appendPlace();
    void emptyPagesTable_data();
    void emptyPagesTable();
    void pagesMoveUp();
    void idsStayDistinct();
};

void TestGrid::spans_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("rows");
    for (int t : {0, 1, 2, 5, 11, 19, 21})
        QTest::newRow(qPrintable(QStringLiteral("icon %1").arg(t))) << t << 1 << 1;
    QTest::newRow("schedule") << 12 << 10 << 6;
    QTest::newRow("recommend") << 13 << 6 << 4;
    QTest::newRow("welcome") << 14 << 14 << 1;
    for (int t = 15; t <= 18; ++t)
        QTest::newRow(qPrintable(QStringLiteral("small %1").arg(t))) << t << 4 << 2;
}

void TestGrid::spans()
{
    QFETCH(int, type);
    QFETCH(int, cols);
    QFETCH(int, rows);
    const auto s = spanOf(type);
    // Must stay ahead of the lines below: the span is empty for an unknown type and may not be
    // dereferenced then.
    QVERIFY(s);
    QCOMPARE(s->columns, cols);
    QCOMPARE(s->rows, rows);
    QCOMPARE(designSize(type), QSize(cols * 240, rows * 255));
    // Types 12 to 18 form one unbroken range of widget tiles; the icon rows 11 and 19 test both of
    // its edges.
    QCOMPARE(isWidgetTile(type), type >= 12 && type <= 18);
}

// Two rules are covered. An icon takes the cell that contains the point: (250, 300) lies in column
// 1, row 1. A widget is centred on the point and its top-left corner goes to the nearest cell.
// Both are then clamped so that the whole tile stays on the page.
void TestGrid::dropCells_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QPoint>("cell");

    QTest::newRow("icon inside a cell") << 0 << QPoint(250, 300) << QPoint(240, 255);
    QTest::newRow("icon on a cell edge") << 0 << QPoint(480, 510) << QPoint(480, 510);
    QTest::newRow("icon in the button band") << 1 << QPoint(700, 1900) << QPoint(480, 1530);
    QTest::newRow("icon below the page") << 1 << QPoint(700, 5000) << QPoint(480, 1530);
    QTest::newRow("icon past the right edge") << 2 << QPoint(4000, 10) << QPoint(3600, 0);
    QTest::newRow("icon left of the page") << 19 << QPoint(-50, -50) << QPoint(0, 0);

    // Ten columns by six rows are 2400 by 1530. Centred, the corner would be (2600, 35); x is held
    // at 3840 - 2400 = 1440 and y rounds to 0.
    QTest::newRow("schedule near the right") << 12 << QPoint(3800, 800) << QPoint(1440, 0);
    QTest::newRow("schedule low on the right") << 12 << QPoint(3800, 1100) << QPoint(1440, 255);
    QTest::newRow("schedule in the band") << 12 << QPoint(1500, 2000) << QPoint(240, 255);
    QTest::newRow("schedule top-left") << 12 << QPoint(10, 10) << QPoint(0, 0);
    // Half the size is (720, 510), which leaves a corner of (359, 127). 359 / 240 is just under
    // 1.5 and 127 / 255 just under 0.5, giving column 1, row 0. The next row adds the units that
    // tip both over, giving column 2, row 1.
    QTest::newRow("recommend nearest cell") << 13 << QPoint(720 + 359, 510 + 127) << QPoint(240, 0);
    QTest::newRow("recommend rounds up") << 13 << QPoint(720 + 361, 510 + 128) << QPoint(480, 255);
    QTest::newRow("recommend right edge") << 13 << QPoint(3839, 1000) << QPoint(2400, 510);
    QTest::newRow("recommend in the band") << 13 << QPoint(1000, 1900) << QPoint(240, 765);
    QTest::newRow("welcome centre 1680") << 14 << QPoint(1680, 127) << QPoint(0, 0);
    // The corner falls at 1800 - 1680 = 120, exactly half a cell, and a half rounds up to column
    // 1.
    QTest::newRow("welcome centre 1800") << 14 << QPoint(1800, 127) << QPoint(240, 0);
    // Fourteen columns leave only 16 - 14 = 2 columns of play, so x can reach 480 at most.
    QTest::newRow("welcome never beyond 480") << 14 << QPoint(3839, 127) << QPoint(480, 0);
    QTest::newRow("welcome in the band") << 14 << QPoint(1680, 1900) << QPoint(0, 1530);
    QTest::newRow("weather middle") << 15 << QPoint(1920, 1020) << QPoint(1440, 765);
    QTest::newRow("calendar right edge") << 16 << QPoint(3839, 0) << QPoint(2880, 0);
    // The corner would be at 1900 - 255 = 1645, but a tile two rows high can start no lower than
    // row 5, which is 1275.
    QTest::newRow("quotes in the band") << 17 << QPoint(480, 1900) << QPoint(0, 1275);
    QTest::newRow("clock left edge") << 18 << QPoint(0, 600) << QPoint(0, 255);
}

void TestGrid::dropCells()
{
    QFETCH(int, type);
    QFETCH(QPoint, point);
    QFETCH(QPoint, cell);
    QCOMPARE(dropCell(point, type), cell);
    // A content tile always fits the rows above the band.
    const QRect r(cell, designSize(type));
    // Adds the width instead of using right(), because QRect::right() is x + width - 1 and would
    // be one short of the true edge.
    QVERIFY(r.x() + r.width() <= PageWidth);
    QVERIFY(r.y() + r.height() <= BandTop);
}

// Pixels are divided by the ratios before a cell is chosen. In the second case 1000 / 0.5 = 2000
// lies below the last row and is pulled up to row 6, at 1530.
void TestGrid::scaledDrop()
{
    // Window pixels at half scale: (130, 130) is design (260, 260).
    QCOMPARE(dropCellFor(130, 130, 0, 0.5f, 0.5f), QPoint(240, 255));
    // The button band of a 1920 x 1020 window.
    QCOMPARE(dropCellFor(10, 1000, 0, 0.5f, 0.5f), QPoint(0, 1530));
}

void TestGrid::intersection_data()
{
    QTest::addColumn<QRect>("a");
    QTest::addColumn<QRect>("b");
    QTest::addColumn<bool>("hit");
    QTest::newRow("overlap") << QRect(0, 0, 240, 255) << QRect(100, 100, 240, 255) << true;
    // Rectangles that only share an edge do not hit each other; otherwise neighbouring tiles would
    // push one another away.
    QTest::newRow("touch right") << QRect(0, 0, 240, 255) << QRect(240, 0, 240, 255) << false;
    QTest::newRow("touch below") << QRect(0, 0, 240, 255) << QRect(0, 255, 240, 255) << false;
    QTest::newRow("inside") << QRect(0, 0, 960, 510) << QRect(240, 255, 240, 255) << true;
    QTest::newRow("apart") << QRect(0, 0, 240, 255) << QRect(480, 510, 240, 255) << false;
}

void TestGrid::intersection()
{
    QFETCH(QRect, a);
    QFETCH(QRect, b);
    QFETCH(bool, hit);
    QCOMPARE(intersects(a, b), hit);
    // The answer must not depend on the order of the two rectangles.
    QCOMPARE(intersects(b, a), hit);
}

void TestGrid::freeCellColumnMajor()
{
    // Column 0 taken in rows 0..5: the search goes down column 0 before it moves right.
    QVector<QRect> obstacles;
    for (int r = 0; r < 6; ++r)
        obstacles.append(icon(0, r).rect);
    QCOMPARE(findFreeCell({240, 255}, {1, 1}, obstacles), QPoint(0, 1530));
    obstacles.append(icon(0, 6).rect);
    QCOMPARE(findFreeCell({240, 255}, {1, 1}, obstacles), QPoint(240, 0));
    // A 4 x 2 tile needs two free rows: with row 1 of column 1 taken it goes below it.
    QVector<QRect> one{icon(1, 1).rect};
    // From (0, 0) and from (0, 255) the tile would cover row 1 of column 1, so row 2 is the first
    // start that fits.
    QCOMPARE(findFreeCell({960, 510}, {4, 2}, one), QPoint(0, 510));
    // No room at all.
    QVector<QRect> all;
    for (const Tile &t : fullPage(0))
        all.append(t.rect);
    // A full page gives an empty result and not some fallback cell; the caller has to deal with
    // it.
    QVERIFY(!findFreeCell({240, 255}, {1, 1}, all));
}

void TestGrid::newTilePushesOccupant()
{
    Layout layout({icon(0, 0), icon(3, 2)}, 1, 0);
    QList<int> changed;
    const auto added = layout.placeNew(LumoraEnum::AppLink, centreOf(3, 2), &changed);
    QVERIFY(added);
    // The new tile is appended, so existing indexes stay valid. Its own index is the return value,
    // and changed lists only the tiles that were pushed.
    QCOMPARE(*added, 2);
    QCOMPARE(layout.tiles().at(2).rect, icon(3, 2).rect);
    // The occupant takes the first free cell, column by column: (0, 255).
    QCOMPARE(changed, QList<int>{1});
    QCOMPARE(layout.tiles().at(1).rect.topLeft(), QPoint(0, 255));
    QCOMPARE(layout.tiles().at(1).page, 0);
    QCOMPARE(layout.tiles().at(0).rect.topLeft(), QPoint(0, 0));
    QCOMPARE(layout.pagesAdded(), 0);
}

void TestGrid::pushesSeeEarlierPushes()
{
    // A weather tile lands on two icons; the second must not take the cell the first just took.
    Layout layout({icon(4, 0), icon(5, 0), icon(0, 0)}, 1, 0);
    QList<int> changed;
    // The drop point (1440, 255) less half the size (480, 255) puts the tile at (960, 0), over
    // columns 4 to 7 and rows 0 and 1, where both icons lie.
    QVERIFY(layout.placeNew(LumoraEnum::Weather, QPoint(4 * 240 + 480, 255), &changed));
    QCOMPARE(layout.tiles().at(3).rect, QRect(960, 0, 960, 510));
    QCOMPARE(changed, (QList<int>{0, 1}));
    QCOMPARE(layout.tiles().at(0).rect.topLeft(), QPoint(0, 255));
    QCOMPARE(layout.tiles().at(1).rect.topLeft(), QPoint(0, 510));
}

void TestGrid::fullPagePushesToNewPage()
{
    QList<Tile> tiles = fullPage(0);
    tiles.append(icon(0, 0, 1));
    Layout layout(tiles, 2, 0);
    QList<int> changed;
    const auto added = layout.placeNew(LumoraEnum::DesktopFile, centreOf(2, 3), &changed);
    QVERIFY(added);
    // Follows the order of fullPage: column 2, row 3 is index 2 * 7 + 3 = 17.
    const int occupant = 2 * Rows + 3;
    QCOMPARE(changed, QList<int>{occupant});
    // Page 1 has plenty of room, yet the pushed icon goes to a new page at the end. Only the shown
    // page is searched before a page is added.
    QCOMPARE(layout.tiles().at(occupant).page, 2);
    QCOMPARE(layout.tiles().at(occupant).rect.topLeft(), QPoint(0, 0));
    QCOMPARE(layout.pageCount(), 3);
    QCOMPARE(layout.pagesAdded(), 1);
}

void TestGrid::iconSwapsAcrossPages()
{
    // The icon on page 1 at (5, 4) is dragged onto the icon at (2, 2) while page 0 shows.
    Layout layout({icon(2, 2, 0), icon(5, 4, 1, LumoraEnum::CloudDisk)}, 2, 0);
    QList<int> changed;
    QVERIFY(layout.move(1, centreOf(2, 2), &changed));
    QCOMPARE(changed, (QList<int>{0, 1}));
    QCOMPARE(layout.tiles().at(1).page, 0);
    QCOMPARE(layout.tiles().at(1).rect.topLeft(), QPoint(480, 510));
    // The occupant takes the dragged icon's old page and cell, although (0, 0) on page 0 is free:
    // two icons trade places and no free cell is looked for. The moved tile comes last in changed.
    QCOMPARE(layout.tiles().at(0).page, 1);
    QCOMPARE(layout.tiles().at(0).rect.topLeft(), QPoint(5 * 240, 4 * 255));
}

void TestGrid::iconPushesWidget()
{
    Layout layout({widget(LumoraEnum::Clock, 960, 0), icon(0, 0)}, 1, 0);
    QList<int> changed;
    // The clock covers columns 4 to 7 of rows 0 and 1, so cell (5, 1) hits it. Being larger than
    // the icon, it does not swap but goes to the first free 4 by 2 area.
    QVERIFY(layout.move(1, centreOf(5, 1), &changed));
    QCOMPARE(changed, (QList<int>{0, 1}));
    // The clock avoids the icon's new cell and ignores the icon's old one.
    QCOMPARE(layout.tiles().at(0).rect.topLeft(), QPoint(0, 0));
    QCOMPARE(layout.tiles().at(1).rect.topLeft(), QPoint(1200, 255));
}

void TestGrid::widgetPushesAll()
{
    Layout layout({widget(LumoraEnum::Weather, 0, 1020), icon(2, 0), icon(3, 1), icon(10, 0)}, 1, 0);
    QList<int> changed;
    // The weather tile moves onto the two icons at the top-left.
    QVERIFY(layout.move(0, QPoint(480 + 480, 255), &changed));
    QCOMPARE(layout.tiles().at(0).rect.topLeft(), QPoint(480, 0));
    QCOMPARE(changed, (QList<int>{1, 2, 0}));
    for (int i : {1, 2}) {
        QVERIFY(!intersects(layout.tiles().at(i).rect, layout.tiles().at(0).rect));
        QVERIFY(!intersects(layout.tiles().at(i).rect, layout.tiles().at(3).rect));
    }
    QVERIFY(!intersects(layout.tiles().at(1).rect, layout.tiles().at(2).rect));
    QCOMPARE(layout.tiles().at(1).rect.topLeft(), QPoint(0, 0));
    QCOMPARE(layout.tiles().at(2).rect.topLeft(), QPoint(0, 255));
}

void TestGrid::dropOnOwnCell()
{
    Layout layout({icon(1, 1), icon(2, 1)}, 1, 0);
    QList<int> changed;
    // A tile is no obstacle to itself, so its neighbour stays put. The move still succeeds and
    // reports the tile, which lets a caller store it again.
    QVERIFY(layout.move(0, centreOf(1, 1), &changed));
    QCOMPARE(changed, QList<int>{0});
    QCOMPARE(layout.tiles().at(0).rect, icon(1, 1).rect);
    QCOMPARE(layout.tiles().at(1).rect, icon(2, 1).rect);
}

void TestGrid::unknownKindsRefused()
{
    QVERIFY(!spanOf(-1));
    QVERIFY(!spanOf(22));
    QVERIFY(designSize(99).isEmpty());
    // The second tile has a kind without a span. It may sit in the list, but move refuses it;
    // index 7 is refused for being outside the list.
    Layout layout({icon(0, 0), Tile{40, QRect(240, 0, 240, 255), 0}}, 1, 0);
    QList<int> changed;
    QVERIFY(!layout.placeNew(22, centreOf(0, 0), &changed));
    QVERIFY(!layout.placeNew(-3, centreOf(0, 0), &changed));
    QVERIFY(!layout.move(1, centreOf(4, 4), &changed));
    QVERIFY(!layout.move(7, centreOf(4, 4), &changed));
    // Refusals must come before anything is written: changed stays empty and no tile is added.
    QVERIFY(changed.isEmpty());
    QCOMPARE(layout.tiles().size(), 2);
    QVERIFY(!layout.appendPlace(30, {240, 255}));
}

void TestGrid::appendPlace()
{
    Layout layout({icon(0, 0), icon(0, 1), icon(0, 0, 1)}, 2, 0);
    auto place = layout.appendPlace(LumoraEnum::AppLink, {240, 255});
    QVERIFY(place);
    QCOMPARE(place->rect.topLeft(), QPoint(0, 510));
    QCOMPARE(place->page, 0);

    Layout full(fullPage(0), 2, 0);
    place = full.appendPlace(LumoraEnum::AppLink, {240, 255});
    QVERIFY(place);
    // Page 0 is full and page 1 has no tiles, but the place offered is on page 2, one past the
    // last. The call only reports a place: the page count is still 2 afterwards, so adding the
    // page is left to the caller.
    QCOMPARE(place->page, 2);
    QCOMPARE(place->rect.topLeft(), QPoint(0, 0));
    QCOMPARE(full.pageCount(), 2);
}

void TestGrid::emptyPagesTable_data()
{
    QTest::addColumn<QList<int>>("tilePages");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("removed");
    QTest::newRow("none empty") << QList<int>{0, 1, 2} << 3 << QList<int>{};
    QTest::newRow("middle empty") << QList<int>{0, 2} << 3 << QList<int>{1};
    // Removed pages are listed from the highest down, so a caller can delete them in that order
    // without shifting the indexes still to come.
    QTest::newRow("last two empty") << QList<int>{0} << 3 << QList<int>{2, 1};
    QTest::newRow("first empty") << QList<int>{1, 1} << 2 << QList<int>{0};
    // One page always has to remain, so page 0 is kept even when no page has a tile.
    QTest::newRow("all empty keeps page 0") << QList<int>{} << 3 << QList<int>{2, 1};
    QTest::newRow("only page empty stays") << QList<int>{} << 1 << QList<int>{};
}

void TestGrid::emptyPagesTable()
{
    QFETCH(QList<int>, tilePages);
    QFETCH(int, count);
    QFETCH(QList<int>, removed);
    QCOMPARE(emptyPages(tilePages, count), removed);
}

void TestGrid::pagesMoveUp()
{
    // Pages 1 and 3 of five go: page 2 becomes 1, page 4 becomes 2.
    const QList<int> removed{3, 1};
    // The new index is the old one less the number of removed pages before it: 4 - 2 = 2, 2 - 1 =
    // 1, and page 0 keeps its place.
    QCOMPARE(pageAfterRemoval(0, removed, 5), 0);
    QCOMPARE(pageAfterRemoval(2, removed, 5), 1);
    QCOMPARE(pageAfterRemoval(4, removed, 5), 2);
}

void TestGrid::idsStayDistinct()
{
    DesktopIdSource ids;
    QCOMPARE(ids.next(1000), qint64(1000));
    // Within the same millisecond, and when the clock steps back.
    QCOMPARE(ids.next(1000), qint64(1001));
    // The result is the given time or one more than the last id, whichever is greater: 999 against
    // 1002 gives 1002.
    QCOMPARE(ids.next(999), qint64(1002));
    QCOMPARE(ids.next(2000), qint64(2000));
    // Ids handed out elsewhere (fixed tiles now + row, stored rows) are skipped.
    ids.observe(2009);
    QCOMPARE(ids.next(2001), qint64(2010));
    // Observing an id lower than the last one must not set the source back, so the next id is
    // 2011.
    ids.observe(5);
    QCOMPARE(ids.next(2001), qint64(2011));
}

// Runs without an application object, so the code tested here has to work without widgets or an
// event loop.
QTEST_APPLESS_MAIN(TestGrid)
#include "tst_grid.moc"
