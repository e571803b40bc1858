/*
 * Deletes, swaps, prunes and pictures the pages of a DesktopWindow, working directly on the
 * window's lists and keeping no state of its own. A change is described as a PageChange and
 * committed to the store; if the commit fails, the window is left as it was. After a commit,
 * dropPages() or the swap loop brings the page widgets, the parallel id, name and rectangle lists,
 * and the tiles' page numbers into line. Page numbers are positions in the page list, so removing
 * one renumbers those behind it.
 */
#include "desktop/DesktopPageOps.h"

#include "core/DataBase.h"
#include "core/DesktopItemInfo.h"
#include "core/PageItemInfo.h"
#include "core/PublicUtils.h"
#include "core/ui/PublicDialog.h"
#include "desktop/DesktopGrid.h"
#include "desktop/DesktopWindow.h"
#include "desktop/SmoothStackedWidget.h"
#include "tiles/BaseItemView.h"
#include "tiles/LumoraEnum.h"
#include "tiles/WelcomeWordView.h"

#include <QFrame>
#include <QPixmap>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>

// The window is also the QObject parent, so this object goes with it and w stays valid throughout.
DesktopPageOps::DesktopPageOps(DesktopWindow *window) : QObject(window), w(window) {}

QList<int> DesktopPageOps::pagesLeftEmpty(const QList<BaseItemView *> &leaving) const
{
    // Holds one entry per staying tile, so a page with several tiles appears several times.
    QList<int> occupied;
    for (BaseItemView *tile : w->userTiles)
        if (!leaving.contains(tile))
            occupied.append(tile->getDesktopItemInfo()->getPage());
    // Signed-out tiles still on a page keep it.
    for (int i = 0; i < w->pages.size(); ++i) {
        QWidget *viewport = w->pages.at(i)->viewport();
        for (const BaseItemView *tile : w->loggedOutTiles)
            if (tile->parentWidget() == viewport)
                occupied.append(i);
    }
    return DesktopGrid::emptyPages(occupied, w->pages.size());
}

// Each index applies to the list as earlier removals left it, so the highest must come first: with
// {3, 1}, taking 3 leaves page 1 in place, while taking 1 first would make 3 mean the former page
// 4.
void DesktopPageOps::dropPages(const QList<int> &removed, const QList<PageChange::Move> &moves)
{
    // Removed pages are only collected here. Deleting a widget deletes its children, so the pages
    // must outlive the step that places the tiles again.
    QList<QTableWidget *> gone;
    for (int i : removed) {
        gone.append(w->pages.at(i));
        w->pageStack->removePage(w->pages.at(i));
        w->pages.removeAt(i);
        w->pageRects.removeAt(i);
        // The id and name lists can be shorter than the page list, for pages without a stored row.
        if (i < w->pageIds.size())
            w->pageIds.removeAt(i);
        if (i < w->pageNames.size())
            w->pageNames.removeAt(i);
    }
    // Moves are matched by record id; a tile without one keeps its page number.
    for (BaseItemView *tile : qAsConst(w->userTiles)) {
        DesktopItemInfo *info = tile->getDesktopItemInfo();
        for (const PageChange::Move &m : moves)
            if (m.id == info->getId())
                info->setPage(m.page);
    }
    for (BaseItemView *tile : qAsConst(w->userTiles))
        w->applyTileGeometry(tile);
    qDeleteAll(gone);
    if (!removed.isEmpty())
        w->pageStack->updateDotOrigin();
}

void DesktopPageOps::removeEmptyPages()
{
    const QList<int> removed = pagesLeftEmpty({});
    if (removed.isEmpty())
        return;
    QList<const DesktopItemInfo *> staying;
    for (const BaseItemView *tile : qAsConst(w->userTiles))
        staying.append(tile->getDesktopItemInfo());
    const PageChange change = PageChange::pruning(removed, w->pages.size(), w->pageIds, staying);
    // The store keeps the w->pages when it cannot drop them, and so does the window.
    if (!change.commit(DataBase::getInstance()))
        return;
    dropPages(removed, change.moves());
}

bool DesktopPageOps::deletePage(int index)
{
    // The last remaining page cannot be deleted.
    if (index < 0 || index >= w->pages.size() || w->pages.size() == 1)
        return false;
    QList<BaseItemView *> leaving;
    QList<const DesktopItemInfo *> staying;
    for (BaseItemView *tile : qAsConst(w->userTiles)) {
        if (tile->getDesktopItemInfo()->getPage() == index)
            leaving.append(tile);
        else
            staying.append(tile->getDesktopItemInfo());
    }
    // Tiles, emptied w->pages and moves go to the store together; only then does anything leave
    // the window or go to the recycle bin.
    const QList<int> removed = pagesLeftEmpty(leaving);
    // Only staying tiles are offered for renumbering; the leaving ones are added as deletions to
    // the same change.
    PageChange change = PageChange::pruning(removed, w->pages.size(), w->pageIds, staying);
    for (const BaseItemView *tile : qAsConst(leaving))
        change.deleteItem(tile->getDesktopItemInfo()->getId());
    if (!change.commit(DataBase::getInstance()))
        return false;
    // Runs backwards so that removing an entry does not shift those still to be visited.
    for (int i = w->userTiles.size() - 1; i >= 0; --i) {
        BaseItemView *tile = w->userTiles.at(i);
        if (!leaving.contains(tile))
            continue;
        const DesktopItemInfo *info = tile->getDesktopItemInfo();
        // The tile leaves the list before the signal, so listeners get a list without it, and it
        // is deleted only after they and the two shortcut pointers have let go.
        w->userTiles.removeAt(i);
        if (info->getType() == LumoraEnum::DesktopFile && !info->getPath().isEmpty())
            PublicUtils::recycleFiles({info->getPath()});
        // The app panel holds pointers to the tiles: it must learn of each one that goes.
        Q_EMIT w->signalDesktopItemDeleted(w->userTiles, -1);
        if (tile == w->welcomeView)
            w->welcomeView = nullptr;
        if (tile == w->selectedTile)
            w->selectedTile = nullptr;
        tile->setParent(nullptr);
        delete tile;
    }
    dropPages(removed, change.moves());
    return true;
}

bool DesktopPageOps::swapPages(int a, int b)
{
    const int n = w->pages.size();
    if (a < 0 || b < 0 || a >= n || b >= n || a == b)
        return false;
    // The page widgets stay where they are and the tiles trade places: swapping 0 and 2 gives a
    // tile on page 0 the page number 2 at the same x and y.
    PageChange change;
    for (const BaseItemView *tile : qAsConst(w->userTiles)) {
        const DesktopItemInfo *info = tile->getDesktopItemInfo();
        if (info->getPage() == a || info->getPage() == b)
            change.move({info->getId(), info->getX(), info->getY(), info->getPage() == a ? b : a});
    }
    // Ids and names are swapped in copies, so a failed commit leaves the window's lists untouched.
    QList<qint64> ids = w->pageIds;
    QStringList names = w->pageNames;
    if (a < ids.size() && b < ids.size())
        ids.swapItemsAt(a, b);
    if (a < names.size() && b < names.size())
        names.swapItemsAt(a, b);
    // Page rows are pairs of id and name, so they are rewritten only when the lists match in
    // length.
    if (ids.size() == names.size())
        change.rewritePages(ids, names);
    if (!change.commit(DataBase::getInstance()))
        return false;
    w->pageIds = ids;
    w->pageNames = names;
    for (BaseItemView *tile : qAsConst(w->userTiles)) {
        DesktopItemInfo *info = tile->getDesktopItemInfo();
        for (const PageChange::Move &m : change.moves())
            if (m.id == info->getId()) {
                info->setPage(m.page);
                w->applyTileGeometry(tile);
            }
    }
    return true;
}

QList<PageItemInfo *> DesktopPageOps::pageThumbnails(QObject *parent) const
{
    const qreal ratio = w->devicePixelRatioF();
    // The thumbnail box scales with the desktop: at a scale of 0.5 on both axes it is 244 by 133.
    const QSize box(int(w->xScale * 488), int(w->yScale * 266));
    auto picture = [ratio, box](QWidget *w) {
        // The picture is rendered in device pixels: a widget 1000 wide at ratio 1.5 needs 1500
        // pixels to stay sharp.
        QPixmap pixmap(QSize(qRound(w->width() * ratio), qRound(w->height() * ratio)));
        pixmap.setDevicePixelRatio(ratio);
        // Transparent where the page paints nothing, so the page picture can be laid over the
        // background picture.
        pixmap.fill(Qt::transparent);
        w->render(&pixmap, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        return pixmap.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    };
    const QPixmap background = picture(w->frame);
    QList<PageItemInfo *> out;
    for (int i = 0; i < w->pages.size(); ++i) {
        auto *item = new PageItemInfo(parent);
        item->setIndex(i);
        if (i < w->pageNames.size())
            item->setPageName(w->pageNames.at(i));
        item->setBackgroundPixmap(background);
        item->setPagePixmap(picture(w->pages.at(i)));
        out.append(item);
    }
    return out;
}

void DesktopPageOps::onPageItemDelete(int position)
{
    // A dialog per request: its answer can only ever delete the page it was asked about, and one
    // closed any way (Escape, the window's close) is dropped with it.
    delete w->pageDeleteDialog;
    auto *dialog = new PublicDialog;
    w->pageDeleteDialog = dialog;
    dialog->setWindowModality(Qt::ApplicationModal);
    // Cancel and rejection may both arrive for one dialog, and a newer request may have deleted
    // it. The guarded pointer makes a late call harmless, and the member is cleared only while it
    // still names this dialog.
    auto drop = [this, dialog = QPointer<PublicDialog>(dialog)] {
        if (!dialog)
            return;
        if (w->pageDeleteDialog == dialog)
            w->pageDeleteDialog = nullptr;
        dialog->deleteLater();
    };
    connect(dialog, &PublicDialog::signalDialogCancel, this, drop);
    connect(dialog, &QDialog::rejected, this, drop);
    connect(dialog, &PublicDialog::signalDialogConfirm, this, [this, dialog, drop, position] {
        // After a confirmation, the dialog's later cancel or rejected signal must not run drop()
        // ahead of the deletion.
        dialog->disconnect(this);
        // Waits for the event loop, so the page is deleted after the dialog's own signal handling
        // has returned.
        QTimer::singleShot(0, this, [this, drop, position] {
            deletePage(position);
            drop();
        });
    });
    dialog->setContent(QStringLiteral("删除桌面的同时，将会删除桌面上的全部内容"));
    dialog->showOnScreen(QStringLiteral("确定删除该桌面？"));
}
