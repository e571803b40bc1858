/*
 * Tests the idle countdown at two levels. IdleWatch alone is ticked by hand, with activity put
 * between ticks, to pin down when a quiet minute is reported. The rest runs on the real
 * QMyApplication built in main(): its timer must move the countdown, and input events delivered to
 * a widget must reset it. Those later tests stop the timer and call onIdleTick() themselves, so
 * that real time cannot change the counts.
 */
#include "core/IdleWatch.h"
#include "app/QMyApplication.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QTouchDevice>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest>

// The idle watch: a minute of ticks without the teacher at the board.
class TestIdleWatch : public QObject
{
    Q_OBJECT
private:
    // The cast is valid because main() creates a QMyApplication, not a plain QApplication.
    static QMyApplication *app() { return static_cast<QMyApplication *>(QCoreApplication::instance()); }

private Q_SLOTS:
    void countdownTellsOncePerQuietMinute_data()
    {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QList<int>>("activityAfterTick");
        QTest::addColumn<QList<int>>("firedAtTick");
        QTest::newRow("59 quiet ticks") << 59 << QList<int>() << QList<int>();
        QTest::newRow("60 quiet ticks") << 60 << QList<int>() << QList<int>{60};
        // The watch starts over by itself after reporting, so a second quiet minute is reported at
        // tick 120 without a restart().
        QTest::newRow("120 quiet ticks") << 120 << QList<int>() << QList<int>{60, 120};
        // The gaps between restarts are 59 ticks, one short of a report, and the 5 ticks after 295
        // are too few as well.
        QTest::newRow("activity every 59 ticks") << 300 << QList<int>{59, 118, 177, 236, 295} << QList<int>();
        // A restart gives a full new count, not the remainder: 30 + 60 = 90, and the next report
        // at 150 lies beyond the 100 ticks run.
        QTest::newRow("activity at 30") << 100 << QList<int>{30} << QList<int>{90};
        QTest::newRow("activity just before the minute") << 119 << QList<int>{59} << QList<int>{119};
    }

    void countdownTellsOncePerQuietMinute()
    {
        QFETCH(int, ticks);
        QFETCH(QList<int>, activityAfterTick);
        QFETCH(QList<int>, firedAtTick);
        IdleWatch watch;
        QList<int> fired;
        for (int t = 1; t <= ticks; ++t) {
            // The tick comes before the activity of the same step, so activity at 59 leaves 60
            // whole ticks and the report falls on 119.
            if (watch.tick())
                fired << t;
            if (activityAfterTick.contains(t))
                watch.restart();
        }
        QCOMPARE(fired, firedAtTick);
    }

    void activityEvents_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("activity");
        QTest::newRow("mouse move") << int(QEvent::MouseMove) << true;
        QTest::newRow("key press") << int(QEvent::KeyPress) << true;
        QTest::newRow("mouse press") << int(QEvent::MouseButtonPress) << true;
        QTest::newRow("double click") << int(QEvent::MouseButtonDblClick) << true;
        QTest::newRow("wheel") << int(QEvent::Wheel) << true;
        QTest::newRow("touch begin") << int(QEvent::TouchBegin) << true;
        QTest::newRow("touch update") << int(QEvent::TouchUpdate) << true;
        // Releasing a key or button does not count; the press before it already did.
        QTest::newRow("key release") << int(QEvent::KeyRelease) << false;
        QTest::newRow("paint") << int(QEvent::Paint) << false;
        QTest::newRow("timer") << int(QEvent::Timer) << false;
        QTest::newRow("enter") << int(QEvent::Enter) << false;
    }

    void activityEvents()
    {
        QFETCH(int, type);
        QFETCH(bool, activity);
        QCOMPARE(IdleWatch::isActivity(QEvent::Type(type)), activity);
    }

    void applicationRunsTheTick()
    {
        QVERIFY(app()->idleTimer()->isActive());
        QCOMPARE(app()->idleTimer()->interval(), IdleWatch::kTickMs);
        const int before = app()->idleCountdown();
        // The event loop runs while this waits, so the change must come from the live timer; 3
        // seconds leave room for a late tick.
        QTRY_VERIFY_WITH_TIMEOUT(app()->idleCountdown() != before, 3000);
    }

    void eventsThatReachTheProgramRestartTheCountdown_data()
    {
        // The number selects the case in the switch of the test function.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("restarts");
        QTest::newRow("press") << 0 << true;
        QTest::newRow("move") << 1 << true;
        QTest::newRow("wheel") << 2 << true;
        QTest::newRow("key") << 3 << true;
        QTest::newRow("touch") << 4 << true;
        QTest::newRow("release") << 5 << false;
    }

    void eventsThatReachTheProgramRestartTheCountdown()
    {
        QFETCH(int, kind);
        QFETCH(bool, restarts);
        // The live tick is held so that only the event moves the countdown.
        app()->idleTimer()->stop();
        QWidget w;
        w.resize(100, 100);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Moves the countdown off its full value. Otherwise a restart would leave it unchanged and
        // could not be told from an ignored event.
        for (int i = 0; i < 10; ++i)
            app()->onIdleTick();
        const int before = app()->idleCountdown();
        QVERIFY(before < IdleWatch::kTicks);
        const QPointF at(10, 10);
        switch (kind) {
        case 0:
            QTest::mousePress(&w, Qt::LeftButton, {}, at.toPoint());
            break;
        case 1: {
            QMouseEvent e(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            // sendEvent() delivers before it returns, so the countdown can be read straight
            // afterwards.
            QApplication::sendEvent(&w, &e);
            break;
        }
        case 2: {
            QWheelEvent e(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&w, &e);
            break;
        }
        case 3:
            QTest::keyPress(&w, Qt::Key_A);
            break;
        case 4: {
            QTouchDevice *device = QTest::createTouchDevice();
            // The touch sequence is a temporary that sends its points when destroyed, at the end
            // of this statement.
            QTest::touchEvent(&w, device).press(0, at.toPoint(), &w);
            break;
        }
        case 5: {
            QMouseEvent e(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&w, &e);
            break;
        }
        }
        // A full count means the event restarted it; for the release the count must still be below
        // full.
        QCOMPARE(app()->idleCountdown() == IdleWatch::kTicks, restarts);
        app()->idleTimer()->start();
    }

    void quietMinuteWithoutWindowOnlyRestarts()
    {
        app()->idleTimer()->stop();
        app()->setMainWindow(nullptr);
        QWidget w;
        // A key press brings the countdown to its full value, whatever the earlier tests left
        // behind.
        QTest::keyPress(&w, Qt::Key_A);
        QCOMPARE(app()->idleCountdown(), IdleWatch::kTicks);
        // Two full rounds run out, each starting the count again, and the one extra tick leaves
        // kTicks - 1. With no main window set, running out has to do no more than that.
        for (int i = 0; i < IdleWatch::kTicks * 2 + 1; ++i)
            app()->onIdleTick();
        QCOMPARE(app()->idleCountdown(), IdleWatch::kTicks - 1);
    }
};

// Written by hand because QTEST_MAIN would create a plain QApplication, without the idle timer and
// countdown under test.
int main(int argc, char **argv)
{
    QMyApplication app(argc, argv);
    TestIdleWatch t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_idlewatch.moc"
