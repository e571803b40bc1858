/*
 * Turns a left press followed by a long enough move into a drag of the tile. The press handler
 * stores pressPoint, the move handler measures from it, and startDrag builds the picture and the
 * mime data and hands the QDrag to a runner. That runner is one static object shared by all tiles,
 * so replacing it changes the drags of each of them.
 */
#include "tiles/BaseItemView.h"

#include "core/DesktopItemInfo.h"
#include "tiles/DesktopItemMimeText.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <cmath>

namespace
{
BaseItemView::DragRunner &dragRunner()
{
    static BaseItemView::DragRunner runner = [](QDrag *drag) { drag->exec(Qt::MoveAction); };
    return runner;
}
} // namespace

BaseItemView::BaseItemView(QWidget *parent, DesktopItemInfo *info) : QWidget(parent), desktopItemInfo(info) {}

void BaseItemView::setDragRunner(const DragRunner &runner)
{
    // An empty runner brings the default back; storing it as it is would make the next drag throw
    // std::bad_function_call.
    dragRunner() = runner ? runner : [](QDrag *drag) { drag->exec(Qt::MoveAction); };
}

QPixmap BaseItemView::dragPicture(QWidget *tile, qreal ratio)
{
    const QSize pixels(int(std::lround(tile->width() * ratio)), int(std::lround(tile->height() * ratio)));
    QPixmap face(pixels);
    face.setDevicePixelRatio(ratio);
    face.fill(Qt::transparent);
    tile->render(&face, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);

    // Same ratio as the face, so the drag shows at the tile's own size on any screen.
    QPixmap faded(pixels);
    faded.setDevicePixelRatio(ratio);
    faded.fill(Qt::transparent);
    QPainter p(&faded);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawPixmap(0, 0, face);
    // DestinationIn keeps the colours of the face and multiplies its alpha by 192/255: an opaque
    // pixel ends at 192, a transparent one stays at 0, so rounded corners remain clear.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.fillRect(QRectF(QPointF(0, 0), QSizeF(pixels) / ratio), QColor(0, 0, 0, 192));
    p.end();
    return faded;
}

QMimeData *BaseItemView::dragMimeData(const DesktopItemInfo *info, const QSize &logicalPicture, const QPoint &press,
                                      int index)
{
    auto *mime = new QMimeData;
    mime->setImageData(info->getIcon());
    DesktopItemMimeText text;
    text.type = info->getType();
    const QPoint d = DesktopItemMimeText::centreOffset(logicalPicture, press);
    text.dx = d.x();
    text.dy = d.y();
    text.name = info->getName();
    text.path = info->getPath();
    text.index = index;
    mime->setText(text.toText());
    DesktopItemMimeText::markOwn(mime);
    return mime;
}

void BaseItemView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressPoint = event->pos();
        m_dragStarted = false;
    }
    QWidget::mousePressEvent(event);
}

void BaseItemView::mouseReleaseEvent(QMouseEvent *event)
{
    // The press handler on purpose: it leaves the release unaccepted for the page below.
    QWidget::mousePressEvent(event);
}

void BaseItemView::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton) && desktopItemInfo) {
        const QPoint d = event->pos() - pressPoint;
        if (d.manhattanLength() > QApplication::startDragDistance())
            startDrag();
    }
    QWidget::mouseMoveEvent(event);
}

void BaseItemView::startDrag()
{
    // windowHandle() is null until the window has a native counterpart; the widget's own ratio
    // stands in then.
    QWindow *handle = window()->windowHandle();
    const qreal ratio = handle ? handle->devicePixelRatio() : devicePixelRatioF();
    const QPixmap picture = dragPicture(this, ratio);
    const QSize logical = (QSizeF(picture.size()) / ratio).toSize();

    auto *drag = new QDrag(this);
    drag->setMimeData(dragMimeData(desktopItemInfo, logical, pressPoint));
    drag->setHotSpot(pressPoint);
    drag->setPixmap(picture);
    // Set before the runner is called, because QDrag::exec returns only when the drag is over and
    // handlers running meanwhile must already see the flag.
    m_dragStarted = true;
    dragRunner()(drag);
    drag->deleteLater();
}
