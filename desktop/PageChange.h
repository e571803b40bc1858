#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class DataBase;
class DesktopItemInfo;

// The store's side of one page operation (a page deleted, emptied pages pruned, two pages
// swapped). The window works the change out first, writes it here in one transaction and only
// then changes its widgets, so a failed write leaves both the teacher's file and the window
// as they were.
class PageChange
{
public:
    struct Move
    {
        qint64 id;
        int x;
        int y;
        int page;
    };

    // Emptied pages (indices, highest first) pruned from pageCount pages: every remaining tile
    // below a removed page moves down, and the removed pages' rows go.
    static PageChange pruning(const QList<int> &removed, int pageCount, const QList<qint64> &pageIds,
                              const QList<const DesktopItemInfo *> &staying);

    void deleteItem(qint64 id) { m_deletedItems.append(id); }
    void move(const Move &m) { m_moves.append(m); }
    // The page rows are written anew in this order.
    void rewritePages(const QList<qint64> &ids, const QStringList &names);

    const QList<Move> &moves() const { return m_moves; }
    const QList<qint64> &deletedPages() const { return m_deletedPages; }
    bool isEmpty() const;

    // All of it or nothing: false (the store rolled back) when any write fails. A closed store
    // has no file to keep in step, so there is nothing to refuse.
    bool commit(DataBase *db) const;

private:
    QList<qint64> m_deletedItems;
    QList<Move> m_moves;
    QList<qint64> m_deletedPages;
    bool m_rewrite = false;
    QList<qint64> m_pageIds;
    QStringList m_pageNames;
};
