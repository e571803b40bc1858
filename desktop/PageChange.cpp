/*
 * Gathers the deletions, moves and page rows of one operation and writes them together. pruning
 * derives a change from the removed page indices, other changes are put together call by call, and
 * commit runs the writes in a fixed order and stops at the first that fails.
 */
#include "desktop/PageChange.h"

#include "core/DataBase.h"
#include "core/DesktopItemInfo.h"
#include "desktop/DesktopGrid.h"

PageChange PageChange::pruning(const QList<int> &removed, int pageCount, const QList<qint64> &pageIds,
                               const QList<const DesktopItemInfo *> &staying)
{
    PageChange change;
    for (int i : removed)
        if (i < pageIds.size())
            change.m_deletedPages.append(pageIds.at(i));
    for (const DesktopItemInfo *info : staying) {
        const int page = DesktopGrid::pageAfterRemoval(info->getPage(), removed, pageCount);
        // Tiles whose page number stays the same cost no write.
        if (page != info->getPage())
            change.m_moves.append({info->getId(), info->getX(), info->getY(), page});
    }
    return change;
}

void PageChange::rewritePages(const QList<qint64> &ids, const QStringList &names)
{
    m_rewrite = true;
    m_pageIds = ids;
    m_pageNames = names;
}

bool PageChange::isEmpty() const
{
    // The flag counts by itself, since a rewrite with an empty page list is still a change.
    return m_deletedItems.isEmpty() && m_moves.isEmpty() && m_deletedPages.isEmpty() && !m_rewrite;
}

bool PageChange::commit(DataBase *db) const
{
    if (!db->isOpen())
        return true;
    if (isEmpty())
        return true;
    if (!db->beginTransaction())
        return false;
    bool ok = true;
    for (int i = 0; ok && i < m_deletedItems.size(); ++i)
        ok = db->deleteDesktopItem(m_deletedItems.at(i));
    for (int i = 0; ok && i < m_moves.size(); ++i) {
        const Move &m = m_moves.at(i);
        ok = db->updateDesktopItemPosition(m.id, m.x, m.y, m.page);
    }
    for (int i = 0; ok && i < m_deletedPages.size(); ++i)
        ok = db->deletePage(m_deletedPages.at(i));
    if (ok && m_rewrite)
        ok = db->replacePages(m_pageIds, m_pageNames);
    if (ok && db->commitTransaction())
        return true;
    // Reached after a failed write and also when the commit itself fails.
    db->rollbackTransaction();
    return false;
}
