/*
 * Sends hand-made mouse events to a MoveView and reads its signalMoveWindow through a spy, to pin
 * down that a drag is reported in steps. One further test checks the size of its label.
 */
#include "desktop/MoveView.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

namespace
{

// The held buttons always include the left one except on release, even for a move with no press
// before it. A view that looked only at the held buttons would therefore fail
// movesWithoutPressEmitNothing.
void sendAt(QWidget *w, QEvent::Type type, const QPoint &global)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, w->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

} // namespace

class TestMoveView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void deltas();
    void movesWithoutPressEmitNothing();
    void resizeScalesLabel();
};

void TestMoveView::deltas()
{
    MoveView view;
    QSignalSpy spy(&view, &MoveView::signalMoveWindow);
    // Each step is measured from the previous point, not from the press: 530 - 500 = 30, then 525
    // - 530 = -5. The release at an unchanged point still reports 0, 0.
    sendAt(&view, QEvent::MouseButtonPress, QPoint(500, 400));
    sendAt(&view, QEvent::MouseMove, QPoint(530, 390));
    sendAt(&view, QEvent::MouseMove, QPoint(525, 400));
    sendAt(&view, QEvent::MouseButtonRelease, QPoint(525, 400));
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(0), QVariantList({30, -10}));
    QCOMPARE(spy.at(1), QVariantList({-5, 10}));
    QCOMPARE(spy.at(2), QVariantList({0, 0}));

    // Released: later moves and releases report nothing.
    sendAt(&view, QEvent::MouseMove, QPoint(600, 600));
    sendAt(&view, QEvent::MouseButtonRelease, QPoint(600, 600));
    QCOMPARE(spy.count(), 3);
}

void TestMoveView::movesWithoutPressEmitNothing()
{
    MoveView view;
    QSignalSpy spy(&view, &MoveView::signalMoveWindow);
    sendAt(&view, QEvent::MouseMove, QPoint(10, 10));
    sendAt(&view, QEvent::MouseMove, QPoint(40, 0));
    sendAt(&view, QEvent::MouseButtonRelease, QPoint(40, 0));
    QCOMPARE(spy.count(), 0);
}

void TestMoveView::resizeScalesLabel()
{
    MoveView view;
    view.resize(150, 150);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.moveLabel()->geometry(), QRect(0, 0, 150, 150));
}

QTEST_MAIN(TestMoveView)
#include "tst_moveview.moc"
