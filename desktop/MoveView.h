#pragma once

#include "tiles/TileLayout.h"

#include <QPoint>
#include <QWidget>

class QLabel;

// The handle that drags the frameless window while it has its reduced size: it reports each step
// of the drag as a pixel offset.
class MoveView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MoveView)
public:
    static constexpr QSize DesignSize{100, 100};

    explicit MoveView(QWidget *parent = nullptr);

    QLabel *moveLabel() const { return lbMove; }

Q_SIGNALS:
    void signalMoveWindow(int dx, int dy);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();

    QLabel *lbMove = nullptr;
    TileLayout::Children m_children;
    float xScale = 1.0f;
    float yScale = 1.0f;
    bool dragging = false;
    QPoint lastPosition;
};
