#pragma once

#include "desktop/SwipeRules.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QStackedWidget>

class QAbstractScrollArea;
class QPropertyAnimation;

// The desktop pages, one at a time: a swipe drags a strip of the previous, current and next page
// that settles on a page, and a row of dots under the pages jumps to a page on a press. While a
// tile is dragged over the desktop an extra dot with a plus offers a new page.
class SmoothStackedWidget final : public QStackedWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmoothStackedWidget)
public:
    explicit SmoothStackedWidget(QWidget *parent);
    ~SmoothStackedWidget() override;

    void addPage(QAbstractScrollArea *page);
    void removePage(QAbstractScrollArea *page);
    void jumpToPage(int index);
    void updateDotOrigin();
    int dotAt(int x, int y) const;
    bool dragOverDots(int x, int y);
    void setAddDotVisible(bool shown);
    bool isAddDotVisible() const { return addDotShown; }

    int previousIndex() const { return m_previousIndex; }
    int gestureState() const { return m_state; }
    const SwipeRules::DotLayout &dotLayout() const { return m_dots; }
    QWidget *strip() const { return m_strip; }
    bool isSettling() const;

public Q_SLOTS:
    void OnSmoothAnimationFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum State { Idle = 0, Pressed = 1, Dragging = 2 };

    void buildStrip();
    // Ends a swipe whose release never came: the page shows again where it was.
    void cancelSwipe();
    void finishSwipe(int pressX, int releaseX, qint64 elapsedMs);
    QList<QPoint> currentCentres() const;

    int m_state = Idle;
    int m_direction = 0;
    SwipeRules::DotLayout m_dots;
    QList<QPoint> m_centres;
    QWidget *m_parent = nullptr;
    QPointer<QWidget> m_strip;
    int m_previousIndex = -1;
    QPropertyAnimation *m_animation = nullptr;
    float m_stripX = 0.0f;
    bool addDotShown = false;
};
