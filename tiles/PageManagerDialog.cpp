/*
 * Shows the desktop pages as a scrolling column of rows in a popup and passes what happens in them
 * on as signals. The constructor lays everything out in design pixels and wires list and scroll
 * bar together. showPanel() stores the scales and applies them, and setPageList() rebuilds all
 * rows using those scales. Clicks, swaps, renames and deletions come up from the list or its rows
 * and leave through this dialog's signals.
 */
#include "tiles/PageManagerDialog.h"

#include "core/PageItemInfo.h"
#include "tiles/PageListWidget.h"
#include "tiles/PageManagerItemView.h"

#include <QGroupBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QScroller>

PageManagerDialog::PageManagerDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PageManagerDialog"));
    setWindowTitle(QStringLiteral("Dialog"));
    resize(540, 927);
    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setGeometry(0, 0, 540, 927);
    groupBox->setStyleSheet(QStringLiteral("background: #000000;\nborder-radius:6px;"));
    pageList = new PageListWidget(groupBox);
    pageList->setObjectName(QStringLiteral("pageList"));
    pageList->setGeometry(20, 12, 510, 897);
    pageList->setStyleSheet(QStringLiteral("background: #00ffffff;\nborder-radius:0px;"));
    pageList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pageList->setDragDropMode(QAbstractItemView::InternalMove);

    setWindowOpacity(1);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setContentsMargins(0, 0, 0, 0);
    scaledWidgets = {groupBox, pageList};
    // designRects runs parallel to scaledWidgets and must be filled before any scaling, since
    // showPanel() computes each geometry from it.
    for (QWidget *w : qAsConst(scaledWidgets)) {
        designRects.append(w->geometry());
        w->setFocusPolicy(Qt::NoFocus);
    }
    pageList->setFrameShape(QFrame::NoFrame);
    pageList->setWrapping(true);
    pageList->setFlow(QListView::LeftToRight);
    pageList->setSpacing(0);
    QScroller::grabGesture(pageList->viewport(), QScroller::LeftMouseButtonGesture);
    pageScrollBar = new QScrollBar(Qt::Vertical, pageList);
    // These three connections form a loop. When the list asks for 101, the bar moves and reports
    // 101 back, so the next tick can ask for 102. They are made before the bar is installed, so
    // the list also hears its first range.
    connect(pageScrollBar, &QScrollBar::valueChanged, pageList, &PageListWidget::getScrollBarValue);
    connect(pageScrollBar, &QScrollBar::rangeChanged, pageList, &PageListWidget::getscrollBarRange);
    connect(pageList, &PageListWidget::exceptedValue, pageScrollBar, &QScrollBar::setValue);
    connect(pageList, &PageListWidget::changeItem, this, &PageManagerDialog::changeItem);
    connect(pageList, &QListWidget::itemClicked, this, &PageManagerDialog::on_pageList_itemClicked);
    pageList->setVerticalScrollBar(pageScrollBar);
    // Makes the bar count in pixels, so the auto-scroll's step of one moves the list by one pixel.
    pageList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

QString PageManagerDialog::scrollBarStyle() const
{
    // Each arg() fills the lowest numbered marker left, so the calls must follow the order %1 to
    // %8. At xScale 0.5 the bar is 5 pixels wide with a radius of 5 / 2 = 2.
    const int a = int(10 * xScale);
    return QStringLiteral(
               "QScrollBar:vertical{    width:%1px;    background:transparent;    margin:0px,0px,0px,0px;    "
               "padding-top:0px;    padding-bottom:0px;}QScrollBar::handle:vertical{    width:%2px;    "
               "background:#%3;    border-radius:%4px;    min-height:20;}QScrollBar::handle:vertical:hover{    "
               "width:%5px;    background:#%6;    border-radius:%7px;    min-height:20;}QScrollBar::add-line:vertical{"
               "    height:0px;width:0px;    subcontrol-position:bottom;}QScrollBar::sub-line:vertical{    "
               "height:0px;width:0px;    subcontrol-position:top;}QScrollBar::add-line:vertical:hover{    "
               "height:0px;width:0px;    subcontrol-position:bottom;}QScrollBar::sub-line:vertical:hover{    "
               "height:0px;width:0px;    subcontrol-position:top;}QScrollBar::add-page:vertical,"
               "QScrollBar::sub-page:vertical{    background:transparent;    border-radius:%8px;}")
        .arg(a)
        .arg(a)
        .arg(QStringLiteral("666666"))
        .arg(a / 2)
        .arg(a)
        .arg(QStringLiteral("666666"))
        .arg(a / 2)
        .arg(a / 2);
}

void PageManagerDialog::showPanel(int x, int y, float xs, float ys)
{
    xScale = xs;
    yScale = ys;
    // x and y are added unscaled. With both scales 0.5 and x = y = 0, the panel is 270 x 463 at
    // (156, 471), fractions being cut off.
    setFixedSize(int(540 * xScale), int(927 * yScale));
    move(int(312 * xScale + x), int(943 * yScale + y));
    for (int i = 0; i < scaledWidgets.size(); ++i) {
        const QRect &d = designRects.at(i);
        scaledWidgets.at(i)->setGeometry(int(d.x() * xScale), int(d.y() * yScale), int(d.width() * xScale),
                                         int(d.height() * yScale));
    }
    pageScrollBar->setStyleSheet(scrollBarStyle());
    show();
}

PageManagerItemView *PageManagerDialog::row(int index) const
{
    return qobject_cast<PageManagerItemView *>(pageList->itemWidget(pageList->item(index)));
}

void PageManagerDialog::setPageList(const QList<PageItemInfo *> &pages)
{
    pageList->clearSelection();
    // Runs backwards so that taking a row does not shift the ones still to come. The widget is
    // looked up before takeItem(), which detaches the item and leaves its deletion to the caller.
    for (int i = pageList->count() - 1; i >= 0; --i) {
        QListWidgetItem *item = pageList->item(i);
        QWidget *w = pageList->itemWidget(item);
        pageList->takeItem(i);
        if (w) {
            delete w;
            delete item;
        }
    }
    pageList->clear();
    for (const PageItemInfo *page : pages) {
        auto *item = new QListWidgetItem;
        // A row takes 500 of the list's 510 design pixels. That leaves 10 for the scroll bar and
        // lets the wrapping layout fit only one row per line.
        item->setSizeHint(QSize(int(500 * xScale), int(340 * yScale)));
        item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
        auto *view = new PageManagerItemView(pageList);
        connect(view, &PageManagerItemView::signalOnItemDelete, this, &PageManagerDialog::onItemDelete);
        connect(view, &PageManagerItemView::signalEditName, this, &PageManagerDialog::onItemEditName);
        // The last argument hides the delete button when there is a single page, so it cannot be
        // deleted from here.
        view->setPageInfo(page->getPageName(), page->getPagePixmap(), page->getBackgroundPixmap(), page->getIndex(),
                          pages.size() > 1);
        pageList->addItem(item);
        // The item must already be in the list, as a widget can only be attached to an item the
        // list holds.
        pageList->setItemWidget(item, view);
    }
    pageList->setCurrentRow(0);
    pageList->show();
}

void PageManagerDialog::on_pageList_itemClicked(QListWidgetItem *item)
{
    // The position sent is the row number, counted from 0.
    Q_EMIT signalOnItemClick(pageList->row(item));
}

void PageManagerDialog::onItemDelete(int position)
{
    // Only a request: the desktop asks the teacher, deletes, and sends the new list.
    Q_EMIT signalOnItemDelete(position);
}

void PageManagerDialog::changeItem(int row1, int row2)
{
    Q_EMIT signalChangePage(row1, row2);
}

void PageManagerDialog::onItemEditName(int position, const QString &name)
{
    Q_EMIT signalOnItemEditName(position, name);
}

void PageManagerDialog::mousePressEvent(QMouseEvent *event)
{
    // Keeps Qt from replaying the press that closes the popup to the widget beneath it.
    setAttribute(Qt::WA_NoMouseReplay);
    // Worked out before the base handler runs, because that handler may close the popup. Both
    // values are in screen coordinates.
    const bool outside = !geometry().contains(event->globalPos());
    QDialog::mousePressEvent(event);
    if (outside)
        Q_EMIT signalPageDialogClose();
}
