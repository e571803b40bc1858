#pragma once

#include "tiles/PageAutoScroll.h"

#include <QListWidget>
#include <QTimer>
#include <functional>

class QDrag;
class QThread;

// The auto-scroll clock of a page drag; it lives in a thread of its own.
class MyTimer final : public QTimer
{
    Q_OBJECT
public:
    MyTimer() { setTimerType(Qt::PreciseTimer); }
public Q_SLOTS:
    void getInterval(int value) { setInterval(value); }
    void beginTimer() { start(10); }
    void stopTimer() { stop(); }
};

// The page manager's list: a row dropped on another swaps the two; near the top or bottom edge
// a dragged row scrolls the list.
class PageListWidget final : public QListWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageListWidget)

public:
    explicit PageListWidget(QWidget *parent = nullptr);
    ~PageListWidget() override;

    // Swaps the contents of two rows (each keeps its number) and reports it.
    void swapRows(int row1, int row2);
    // One auto-scroll tick with the pointer at y in the list.
    void doAutoScrollAt(int y);
    const PageAutoScroll &autoScroll() const { return scroll; }
    bool isTimerRunning() const;

    using DragRunner = std::function<void(QDrag *drag)>;
    static void setDragRunner(const DragRunner &runner);

Q_SIGNALS:
    void exceptedValue(int value);
    void Interval(int interval);
    void beginDrag();
    void endDrag();
    void changeItem(int row1, int row2);

public Q_SLOTS:
    void doAutoScroll();
    void getScrollBarValue(int value) { scroll.scrollValue = value; }
    void getscrollBarRange(int min, int max)
    {
        Q_UNUSED(min)
        scroll.scrollMax = max;
    }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QPoint listPressPoint;
    bool rowDragArmed = false;
    PageAutoScroll scroll;
    QThread *timerThread = nullptr;
    MyTimer *timer = nullptr;
    QWidget *dragRowWidget = nullptr;
    QListWidgetItem *dragRowItem = nullptr;
};
