// The transfer progress window on a real 1920 x 1080 display: where it lands, what it paints.
#include "filemanager/TransferProgressWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

// The cases expect one of two desktops. The scaled ones hold on 1920 x 1080, while atDesignSize
// needs 3840 x 2040 and starts this same program again on such a display, naming itself as the one
// function to run.
class TestTransferProgressScreen : public QObject
{
    Q_OBJECT
private:
    // Gives null when the name or the type does not match. Callers use the result unchecked, so
    // renaming a widget crashes the run instead of failing one comparison.
    template <typename T> static T *child(QWidget &w, const char *name)
    {
        return w.findChild<T *>(QLatin1String(name));
    }
    // Reads the colour from the screen, not from the widget, so transparency and whatever lies
    // behind the window count as they do for a user.
    static QColor screenPixel(const QWidget *w, const QPoint &local)
    {
        const QPoint g = w->mapToGlobal(local);
        return QGuiApplication::primaryScreen()->grabWindow(0, g.x(), g.y(), 1, 1).toImage().pixelColor(0, 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The second size is there for the child run of atDesignSize, which passes through this
        // check too. The available area is compared, so a desktop panel that reserves space fails
        // it.
        QVERIFY(screen == QRect(0, 0, 1920, 1080) || screen == QRect(0, 0, 3840, 2040));
    }

    // On the design canvas itself every element sits on its design rectangle. The case runs
    // itself again on a display of that size.
    void atDesignSize()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        if (screen.size() != QSize(3840, 2040)) {
            // In the child the size test above is false, so it does not start another one. The -a
            // option lets xvfb-run pick a free display number, and the forwarded channels put the
            // child's messages into this run's output.
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QStringLiteral("xvfb-run"), {QStringLiteral("-a"), QStringLiteral("-s"),
                                                     QStringLiteral("-screen 0 3840x2040x24"),
                                                     QCoreApplication::applicationFilePath(),
                                                     QStringLiteral("atDesignSize")});
            // Also false when xvfb-run could not be started, so a missing tool fails the case.
            QVERIFY(child.waitForFinished(60000));
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
            return;
        }
        TransferProgressWindow w(nullptr, QStringLiteral("1"), QStringLiteral("安卓文件"), QStringLiteral("/tmp"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Centred on the screen: (3840 - 868) / 2 = 1486 and (2040 - 540) / 2 = 750.
        QCOMPARE(w.geometry(), QRect(1486, 750, 868, 540));
        const QList<QPair<const char *, QRect>> design{
            {"groupBox", {10, 10, 848, 520}},     {"gbGroup", {0, 0, 848, 520}},
            {"btnMin", {745, 10, 40, 40}},        {"btnClose", {795, 10, 40, 40}},
            {"lbTitle", {30, 108, 770, 34}},      {"progressBar", {58, 218, 684, 24}},
            {"lbProgress", {761, 212, 80, 34}},   {"lbName", {58, 291, 60, 34}},
            {"tvName", {130, 291, 641, 34}},      {"lbTime", {58, 346, 111, 34}},
            {"tvTime", {180, 346, 500, 34}},      {"lbSize", {58, 401, 111, 34}},
            {"tvSize", {180, 401, 500, 34}}};
        for (const auto &d : design)
            QCOMPARE(child<QWidget>(w, d.first)->geometry(), d.second);
        QCOMPARE(child<QLabel>(w, "tvName")->font().pixelSize(), 24);
    }

    void scaledToScreen()
    {
        // ratios 1920 / 3840 and 1080 / 2040, every product truncated
        TransferProgressWindow w(nullptr, QStringLiteral("1"), QStringLiteral("安卓文件"), QStringLiteral("/tmp"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // 868 halves to 434, and 540 * 1080 / 2040 = 285.9 is cut to 285. The window is centred
        // with its scaled size: (1920 - 434) / 2 = 743, and (1080 - 285) / 2 = 397.5 is cut to
        // 397.
        QCOMPARE(w.geometry(), QRect(743, 397, 434, 285));
        QCOMPARE(child<QWidget>(w, "groupBox")->geometry(), QRect(5, 5, 424, 275));
        // The height is an edge case: 34 * 1080 / 2040 is exactly 18, so a product that came out
        // slightly low would be cut to 17.
        QCOMPARE(child<QWidget>(w, "lbTitle")->geometry(), QRect(15, 57, 385, 18));
        QCOMPARE(child<QWidget>(w, "progressBar")->geometry(), QRect(29, 115, 342, 12));
        // The two ratios differ, so the square 40 x 40 button becomes 20 x 21, and its x of 795
        // gives 397.5, cut to 397.
        QCOMPARE(child<QWidget>(w, "btnClose")->geometry(), QRect(397, 5, 20, 21));
        QCOMPARE(child<QWidget>(w, "tvSize")->geometry(), QRect(90, 212, 250, 18));
        // Either ratio gives 12 here: 24 halves to 12, and by height 12.7 is cut to 12.
        QCOMPARE(child<QLabel>(w, "tvName")->font().pixelSize(), 12);
        QCOMPARE(child<QLabel>(w, "lbProgress")->font().pixelSize(), 12);
    }

    void paintsProgressInAccent()
    {
        TransferProgressWindow w(nullptr, QStringLiteral("2"), QStringLiteral("安卓文件"), QStringLiteral("/tmp"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.setTransferProgress(QStringLiteral("2"), 1, 50, QStringLiteral("a.txt"), QStringLiteral("1秒"), 10, 1);
        QCoreApplication::processEvents();
        const QProgressBar *bar = child<QProgressBar>(w, "progressBar");
        const int y = bar->height() / 2;
        // At 50 the quarter point must be filled and the three-quarter point still empty. The
        // first read is retried because the painted bar may reach the screen late; the second can
        // then be read directly.
        QTRY_COMPARE(screenPixel(bar, QPoint(bar->width() / 4, y)), QColor(0xDE, 0x6F, 0x6F));
        QCOMPARE(screenPixel(bar, QPoint(bar->width() * 3 / 4, y)), QColor(Qt::white));
        // the box is white inside, the corners outside it let the desktop through
        QCOMPARE(screenPixel(child<QWidget>(w, "groupBox"), QPoint(200, 250)), QColor(Qt::white));
    }

    // With LUMORA_SHOT_DIR set, leaves a picture of a copy in progress there.
    void screenshot()
    {
        const QString dir = qEnvironmentVariable("LUMORA_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("LUMORA_SHOT_DIR not set");
        // Gives the transparent corners a known colour behind them. It is shown first so that the
        // progress window comes up above it.
        QWidget backdrop;
        backdrop.setStyleSheet(QStringLiteral("background-color:#5B8DB8;"));
        backdrop.setGeometry(0, 0, 1920, 1080);
        backdrop.show();
        TransferProgressWindow w(nullptr, QStringLiteral("1711600000123"), QStringLiteral("安卓文件"),
                                 QStringLiteral("/home/teacher/桌面/三年级语文课件"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.setTransferProgress(QStringLiteral("1711600000123"), 12, 45, QStringLiteral("第一单元 古诗三首.pptx"),
                              QStringLiteral("12秒"), 1572864, 7);
        QCoreApplication::processEvents();
        // The whole screen is grabbed, so the window's screen geometry can serve directly as the
        // crop rectangle.
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        QVERIFY(shot.save(dir + QStringLiteral("/transferprogress.png")));
        // The crop adds 20 pixels on each side, so 434 x 285 becomes 474 x 325. Fitted into 1302 x
        // 855 with its proportions kept, it is enlarged about 2.6 times, with the height as the
        // limit.
        QVERIFY(shot.copy(w.geometry().adjusted(-20, -20, 20, 20))
                    .scaled(w.width() * 3, w.height() * 3, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                    .save(dir + QStringLiteral("/transferprogress-zoom.png")));
    }
};

QTEST_MAIN(TestTransferProgressScreen)
#include "tstx_transferprogressscreen.moc"
