/*
 * Runs the dragging of page rows and the scrolling that goes with it. A mouse press arms the drag,
 * a long enough move starts it, and entering the list starts a timer in a second thread. Each
 * timeout comes back to this widget, which asks the scroll state for a new value and emits it. A
 * drop swaps the contents of two rows, and the timer is stopped by endDrag.
 */
#include "tiles/PageListWidget.h"

#include "tiles/BaseItemView.h"
#include "tiles/PageManagerItemView.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QThread>
#include <QWindow>

namespace
{
// One runner shared by all lists, created on first use; setDragRunner() replaces it through this
// reference.
PageListWidget::DragRunner &dragRunner()
{
    static PageListWidget::DragRunner runner = [](QDrag *drag) { drag->exec(Qt::MoveAction); };
    return runner;
}
const QString kPageExchange = QStringLiteral("PageExchange");
} // namespace

PageListWidget::PageListWidget(QWidget *parent) : QListWidget(parent)
{
    setAcceptDrops(true);
    // The timer has no parent because Qt refuses to move an object with a parent to another
    // thread.
    timer = new MyTimer;
    timerThread = new QThread;
    timer->moveToThread(timerThread);
    // A QTimer may only be started and stopped in its own thread. These connections cross threads,
    // so Qt queues the calls there, and queues the timeout back to this widget's thread.
    connect(this, &PageListWidget::beginDrag, timer, &MyTimer::beginTimer);
    connect(this, &PageListWidget::endDrag, timer, &MyTimer::stopTimer);
    connect(this, &PageListWidget::Interval, timer, &MyTimer::getInterval);
    connect(timer, &QTimer::timeout, this, &PageListWidget::doAutoScroll);
    connect(timerThread, &QThread::finished, timer, &QObject::deleteLater);
    timerThread->start(QThread::InheritPriority);
}

PageListWidget::~PageListWidget()
{
    // The thread must have finished before its object is deleted. The timer goes with it, through
    // deleteLater on finished.
    timerThread->requestInterruption();
    timerThread->quit();
    timerThread->wait();
    delete timerThread;
}

bool PageListWidget::isTimerRunning() const
{
    bool active = false;
    // Reads the state in the timer's thread and waits for the answer, which makes the captured
    // local variable valid throughout. Calling this from the timer's own thread would deadlock.
    QMetaObject::invokeMethod(
        timer, [this, &active] { active = timer->isActive(); }, Qt::BlockingQueuedConnection);
    return active;
}

void PageListWidget::setDragRunner(const DragRunner &runner)
{
    dragRunner() = runner ? runner : [](QDrag *drag) { drag->exec(Qt::MoveAction); };
}

void PageListWidget::swapRows(int row1, int row2)
{
    // Rows without a page view, or the same row twice, change nothing and emit nothing.
    auto *a = qobject_cast<PageManagerItemView *>(itemWidget(item(row1)));
    auto *b = qobject_cast<PageManagerItemView *>(itemWidget(item(row2)));
    if (!a || !b || a == b)
        return;
    // The first row's contents are saved before they are overwritten. Items, widgets and page
    // indexes stay in place.
    const QString name = a->getPageName();
    const QPixmap page = a->getPagePixmap();
    const QPixmap background = a->getBackgroundPixmap();
    a->setPageName(b->getPageName());
    a->setPagePixmap(b->getPagePixmap());
    a->setBackgroundPixmap(b->getBackgroundPixmap());
    b->setPageName(name);
    b->setPagePixmap(page);
    b->setBackgroundPixmap(background);
    Q_EMIT changeItem(row1, row2);
}

void PageListWidget::doAutoScroll()
{
    doAutoScrollAt(mapFromGlobal(QCursor::pos()).y());
}

void PageListWidget::doAutoScrollAt(int y)
{
    // The value is only announced here; scrollValue changes when the scroll bar reports back
    // through getScrollBarValue().
    if (const auto value = scroll.tick(y, height()))
        Q_EMIT exceptedValue(*value);
}

void PageListWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        listPressPoint = event->pos();
        rowDragArmed = true;
    }
    QListWidget::mousePressEvent(event);
}

void PageListWidget::mouseReleaseEvent(QMouseEvent *event)
{
    rowDragArmed = false;
    QListWidget::mouseReleaseEvent(event);
}

void PageListWidget::mouseMoveEvent(QMouseEvent *event)
{
    QListWidgetItem *under = itemAt(listPressPoint);
    if ((event->buttons() & Qt::LeftButton) && rowDragArmed && under &&
        (event->pos() - listPressPoint).manhattanLength() > QApplication::startDragDistance()) {
        dragRowItem = under;
        dragRowWidget = itemWidget(under);
        auto *row = qobject_cast<PageManagerItemView *>(dragRowWidget);
        if (row) {
            QWindow *handle = row->window()->windowHandle();
            const qreal ratio = handle ? handle->devicePixelRatio() : row->devicePixelRatioF();
            const QPixmap picture = BaseItemView::dragPicture(row, ratio);
            // The picture's size is in device pixels. At ratio 2, 1000 x 680 becomes 500 x 340,
            // which puts the hot spot at (250, 85).
            const QSize logical = (QSizeF(picture.size()) / ratio).toSize();
            auto *mime = new QMimeData;
            mime->setImageData(row->getPagePixmap());
            mime->setText(kPageExchange);
            auto *drag = new QDrag(this);
            drag->setMimeData(mime);
            drag->setPixmap(picture);
            drag->setHotSpot(QPoint(logical.width() / 2, logical.height() / 4));
            // The default runner blocks until the drag ends, and the drag and drop events below
            // arrive meanwhile. rowDragArmed must stay true until then, as they refuse a drag
            // without it.
            dragRunner()(drag);
            drag->deleteLater();
            // However the drag ended (dropped outside, Escape), the edge scroll stops.
            rowDragArmed = false;
            Q_EMIT endDrag();
        }
    }
    QListWidget::mouseMoveEvent(event);
}

void PageListWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (!rowDragArmed || event->source() != this) {
        event->ignore();
        return;
    }
    Q_EMIT beginDrag();
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void PageListWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (!rowDragArmed || event->source() != this) {
        event->ignore();
        return;
    }
    // Until the limit is reached the timer keeps its 10 ms start interval, so scrolling begins
    // after about 20 x 10 = 200 ms in a zone.
    if (scroll.edgeTicks >= PageAutoScroll::edgeTickLimit)
        if (const auto ms = PageAutoScroll::interval(event->pos().y(), height()))
            Q_EMIT Interval(*ms);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void PageListWidget::dropEvent(QDropEvent *event)
{
    QListWidgetItem *target = itemAt(event->pos());
    // Refuses a drop on empty space, on the dragged row itself, or from another source.
    if (!rowDragArmed || !target || target == dragRowItem || event->source() != this || !dragRowItem) {
        event->ignore();
        return;
    }
    rowDragArmed = false;
    Q_EMIT endDrag();
    swapRows(row(dragRowItem), row(target));
    event->setDropAction(Qt::MoveAction);
    event->accept();
}
