/*
 * Lists entries whose widgets are made only when needed and lets them be dragged in, out and
 * around. A row first owns its entry; when it comes into view, or is pressed or dropped on,
 * makeWidget hands the entry to a new widget and announces it. A left press remembers the item and
 * widget, a long enough move turns them into a drag, and a drop in this view runs while that drag
 * is still waiting. The remembered item is therefore cleared on every path that removes rows, so
 * it never points to a deleted one.
 */
#include "filemanager/QMyListWidget.h"

#include "core/DirInfo.h"
#include "core/LocalPathText.h"
#include "filemanager/FileEntryRules.h"
#include "filemanager/ItemDirFileIcon.h"
#include "filemanager/SortListWidgetItem.h"
#include "tiles/DesktopItemMimeText.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {
// A tile dragged from this program's desktop; only kind 1 (a file in the desktop folder) is taken.
std::optional<DesktopItemMimeText> desktopTile(const QMimeData *data)
{
    return DesktopItemMimeText::fromMimeData(data);
}
bool isFileTile(const DesktopItemMimeText &tile)
{
    return tile.type == 1;
}

// A row keeps its entry's board path as its text, for drags and lookups; the entry widget shows
// the name, so the row itself draws no text (a selected row would draw it in white otherwise).
class NoTextDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base class fills in the text from the index, so it can only be cleared afterwards.
        // Only this drawing option changes; the item keeps its path.
        QStyledItemDelegate::initStyleOption(option, index);
        option->text.clear();
        option->features &= ~QStyleOptionViewItem::HasDisplay;
    }
};
} // namespace

QMyListWidget::QMyListWidget(QWidget *parent) : QListWidget(parent)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // The view does not take ownership of a delegate, so the parent is what frees it.
    setItemDelegate(new NoTextDelegate(this));
}

// Rows already present get the new size, but widgets already made keep the list type they were
// built with. Set the look before filling the list.
void QMyListWidget::setEntryLook(const QString &listType, const QSize &size)
{
    m_listType = listType;
    m_entrySize = size;
    for (int i = 0; i < count(); ++i)
        item(i)->setSizeHint(size);
}

// A null info gives a row with empty text and nothing pending, so entryWidget returns null for it
// and it cannot be dragged.
SortListWidgetItem *QMyListWidget::appendEntry(DirInfo *info, int position)
{
    auto *item = new SortListWidgetItem;
    item->setText(info ? info->getPath() : QString());
    item->setForeground(QColor(0, 0, 0, 0));
    item->setSizeHint(m_entrySize);
    item->setPending(info, position);
    addItem(item);
    return item;
}

ItemDirFileIcon *QMyListWidget::makeWidget(SortListWidgetItem *item)
{
    // takePending leaves the row empty, so an entry has one owner at a time and this must run once
    // per row. The item must already be in the list, or the widget cannot be attached to it.
    auto *entry = new ItemDirFileIcon(nullptr, item->takePending(), item->position(), m_listType);
    setItemWidget(item, entry);
    m_made.append(entry);
    Q_EMIT entryMade(entry);
    return entry;
}

ItemDirFileIcon *QMyListWidget::entryWidget(QListWidgetItem *item)
{
    if (!item)
        return nullptr;
    if (auto *w = qobject_cast<ItemDirFileIcon *>(itemWidget(item)))
        return w;
    // List items are not QObjects, so qobject_cast does not work on them. A plain item, or one
    // with nothing pending, gives null.
    auto *sortItem = dynamic_cast<SortListWidgetItem *>(item);
    return sortItem && sortItem->pending() ? makeWidget(sortItem) : nullptr;
}

ItemDirFileIcon *QMyListWidget::entryAt(int row)
{
    return entryWidget(item(row));
}

// The entry lives in the widget once that is made and in the row before, so both places are tried.
// Scanning a long list this way creates no widgets.
const DirInfo *QMyListWidget::entryInfo(int row) const
{
    QListWidgetItem *it = item(row);
    if (!it)
        return nullptr;
    if (auto *w = qobject_cast<ItemDirFileIcon *>(itemWidget(it)))
        return w->getDirInfo();
    auto *sortItem = dynamic_cast<SortListWidgetItem *>(it);
    return sortItem ? sortItem->pending() : nullptr;
}

// entry must not be null, because itemWidget is also null for rows whose widget is not made yet.
int QMyListWidget::rowOfEntry(const ItemDirFileIcon *entry) const
{
    for (int i = 0; i < count(); ++i)
        if (itemWidget(item(i)) == entry)
            return i;
    return -1;
}

void QMyListWidget::makeVisibleEntries()
{
    // Cleared before the early return, so that a later makeLater can schedule a pass again even if
    // this one finds nothing to do.
    m_makePending = false;
    const QRect area = viewport()->rect();
    if (count() == 0 || area.isEmpty())
        return;
    // Rows share one size, so the first row in view and the rows per screen bound the scan.
    const QModelIndex first = indexAt(QPoint(1, 1));
    int row = first.isValid() ? first.row() : 0;
    for (; row < count(); ++row) {
        QListWidgetItem *it = item(row);
        const QRect r = visualItemRect(it);
        // With 70 px rows from the top of a 600 px viewport and no gaps, row 8 starts at 560 and
        // is made; row 9 starts at 630, below the bottom at 599, and ends the scan.
        if (r.top() > area.bottom())
            break;
        if (r.intersects(area) && !itemWidget(it))
            entryWidget(it);
    }
}

// Waits for the event loop, so thousands of inserts in a row lead to one pass instead of one each.
// The timer is bound to this view and is dropped with it.
void QMyListWidget::makeLater()
{
    if (m_makePending)
        return;
    m_makePending = true;
    QTimer::singleShot(0, this, &QMyListWidget::makeVisibleEntries);
}

void QMyListWidget::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QListWidget::rowsInserted(parent, start, end);
    makeLater();
}

void QMyListWidget::scrollContentsBy(int dx, int dy)
{
    QListWidget::scrollContentsBy(dx, dy);
    // Done at once, not later, so that rows scrolled into view have their widgets when the view is
    // next painted.
    makeVisibleEntries();
}

void QMyListWidget::resizeEvent(QResizeEvent *event)
{
    QListWidget::resizeEvent(event);
    makeLater();
}

void QMyListWidget::forgetEntry(QListWidgetItem *item)
{
    if (item && item == m_pressedItem) {
        m_pressedItem = nullptr;
        m_pressedWidget = nullptr;
    }
}

void QMyListWidget::deleteEntry(QListWidgetItem *item)
{
    if (!item)
        return;
    forgetEntry(item);
    // Looked up before the item is taken out, because the view cannot find a widget for an item it
    // no longer holds. Deleting the item also frees an entry still pending in it, and the pointer
    // in m_made becomes null by itself.
    QWidget *w = itemWidget(item);
    delete takeItem(row(item));
    delete w;
}

void QMyListWidget::deleteAllEntries()
{
    // clear() resets the model without announcing removed rows, so rowsAboutToBeRemoved does not
    // run and the pressed entry must be forgotten here.
    m_pressedItem = nullptr;
    m_pressedWidget = nullptr;
    // Row by row, each removal would move every row after it; a listing holds thousands.
    for (const QPointer<ItemDirFileIcon> &w : qAsConst(m_made))
        delete w.data();
    m_made.clear();
    clear();
}

void QMyListWidget::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // Covers removals that do not come through deleteEntry. The rows are still in the model at
    // this point, so item(r) still finds them.
    for (int r = start; r <= end; ++r)
        forgetEntry(item(r));
    QListWidget::rowsAboutToBeRemoved(parent, start, end);
}

void QMyListWidget::mousePressEvent(QMouseEvent *event)
{
    m_pressedItem = nullptr;
    m_pressedWidget = nullptr;
    if (event->button() == Qt::LeftButton) {
        m_pressPoint = event->pos();
        m_pressedItem = itemAt(event->pos());
        // Null for empty space, which keeps mouseMoveEvent from starting a drag there.
        m_pressedWidget = entryWidget(m_pressedItem);
    }
    QListWidget::mousePressEvent(event);
}

void QMyListWidget::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton) && m_pressedWidget && m_pressedItem
        && (event->pos() - m_pressPoint).manhattanLength() > QApplication::startDragDistance()
        && !m_pressedItem->text().isEmpty()) {
        const qreal dpr = devicePixelRatioF();
        // The picture is taken in device pixels to stay sharp: a 228 x 290 tile at a ratio of 1.5
        // gives 342 x 435.
        QPixmap shot(m_pressedWidget->size() * dpr);
        shot.setDevicePixelRatio(dpr);
        shot.fill(Qt::transparent);
        m_pressedWidget->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        QPixmap faded(shot.size());
        faded.setDevicePixelRatio(dpr);
        faded.fill(Qt::transparent);
        {
            QPainter p(&faded);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawPixmap(0, 0, shot);
            // Multiplies what is already drawn by the alpha of the fill, 192 of 255, so the
            // picture keeps its shape at about 75% opacity. The painter's block ends before the
            // pixmap is used.
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.fillRect(faded.rect(), QColor(0, 0, 0, 192));
        }
        auto *mime = new QMimeData;
        const QString path = m_pressedItem->text();
        mime->setText(path);
        mime->setData(QLatin1String(kEntryMimeType), path.toUtf8());
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        drag->setPixmap(faded);
        // Pixel sizes are turned back into logical ones: 342 x 435 gives (171, 108), and divided
        // by 1.5 that is (114, 72), the middle of the upper part.
        drag->setHotSpot(QPoint(faded.width() / 2, faded.height() / 4) / dpr);
        // Blocks in its own event loop until the drop, so dropEvent of this view may run and
        // delete the entry before it returns. An entry that another target accepted, copied or
        // moved, is removed below; a refused drag leaves it in place.
        const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction);
        // The drop may already have removed the entry (a move inside this view).
        if ((done == Qt::CopyAction || done == Qt::MoveAction) && m_pressedItem)
            deleteEntry(m_pressedItem);
        m_pressedItem = nullptr;
        m_pressedWidget = nullptr;
        return;
    }
    QListWidget::mouseMoveEvent(event);
}

bool QMyListWidget::isOwnDrag(const QMimeData *data) const
{
    // The format alone could come from another view of this class, so the path must also match the
    // entry pressed here. A true result means that both pressed pointers are set, which dropEvent
    // relies on.
    return data->hasFormat(QLatin1String(kEntryMimeType)) && m_pressedItem && m_pressedWidget
           && QString::fromUtf8(data->data(QLatin1String(kEntryMimeType))) == m_pressedItem->text();
}

// Sets the action but leaves accepting to the caller. Local files come first, then desktop tiles,
// then own entries; dropEvent tests in the same order, so keep the two in step.
bool QMyListWidget::acceptDrag(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data)
        return false;
    if (!LocalPathText::localPaths(data).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        return true;
    }
    if (const auto tile = desktopTile(data)) {
        if (!isFileTile(*tile))
            return false;
        event->setDropAction(Qt::CopyAction);
        return true;
    }
    if (data->text().isEmpty() || !isOwnDrag(data))
        return false;
    event->setDropAction(Qt::MoveAction);
    return true;
}

void QMyListWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptDrag(event))
        event->accept();
    else
        event->ignore();
}

void QMyListWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (acceptDrag(event))
        event->accept();
    else
        event->ignore();
}

void QMyListWidget::insertCopyOfPressed(int row)
{
    auto *item = new SortListWidgetItem;
    // The copy keeps its path, so it can be dragged and renamed again.
    item->setText(m_pressedWidget->getFilePath());
    item->setForeground(QColor(0, 0, 0, 0));
    item->setSizeHint(m_entrySize);
    // The old row is deleted after the drop together with its widget and entry, so the new row
    // needs an entry of its own.
    item->setPending(FileEntryRules::copyEntry(m_pressedWidget->getDirInfo()), m_pressedWidget->position());
    if (row < 0)
        addItem(item);
    else
        insertItem(row, item);
    makeWidget(item);
}

void QMyListWidget::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    QListWidgetItem *target = itemAt(event->pos());
    ItemDirFileIcon *targetWidget = entryWidget(target);
    const QString destination = targetWidget && targetWidget->isDir() ? targetWidget->getFilePath() : QString();
    const QStringList locals = LocalPathText::localPaths(data);
    const bool own = data && isOwnDrag(data);

    // Dropping an entry on itself is refused, so exec reports no action and mouseMoveEvent does
    // not delete the entry.
    if (target && target == m_pressedItem && own) {
        event->ignore();
        return;
    }
    if (!locals.isEmpty()) {
        for (const QString &p : locals)
            Q_EMIT signalCopyWinToAndroid(p, destination);
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    if (const auto tile = desktopTile(data)) {
        if (!isFileTile(*tile)) {
            event->ignore();
            return;
        }
        const QString src = tile->path;
        if (QFileInfo::exists(src))
            Q_EMIT signalCopyWinToAndroid(src, destination);
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    // Anything else is only taken when it is a drag this view started.
    if (!own) {
        event->ignore();
        return;
    }
    if (targetWidget && targetWidget->isDir()) {
        Q_EMIT signalMoveToAndroidDir(m_pressedWidget->getFilePath(), targetWidget->getFilePath());
    } else {
        // Goes in front of the target, or at the end on empty space. With A B C D, dragging D onto
        // B first gives A D B C D, and deleting the old row leaves A D B C.
        insertCopyOfPressed(target ? row(target) : -1);
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // If a receiver of the signal above has already emptied the list, the pointer is null by now
    // and deleteEntry does nothing.
    deleteEntry(m_pressedItem);
    m_pressedItem = nullptr;
    m_pressedWidget = nullptr;
}
