#pragma once

#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <functional>

class DesktopItemInfo;
class QDrag;
class QMimeData;

// Base of every icon and tile on a desktop page: ties the widget to its entry and lets the
// teacher pick it up with the left button (a move-drag with a faded picture of the tile).
class BaseItemView : public QWidget
{
    Q_OBJECT
public:
    BaseItemView(QWidget *parent, DesktopItemInfo *info);

    DesktopItemInfo *getDesktopItemInfo() const { return desktopItemInfo; }

    // The faded picture of a tile (192/255 opacity) at the given device-pixel ratio.
    static QPixmap dragPicture(QWidget *tile, qreal ratio);
    // The data of a tile drag: the entry's icon (always set, also when null) and the mime text.
    static QMimeData *dragMimeData(const DesktopItemInfo *info, const QSize &logicalPicture, const QPoint &press,
                                   int index = -1);

    // Runs a prepared drag; the default runs QDrag::exec(Qt::MoveAction). Tests replace it, since
    // a real drag waits for the pointer inside a nested loop.
    using DragRunner = std::function<void(QDrag *drag)>;
    static void setDragRunner(const DragRunner &runner);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

    // True when the current press turned into a drag; cleared by the next left press.
    bool dragStarted() const { return m_dragStarted; }

    DesktopItemInfo *desktopItemInfo = nullptr;
    QPoint pressPoint;

private:
    void startDrag();

    bool m_dragStarted = false;
};
