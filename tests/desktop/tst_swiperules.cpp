/*
 * Checks the arithmetic behind swiping between desktop pages: where the page strip comes to rest
 * after a gesture and how long it glides, how far one pointer step drags it, and where the page
 * dots lie and which one a point hits. The tables share one picture of the strip: at rest it
 * stands at minus one page width, so 0 brings in the page before and minus two widths the page
 * after. A _data slot fills rows, and Qt Test runs the slot of the same name once for each.
 */
#include "desktop/SwipeRules.h"

#include <QtTest>

using namespace SwipeRules;

class TestSwipeRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void settleTable_data();
    void settleTable();
    void settleDuration_data();
    void settleDuration();
    void dragStep_data();
    void dragStep();
    void dots_data();
    void dots();
    void dotHit();
};

void TestSwipeRules::settleTable_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<float>("stripX");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("direction");

    // Speed is travel over time: the first row moves 1000 - 800 = 200 px in 200 ms, which is 1000
    // px/s and well above the limit, although the strip has moved far less than half of 1920.
    const int W = 1920;
    // Flicks: fast (> 300 px/s) and short (<= 1000 ms) turn the page even when little moved.
    QTest::newRow("flick left turns forward") << 1000 << 800 << 200 << float(-W - 200) << 0 << 3 << -2 * W << 1;
    QTest::newRow("flick right turns back") << 800 << 1000 << 200 << float(-W + 200) << 1 << 3 << 0 << -1;
    // There is no page to turn to, so the strip returns to -W with direction 0. Its offset of 28
    // for 200 px of travel is the resisted share that dragStep() gives at an end page (200 *
    // 0.14).
    QTest::newRow("flick left on last page stays") << 1000 << 800 << 200 << float(-W - 28) << 2 << 3 << -W << 0;
    QTest::newRow("flick right on first page stays") << 800 << 1000 << 200 << float(-W + 28) << 0 << 3 << -W << 0;
    // Slow: more than half a page turns, less settles back.
    QTest::newRow("slow past half forward") << 1500 << 400 << 5000 << float(-W - 1100) << 0 << 3 << -2 * W << 1;
    // 1100 px in 5 s is 220 px/s, too slow for a flick, so the strip's position decides: it is
    // 1100 px off its rest, beyond the half page of 960.
    QTest::newRow("slow past half back") << 400 << 1500 << 5000 << float(-W + 1100) << 1 << 3 << 0 << -1;
    QTest::newRow("slow under half forward") << 900 << 400 << 5000 << float(-W - 500) << 0 << 3 << -W << 0;
    QTest::newRow("slow under half back") << 400 << 900 << 5000 << float(-W + 500) << 1 << 3 << -W << 0;
    // Long gestures count as slow whatever their speed.
    QTest::newRow("long fast drag under half") << 1800 << 100 << 1500 << float(-W - 400) << 0 << 3 << -W << 0;
    // With one page, index 0 is the first and the last at once, so neither speed nor distance may
    // turn it.
    QTest::newRow("one page flick") << 1000 << 700 << 100 << float(-W - 40) << 0 << 1 << -W << 0;
    QTest::newRow("one page slow far") << 1800 << 100 << 5000 << float(-W - 238) << 0 << 1 << -W << 0;
    // Press, move and release within one millisecond must not divide by zero.
    QTest::newRow("zero duration") << 1000 << 990 << 0 << float(-W - 10) << 0 << 3 << -2 * W << 1;
    // Without travel there is no direction to flick in, so even an instant gesture leaves the page
    // where it is.
    QTest::newRow("zero duration no travel") << 1000 << 1000 << 0 << float(-W) << 1 << 3 << -W << 0;
}

void TestSwipeRules::settleTable()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, elapsed);
    QFETCH(float, stripX);
    QFETCH(int, current);
    QFETCH(int, pages);
    QFETCH(int, target);
    QFETCH(int, direction);
    const Settle s = settle(a, b, elapsed, stripX, 1920, current, pages);
    QCOMPARE(s.target, target);
    QCOMPARE(s.direction, direction);
    QVERIFY(s.durationMs >= 0);
}

void TestSwipeRules::settleDuration_data()
{
    // The rows fit one formula: 0.9 ms for each pixel still to go, capped by the larger of the
    // gesture's time and 100 ms. For the first row that is 2000 - 1600 = 400 px, hence 360 ms.
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<float>("stripX");
    QTest::addColumn<int>("duration");

    // Slow drag past half of 1000 px: 400 px remain, 360 ms for them; the gesture took longer.
    QTest::newRow("remaining distance") << 5000 << -1600.0f << 360;
    // A quick flick (50 ms) with half a page left: as long as the gesture, at least 100 ms.
    QTest::newRow("at least 100") << 50 << -1200.0f << 100;
    // 800 px remain and would take 720 ms, so the gesture's own 300 ms is the cap that applies.
    QTest::newRow("gesture time") << 300 << -1200.0f << 300;
    // Almost there: less than 100 ms only because the remaining distance asks for less.
    QTest::newRow("short remainder") << 500 << -1950.0f << 45;
}

void TestSwipeRules::settleDuration()
{
    QFETCH(int, elapsed);
    QFETCH(float, stripX);
    QFETCH(int, duration);
    // 1000 px wide, middle of three pages, gesture going left.
    const Settle s = settle(900, 100, elapsed, stripX, 1000, 1, 3);
    QCOMPARE(s.durationMs, duration);
    QVERIFY(s.durationMs <= qMax(elapsed, 100));
}

void TestSwipeRules::dragStep_data()
{
    QTest::addColumn<float>("stripX");
    QTest::addColumn<int>("dx");
    QTest::addColumn<bool>("first");
    QTest::addColumn<bool>("last");
    QTest::addColumn<float>("result");

    QTest::newRow("middle follows") << -1000.0f << 50 << false << false << -950.0f;
    // A drag towards a side without a page moves the strip by 0.14 of the step: 100 px become 14,
    // so -1000 ends at -986. The opposite direction follows the pointer in full.
    QTest::newRow("first page right resists") << -1000.0f << 100 << true << false << -986.0f;
    QTest::newRow("first page left follows") << -1000.0f << -100 << true << false << -1100.0f;
    QTest::newRow("last page left resists") << -1000.0f << -100 << false << true << -1014.0f;
    QTest::newRow("last page right follows") << -1000.0f << 100 << false << true << -900.0f;
    QTest::newRow("single page both ways resist") << -1000.0f << -50 << true << true << -1007.0f;
    QTest::newRow("no step") << -1000.0f << 0 << false << false << -1000.0f;
    // The strip's left edge may not pass 0, or empty space would show beside the first slot; a
    // step that would end at 40 is dropped whole rather than clamped.
    QTest::newRow("beyond the strip's end stays") << 10.0f << 30 << false << false << 10.0f;
}

void TestSwipeRules::dragStep()
{
    QFETCH(float, stripX);
    QFETCH(int, dx);
    QFETCH(bool, first);
    QFETCH(bool, last);
    QFETCH(float, result);
    // The qualified name is needed: inside this class a plain dragStep would find the test slot
    // and not the function under test.
    QCOMPARE(SwipeRules::dragStep(stripX, dx, 1000, first, last), result);
}

void TestSwipeRules::dots_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("origin");

    // The step is the gap plus one dot's diameter, 50 + 44 = 94. One dot then starts at (3840 -
    // 44) / 2 = 1898, which equals the row's height on the canvas only by coincidence.
    QTest::newRow("design one page") << QSize(3840, 2040) << 1 << 1898 << 50 << 94 << 1898;
    QTest::newRow("design two pages") << QSize(3840, 2040) << 2 << 1898 << 50 << 94 << 1851;
    QTest::newRow("design three pages") << QSize(3840, 2040) << 3 << 1898 << 50 << 94 << 1804;
    // Fractions are cut off: two dots take 22 + 47 = 69 px, and (1920 - 69) / 2 = 925.5 gives 925.
    QTest::newRow("half screen two pages") << QSize(1920, 1040) << 2 << 967 << 25 << 47 << 925;
}

void TestSwipeRules::dots()
{
    QFETCH(QSize, size);
    QFETCH(int, pages);
    QFETCH(int, row);
    QFETCH(int, gap);
    QFETCH(int, step);
    QFETCH(int, origin);
    const DotLayout l = dotLayout(size.width(), size.height(), pages);
    QCOMPARE(l.row, row);
    QCOMPARE(l.gap, gap);
    QCOMPARE(l.step, step);
    QCOMPARE(l.origin, origin);
    // The row is centred: as much room left of the first dot as right of the last.
    const int right = size.width() - (dotTopLeft(l, pages - 1).x() + int(2 * l.radius));
    // One pixel of slack covers that cut: in the half screen row 925 px lie to the left and 926 to
    // the right.
    QVERIFY(qAbs(right - l.origin) <= 1);
}

void TestSwipeRules::dotHit()
{
    const DotLayout l = dotLayout(3840, 2040, 3);
    QList<QPoint> centres;
    for (int i = 0; i < 3; ++i)
        centres.append(dotCentre(l, i));
    QCOMPARE(centres.at(1), QPoint(1804 + 94 + 22, 1898 + 22));
    QCOMPARE(hitDot(centres, l.radius, centres.at(2)), 2);
    // The edge counts as part of the dot: 22 px from the centre still hits, 23 px misses.
    QCOMPARE(hitDot(centres, l.radius, centres.at(0) + QPoint(22, 0)), 0);
    QCOMPARE(hitDot(centres, l.radius, centres.at(0) + QPoint(23, 0)), -1);
    QCOMPARE(hitDot(centres, l.radius, centres.at(1) + QPoint(15, 15)), 1); // 21.2 -> 21
    QCOMPARE(hitDot(centres, l.radius, QPoint(100, 100)), -1);
    // An empty list of centres gives -1, the same answer as a miss.
    QCOMPARE(hitDot({}, l.radius, QPoint(0, 0)), -1);
}

// No application object is created, since the rules need neither events nor a screen.
QTEST_APPLESS_MAIN(TestSwipeRules)
#include "tst_swiperules.moc"
