#pragma once

#include "desktop/PageChange.h"

#include <QList>
#include <QObject>

class BaseItemView;
class DesktopWindow;
class PageItemInfo;

// The signed-in desktop's page operations: each change goes to the store as one transaction
// first, and only then do pages and tiles leave or move on screen.
class DesktopPageOps final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopPageOps)
public:
    explicit DesktopPageOps(DesktopWindow *window);

    // Pages no tile would be left on once `leaving` has gone.
    QList<int> pagesLeftEmpty(const QList<BaseItemView *> &leaving) const;
    void dropPages(const QList<int> &removed, const QList<PageChange::Move> &moves);
    void removeEmptyPages();
    bool deletePage(int index);
    bool swapPages(int a, int b);
    QList<PageItemInfo *> pageThumbnails(QObject *parent) const;
    // The page manager's delete: asks first, then deletes that page.
    void onPageItemDelete(int position);

private:
    DesktopWindow *w;
};
