#include "desktop/AndroidAppTiles.h"

#include "core/AndroidAppInfo.h"
#include "core/DataBase.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "desktop/AndroidAppLayout.h"
#include "desktop/DesktopWindow.h"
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

AndroidAppTiles::AndroidAppTiles(DesktopWindow *window) : QObject(window), w(window) {}

BaseItemView *AndroidAppTiles::makeTile(const AndroidAppInfo *app, int slot, qint64 id)
{
    const AndroidAppLayout::Slot s = AndroidAppLayout::slotOf(slot);
    auto *info = new DesktopItemInfo;
    info->setType(LumoraEnum::AndroidApp);
    info->setIcon(app->getIcon());
    info->setName(app->getAppName());
    info->setPath(app->getPackageName());
    info->setX(s.x);
    info->setY(s.y);
    info->setPage(s.page);
    info->setWidth(AndroidAppLayout::kCellWidth);
    info->setHeight(AndroidAppLayout::kCellHeight);
    info->setId(id);
    auto *view = new DesktopItemView(nullptr, info);
    // The record lives as long as its tile.
    info->setParent(view);
    connect(view, &DesktopItemView::signalItemClicked, w, &DesktopWindow::onDesktopItemClicked);
    view->setGeometry(int(s.x * w->xScale), int(s.y * w->yScale), int(AndroidAppLayout::kCellWidth * w->xScale),
                      int(AndroidAppLayout::kCellHeight * w->yScale));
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
        w->androidSettingsPackage = settings;

    if (signedIn()) {
        listPlaced = false;
        return;
    }
    // More pages than the two of the signed-out desktop: the app tiles are there already.
    if (w->pages.size() > 2 || tiled.isEmpty())
        return;
    for (int i = 0; i < AndroidAppLayout::pagesFor(int(tiled.size())); ++i)
        w->addDesktopPage();

    const qint64 base = w->newId();
    w->idSource.observe(base + tiled.size());
    for (int k = 0; k < tiled.size(); ++k) {
        BaseItemView *tile = makeTile(apps.at(tiled.at(k)), k, base + k + 1);
        w->applyTileGeometry(tile);
        w->loggedOutTiles.append(tile);
    }
    listPlaced = true;
    w->pageStack->updateDotOrigin();
}

void AndroidAppTiles::onInstallAnAppSuccess(AndroidAppInfo *anAppInfo)
{
    if (!anAppInfo || AndroidAppLayout::isHidden(anAppInfo->getPackageName()))
        return;
    QList<AndroidAppLayout::Slot> taken;
    QList<int> positions;
    for (int i = 0; i < w->loggedOutTiles.size(); ++i) {
        const BaseItemView *tile = w->loggedOutTiles.at(i);
        if (!isAppTile(tile))
            continue;
        const DesktopItemInfo *info = tile->getDesktopItemInfo();
        taken.append({info->getPage(), info->getX(), info->getY()});
        positions.append(i);
    }
    const AndroidAppLayout::Free free = AndroidAppLayout::firstFree(taken);
    BaseItemView *tile = makeTile(anAppInfo, free.slot, w->newId());

    // Signed in, the tile waits off any page; sign-out puts it on its page.
    if (!signedIn()) {
        while (tile->getDesktopItemInfo()->getPage() >= w->pages.size())
            w->addDesktopPage();
        w->applyTileGeometry(tile);
    }
    if (free.before >= 0)
        w->loggedOutTiles.insert(positions.at(free.before), tile);
    else
        w->loggedOutTiles.append(tile);
    if (!signedIn())
        w->pageStack->updateDotOrigin();
}

void AndroidAppTiles::onUninstallAnAppSuccess(const QString &packagename)
{
    for (int i = 0; i < w->loggedOutTiles.size(); ++i) {
        BaseItemView *tile = w->loggedOutTiles.at(i);
        if (isAppTile(tile) && tile->getDesktopItemInfo()->getPath() == packagename) {
            w->loggedOutTiles.removeAt(i);
            w->deleteTileLater(tile);
            break;
        }
    }
    if (!signedIn())
        return;
    for (int i = 0; i < w->userTiles.size(); ++i) {
        BaseItemView *tile = w->userTiles.at(i);
        if (isAppTile(tile) && tile->getDesktopItemInfo()->getPath() == packagename) {
            w->userTiles.removeAt(i);
            // The app panel holds pointers to the tiles: it must learn of each one that goes.
            Q_EMIT w->signalDesktopItemDeleted(w->userTiles, -1);
            DataBase::getInstance()->deleteDesktopItem(tile->getDesktopItemInfo()->getId());
            w->deleteTileLater(tile);
            w->removeEmptyPages();
            break;
        }
    }
}

void AndroidAppTiles::removeSignedOutAppTiles()
{
    for (int i = w->loggedOutTiles.size() - 1; i >= 0; --i) {
        BaseItemView *tile = w->loggedOutTiles.at(i);
        if (!isAppTile(tile))
            continue;
        w->loggedOutTiles.removeAt(i);
        w->deleteTileLater(tile);
    }
}

void AndroidAppTiles::removeAppPages()
{
    for (int i = w->pages.size() - 1; i >= 2; --i) {
        QTableWidget *page = w->pages.takeAt(i);
        w->pageRects.removeAt(i);
        if (i < w->pageIds.size())
            w->pageIds.removeAt(i);
        if (i < w->pageNames.size())
            w->pageNames.removeAt(i);
        w->pageStack->removePage(page);
        delete page;
    }
    w->pageStack->updateDotOrigin();
}

void AndroidAppTiles::onAndroidOff()
{
    listPlaced = false;
    // Signed in, everything stays on screen; sign-out drops the app tiles of a board that is away.
    if (signedIn() || w->pages.size() <= 2)
        return;
    removeSignedOutAppTiles();
    removeAppPages();
}

void AndroidAppTiles::onSignedOut()
{
    if (listPlaced || !PublicUtils::getInstance()->isAndroidConnected())
        return;
    // The board's list came while a teacher was signed in (or the board went and came back):
    // lay the tiles out from the list it holds now.
    removeSignedOutAppTiles();
    if (w->pages.size() > 2)
        removeAppPages();
    onGetAnAppSuccess();
}
