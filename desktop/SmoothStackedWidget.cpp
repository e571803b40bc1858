/*
 * Shows one page at a time and turns mouse events on the page viewports into swipes. A press arms
 * the gesture, a move past the threshold swaps the live page for a strip of three page pictures,
 * and the release starts an animation that brings the strip to rest. Only when that animation
 * finishes does the current index change and a live page show again. The arithmetic is in
 * SwipeRules; the state here goes from Idle to Pressed to Dragging and back.
 */
#include "desktop/SmoothStackedWidget.h"

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

#include <cmath>

namespace
{
// One gesture at a time in the whole program, whichever swiper it belongs to.
qint64 s_pressTime = 0;
// s_pressX stays where the press was, so the release can measure the whole swipe; s_lastX follows
// the pointer and gives the size of each step.
int s_pressX = 0;
int s_lastX = 0;

const QColor kCurrentDot(240, 126, 126);
const QColor kOtherDot(223, 224, 231);
} // namespace

SmoothStackedWidget::SmoothStackedWidget(QWidget *parent) : QStackedWidget(parent), m_parent(parent)
{
    // The strip lies over the swiper, so it is the parent's child, not ours.
    m_strip = new QWidget(parent);
    m_strip->installEventFilter(this);
    m_strip->hide();
    m_animation = new QPropertyAnimation(m_strip, "geometry", parent);
    connect(m_animation, &QPropertyAnimation::finished, this, &SmoothStackedWidget::OnSmoothAnimationFinished);
}

SmoothStackedWidget::~SmoothStackedWidget()
{
    // The strip and the animation are children of the parent widget, so they would outlive the
    // swiper if it were deleted alone. m_strip is a QPointer: if the strip has gone already it is
    // null, and deleting null does nothing.
    delete m_animation;
    delete m_strip.data();
}

void SmoothStackedWidget::addPage(QAbstractScrollArea *page)
{
    // A scroll area receives its mouse events on the viewport, so a filter on the page itself
    // would miss them.
    page->viewport()->installEventFilter(this);
    addWidget(page);
}

void SmoothStackedWidget::removePage(QAbstractScrollArea *page)
{
    page->viewport()->removeEventFilter(this);
    // QStackedWidget takes the page out without deleting it; what becomes of it is up to the
    // caller.
    removeWidget(page);
}

void SmoothStackedWidget::jumpToPage(int index)
{
    m_previousIndex = currentIndex();
    setCurrentIndex(index);
    update();
}

void SmoothStackedWidget::updateDotOrigin()
{
    if (count() > 0)
        m_dots.origin = SwipeRules::dotOrigin(width(), count(), m_dots.radius, m_dots.gap);
    update();
}

QList<QPoint> SmoothStackedWidget::currentCentres() const
{
    QList<QPoint> centres;
    for (int i = 0; i < count(); ++i)
        centres.append(SwipeRules::dotCentre(m_dots, i));
    return centres;
}

int SmoothStackedWidget::dotAt(int x, int y) const
{
    // The stored centres are those of the last paint; before any paint the layout gives them.
    const QList<QPoint> centres = m_centres.size() == count() ? m_centres : currentCentres();
    return SwipeRules::hitDot(centres, m_dots.radius, QPoint(x, y));
}

bool SmoothStackedWidget::dragOverDots(int x, int y)
{
    const int page = dotAt(x, y);
    if (page >= 0) {
        if (page != currentIndex()) {
            m_previousIndex = currentIndex();
            setCurrentIndex(page);
            update();
        }
        return false;
    }
    // Index count() is the place just past the last page dot, where the plus is painted. With
    // three pages the page dots are 0 to 2 and this tests place 3, so true means the pointer is
    // over the offer of a new page.
    return SwipeRules::onDot(SwipeRules::dotCentre(m_dots, count()), m_dots.radius, QPoint(x, y));
}

void SmoothStackedWidget::setAddDotVisible(bool shown)
{
    addDotShown = shown;
    update();
}

bool SmoothStackedWidget::isSettling() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void SmoothStackedWidget::resizeEvent(QResizeEvent *event)
{
    QStackedWidget::resizeEvent(event);
    // The old origin is passed in because it is kept while there are no pages to centre.
    m_dots = SwipeRules::dotLayout(width(), height(), count(), m_dots.origin);
    if (m_strip)
        m_strip->resize(3 * width(), height());
    updateDotOrigin();
}

void SmoothStackedWidget::paintEvent(QPaintEvent *event)
{
    QStackedWidget::paintEvent(event);
    // Rebuilt on each paint and left empty without pages. dotAt compares its size with count() to
    // see whether it still fits the pages.
    m_centres.clear();
    const int n = count();
    if (n == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const int d = int(m_dots.radius * 2);
    p.setBrush(kOtherDot);
    for (int i = 0; i < n; ++i) {
        if (i != currentIndex())
            p.drawEllipse(QRect(SwipeRules::dotTopLeft(m_dots, i), QSize(d, d)));
        // Stored for the current page too, or the list index would no longer be the page index.
        m_centres.append(SwipeRules::dotCentre(m_dots, i));
    }
    p.setBrush(kCurrentDot);
    p.drawEllipse(QRect(SwipeRules::dotTopLeft(m_dots, currentIndex()), QSize(d, d)));
    if (addDotShown) {
        p.setBrush(kOtherDot);
        p.drawEllipse(QRect(SwipeRules::dotTopLeft(m_dots, n), QSize(d, d)));
        const QPoint c = SwipeRules::dotCentre(m_dots, n);
        // Half the length and half the thickness of the plus's bars. At xFactor 1 the radius is
        // 22, so e is 17 and f is 4, which makes two crossed bars of 34 by 8 pixels.
        const int e = int(m_dots.radius * 0.8f);
        const int f = int(m_dots.xFactor * 4);
        p.setBrush(kCurrentDot);
        p.drawRect(c.x() - e, c.y() - f, 2 * e, 2 * f);
        p.drawRect(c.x() - f, c.y() - e, 2 * f, 2 * e);
    }
}

bool SmoothStackedWidget::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QStackedWidget::eventFilter(watched, event);
    // While the strip settles, the mouse cannot start another swipe: the finished handler has yet
    // to apply m_direction to the current index.
    if (!watched->isWidgetType() || isSettling())
        return QStackedWidget::eventFilter(watched, event);

    auto *mouse = static_cast<QMouseEvent *>(event);
    // A tile's drag starts after the swipe did and its loop takes the release: the button is up
    // by the time the next event comes here, and the gesture ends unseen. Dropped cleanly.
    // (A move handed on from the tile still says the button is down; the application knows better.)
    if (m_state != Idle && type != QEvent::MouseButtonRelease &&
        (type == QEvent::MouseButtonPress || !(QGuiApplication::mouseButtons() & Qt::LeftButton)))
        cancelSwipe();
    // Everything in the swiper's own coordinates, whether a page or the strip received it.
    const QPoint pos = mapFromGlobal(mouse->globalPos());
    switch (type) {
    case QEvent::MouseButtonPress: {
        // A press on a dot jumps at once and leaves the state Idle, so moving on from there does
        // not drag the strip.
        const int page = dotAt(pos.x(), pos.y());
        if (page >= 0) {
            if (page != currentIndex())
                jumpToPage(page);
            break;
        }
        s_pressTime = QDateTime::currentMSecsSinceEpoch();
        s_pressX = pos.x();
        s_lastX = pos.x();
        m_state = Pressed;
        break;
    }
    case QEvent::MouseButtonRelease:
        // Without a drag there is no strip to settle, and a press and release stays a plain click
        // for the page.
        if (m_state == Dragging)
            finishSwipe(s_pressX, pos.x(), QDateTime::currentMSecsSinceEpoch() - s_pressTime);
        m_state = Idle;
        break;
    case QEvent::MouseMove:
        if (m_state == Pressed) {
            // Until the drag starts s_lastX is still the press position, so this is the distance
            // from the press and not from the last move. Slow movement therefore adds up to a
            // swipe as well.
            if (std::abs(pos.x() - s_lastX) > SwipeRules::kSwipeThreshold && currentWidget()) {
                s_lastX = pos.x();
                buildStrip();
                m_stripX = m_strip->x();
                m_strip->show();
                m_strip->raise();
                // Hidden after its picture was taken, so it cannot show through the strip's
                // transparent parts. The end of the animation or cancelSwipe shows a page again.
                currentWidget()->hide();
                m_state = Dragging;
            }
        } else if (m_state == Dragging) {
            const int dx = pos.x() - s_lastX;
            m_stripX = SwipeRules::dragStep(m_stripX, dx, width(), currentIndex() == 0, currentIndex() == count() - 1);
            // The widget takes whole pixels, while m_stripX keeps the fraction. Otherwise small
            // slowed steps at the first or last page would be lost to rounding.
            m_strip->move(int(m_stripX), 0);
            s_lastX = pos.x();
        }
        break;
    default:
        break;
    }
    // Never consumed: the page under the finger still gets the event.
    return QStackedWidget::eventFilter(watched, event);
}

void SmoothStackedWidget::cancelSwipe()
{
    if (m_state == Dragging) {
        m_strip->hide();
        if (currentWidget())
            currentWidget()->show();
        update();
    }
    m_state = Idle;
}

void SmoothStackedWidget::buildStrip()
{
    const int w = width();
    const int h = height();
    m_strip->move(-w, 0);
    m_previousIndex = currentIndex();

    QPixmap picture(3 * w, h);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    // The previous, current and next page go side by side. With w = 1000 they start at 0, 1000 and
    // 2000, and the strip at x = -1000 shows the middle one. Beyond either end widget() returns
    // null and the slot stays transparent.
    for (int k = -1; k <= 1; ++k) {
        QWidget *page = widget(currentIndex() + k);
        if (!page)
            continue;
        p.drawPixmap((k + 1) * w, 0, page->grab(QRect(0, 0, w, h)));
    }
    p.end();

    m_strip->setAutoFillBackground(true);
    QPalette pal = m_strip->palette();
    // The picture becomes the background brush, which auto-fill paints. It fits without repeating
    // because resizeEvent keeps the strip three widths wide.
    pal.setBrush(QPalette::All, m_strip->backgroundRole(), QBrush(picture));
    m_strip->setPalette(pal);
    m_strip->move(-w, 0);
}

void SmoothStackedWidget::finishSwipe(int pressX, int releaseX, qint64 elapsedMs)
{
    const SwipeRules::Settle s =
        SwipeRules::settle(pressX, releaseX, elapsedMs, float(m_strip->x()), width(), currentIndex(), count());
    // Kept until the animation ends; the index must not change while the strip is still moving.
    m_direction = s.direction;
    const QRect from = m_strip->geometry();
    m_animation->setDuration(s.durationMs);
    m_animation->setStartValue(from);
    m_animation->setEndValue(QRect(s.target, from.y(), from.width(), from.height()));
    m_animation->start();
}

void SmoothStackedWidget::OnSmoothAnimationFinished()
{
    m_previousIndex = currentIndex();
    setCurrentIndex(currentIndex() + m_direction);
    // Cleared so that another call of this public slot does not turn a further page.
    m_direction = 0;
    update();
    // When the swipe falls back to the same page, setCurrentIndex changes nothing and the page
    // hidden at the start of the drag would stay hidden. The strip goes last, once the page is
    // back beneath it.
    if (currentWidget())
        currentWidget()->show();
    m_strip->hide();
}
