/*
 * Checks the placement and scale that WindowLayout::compute derives from a screen's usable area
 * and a full-size flag. layout_data() supplies named rows of input and expected rectangles, and
 * layout() runs once per row. scales() checks the factors and the full size separately. The
 * calculation needs no display, so the test runs without an application object.
 */
#include "desktop/WindowLayout.h"

#include <QtTest>

class TestWindowLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layout_data();
    void layout();
    void scales();
};

void TestWindowLayout::layout_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<bool>("fullSize");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QPoint>("offset");

    QTest::newRow("1920x1040 full") << QRect(0, 0, 1920, 1040) << true << QRect(0, 0, 1920, 1040) << QPoint(0, 0);
    // Reduced means 80% of the area, centred: 1920 x 1040 gives 1536 x 832 with margins of 192 and
    // 104.
    QTest::newRow("1920x1040 reduced") << QRect(0, 0, 1920, 1040) << false << QRect(192, 104, 1536, 832)
                                       << QPoint(192, 104);
    QTest::newRow("3840x2040 reduced") << QRect(0, 0, 3840, 2040) << false << QRect(384, 204, 3072, 1632)
                                       << QPoint(384, 204);
    // A panel on top or on the left moves the area's origin; the window must stay inside it.
    QTest::newRow("top panel full") << QRect(0, 40, 1920, 1040) << true << QRect(0, 40, 1920, 1040) << QPoint(0, 0);
    // The geometry is in screen coordinates, the offset relative to the area: y is 40 + 104 = 144,
    // yet the offset stays 104.
    QTest::newRow("top panel reduced") << QRect(0, 40, 1920, 1040) << false << QRect(192, 144, 1536, 832)
                                       << QPoint(192, 104);
    QTest::newRow("left panel full") << QRect(64, 0, 1856, 1080) << true << QRect(64, 0, 1856, 1080) << QPoint(0, 0);
    QTest::newRow("second screen origin")
        << QRect(1920, 0, 1920, 1040) << true << QRect(1920, 0, 1920, 1040) << QPoint(0, 0);
}

void TestWindowLayout::layout()
{
    QFETCH(QRect, available);
    QFETCH(bool, fullSize);
    QFETCH(QRect, geometry);
    QFETCH(QPoint, offset);
    const WindowLayout l = WindowLayout::compute(available, fullSize);
    QCOMPARE(l.geometry, geometry);
    QCOMPARE(l.offset, offset);
    QVERIFY(available.contains(l.geometry));
}

void TestWindowLayout::scales()
{
    const WindowLayout full = WindowLayout::compute(QRect(0, 0, 1920, 1040), true);
    QCOMPARE(full.xScale, 0.5f);
    // 1040 / 2040 is 0.50980..., hence a tolerance instead of an exact value.
    QVERIFY(qAbs(full.yScale - 0.5098f) < 0.0001f);
    QCOMPARE(full.fullWidth, 1920);
    QCOMPARE(full.fullHeight, 1040);

    const WindowLayout reduced = WindowLayout::compute(QRect(0, 0, 1920, 1040), false);
    // 1536 / 3840 = 0.4: the scale follows the reduced window, while fullWidth and fullHeight keep
    // the area's size.
    QCOMPARE(reduced.xScale, 0.4f);
    QCOMPARE(reduced.fullWidth, 1920);
    QCOMPARE(reduced.fullHeight, 1040);
}

QTEST_APPLESS_MAIN(TestWindowLayout)
#include "tst_windowlayout.moc"
