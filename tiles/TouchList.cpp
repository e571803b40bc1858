/*
 * Sets up a caller's list widget as a fixed icon grid that scrolls by dragging.
 */
#include "tiles/TouchList.h"

#include <QListWidget>
#include <QScroller>

void setUpTouchList(QListWidget *list, int spacing)
{
    list->setFrameShape(QFrame::NoFrame);
    list->setViewMode(QListView::IconMode);
    list->setFlow(QListView::LeftToRight);
    list->setWrapping(true);
    list->setSpacing(spacing);
    // Icon mode lets items be moved by default; Static pins them, so a drag scrolls the list
    // instead of rearranging it.
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QScroller::grabGesture(list->viewport(), QScroller::LeftMouseButtonGesture);
}
