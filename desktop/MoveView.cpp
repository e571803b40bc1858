/*
 * Turns a drag on the handle into pixel steps: a press stores the global position, and each move
 * and the final release emit the offset since the last one, so the steps add up to the whole drag.
 */
#include "desktop/MoveView.h"

#include <QLabel>
#include <QMouseEvent>

MoveView::MoveView(QWidget *parent) : QWidget(parent)
{
    setupUi();
    // The label must exist by now, so this follows setupUi.
    m_children.record(lbMove);
}

void MoveView::setupUi()
{
    setObjectName(QStringLiteral("MoveView"));
    setWindowTitle(QStringLiteral("Form"));
    resize(DesignSize);
    lbMove = new QLabel(this);
    lbMove->setObjectName(QStringLiteral("lbMove"));
    lbMove->setGeometry(0, 0, 100, 100);
    lbMove->setStyleSheet(QStringLiteral("border-image: url(:/res/image/btn_move_normal.png);"));
}

void MoveView::mousePressEvent(QMouseEvent *event)
{
    dragging = true;
    // Global coordinates, because local ones would shift along with a window that follows the
    // steps.
    lastPosition = event->globalPos();
}

void MoveView::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging)
        return;
    const QPoint d = event->globalPos() - lastPosition;
    lastPosition = event->globalPos();
    Q_EMIT signalMoveWindow(d.x(), d.y());
}

void MoveView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!dragging)
        return;
    const QPoint d = event->globalPos() - lastPosition;
    dragging = false;
    Q_EMIT signalMoveWindow(d.x(), d.y());
}

void MoveView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_children.apply(size(), DesignSize, xScale, yScale);
}
