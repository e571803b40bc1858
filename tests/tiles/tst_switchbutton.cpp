/*
 * Tests SwitchButton in a shown host window, at 101 x 41 unless a test resizes it. A press flips
 * the state and emits the signal at once, then ticks of SwitchAnimation carry the knob to its rest
 * in steps of a fifteenth of the width. setToggle puts the knob at its rest directly and emits
 * nothing. Some tests call the ticks by hand to check exact positions, others let the timer run
 * and wait.
 */
#include "tiles/SwitchButton.h"

#include <QSignalSpy>
#include <QtTest>

// The switch's geometry, its animation tick by tick, the signal of each press by the mouse,
// changes from code, resizes and what it paints.
class TestSwitchButton : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void geometry_data();
    void geometry();
    void pressAnimatesToTheEnd();
    void pressRunsOnItsTimer();
    void twoPressesTurnBack();
    void setToggleFromCode();
    void resizeKeepsRestPosition();
    void paintsStateColours();

private:
    // Parent and owner of sw, so deleting it deletes the switch; init builds both anew.
    QWidget *host = nullptr;
    SwitchButton *sw = nullptr;
};

void TestSwitchButton::init()
{
    host = new QWidget;
    host->resize(300, 200);
    sw = new SwitchButton(host);
    // The name matters: it is the first argument of signalSwitchState, by which a receiver tells
    // switches apart.
    sw->setObjectName(QStringLiteral("switchDataSame"));
    sw->setGeometry(10, 10, 101, 41);
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host));
}

void TestSwitchButton::cleanup()
{
    delete host;
    host = nullptr;
}

// The diameter is the shorter side, the track is the width less the diameter, and the step is the
// width over 15. For 101 x 41 that is 41, 60 and about 6.73; for 30 x 50 it is 30, 0 and 2. The
// right rest equals the track.
void TestSwitchButton::geometry_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("diameter");
    QTest::addColumn<int>("track");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("onRest");

    QTest::newRow("101x41") << QSize(101, 41) << 41 << 60 << 101 / 15.0 << 60.0;
    QTest::newRow("square") << QSize(41, 41) << 41 << 0 << 41 / 15.0 << 0.0;
    QTest::newRow("taller than wide") << QSize(30, 50) << 30 << 0 << 2.0 << 0.0;
}

void TestSwitchButton::geometry()
{
    QFETCH(QSize, size);
    QFETCH(int, diameter);
    QFETCH(int, track);
    QFETCH(double, step);
    QFETCH(double, onRest);

    sw->resize(size);
    QCOMPARE(sw->knobDiameter(), diameter);
    QCOMPARE(sw->trackSpan(), track);
    QVERIFY(qAbs(sw->stepSize() - step) < 1e-4);
    QCOMPARE(sw->knobPosition(), SwitchButton::RestLeft);

    // A press on the switch ends with the knob at the right rest (a square one goes from 2 to 0).
    QTest::mouseClick(sw, Qt::LeftButton, Qt::NoModifier, QPoint(size.width() / 2, size.height() / 2));
    QTRY_VERIFY(!sw->isAnimating());
    QCOMPARE(double(sw->knobPosition()), onRest);
}

// Calls the ticks itself without running the event loop between them, so the timer cannot add
// steps of its own.
void TestSwitchButton::pressAnimatesToTheEnd()
{
    QSignalSpy spy(sw, &SwitchButton::signalSwitchState);
    QTest::mousePress(sw, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    // The state changes on the press, before any release.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("switchDataSame"));
    QCOMPARE(spy.at(0).at(1).toBool(), true);
    QVERIFY(sw->isToggle());
    QVERIFY(sw->isAnimating());
    QCOMPARE(sw->tickInterval(), int(SwitchButton::PressTickMs));
    QTest::mouseRelease(sw, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QCOMPARE(spy.count(), 1);

    // The knob starts at 2. After eight ticks it is at 2 + 8 x 6.73 = 55.87, still short of 60;
    // the ninth would reach 62.6 and is held at 60, which ends the animation.
    for (int tick = 1; tick <= 8; ++tick) {
        sw->SwitchAnimation();
        QVERIFY(qAbs(sw->knobPosition() - (2 + tick * 101 / 15.0)) < 1e-3);
        QVERIFY(sw->isAnimating());
    }
    sw->SwitchAnimation();
    QCOMPARE(sw->knobPosition(), 60.0f);
    QVERIFY(!sw->isAnimating());
}

// Here the timer does the work. The second press waits for the first run to end, so it covers the
// full way back.
void TestSwitchButton::pressRunsOnItsTimer()
{
    QTest::mouseClick(sw, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTRY_COMPARE(sw->knobPosition(), 60.0f);
    QTRY_VERIFY(!sw->isAnimating());
    QTest::mouseClick(sw, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QVERIFY(!sw->isToggle());
    QTRY_COMPARE(sw->knobPosition(), SwitchButton::RestLeft);
    QTRY_VERIFY(!sw->isAnimating());
}

void TestSwitchButton::twoPressesTurnBack()
{
    QSignalSpy spy(sw, &SwitchButton::signalSwitchState);
    QTest::mouseClick(sw, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    sw->SwitchAnimation();
    sw->SwitchAnimation();
    // With two ticks by hand this is about 2 + 13.47 = 15.47, and the tick after the second press
    // brings it to about 8.73, still right of the left rest.
    const float midway = sw->knobPosition();
    QTest::mouseClick(sw, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(1).toBool(), true);
    QCOMPARE(spy.at(1).at(1).toBool(), false);
    // The knob turns back from where it was, not from the far end.
    sw->SwitchAnimation();
    QVERIFY(qAbs(sw->knobPosition() - (midway - 101 / 15.0f)) < 1e-3);
}

void TestSwitchButton::setToggleFromCode()
{
    QSignalSpy spy(sw, &SwitchButton::signalSwitchState);
    // The switch is off already, so this must not start anything.
    sw->setToggle(false);
    QVERIFY(!sw->isAnimating());

    sw->setToggle(true);
    QVERIFY(sw->isToggle());
    QCOMPARE(sw->knobPosition(), 60.0f);
    // The knob is in place, yet the animation counts as running until a tick finds nothing left to
    // move and stops it.
    QVERIFY(sw->isAnimating());
    QCOMPARE(sw->tickInterval(), int(SwitchButton::SetTickMs));
    QTRY_VERIFY(!sw->isAnimating());
    QCOMPARE(sw->knobPosition(), 60.0f);

    // Already on: nothing at all.
    sw->setToggle(true);
    QVERIFY(!sw->isAnimating());

    sw->setToggle(false);
    QCOMPARE(sw->knobPosition(), SwitchButton::RestLeft);
    QVERIFY(!sw->isToggle());
    QTRY_VERIFY(!sw->isAnimating());
    // Covers all the calls above: changes from code are never reported.
    QCOMPARE(spy.count(), 0);
}

void TestSwitchButton::resizeKeepsRestPosition()
{
    sw->setToggle(true);
    sw->resize(161, 61);
    // The knob moves along with the new rest: 161 - 61 = 100. The left rest does not depend on the
    // size, so the way back ends at RestLeft.
    QCOMPARE(sw->knobPosition(), 100.0f);
    QCOMPARE(sw->trackSpan(), 100);
    sw->setToggle(false);
    sw->resize(101, 41);
    QCOMPARE(sw->knobPosition(), SwitchButton::RestLeft);
}

void TestSwitchButton::paintsStateColours()
{
    QImage off = sw->grab().toImage();
    // Right end of the track, the knob at the left, and the knob's middle.
    QCOMPARE(off.pixelColor(80, 20).name(), QStringLiteral("#efefef"));
    QCOMPARE(off.pixelColor(21, 20).name(), QStringLiteral("#ffffff"));
    sw->setToggle(true);
    // The grab must wait for the end of the animation to catch the final picture.
    QTRY_VERIFY(!sw->isAnimating());
    QImage on = sw->grab().toImage();
    QCOMPARE(on.pixelColor(20, 20).name(), QStringLiteral("#de6f6f"));
    QCOMPARE(on.pixelColor(80, 20).name(), QStringLiteral("#ffffff"));
    // Outside the rounded ends nothing is painted.
    QVERIFY(on.pixelColor(0, 0) != QColor(QStringLiteral("#de6f6f")));
}

QTEST_MAIN(TestSwitchButton)
#include "tst_switchbutton.moc"
