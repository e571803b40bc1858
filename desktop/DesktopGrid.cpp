/*
 * Works out tile placement on plain rectangles. dropCell turns a drop point into a cell,
 * overlapping finds the tiles already there, and pushAside moves a tile to the cell findFreeCell
 * returns or to a new last page. Layout works on its own copy of the tiles, so the caller has to
 * read the outcome back, and it checks collisions on its current page only. emptyPages lists the
 * pages to remove, and pageAfterRemoval renumbers a page by such a list.
 */
#include "desktop/DesktopGrid.h"

#include "tiles/LumoraEnum.h"

#include <algorithm>

namespace DesktopGrid
{

namespace
{

// Half the design size of each content tile, 12 to 18.
QPoint halfSize(int type)
{
    // Must stay in step with spanOf: 10 by 6 cells are 2400 x 1530, so half is 1200 x 765.
    // WelcomeWords has its 127.5 cut to 127.
    switch (type) {
    case LumoraEnum::Schedule:
        return {1200, 765};
    case LumoraEnum::RecommendApps:
        return {720, 510};
    case LumoraEnum::WelcomeWords:
        return {1680, 127};
    default:
        return {480, 255};
    }
}

int snap(int value, int limit, int cell)
{
    // Rounds to the nearest multiple of cell: with 240, 300 becomes 240 and 360 becomes 480. The
    // callers' limit is itself a multiple, so rounding cannot pass it.
    if (value < 0)
        return 0;
    if (value > limit)
        return limit;
    return ((value + cell / 2) / cell) * cell;
}

} // namespace

std::optional<Span> spanOf(int type)
{
    if (!isDesktopItemType(type))
        return std::nullopt;
    switch (type) {
    case LumoraEnum::Schedule:
        return Span{10, 6};
    case LumoraEnum::RecommendApps:
        return Span{6, 4};
    case LumoraEnum::WelcomeWords:
        return Span{14, 1};
    case LumoraEnum::Weather:
    case LumoraEnum::Calendar:
    case LumoraEnum::FamousQuotes:
    case LumoraEnum::Clock:
        return Span{4, 2};
    default:
        return Span{1, 1};
    }
}

QSize designSize(int type)
{
    const auto span = spanOf(type);
    return span ? QSize(span->columns * CellWidth, span->rows * CellHeight) : QSize();
}

bool isWidgetTile(int type)
{
    return type >= LumoraEnum::Schedule && type <= LumoraEnum::Clock;
}

bool intersects(const QRect &a, const QRect &b)
{
    // Uses x + width because QRect::right() is one less. Tiles at 0 and 240, both 240 wide, give
    // 240 < 240 and do not meet.
    return std::max(a.x(), b.x()) < std::min(a.x() + a.width(), b.x() + b.width()) &&
           std::max(a.y(), b.y()) < std::min(a.y() + a.height(), b.y() + b.height());
}

QPoint dropCell(const QPoint &design, int type)
{
    // A point in the button band is pulled up to y = 1784, so an icon lands in row 6, at 1530.
    const int dx = std::clamp(design.x(), 0, PageWidth - 1);
    const int dy = std::clamp(design.y(), 0, BandTop - 1);
    if (!isWidgetTile(type))
        return {(dx / CellWidth) * CellWidth, (dy / CellHeight) * CellHeight};
    const Span span = *spanOf(type);
    const QPoint half = halfSize(type);
    // A clock dropped at (1000, 600) has its corner at (520, 345), which snaps to (480, 255).
    return {snap(dx - half.x(), (Columns - span.columns) * CellWidth, CellWidth),
            snap(dy - half.y(), (Rows - span.rows) * CellHeight, CellHeight)};
}

QPoint dropCellFor(int x, int y, int type, float xScale, float yScale)
{
    return dropCell(QPoint(int(x / xScale), int(y / yScale)), type);
}

std::optional<QPoint> findFreeCell(const QSize &size, const Span &span, const QVector<QRect> &obstacles)
{
    for (int x = 0; x <= (Columns - span.columns) * CellWidth; x += CellWidth) {
        for (int y = 0; y <= (Rows - span.rows) * CellHeight; y += CellHeight) {
            const QRect candidate(QPoint(x, y), size);
            const bool taken = std::any_of(obstacles.begin(), obstacles.end(),
                                           [&](const QRect &o) { return intersects(candidate, o); });
            if (!taken)
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

Layout::Layout(const QList<Tile> &tiles, int pageCount, int currentPage)
    : m_tiles(tiles), m_pageCount(std::max(pageCount, 1)), m_currentPage(currentPage)
{
}

QList<int> Layout::overlapping(int except, const QRect &rect) const
{
    QList<int> out;
    for (int i = 0; i < m_tiles.size(); ++i) {
        if (i != except && m_tiles.at(i).page == m_currentPage && intersects(m_tiles.at(i).rect, rect))
            out.append(i);
    }
    return out;
}

void Layout::pushAside(int index, const QRect &avoid, int leaveOut, QList<int> *changed)
{
    // avoid is where the tile being placed will land. That tile itself, leaveOut, is no obstacle,
    // so in a move the cells it leaves count as free.
    QVector<QRect> obstacles{avoid};
    for (int i = 0; i < m_tiles.size(); ++i) {
        if (i != index && i != leaveOut && m_tiles.at(i).page == m_currentPage)
            obstacles.append(m_tiles.at(i).rect);
    }
    Tile &t = m_tiles[index];
    const auto span = spanOf(t.type);
    const auto cell = span ? findFreeCell(t.rect.size(), *span, obstacles) : std::nullopt;
    if (cell) {
        t.rect.moveTopLeft(*cell);
        t.page = m_currentPage;
    } else {
        // With two pages the count becomes 3 and the tile goes to page index 2. Each tile without
        // room gets a page of its own.
        ++m_pageCount;
        ++m_pagesAdded;
        t.rect.moveTopLeft(QPoint(0, 0));
        t.page = m_pageCount - 1;
    }
    if (changed)
        changed->append(index);
}

std::optional<int> Layout::placeNew(int type, const QPoint &design, QList<int> *changed)
{
    if (!isDesktopItemType(type))
        return std::nullopt;
    const QRect rect(dropCell(design, type), designSize(type));
    m_tiles.append(Tile{type, rect, m_currentPage});
    const int added = m_tiles.size() - 1;
    // Each push sees the tiles pushed before it at their new place.
    const QList<int> hit = overlapping(added, rect);
    // Tiles not yet pushed still block their old cells. The new tile is not listed in changed; its
    // index is the return value.
    for (int i : hit)
        pushAside(i, rect, added, changed);
    return added;
}

bool Layout::move(int index, const QPoint &design, QList<int> *changed)
{
    if (index < 0 || index >= m_tiles.size() || !isDesktopItemType(m_tiles.at(index).type))
        return false;
    const Tile old = m_tiles.at(index);
    const QRect target(dropCell(design, old.type), old.rect.size());
    const QList<int> hit = overlapping(index, target);
    if (isWidgetTile(old.type)) {
        for (int i : hit)
            pushAside(i, target, index, changed);
    } else if (hit.size() == 1) {
        // Two icons swap cell and page: one from (0, 0) on page 0 dropped on another on page 1
        // sends that one to (0, 0) on page 0.
        const int other = hit.first();
        if (isWidgetTile(m_tiles.at(other).type)) {
            pushAside(other, target, index, changed);
        } else {
            m_tiles[other].rect.moveTopLeft(old.rect.topLeft());
            m_tiles[other].page = old.page;
            if (changed)
                changed->append(other);
        }
    }
    m_tiles[index].rect = target;
    m_tiles[index].page = m_currentPage;
    if (changed)
        changed->append(index);
    return true;
}

std::optional<Tile> Layout::appendPlace(int type, const QSize &size) const
{
    const auto span = spanOf(type);
    if (!span)
        return std::nullopt;
    QVector<QRect> obstacles;
    for (const Tile &t : m_tiles) {
        if (t.page == m_currentPage)
            obstacles.append(t.rect);
    }
    if (const auto cell = findFreeCell(size, *span, obstacles))
        return Tile{type, QRect(*cell, size), m_currentPage};
    // m_pageCount is the index one past the last page, so the caller has to add that page.
    return Tile{type, QRect(QPoint(0, 0), size), m_pageCount};
}

QList<int> emptyPages(const QList<int> &tilePages, int pageCount)
{
    QList<int> out;
    int left = pageCount;
    // Of 4 pages, tiles on page 1 only give {3, 2, 0}; no tiles at all give {3, 2, 1}.
    for (int i = pageCount - 1; i >= 0 && left > 1; --i) {
        if (!tilePages.contains(i)) {
            out.append(i);
            --left;
        }
    }
    return out;
}

int pageAfterRemoval(int page, const QList<int> &removed, int pageCountBefore)
{
    if (removed.contains(page))
        return page;
    int result = page;
    // The list must run from high to low, as emptyPages returns it: with 2 and 0 removed, page 3
    // becomes 2, then 1. In rising order it would stop at 2.
    for (int i : removed) {
        if (result > i && result < pageCountBefore)
            --result;
    }
    return result;
}

} // namespace DesktopGrid
