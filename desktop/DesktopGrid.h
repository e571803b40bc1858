#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVector>

#include <optional>

// The rules of the desktop grid, over plain rectangles in design pixels: pages of 16 x 7 cells,
// the button band below row 6 kept free, where a dropped tile lands, where a tile that is landed
// on goes, and which pages are left empty. The window applies the outcome to its widgets and store.
namespace DesktopGrid
{

inline constexpr int CellWidth = 240;
inline constexpr int CellHeight = 255;
inline constexpr int Columns = 16;
inline constexpr int Rows = 7;
inline constexpr int PageWidth = 3840;
inline constexpr int PageHeight = 2040;
// Rows end here; the band below holds the bottom buttons and the page dots.
inline constexpr int BandTop = 1785;

struct Span {
    int columns = 1;
    int rows = 1;
};

// DesktopSpanTable. A kind outside 0..21 has no span and must be refused by the caller.
std::optional<Span> spanOf(int type);
// Span times the cell size; an empty size for an unknown kind.
QSize designSize(int type);
// Kinds 12 to 18 are content tiles; all other known kinds are icons.
bool isWidgetTile(int type);

// Rectangles that only touch do not intersect.
bool intersects(const QRect &a, const QRect &b);

// Top-left corner of the cells a tile of that kind takes at the design point. Icons take the cell
// under the point; content tiles take the point as their centre and snap to the nearest cell.
QPoint dropCell(const QPoint &design, int type);
// The same from window pixels and the window's scale factors (truncated to design pixels).
QPoint dropCellFor(int x, int y, int type, float xScale, float yScale);

// The first cell, column by column from the top-left, where a size x span rectangle meets no
// obstacle.
std::optional<QPoint> findFreeCell(const QSize &size, const Span &span, const QVector<QRect> &obstacles);

// One tile of the desktop as the rules see it.
struct Tile {
    int type = 0;
    QRect rect;
    int page = 0;
};

// The desktop's tiles and pages while one placement is worked out. Every operation changes the
// tiles in place and reports which of them it changed, in the order it changed them.
class Layout
{
public:
    Layout(const QList<Tile> &tiles, int pageCount, int currentPage);

    const QList<Tile> &tiles() const { return m_tiles; }
    int pageCount() const { return m_pageCount; }
    int currentPage() const { return m_currentPage; }
    // Pages added at the end by pushes that found no room.
    int pagesAdded() const { return m_pagesAdded; }

    // Tiles other than `except` on the current page whose rectangle intersects rect.
    QList<int> overlapping(int except, const QRect &rect) const;

    // Adds a new tile of that kind at the drop point (design pixels) on the current page and
    // pushes aside what it lands on. Returns the new tile's index, or nothing for an unknown kind.
    std::optional<int> placeNew(int type, const QPoint &design, QList<int> *changed);
    // Moves tile `index` to the drop point: content tiles push what they land on; an icon swaps
    // with an icon (also from another page) or pushes a content tile. False for an unknown index.
    bool move(int index, const QPoint &design, QList<int> *changed);
    // Where a new tile of that size and kind goes: the first free cell of the current page, else
    // (0, 0) of a new last page. Only reports the place; nothing is added.
    std::optional<Tile> appendPlace(int type, const QSize &size) const;

private:
    void pushAside(int index, const QRect &avoid, int leaveOut, QList<int> *changed);

    QList<Tile> m_tiles;
    int m_pageCount = 1;
    int m_currentPage = 0;
    int m_pagesAdded = 0;
};

// Pages without tiles, from the last to the first; page 0 is kept when every page is empty, so
// the desktop never loses its last page.
QList<int> emptyPages(const QList<int> &tilePages, int pageCount);
// The page a tile ends on after the pages listed are removed (tiles on a removed page keep theirs).
int pageAfterRemoval(int page, const QList<int> &removed, int pageCountBefore);

} // namespace DesktopGrid
