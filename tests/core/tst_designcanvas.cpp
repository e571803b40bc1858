/*
 * Checks the arithmetic that maps window and child rectangles drawn on a 3840 wide canvas onto a
 * real screen. Each check is a pair: the slot ending in _data fills a table, then Qt Test runs its
 * partner once per row, which fetches the columns by name and compares the result exactly. The
 * expected values pin where fractions are cut off, so rounding instead of truncating shows up as a
 * difference of one pixel. The slots share no state and can run in any order.
 */
#include "core/DesignCanvas.h"

#include <QtTest>

using namespace DesignCanvas;

class TestDesignCanvas : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fixedWindows_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QRect>("expected");
        // 3840 x 2040 is the design canvas itself.
        QTest::newRow("toast identity") << QSize(3840, 2040) << "Toast" << QRect(1590, 960, 660, 120);
        // At ratio 1 only the centring is at work: (3840 - 730) / 2 = 1555 and (2040 - 490) / 2 =
        // 775.
        QTest::newRow("loading identity") << QSize(3840, 2040) << "LoadingDialog" << QRect(1555, 775, 730, 490);
        QTest::newRow("update identity") << QSize(3840, 2040) << "UpdateDialog" << QRect(1410, 640, 1020, 760);
        // 120 * 1080/2040 = 63.5: truncated, not rounded.
        QTest::newRow("toast 1080p") << QSize(1920, 1080) << "Toast" << QRect(795, 508, 330, 63);
        // The height 490 * 1080/2040 = 259.4 is cut to 259; the position then loses its own half,
        // 410.5 to 410 and 777.5 to 777.
        QTest::newRow("loading 1080p") << QSize(1920, 1080) << "LoadingDialog" << QRect(777, 410, 365, 259);
        QTest::newRow("cloud disk 1080p") << QSize(1920, 1080) << "CloudDiskWindow" << QRect(280, 164, 1360, 751);
        // A 2160 high form divided by 2040 overhangs top and bottom alike; (1080 - 1143) / 2 truncates to -31.
        QTest::newRow("full form over 2040") << QSize(1920, 1080) << "SettingDialog" << QRect(0, -31, 1920, 1143);
        QTest::newRow("full form identity overhang")
            << QSize(3840, 2040) << "SettingDialog" << QRect(0, -60, 3840, 2160);
        // The windows drawn against 2160 fill the screen exactly.
        QTest::newRow("city picker") << QSize(1920, 1080) << "CitySelectDialog" << QRect(0, 0, 1920, 1080);
        // A height base of 2160 makes the ratio 1080/2160 = 0.5, the same as the width's, so
        // nothing overhangs.
        QTest::newRow("bind android") << QSize(1920, 1080) << "BindAndroidDialog" << QRect(0, 0, 1920, 1080);
        QTest::newRow("confirm ip") << QSize(3840, 2160) << "ConfirmIpDialog" << QRect(0, 0, 3840, 2160);
        QTest::newRow("hint login") << QSize(1920, 1080) << "HintLoginCloudDialog" << QRect(0, 0, 1920, 1080);
    }
    void fixedWindows()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, window);
        QFETCH(QRect, expected);
        const WindowDesign *w = findWindow(window);
        // Ends the row before w is dereferenced when the name has no entry.
        QVERIFY(w);
        QCOMPARE(fixedWindowGeometry(screen, w->size, ratiosFor(screen, w->heightBase)), expected);
    }

    void heightBases_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("base");
        for (const char *tall : {"BindAndroidDialog", "ConfirmIpDialog", "CitySelectDialog"})
            QTest::newRow(tall) << tall << 2160;
        for (const char *normal : {"Toast", "PublicDialog", "SettingDialog", "NotInstallAppDialog",
                                   "ForgetPasswordDialog", "CreateFarCourseDialog", "FileFastPassWindow"})
            QTest::newRow(normal) << normal << 2040;
        // A name without an entry falls back to 2040, so callers of heightBaseOf need no check of
        // their own.
        QTest::newRow("not in the table") << "SomethingElse" << 2040;
    }
    void heightBases()
    {
        QFETCH(QString, window);
        QFETCH(int, base);
        QCOMPARE(heightBaseOf(window), base);
    }

    void childRects_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("design");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("label identity") << QSize(3840, 2040) << QRect(30, 38, 600, 44) << QRect(30, 38, 600, 44);
        QTest::newRow("label 1080p") << QSize(1920, 1080) << QRect(30, 38, 600, 44) << QRect(15, 20, 300, 23);
        QTest::newRow("confirm button 1080p")
            << QSize(1920, 1080) << QRect(410, 308, 200, 80) << QRect(205, 163, 100, 42);
        // The axes scale differently and each number is truncated alone: 410 * 1366/3840 = 145.8
        // gives 145, 308 * 768/2040 = 115.9 gives 115.
        QTest::newRow("odd screen") << QSize(1366, 768) << QRect(410, 308, 200, 80) << QRect(145, 115, 71, 30);
    }
    void childRects()
    {
        QFETCH(QSize, screen);
        QFETCH(QRect, design);
        QFETCH(QRect, expected);
        QCOMPARE(scaledRect(design, ratiosFor(screen)), expected);
        // The list form must agree with the single one and keep duplicates.
        QCOMPARE(scaledRects({design, design}, ratiosFor(screen)), (QList<QRect>{expected, expected}));
    }

    void centring_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("topLeft");
        // Halves are truncated one by one: 540 - 31, one below the screen-centring formula's 508.
        QTest::newRow("screen") << QRect(0, 0, 1920, 1080) << QSize(330, 63) << QPoint(795, 509);
        // The area's origin is added to the halves: 100 + 400 - 165 = 335 and 200 + 300 - 31 =
        // 469.
        QTest::newRow("offset area") << QRect(100, 200, 801, 601) << QSize(331, 63) << QPoint(335, 469);
        QTest::newRow("window larger than area") << QRect(0, 0, 100, 100) << QSize(300, 300) << QPoint(-100, -100);
    }
    void centring()
    {
        QFETCH(QRect, area);
        QFETCH(QSize, window);
        QFETCH(QPoint, topLeft);
        QCOMPARE(centredOn(area, window), topLeft);
    }

    void toastWidths_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("label");
        QTest::addColumn<int>("box");
        // Every unit but a space is 10 wide in these rows; a space is 999 wide to the font.
        QTest::newRow("empty at ratio 1") << QSize(3840, 2040) << "" << 60 << 120;
        QTest::newRow("three spaces at ratio 1") << QSize(3840, 2040) << "   " << 108 << 168;
        // A space counts as half the pixel size: 10 + 16 + 10 plus a pad of 60 gives 96, and a
        // second pad gives 156.
        QTest::newRow("text and space") << QSize(3840, 2040) << "a b" << 96 << 156;
        // 32 * 1080/2040 = 16.9 is cut to 16, so a space is 8 wide: 10 + 8 + 8 + 10 + 30 = 66.
        QTest::newRow("1080p: pixel size 16, pad 30") << QSize(1920, 1080) << "a  b" << 66 << 96;
        // pad 22.5: each width is truncated on its own, so the box is 44, not 45.
        QTest::newRow("truncated twice") << QSize(1440, 900) << "" << 22 << 44;
        // A surrogate pair is two units and each is measured alone.
        QTest::newRow("surrogate pair") << QSize(3840, 2040) << QString::fromUtf8("\xF0\x9F\x98\x80") << 80 << 140;
    }
    void toastWidths()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, text);
        QFETCH(int, label);
        QFETCH(int, box);
        const Ratios r = ratiosFor(screen);
        // The namespace is spelled out because the slot of the same name hides the function inside
        // this class. The 999 would show at once in the result if a space were measured with the
        // font.
        const auto w = DesignCanvas::toastWidths(text, scaled(32, r.y), r.x,
                                                 [](QChar c) { return c == QLatin1Char(' ') ? 999 : 10; });
        QCOMPARE(w.label, label);
        QCOMPARE(w.box, box);
    }
};

// A core application is enough, as the widths come from a callback and no font or display is used.
QTEST_GUILESS_MAIN(TestDesignCanvas)
#include "tst_designcanvas.moc"
