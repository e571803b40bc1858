/*
 * Owns the desktop's pages and tiles, signed out and signed in, and keeps widgets, records and
 * store in step. Records hold design pixels and a page number; rescale() and applyTileGeometry()
 * turn these into widget geometry. The two tile lists are separate: at sign-in the signed-out
 * tiles are detached but kept, so that restoreSignedOut() can put them back. User tiles are added
 * through a grid layout and saved, with signals telling listeners about list changes. The page
 * widget, rectangle, id and name lists share one index, though ids and names may be shorter.
 */
#include "desktop/DesktopPages.h"

#include "core/DataBase.h"
#include "core/DesignCanvas.h"
#include "core/DesktopItemInfo.h"
#include "core/FileUtils.h"
#include "core/PageItemInfo.h"
#include "core/PublicUtils.h"
#include "core/ui/PublicDialog.h"
#include "core/ui/Toast.h"
#include "desktop/CopyDataCommand.h"
#include "desktop/DesktopGrid.h"
#include "desktop/SmoothStackedWidget.h"
#include "desktop/TileFactory.h"
#include "tiles/DesktopItemView.h"
#include "tiles/LumoraEnum.h"
#include "tiles/RecommendApp.h"
#include "tiles/WeatherView.h"
#include "tiles/WelcomeWordView.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QScroller>
#include <QTableWidget>
#include <QTimer>

namespace
{

// The tiles of the signed-out desktop, in design pixels.
struct FixedTile {
    int type;
    const char *name;
    const char *icon;
    QRect rect;
    // Zero-based; buildSignedOutDesktop() makes two pages, so it must be 0 or 1.
    int page;
    // When true, a click is passed on through signalTileClicked; when false, no click handler is
    // connected for the tile here.
    bool clickToWindow;
};

// The rectangles fit edge to edge: the weather tile ends at 255 + 510 = 765, where the first icon
// row starts, and the next row follows 255 lower at 1020. A row's position in the table also
// becomes part of its record id.
const FixedTile kFixedTiles[] = {
    {LumoraEnum::MyComputer, "我的电脑", ":/res/image/btn_my_computer.png", {240, 765, 240, 255}, 0, false},
    {LumoraEnum::ResourceCenter, "资源中心", ":/res/image/btn_content_center.png", {240, 1020, 240, 255}, 0, false},
    {LumoraEnum::CloudDisk, "我的云盘", ":/res/image/btn_cloud_resources.png", {480, 1020, 240, 255}, 0, true},
    {LumoraEnum::Whiteboard, "禾朗白板", ":/res/image/btn_whiteboard.png", {480, 765, 240, 255}, 0, true},
    {LumoraEnum::ScreenCast, "禾朗传屏", ":/res/image/btn_chuanping.png", {720, 765, 240, 255}, 0, true},
    {LumoraEnum::DocumentCamera, "禾朗展台", ":/res/image/btn_projector.png", {960, 765, 240, 255}, 0, true},
    {LumoraEnum::FileFastPass, "文件快传", ":/res/image/btn_fast_filetransfer.png", {720, 1020, 240, 255}, 0, true},
    {LumoraEnum::RecycleBin, "回收站", ":/res/image/btn_recycle_bin.png", {960, 1020, 240, 255}, 0, false},
    {LumoraEnum::Weather, "天气", ":/res/image/btn_my_computer.png", {240, 255, 960, 510}, 0, false},
    {LumoraEnum::RecommendApps, "推荐应用", ":/res/image/btn_my_computer.png", {1200, 510, 1440, 1020}, 1, false},
};
constexpr int kFixedTileCount = int(sizeof(kFixedTiles) / sizeof(kFixedTiles[0]));

const char *const kPleaseSignIn = "请先登录禾朗学堂";
const char *const kShortcutExists = "此快捷方式已存在";
const char *const kKeepOneItem = "禾朗桌面需要至少保留一个项目";

// Converts design pixels to screen pixels with separate factors for the two axes.
QRect scaled(const QRect &design, float xs, float ys)
{
    return DesignCanvas::scaledRect(design, DesignCanvas::Ratios{xs, ys});
}

QRect primaryScreenArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

QRect recordRect(const DesktopItemInfo *info)
{
    return QRect(info->getX(), info->getY(), info->getWidth(), info->getHeight());
}

QString userUuid()
{
    return PublicUtils::getInstance()->getUserInfo()->getUuid();
}

// A pasted file sits alone in a receive folder named by its time; only such a folder goes to
// the recycle bin with it. Any other path (a forged drop, a restored store) loses the file only.
QString recyclePathOf(const QString &filePath)
{
    // With user folder U and F standing for a receive folder's name, "U/F/a.txt" gives "U/F",
    // while "U/x/F/a.txt" gives only the file because F is not directly under U.
    const QFileInfo file(filePath);
    const QString folder = QDir::cleanPath(file.absolutePath());
    // Both sides of the comparison are cleaned, so a trailing slash or a doubled separator does
    // not make equal folders differ.
    const QString user = QDir::cleanPath(PublicUtils::getUserDir());
    const QString name = QFileInfo(folder).fileName();
    const bool receiveFolder = QFileInfo(folder).path() == user && FileUtils::isReceiveFolderName(name);
    return receiveFolder ? folder : file.absoluteFilePath();
}

} // namespace

DesktopPages::DesktopPages(QWidget *container, QWidget *background, Toast *toast, QObject *parent)
    : QObject(parent), m_background(background), m_toast(toast)
{
    // The stack is a child of the container, which therefore deletes it.
    m_pageStack = new SmoothStackedWidget(container);
    m_pageStack->setObjectName(QStringLiteral("pageStack"));
    m_pageStack->setGeometry(0, 0, kDesignWidth, kDesignHeight);
    QScroller::scroller(m_pageStack);
    // Only touch drags are grabbed for kinetic scrolling; mouse drags still reach the widgets.
    QScroller::grabGesture(m_pageStack, QScroller::TouchGesture);
}

DesktopPages::~DesktopPages()
{
    // The dialog is created without a parent, so an open one would otherwise outlive this object.
    delete m_pageDeleteDialog;
}

int DesktopPages::currentPage() const
{
    return m_pageStack ? m_pageStack->currentIndex() : 0;
}

// Geometry is computed from the design rectangles, not from the current widget sizes, so repeated
// rescaling does not pile up rounding errors. At a scale of 0.5 a tile at x 240 goes to 120.
void DesktopPages::rescale(float xScale, float yScale)
{
    m_xScale = xScale;
    m_yScale = yScale;
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages.at(i)->setGeometry(scaled(m_pageRects.at(i), xScale, yScale));
    // The signed-out tiles are included even while they are detached from any page.
    for (const QList<BaseItemView *> *list : {&m_userTiles, &m_loggedOutTiles})
        for (BaseItemView *tile : *list)
            tile->setGeometry(scaled(recordRect(tile->getDesktopItemInfo()), xScale, yScale));
}

void DesktopPages::showToast(const char *text)
{
    if (m_toast)
        m_toast->showMessage(primaryScreenArea(), QString::fromUtf8(text), 0);
}

// ---- the signed-out desktop and the changes of sign-in and sign-out ----

void DesktopPages::buildSignedOutDesktop()
{
    // The fixed tile table uses pages 0 and 1, which must exist before addFixedTile() asks for
    // their viewports.
    addDesktopPage();
    addDesktopPage();
    // Reserves a block of ids, one per table row: if next() gives 1000, the ten rows take 1000 to
    // 1009, and reporting 1009 tells the source how far the block reaches.
    const qint64 now = m_idSource.next();
    m_idSource.observe(now + kFixedTileCount - 1);
    for (int row = 0; row < kFixedTileCount; ++row)
        addFixedTile(row, now);
}

BaseItemView *DesktopPages::addFixedTile(int row, qint64 now)
{
    const FixedTile &t = kFixedTiles[row];
    auto *info = new DesktopItemInfo(this);
    info->setName(QString::fromUtf8(t.name));
    // Built-in tiles have no file, so the name doubles as the path. Lookups by type and path then
    // work for them too.
    info->setPath(info->getName());
    info->setIcon(QPixmap(QString::fromLatin1(t.icon)));
    info->setType(t.type);
    info->setX(t.rect.x());
    info->setY(t.rect.y());
    info->setWidth(t.rect.width());
    info->setHeight(t.rect.height());
    info->setPage(t.page);
    info->setId(now + row);

    // Tiles sit in the page's viewport, so that presses they leave unaccepted reach the swiper.
    QWidget *parent = m_pages.at(t.page)->viewport();
    BaseItemView *tile = nullptr;
    if (t.type == LumoraEnum::Weather) {
        tile = new WeatherView(parent, info);
    } else if (t.type == LumoraEnum::RecommendApps) {
        auto *recommend = new RecommendApp(parent, info);
        // Only the signed-out tile gets the login connection; createTile(), which builds user
        // tiles, leaves it out.
        connect(recommend, &RecommendApp::showLogin, this, &DesktopPages::signalShowLogin);
        connect(recommend, &RecommendApp::signalShowNotIntsallDialog, this, &DesktopPages::signalShowNotInstallDialog);
        tile = recommend;
    } else {
        auto *view = new DesktopItemView(parent, info);
        if (t.clickToWindow)
            connect(view, &DesktopItemView::signalItemClicked, this, &DesktopPages::signalTileClicked);
        tile = view;
    }
    // Set in design pixels; rescale() or applyTileGeometry() later fits the tile to the screen.
    tile->setGeometry(t.rect);
    m_loggedOutTiles.append(tile);
    return tile;
}

// Detaching the tiles first is what saves them: removeEveryPage() deletes the pages with their
// children. They stay in m_loggedOutTiles for restoreSignedOut().
void DesktopPages::takeDownSignedOut()
{
    for (int i = m_loggedOutTiles.size() - 1; i >= 0; --i) {
        m_loggedOutTiles.at(i)->hide();
        m_loggedOutTiles.at(i)->setParent(nullptr);
    }
    removeEveryPage();
    // User tiles still in a page's viewport were destroyed along with it, so neither the list nor
    // the welcome pointer may keep them.
    m_userTiles.clear();
    m_welcomeView = nullptr;
}

void DesktopPages::loadPages()
{
    // Reads only the rows. The widgets follow on demand, as tiles that need them are added.
    m_pageIds.clear();
    m_pageNames.clear();
    DataBase::getInstance()->selectPages(&m_pageIds, &m_pageNames);
}

void DesktopPages::addLoadedTile(DesktopItemInfo *row)
{
    // Fills every gap up to the row's page: with no pages yet, a row on page 2 makes pages 0, 1
    // and 2.
    while (row->getPage() >= m_pages.size())
        addDesktopPage();
    row->setIcon(TileFactory::iconFor(row->getType(), row->getPath(), row));
    m_userTiles.append(createTile(row));
}

void DesktopPages::finishLoading()
{
    // A store without usable rows still leaves one page to show.
    if (m_pages.isEmpty())
        addDesktopPage();
    m_pageStack->updateDotOrigin();
}

void DesktopPages::restoreSignedOut(bool androidConnected)
{
    // Tiles are deleted one by one before their pages, and leave the list first, so it never holds
    // a deleted tile.
    for (int i = m_userTiles.size() - 1; i >= 0; --i) {
        BaseItemView *tile = m_userTiles.takeAt(i);
        tile->hide();
        tile->setParent(nullptr);
        delete tile; // its record is its child
    }
    m_welcomeView = nullptr;
    m_selectedTile = nullptr;

    // Pages go, but their rows stay: they are the teacher's.
    removeEveryPage();
    m_pageIds.clear();
    m_pageNames.clear();

    // Android application tiles cannot come back without a connection. They are dropped before the
    // next loop, so no page is created just for them.
    for (int i = m_loggedOutTiles.size() - 1; i >= 0; --i) {
        BaseItemView *tile = m_loggedOutTiles.at(i);
        if (tile->getDesktopItemInfo()->getType() == LumoraEnum::AndroidApp && !androidConnected) {
            m_loggedOutTiles.removeAt(i);
            delete tile;
        }
    }
    for (BaseItemView *tile : qAsConst(m_loggedOutTiles)) {
        const int page = qMax(0, tile->getDesktopItemInfo()->getPage());
        while (page >= m_pages.size())
            addDesktopPage();
        // Also moves the tile into the new page's viewport and shows it, which undoes the hiding
        // and detaching of takeDownSignedOut().
        applyTileGeometry(tile);
    }
    if (m_pages.isEmpty())
        addDesktopPage();
}

// ---- tiles and the grid ----

qint64 DesktopPages::newId()
{
    // Pages and tiles draw from one id source. Ids already in memory, including those loaded from
    // the store, are reported to it before the next one is asked for.
    for (qint64 id : qAsConst(m_pageIds))
        m_idSource.observe(id);
    for (const QList<BaseItemView *> *list : {&m_userTiles, &m_loggedOutTiles})
        for (const BaseItemView *tile : *list)
            if (const DesktopItemInfo *info = tile->getDesktopItemInfo())
                m_idSource.observe(info->getId());
    return m_idSource.next();
}

BaseItemView *DesktopPages::createTile(DesktopItemInfo *info)
{
    // The record's page must already exist, because its viewport becomes the tile's parent.
    BaseItemView *tile = TileFactory::create(info, m_pages.at(info->getPage())->viewport());
    // Remembered so that the welcome words can be applied without searching the tiles.
    if (auto *welcome = qobject_cast<WelcomeWordView *>(tile))
        m_welcomeView = welcome;
    if (auto *view = qobject_cast<DesktopItemView *>(tile))
        connect(view, &DesktopItemView::signalItemClicked, this, &DesktopPages::signalTileClicked);
    if (auto *recommend = qobject_cast<RecommendApp *>(tile))
        connect(recommend, &RecommendApp::signalShowNotIntsallDialog, this, &DesktopPages::signalShowNotInstallDialog);
    applyTileGeometry(tile);
    return tile;
}

void DesktopPages::applyTileGeometry(BaseItemView *tile)
{
    const DesktopItemInfo *info = tile->getDesktopItemInfo();
    const int page = info->getPage();
    // A tile whose page is not there is left as it is, with its old parent and visibility.
    if (page < 0 || page >= m_pages.size())
        return;
    QWidget *parent = m_pages.at(page)->viewport();
    // Changing the parent hides a widget in Qt, which is why show() follows below.
    if (tile->parentWidget() != parent)
        tile->setParent(parent);
    tile->setGeometry(scaled(recordRect(info), m_xScale, m_yScale));
    tile->show();
}

void DesktopPages::storePosition(BaseItemView *tile)
{
    const DesktopItemInfo *info = tile->getDesktopItemInfo();
    DataBase::getInstance()->updateDesktopItemPosition(info->getId(), info->getX(), info->getY(), info->getPage());
}

QPoint DesktopPages::dropCellFor(int x, int y, int type) const
{
    return DesktopGrid::dropCellFor(x, y, type, m_xScale, m_yScale);
}

// Both rectangles are in design pixels. Only the visible page counts, and the tile being moved is
// left out so that it does not collide with itself.
QList<BaseItemView *> DesktopPages::overlappingItems(BaseItemView *tile, const QRect &rect) const
{
    QList<BaseItemView *> out;
    const int page = currentPage();
    for (BaseItemView *t : m_userTiles) {
        const DesktopItemInfo *info = t->getDesktopItemInfo();
        if (t != tile && info && info->getPage() == page && DesktopGrid::intersects(recordRect(info), rect))
            out.append(t);
    }
    return out;
}

DesktopGrid::Layout DesktopPages::gridLayout() const
{
    // The layout lists tiles in the order of m_userTiles, so an index it reports can be used
    // directly on that list, as applyLayout() does.
    QList<DesktopGrid::Tile> tiles;
    for (const BaseItemView *t : m_userTiles) {
        const DesktopItemInfo *info = t->getDesktopItemInfo();
        tiles.append(DesktopGrid::Tile{info->getType(), recordRect(info), info->getPage()});
    }
    return DesktopGrid::Layout(tiles, m_pages.size(), currentPage());
}

void DesktopPages::applyLayout(const DesktopGrid::Layout &layout, const QList<int> &changed)
{
    // New pages come first, since a changed tile may have been moved onto one of them.
    for (int i = 0; i < layout.pagesAdded(); ++i)
        addDesktopPage();
    for (int index : changed) {
        BaseItemView *tile = m_userTiles.at(index);
        DesktopItemInfo *info = tile->getDesktopItemInfo();
        const DesktopGrid::Tile &t = layout.tiles().at(index);
        info->setX(t.rect.x());
        info->setY(t.rect.y());
        info->setPage(t.page);
        // Saved after the record has its new place, because storePosition() reads the values from
        // the record.
        storePosition(tile);
        applyTileGeometry(tile);
    }
}

// The record is stored, gets its tile and the list's listeners hear of it.
void DesktopPages::insertTile(DesktopItemInfo *record)
{
    // Replaces whatever id the record had. This happens before the insert, so the stored row and
    // the tile share the new one.
    record->setId(newId());
    DataBase::getInstance()->insertDesktopItem(userUuid(), record);
    m_userTiles.append(createTile(record));
    if (record->getType() == LumoraEnum::CloudDisk)
        Q_EMIT signalCloudDiskTileAdded();
}

bool DesktopPages::placeDesktopItem(int x, int y, const QString &name, const QString &path, int type, int position,
                                    DesktopItemInfo *info)
{
    if (!isDesktopItemType(type))
        return false;
    // The drop point arrives in screen pixels: at a scale of 0.5, x 300 becomes 600 in the design.
    const QPoint design(int(x / m_xScale), int(y / m_yScale));
    // Type and path together identify an item, so dropping something already on the desktop moves
    // its tile instead of adding a second one.
    int existing = -1;
    for (int i = 0; i < m_userTiles.size(); ++i) {
        const DesktopItemInfo *r = m_userTiles.at(i)->getDesktopItemInfo();
        if (r && r->getType() == type && r->getPath() == path) {
            existing = i;
            break;
        }
    }

    // The layout is a working copy: when no place is found, returning leaves records, widgets and
    // store unchanged.
    DesktopGrid::Layout layout = gridLayout();
    // Collects the list indexes of tiles that applyLayout() has to save and place again.
    QList<int> changed;
    if (existing >= 0) {
        if (!layout.move(existing, design, &changed))
            return false;
        applyLayout(layout, changed);
        return true;
    }

    const auto added = layout.placeNew(type, design, &changed);
    if (!added)
        return false;
    const DesktopGrid::Tile &t = layout.tiles().at(*added);
    auto *record = new DesktopItemInfo;
    record->setIcon(TileFactory::iconFor(type, path, info));
    record->setName(name);
    record->setPath(path);
    record->setType(type);
    record->setX(t.rect.x());
    record->setY(t.rect.y());
    record->setPage(t.page);
    record->setWidth(t.rect.width());
    record->setHeight(t.rect.height());
    insertTile(record);
    applyLayout(layout, changed);
    Q_EMIT signalDesktopItemAdded(m_userTiles, position);
    return true;
}

bool DesktopPages::addDesktopItemAt(int x, int y, const QString &name, const QString &path, int type, int position)
{
    // There is no source record here, so the icon is chosen from type and path alone.
    return placeDesktopItem(x, y, name, path, type, position, nullptr);
}

// Puts a copy of the item in a free place without moving other tiles. It does not look for
// duplicates: addShortcutItem() and addSentItem() do that with hasTile() first.
bool DesktopPages::appendItem(const DesktopItemInfo *d)
{
    if (!d || !isDesktopItemType(d->getType()))
        return false;
    const int type = d->getType();
    const QSize size = DesktopGrid::designSize(type);
    const auto place = gridLayout().appendPlace(type, size);
    if (!place)
        return false;
    // Worked out before the page is added, because the page count changes with it. With two pages,
    // a place on page 2 is new and becomes the third.
    const bool madePage = place->page >= m_pages.size();
    if (madePage)
        addDesktopPage();

    auto *record = new DesktopItemInfo;
    record->setIcon(TileFactory::iconFor(type, d->getPath(), d));
    record->setName(d->getName());
    record->setPath(d->getPath());
    record->setType(type);
    record->setX(place->rect.x());
    record->setY(place->rect.y());
    record->setPage(place->page);
    record->setUrl(d->getUrl());
    record->setFileId(d->getFileId());
    record->setWidth(size.width());
    record->setHeight(size.height());
    insertTile(record);
    Q_EMIT signalDesktopItemAdded(m_userTiles, -1);
    if (madePage) {
        // Jumps to the new page, so that the added item is in view.
        m_pageStack->jumpToPage(m_pages.size() - 1);
        m_pageStack->updateDotOrigin();
    }
    return true;
}

bool DesktopPages::removeItem(const DesktopItemInfo *d)
{
    if (!d)
        return false;
    for (BaseItemView *tile : qAsConst(m_userTiles)) {
        const DesktopItemInfo *info = tile->getDesktopItemInfo();
        if (info && info->getType() == d->getType() && info->getPath() == d->getPath()) {
            // Deletion works on the selection, so the match is selected first. Returning at once
            // also matters, because deleteSelected() changes the list being looped over.
            m_selectedTile = tile;
            return deleteSelected();
        }
    }
    return false;
}

// Takes the tile off screen at once but frees it after a delay. The shared pointers are cleared
// now, so nothing here can reach it while it waits. The tile is also the timer's context, so the
// callback does not run if the tile is destroyed earlier.
void DesktopPages::deleteTileLater(BaseItemView *tile)
{
    if (tile == m_welcomeView)
        m_welcomeView = nullptr;
    if (tile == m_selectedTile)
        m_selectedTile = nullptr;
    tile->hide();
    tile->setParent(nullptr);
    // The record goes with the tile: nothing may reach a freed record while the tile waits.
    QTimer::singleShot(kTileDeleteDelayMs, tile, [tile] { delete tile; });
}

bool DesktopPages::deleteSelected()
{
    BaseItemView *tile = m_selectedTile;
    if (!tile)
        return false;
    // The desktop keeps at least one tile; the user is told and nothing changes.
    if (m_userTiles.size() <= 1) {
        showToast(kKeepOneItem);
        return false;
    }
    // Removed before the signal, so listeners receive the list without the tile. The record can
    // still be read below, since it lives as long as the tile.
    m_userTiles.removeOne(tile);
    Q_EMIT signalDesktopItemDeleted(m_userTiles, -1);
    const DesktopItemInfo *info = tile->getDesktopItemInfo();
    if (info->getType() == LumoraEnum::DesktopFile && !info->getPath().isEmpty()) {
        // The path is mapped first, so that a receive folder goes to the bin together with its
        // file.
        PublicUtils::recycleFiles({recyclePathOf(info->getPath())});
        // A settings upload waiting for its own delete's reply goes on waiting for it.
        if (!info->getFileId().isEmpty())
            Q_EMIT signalCloudFileDeleted(info->getFileId());
    }
    DataBase::getInstance()->deleteDesktopItem(info->getId());
    deleteTileLater(tile);
    // Comes last: the page counts as empty only once the tile is out of the list.
    removeEmptyPages();
    return true;
}

bool DesktopPages::hasTile(int type, const QString &path) const
{
    for (const BaseItemView *tile : m_userTiles) {
        const DesktopItemInfo *info = tile->getDesktopItemInfo();
        if (info && info->getType() == type && info->getPath() == path)
            return true;
    }
    return false;
}

void DesktopPages::addShortcutItem(const QString &path)
{
    if (hasTile(LumoraEnum::AppLink, path)) {
        showToast(kShortcutExists);
        return;
    }
    // A local record is enough, because appendItem() builds its own from it.
    DesktopItemInfo record;
    record.setPath(path);
    record.setName(CopyDataCommand::nameOf(path));
    record.setType(LumoraEnum::AppLink);
    record.setWidth(DesktopGrid::CellWidth);
    record.setHeight(DesktopGrid::CellHeight);
    appendItem(&record);
}

void DesktopPages::addSentItem(DesktopItemInfo *info)
{
    // Checked before the null test, so a signed-out user gets the hint whatever was sent.
    if (!PublicUtils::getInstance()->isLogin()) {
        showToast(kPleaseSignIn);
        return;
    }
    if (!info)
        return;
    if (hasTile(info->getType(), info->getPath())) {
        showToast(kShortcutExists);
        return;
    }
    // The sender keeps the record: the tile takes a copy.
    appendItem(info);
}

void DesktopPages::insertSignedOutTile(int index, BaseItemView *tile)
{
    // Any negative index means at the end.
    if (index >= 0)
        m_loggedOutTiles.insert(index, tile);
    else
        m_loggedOutTiles.append(tile);
}

BaseItemView *DesktopPages::takeSignedOutTile(int index)
{
    return m_loggedOutTiles.takeAt(index);
}

BaseItemView *DesktopPages::takeUserTile(int index)
{
    // Ownership passes to the caller, who must also clear the welcome and selection pointers if
    // they name this tile, as deletePage() does.
    BaseItemView *tile = m_userTiles.takeAt(index);
    // The app panel holds pointers to the tiles: it must learn of each one that goes.
    Q_EMIT signalDesktopItemDeleted(m_userTiles, -1);
    return tile;
}

// ---- pages: each change goes to the store as one transaction first, and only then do pages
// and tiles leave or move on screen ----

QTableWidget *DesktopPages::addDesktopPage()
{
    // The table has no cells; it serves as a bare surface whose viewport holds the tiles.
    auto *page = new QTableWidget(m_pageStack);
    // Named after its position when made; the name is not updated if earlier pages go.
    page->setObjectName(QStringLiteral("desktopPage%1").arg(m_pages.size()));
    page->setContextMenuPolicy(Qt::CustomContextMenu);
    // Table pages do not handle the right click themselves; it is passed on for the owner to
    // answer.
    connect(page, &QWidget::customContextMenuRequested, this, &DesktopPages::signalContextMenuRequested);
    page->setFocusPolicy(Qt::NoFocus);
    page->setFrameShape(QFrame::NoFrame);
    page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page->horizontalHeader()->hide();
    page->verticalHeader()->hide();
    page->setShowGrid(false);
    page->setStyleSheet(QStringLiteral("QTableWidget{background: transparent; border: none;}"));
    page->viewport()->setAutoFillBackground(false);
    const QRect rect(0, 0, kDesignWidth, kDesignHeight);
    page->setGeometry(scaled(rect, m_xScale, m_yScale));
    m_pages.append(page);
    m_pageRects.append(rect);
    m_pageStack->addPage(page);
    // Names loaded from the store before the pages were made already have their rows.
    // Pages of the signed-out desktop are no teacher's: they get no row.
    if (PublicUtils::getInstance()->isLogin() && m_pageNames.size() < m_pages.size()) {
        // With three names loaded, the first three pages add no row; the fourth makes the count 4
        // against 3 names, so it gets an id and an empty name, in memory and in the store.
        const qint64 id = newId();
        m_pageIds.append(id);
        m_pageNames.append(QString());
        DataBase::getInstance()->insertPage(id, QString());
    }
    m_pageStack->updateDotOrigin();
    return page;
}

void DesktopPages::removePage(int index)
{
    // Changes only the window's lists, not the stored page row. Tiles still in the viewport are
    // destroyed with the page.
    QTableWidget *page = m_pages.takeAt(index);
    m_pageRects.removeAt(index);
    if (index < m_pageIds.size())
        m_pageIds.removeAt(index);
    if (index < m_pageNames.size())
        m_pageNames.removeAt(index);
    // Taken out of the stack before it is deleted, so the stack does not hold a dead page.
    m_pageStack->removePage(page);
    delete page;
}

void DesktopPages::removeEveryPage()
{
    // Leaves ids and names alone on purpose: at sign-in loadPages() has filled them before
    // takeDownSignedOut() comes here, and restoreSignedOut() clears them itself.
    for (int i = m_pages.size() - 1; i >= 0; --i) {
        QTableWidget *page = m_pages.at(i);
        m_pageStack->removePage(page);
        delete page;
    }
    m_pages.clear();
    m_pageRects.clear();
}

void DesktopPages::removePagesFrom(int first)
{
    // Goes from the last page down, so the remaining indexes stay right.
    for (int i = m_pages.size() - 1; i >= first; --i)
        removePage(i);
    m_pageStack->updateDotOrigin();
}

QList<int> DesktopPages::pagesLeftEmpty(const QList<BaseItemView *> &leaving) const
{
    QList<int> occupied;
    for (BaseItemView *tile : m_userTiles)
        if (!leaving.contains(tile))
            occupied.append(tile->getDesktopItemInfo()->getPage());
    // Signed-out tiles still on a page keep it.
    for (int i = 0; i < m_pages.size(); ++i) {
        // Tests the actual parent, not the recorded page: after sign-in the signed-out tiles are
        // still listed but detached, and their page numbers must not keep a teacher's page alive.
        QWidget *viewport = m_pages.at(i)->viewport();
        for (const BaseItemView *tile : m_loggedOutTiles)
            if (tile->parentWidget() == viewport)
                occupied.append(i);
    }
    return DesktopGrid::emptyPages(occupied, m_pages.size());
}

void DesktopPages::dropPages(const QList<int> &removed, const QList<PageChange::Move> &moves)
{
    // Deletion is put off to the end, because a page takes the children of its viewport with it
    // and staying tiles are placed again in between.
    QList<QTableWidget *> gone;
    for (int i : removed) {
        // The indexes must run from high to low: after removing page 2, page 0 is still page 0,
        // but removing 0 first would turn page 2 into page 1.
        gone.append(m_pages.at(i));
        m_pageStack->removePage(m_pages.at(i));
        m_pages.removeAt(i);
        m_pageRects.removeAt(i);
        if (i < m_pageIds.size())
            m_pageIds.removeAt(i);
        if (i < m_pageNames.size())
            m_pageNames.removeAt(i);
    }
    for (BaseItemView *tile : qAsConst(m_userTiles)) {
        DesktopItemInfo *info = tile->getDesktopItemInfo();
        // Tiles whose page number shifted have a move with their id; the others keep their number.
        for (const PageChange::Move &m : moves)
            if (m.id == info->getId())
                info->setPage(m.page);
    }
    // Runs after all numbers are updated and checks every user tile, so each ends up in the
    // viewport its record names.
    for (BaseItemView *tile : qAsConst(m_userTiles))
        applyTileGeometry(tile);
    qDeleteAll(gone);
    if (!removed.isEmpty())
        m_pageStack->updateDotOrigin();
}

void DesktopPages::removeEmptyPages()
{
    // Nobody is leaving, so this finds pages that are empty already.
    const QList<int> removed = pagesLeftEmpty({});
    if (removed.isEmpty())
        return;
    QList<const DesktopItemInfo *> staying;
    for (const BaseItemView *tile : qAsConst(m_userTiles))
        staying.append(tile->getDesktopItemInfo());
    // The change also carries the new page numbers of staying tiles, so the store and the records
    // renumber alike.
    const PageChange change = PageChange::pruning(removed, m_pages.size(), m_pageIds, staying);
    // The store keeps the pages when it cannot drop them, and so does the window.
    if (!change.commit(DataBase::getInstance()))
        return;
    dropPages(removed, change.moves());
}

bool DesktopPages::deletePage(int index)
{
    // Refuses the only page, so the desktop is never left without one.
    if (index < 0 || index >= m_pages.size() || m_pages.size() == 1)
        return false;
    QList<BaseItemView *> leaving;
    QList<const DesktopItemInfo *> staying;
    for (BaseItemView *tile : qAsConst(m_userTiles)) {
        if (tile->getDesktopItemInfo()->getPage() == index)
            leaving.append(tile);
        else
            staying.append(tile->getDesktopItemInfo());
    }
    // Tiles, emptied pages and moves go to the store together; only then does anything leave
    // the window or go to the recycle bin.
    const QList<int> removed = pagesLeftEmpty(leaving);
    PageChange change = PageChange::pruning(removed, m_pages.size(), m_pageIds, staying);
    for (const BaseItemView *tile : qAsConst(leaving))
        change.deleteItem(tile->getDesktopItemInfo()->getId());
    if (!change.commit(DataBase::getInstance()))
        return false;
    // Backwards, because takeUserTile() shortens the list at the current index.
    for (int i = m_userTiles.size() - 1; i >= 0; --i) {
        BaseItemView *tile = m_userTiles.at(i);
        if (!leaving.contains(tile))
            continue;
        const DesktopItemInfo *info = tile->getDesktopItemInfo();
        if (info->getType() == LumoraEnum::DesktopFile && !info->getPath().isEmpty())
            PublicUtils::recycleFiles({info->getPath()});
        // Takes the tile off the list and tells listeners while it is still alive; it is deleted
        // only after the pointers below are cleared.
        takeUserTile(i);
        if (tile == m_welcomeView)
            m_welcomeView = nullptr;
        if (tile == m_selectedTile)
            m_selectedTile = nullptr;
        tile->setParent(nullptr);
        delete tile;
    }
    dropPages(removed, change.moves());
    return true;
}

bool DesktopPages::swapPages(int a, int b)
{
    const int n = m_pages.size();
    if (a < 0 || b < 0 || a >= n || b >= n || a == b)
        return false;
    PageChange change;
    for (const BaseItemView *tile : qAsConst(m_userTiles)) {
        const DesktopItemInfo *info = tile->getDesktopItemInfo();
        // Only the page number changes: with a = 1 and b = 3, a tile on 1 is written with page 3
        // and its old x and y. The page widgets keep their order.
        if (info->getPage() == a || info->getPage() == b)
            change.move({info->getId(), info->getX(), info->getY(), info->getPage() == a ? b : a});
    }
    // Copies, so that the members change only after the store has accepted the swap.
    QList<qint64> ids = m_pageIds;
    QStringList names = m_pageNames;
    if (a < ids.size() && b < ids.size())
        ids.swapItemsAt(a, b);
    if (a < names.size() && b < names.size())
        names.swapItemsAt(a, b);
    // The rows are rewritten only when each id has a name to go with it.
    if (ids.size() == names.size())
        change.rewritePages(ids, names);
    if (!change.commit(DataBase::getInstance()))
        return false;
    m_pageIds = ids;
    m_pageNames = names;
    for (BaseItemView *tile : qAsConst(m_userTiles)) {
        DesktopItemInfo *info = tile->getDesktopItemInfo();
        for (const PageChange::Move &m : change.moves())
            if (m.id == info->getId()) {
                // The number is set before the geometry call, which uses it to choose the new
                // parent viewport.
                info->setPage(m.page);
                applyTileGeometry(tile);
            }
    }
    return true;
}

void DesktopPages::showPage(int position)
{
    // Ignores positions out of range and the page already shown.
    if (position >= 0 && position < m_pages.size() && position != currentPage())
        m_pageStack->jumpToPage(position);
}

void DesktopPages::renamePage(int position, const QString &name)
{
    // A page without a stored row, such as one made while signed out, has no entry to rename.
    if (position < 0 || position >= m_pageNames.size() || position >= m_pageIds.size())
        return;
    m_pageNames[position] = name;
    DataBase::getInstance()->renamePage(m_pageIds.at(position), name);
}

QList<PageItemInfo *> DesktopPages::pageThumbnails(QObject *parent) const
{
    const qreal ratio = m_background->devicePixelRatioF();
    // The box follows the desktop scale: at 0.5 on each axis, 488 by 266 becomes 244 by 133. The
    // aspect ratio is kept, so a picture may fill only one side of it.
    const QSize box(int(m_xScale * 488), int(m_yScale * 266));
    auto picture = [ratio, box](QWidget *w) {
        // Size is multiplied by the screen ratio, so 800 by 600 at ratio 2 is drawn into 1600 by
        // 1200 pixels and scaled down from there.
        QPixmap pixmap(QSize(qRound(w->width() * ratio), qRound(w->height() * ratio)));
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        w->render(&pixmap, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        return pixmap.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    };
    // Rendered once and given to every item, since all pages lie over the same background.
    const QPixmap background = picture(m_background);
    QList<PageItemInfo *> out;
    for (int i = 0; i < m_pages.size(); ++i) {
        auto *item = new PageItemInfo(parent);
        item->setIndex(i);
        if (i < m_pageNames.size())
            item->setPageName(m_pageNames.at(i));
        item->setBackgroundPixmap(background);
        item->setPagePixmap(picture(m_pages.at(i)));
        out.append(item);
    }
    return out;
}

void DesktopPages::confirmPageDelete(int position)
{
    // A dialog per request: its answer can only ever delete the page it was asked about, and one
    // closed any way (Escape, the window's close) is dropped with it.
    delete m_pageDeleteDialog;
    auto *dialog = new PublicDialog;
    m_pageDeleteDialog = dialog;
    dialog->setWindowModality(Qt::ApplicationModal);
    // May be called more than once for a dialog, or after it has gone; the guarded pointer then
    // ends it early. A newer dialog in the member is left alone.
    auto drop = [this, dialog = QPointer<PublicDialog>(dialog)] {
        if (!dialog)
            return;
        if (m_pageDeleteDialog == dialog)
            m_pageDeleteDialog = nullptr;
        dialog->deleteLater();
    };
    connect(dialog, &PublicDialog::signalDialogCancel, this, drop);
    connect(dialog, &QDialog::rejected, this, drop);
    connect(dialog, &PublicDialog::signalDialogConfirm, this, [this, dialog, drop, position] {
        // From here only the deferred step may drop the dialog; its closing signals no longer
        // reach this object.
        dialog->disconnect(this);
        // Deferred to the next event loop turn, so tiles and pages are not deleted inside the
        // dialog's signal.
        QTimer::singleShot(0, this, [this, drop, position] {
            deletePage(position);
            drop();
        });
    });
    dialog->setContent(QStringLiteral("删除桌面的同时，将会删除桌面上的全部内容"));
    dialog->showOnScreen(QStringLiteral("确定删除该桌面？"));
}
