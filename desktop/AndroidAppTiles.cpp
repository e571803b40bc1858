/*
 * Turns the board's app list into tiles of the signed-out desktop and edits them as apps come and
 * go. AndroidAppLayout picks the slots, makeTile builds a tile, and DesktopPages holds the tiles
 * and pages. Signed out, a full list is laid out at once; signed in, it is only noted through
 * listPlaced, and onSignedOut lays it out later. The order of the signed-out tiles matters,
 * because gaps are found by comparing each app tile with the slot of its number.
 */
#include "desktop/AndroidAppTiles.h"

#include "core/AndroidAppInfo.h"
#include "core/DataBase.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "desktop/AndroidAppLayout.h"
#include "desktop/DesktopPages.h"
#include "desktop/SmoothStackedWidget.h"
#include "tiles/DesktopItemView.h"
#include "tiles/LumoraEnum.h"

#include <QTableWidget>

namespace
{
bool isAppTile(const BaseItemView *tile)
{
    const DesktopItemInfo *info = tile ? tile->getDesktopItemInfo() : nullptr;
    return info && info->getType() == LumoraEnum::AndroidApp;
}

bool signedIn()
{
    return PublicUtils::getInstance()->isLogin();
}
} // namespace

AndroidAppTiles::AndroidAppTiles(DesktopPages *pages, QObject *parent) : QObject(parent), m_pages(pages) {}

BaseItemView *AndroidAppTiles::makeTile(const AndroidAppInfo *app, int slot, qint64 id)
{
    const AndroidAppLayout::Slot s = AndroidAppLayout::slotOf(slot);
    auto *info = new DesktopItemInfo;
    info->setType(LumoraEnum::AndroidApp);
    info->setIcon(app->getIcon());
    info->setName(app->getAppName());
    info->setPath(app->getPackageName());
    // The record keeps unscaled design coordinates, which firstFree later compares with slotOf;
    // only the view's geometry is multiplied by the page scale.
    info->setX(s.x);
    info->setY(s.y);
    info->setPage(s.page);
    info->setWidth(AndroidAppLayout::kCellWidth);
    info->setHeight(AndroidAppLayout::kCellHeight);
    info->setId(id);
    auto *view = new DesktopItemView(nullptr, info);
    // The record lives as long as its tile.
    info->setParent(view);
    connect(view, &DesktopItemView::signalItemClicked, m_pages, &DesktopPages::signalTileClicked);
    const float xs = m_pages->xScale();
    const float ys = m_pages->yScale();
    view->setGeometry(int(s.x * xs), int(s.y * ys), int(AndroidAppLayout::kCellWidth * xs),
                      int(AndroidAppLayout::kCellHeight * ys));
    return view;
}

void AndroidAppTiles::onGetAnAppSuccess()
{
    const QList<AndroidAppInfo *> apps = PublicUtils::getInstance()->getAndroidApps();
    QStringList names;
    for (const AndroidAppInfo *app : apps)
        names.append(app->getPackageName());
    const QList<int> tiled = AndroidAppLayout::tiledEntries(names);
    // The settings tile of a signed-in desktop opens this app too, whether or not tiles are laid out.
    const QString settings = AndroidAppLayout::settingsPackage(names, tiled);
    if (!settings.isEmpty())
        m_androidSettingsPackage = settings;

    if (signedIn()) {
        // Marks the tiles as out of date, so that onSignedOut rebuilds them from this list.
        listPlaced = false;
        return;
    }
    // More pages than the two of the signed-out desktop: the app tiles are there already.
    if (m_pages->pages().size() > 2 || tiled.isEmpty())
        return;
    for (int i = 0; i < AndroidAppLayout::pagesFor(int(tiled.size())); ++i)
        m_pages->addDesktopPage();

    const qint64 base = m_pages->newId();
    // The tiles take the ids base + 1 to base + n; with base 100 and three apps these are 101 to
    // 103, and 103 is reported here.
    m_pages->observeId(base + tiled.size());
    for (int k = 0; k < tiled.size(); ++k) {
        // k counts tiles without gaps, while tiled.at(k) points into the full list. With the
        // hidden app at index 1 of three, the second tile shows app 2 but takes slot 1.
        BaseItemView *tile = makeTile(apps.at(tiled.at(k)), k, base + k + 1);
        m_pages->applyTileGeometry(tile);
        m_pages->insertSignedOutTile(-1, tile);
    }
    listPlaced = true;
    m_pages->pageStack()->updateDotOrigin();
}

void AndroidAppTiles::onInstallAnAppSuccess(AndroidAppInfo *anAppInfo)
{
    if (!anAppInfo || AndroidAppLayout::isHidden(anAppInfo->getPackageName()))
        return;
    QList<AndroidAppLayout::Slot> taken;
    // firstFree counts app tiles only, so this maps its answer back to the full list. With two
    // other tiles in front, the app tile numbered 1 is at index 3.
    QList<int> positions;
    for (int i = 0; i < m_pages->loggedOutTiles().size(); ++i) {
        const BaseItemView *tile = m_pages->loggedOutTiles().at(i);
        if (!isAppTile(tile))
            continue;
        const DesktopItemInfo *info = tile->getDesktopItemInfo();
        taken.append({info->getPage(), info->getX(), info->getY()});
        positions.append(i);
    }
    const AndroidAppLayout::Free free = AndroidAppLayout::firstFree(taken);
    BaseItemView *tile = makeTile(anAppInfo, free.slot, m_pages->newId());

    // Signed in, the tile waits off any page; sign-out puts it on its page.
    if (!signedIn()) {
        // Page numbers start at 0, so a tile for page 3 needs four pages.
        while (tile->getDesktopItemInfo()->getPage() >= m_pages->pages().size())
            m_pages->addDesktopPage();
        m_pages->applyTileGeometry(tile);
    }
    // A tile that fills a hole must also go into the list at that place; at the end it would break
    // the match between order and slot.
    m_pages->insertSignedOutTile(free.before >= 0 ? positions.at(free.before) : -1, tile);
    if (!signedIn())
        m_pages->pageStack()->updateDotOrigin();
}

void AndroidAppTiles::onUninstallAnAppSuccess(const QString &packagename)
{
    for (int i = 0; i < m_pages->loggedOutTiles().size(); ++i) {
        BaseItemView *tile = m_pages->loggedOutTiles().at(i);
        if (isAppTile(tile) && tile->getDesktopItemInfo()->getPath() == packagename) {
            // The remaining tiles do not move up, so the hole stays until the next install fills
            // it. The loop ends here because taking the tile shifts the indices.
            m_pages->deleteTileLater(m_pages->takeSignedOutTile(i));
            break;
        }
    }
    // A signed-in desktop may hold its own tile for the app, which also has a database row to
    // delete.
    if (!signedIn())
        return;
    for (int i = 0; i < m_pages->userTiles().size(); ++i) {
        BaseItemView *tile = m_pages->userTiles().at(i);
        if (isAppTile(tile) && tile->getDesktopItemInfo()->getPath() == packagename) {
            m_pages->takeUserTile(i);
            // The id is read from the tile's record, so this comes before the tile is handed over
            // for deletion.
            DataBase::getInstance()->deleteDesktopItem(tile->getDesktopItemInfo()->getId());
            m_pages->deleteTileLater(tile);
            m_pages->removeEmptyPages();
            break;
        }
    }
}

void AndroidAppTiles::removeSignedOutAppTiles()
{
    // Runs backwards, because taking a tile shifts only the indices after it.
    for (int i = m_pages->loggedOutTiles().size() - 1; i >= 0; --i) {
        BaseItemView *tile = m_pages->loggedOutTiles().at(i);
        if (!isAppTile(tile))
            continue;
        m_pages->deleteTileLater(m_pages->takeSignedOutTile(i));
    }
}

void AndroidAppTiles::removeAppPages()
{
    m_pages->removePagesFrom(2);
}

void AndroidAppTiles::onAndroidOff()
{
    // Cleared even while signed in, so that a board that returns before sign-out gets its tiles
    // laid out afresh.
    listPlaced = false;
    // Signed in, everything stays on screen; sign-out drops the app tiles of a board that is away.
    if (signedIn() || m_pages->pages().size() <= 2)
        return;
    removeSignedOutAppTiles();
    removeAppPages();
}

// Call this once the login state is already off: onGetAnAppSuccess would otherwise only clear
// listPlaced and return.
void AndroidAppTiles::onSignedOut()
{
    if (listPlaced || !PublicUtils::getInstance()->isAndroidConnected())
        return;
    // The board's list came while a teacher was signed in (or the board went and came back):
    // lay the tiles out from the list it holds now.
    removeSignedOutAppTiles();
    // onGetAnAppSuccess takes more than two pages as a sign that the tiles are in place, so
    // leftover app pages must go first.
    if (m_pages->pages().size() > 2)
        removeAppPages();
    onGetAnAppSuccess();
}
