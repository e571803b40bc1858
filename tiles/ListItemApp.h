#pragma once

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>

class DesktopItemInfo;
class QDrag;
class QLabel;
class QPushButton;

// One entry of the app panel: icon, two-line name and an add/delete button that asks the panel
// (and through it the desktop); the entry can also be dragged onto the desktop.
class ListItemApp final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListItemApp)

public:
    static constexpr int kDesignWidth = 190;
    static constexpr int kDesignHeight = 255;

    ListItemApp(QWidget *parent, DesktopItemInfo *desktopItemInfo, bool added, int index);

    void setAdded(bool added);
    bool isAdded() const { return addedToDesktop; }
    int getRowIndex() const { return rowIndex; }
    DesktopItemInfo *getDesktopItemInfo() const { return desktopItemInfo; }
    QPushButton *opButton() const { return btnOp; }
    QString shownName() const;
    // The faded picture a drag carries: the kind's sketch for the content tiles, else the row
    // without its button.
    QPixmap dragPicture(qreal ratio);
    static QString sketchFor(int type);

    using DragRunner = std::function<void(QDrag *drag)>;
    static void setDragRunner(const DragRunner &runner);

Q_SIGNALS:
    bool signalListItemAdded(DesktopItemInfo *desktopItemInfo);
    bool signalListItemDeleted(DesktopItemInfo *desktopItemInfo);

public Q_SLOTS:
    void on_btnOp_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void startDrag();

    QLabel *tlItemIcon = nullptr;
    QLabel *tlItemName = nullptr;
    QPushButton *btnOp = nullptr;
    QList<QWidget *> scaledWidgets;
    QList<QRect> designRects;
    float xScale = 1.0f;
    float yScale = 1.0f;
    bool addedToDesktop = false;
    DesktopItemInfo *desktopItemInfo = nullptr;
    QPoint pressPos;
    int rowIndex = -1;
};
