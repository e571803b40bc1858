/*
 * Drives a three-page swiper with mouse events and checks the current page, the gesture state and
 * the painted dots. init() builds a new container, swiper and pages for each test, and cleanup()
 * deletes the container. Dot positions come from the swiper's own layout, so no test fixes them as
 * numbers. Mouse events enter through the native window, which is why init() waits until it is
 * exposed.
 */
#include "desktop/SmoothStackedWidget.h"

#include <QApplication>
#include <QTableWidget>
#include <QWindow>
#include <QtTest>

namespace
{

// Through the window system, as a mouse's events come: the application's idea of the held
// buttons follows them.
void sendMouse(QWidget *target, QEvent::Type type, const QPoint &local, Qt::MouseButtons buttons)
{
    // A move gets its held button from the press sent earlier, not from this argument, so a drag
    // has to be sent as press, moves, release in that order.
    Q_UNUSED(buttons)
    QWindow *window = target->window()->windowHandle();
    // The native window expects its own coordinates, while callers give points inside a page's
    // viewport.
    const QPoint at = target->mapTo(target->window(), local);
    if (type == QEvent::MouseButtonPress)
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    else if (type == QEvent::MouseButtonRelease)
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
    else
        QTest::mouseMove(window, at);
}

} // namespace

class TestSwiper : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void dotPressJumps();
    void smallMovesTurnNothing();
    void swipeTurnsPage_data();
    void swipeTurnsPage();
    void dragOverDots();
    void nothingPaintedWithoutPages();

private:
    // Owns the swiper as its child; the swiper and page pointers below are only good between
    // init() and cleanup().
    QWidget *container = nullptr;
    SmoothStackedWidget *swiper = nullptr;
    QList<QTableWidget *> pages;

    // Looked up anew on each call, so after a page change it is the new page's viewport. A test
    // that follows one gesture keeps its own copy.
    QWidget *viewport() const { return pages.at(swiper->currentIndex())->viewport(); }
    QPoint dotPoint(int i) const { return SwipeRules::dotCentre(swiper->dotLayout(), i); }
};

void TestSwiper::init()
{
    container = new QWidget;
    container->resize(1920, 1040);
    swiper = new SmoothStackedWidget(container);
    swiper->setGeometry(0, 0, 1920, 1040);
    pages.clear();
    for (int i = 0; i < 3; ++i) {
        auto *page = new QTableWidget(swiper);
        page->setFrameShape(QFrame::NoFrame);
        // Transparent like the desktop's pages, so the dots below show through.
        page->setStyleSheet(QStringLiteral("QTableWidget{background: transparent;}"));
        page->viewport()->setAutoFillBackground(false);
        pages.append(page);
        swiper->addPage(page);
    }
    // Done after the size and the pages are set, because the dots are placed for them.
    swiper->updateDotOrigin();
    container->show();
    QVERIFY(QTest::qWaitForWindowExposed(container));
}

void TestSwiper::cleanup()
{
    delete container;
    container = nullptr;
}

void TestSwiper::dotPressJumps()
{
    QCOMPARE(swiper->currentIndex(), 0);
    sendMouse(viewport(), QEvent::MouseButtonPress, dotPoint(2), Qt::LeftButton);
    // The jump comes with the press, before the release, and the gesture state stays 0: a press on
    // a dot starts no swipe.
    QCOMPARE(swiper->currentIndex(), 2);
    QCOMPARE(swiper->previousIndex(), 0);
    QCOMPARE(swiper->gestureState(), 0);
    sendMouse(viewport(), QEvent::MouseButtonRelease, dotPoint(2), Qt::NoButton);

    // The current page's own dot changes nothing.
    sendMouse(viewport(), QEvent::MouseButtonPress, dotPoint(2), Qt::LeftButton);
    QCOMPARE(swiper->currentIndex(), 2);
    // Still 0; a jump from page 2 to itself would have left 2 here.
    QCOMPARE(swiper->previousIndex(), 0);
}

void TestSwiper::smallMovesTurnNothing()
{
    QWidget *vp = viewport();
    sendMouse(vp, QEvent::MouseButtonPress, QPoint(800, 400), Qt::LeftButton);
    QCOMPARE(swiper->gestureState(), 1);
    // Both moves stay within 2 pixels of the press at x = 800, too little for a drag.
    sendMouse(vp, QEvent::MouseMove, QPoint(802, 400), Qt::LeftButton);
    sendMouse(vp, QEvent::MouseMove, QPoint(798, 401), Qt::LeftButton);
    sendMouse(vp, QEvent::MouseButtonRelease, QPoint(798, 401), Qt::NoButton);
    QCOMPARE(swiper->gestureState(), 0);
    QCOMPARE(swiper->currentIndex(), 0);
    // Read without waiting, so a strip still gliding back after the release would be caught.
    QVERIFY(!swiper->strip()->isVisible());
    QVERIFY(!swiper->isSettling());
}

void TestSwiper::swipeTurnsPage_data()
{
    QTest::addColumn<int>("startPage");
    QTest::addColumn<int>("fromX");
    QTest::addColumn<int>("toX");
    QTest::addColumn<int>("endPage");

    // A drag to the left goes to the next page: from 1600 to 300 page 0 gives way to page 1. The
    // last two rows pull past either end, where start and end page are equal.
    QTest::newRow("left from first") << 0 << 1600 << 300 << 1;
    QTest::newRow("right from middle") << 1 << 300 << 1600 << 0;
    QTest::newRow("right on first settles back") << 0 << 300 << 1600 << 0;
    QTest::newRow("left on last settles back") << 2 << 1600 << 300 << 2;
}

void TestSwiper::swipeTurnsPage()
{
    QFETCH(int, startPage);
    QFETCH(int, fromX);
    QFETCH(int, toX);
    QFETCH(int, endPage);
    swiper->jumpToPage(startPage);
    QWidget *vp = viewport();
    sendMouse(vp, QEvent::MouseButtonPress, QPoint(fromX, 400), Qt::LeftButton);
    const int steps = 10;
    // From 1600 to 300 each step is 130 pixels: the first move lands on 1470, the tenth exactly on
    // 300.
    for (int i = 1; i <= steps; ++i)
        sendMouse(vp, QEvent::MouseMove, QPoint(fromX + (toX - fromX) * i / steps, 400), Qt::LeftButton);
    QCOMPARE(swiper->gestureState(), 2);
    QVERIFY(swiper->strip()->isVisible());
    // The strip's resting place is x = -1920, one page width to the left. A pull of 1300 pixels
    // past the end may shift it by less than 260.
    if (endPage == startPage) // the rubber band: far less than the pointer's travel
        QVERIFY(qAbs(swiper->strip()->x() + 1920) < qAbs(toX - fromX) / 5);
    sendMouse(vp, QEvent::MouseButtonRelease, QPoint(toX, 400), Qt::NoButton);
    QTRY_VERIFY(!swiper->strip()->isVisible());
    QCOMPARE(swiper->currentIndex(), endPage);
    QVERIFY(pages.at(endPage)->isVisible());
}

void TestSwiper::dragOverDots()
{
    swiper->setAddDotVisible(true);
    swiper->repaint();
    // Pages hold dots 0 to 2; index 3, one past the last, is the add place.
    QVERIFY(swiper->dragOverDots(dotPoint(3).x(), dotPoint(3).y()));
    QVERIFY(!swiper->dragOverDots(900, 300));
    QCOMPARE(swiper->currentIndex(), 0);
    // Over a page dot: that page comes up, and it is not the add place.
    QVERIFY(!swiper->dragOverDots(dotPoint(1).x(), dotPoint(1).y()));
    QCOMPARE(swiper->currentIndex(), 1);
    QCOMPARE(swiper->previousIndex(), 0);
}

void TestSwiper::nothingPaintedWithoutPages()
{
    // Walks the test's own list, not the swiper's, and the removed pages stay usable: the first is
    // added again below.
    for (QTableWidget *page : qAsConst(pages))
        swiper->removePage(page);
    QCOMPARE(swiper->count(), 0);
    swiper->setAddDotVisible(true);
    const QImage image = swiper->grab().toImage();
    // Every second pixel each way is enough, since any 2 by 2 block contains a sampled one.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            if (c == QColor(240, 126, 126) || c == QColor(223, 224, 231))
                QFAIL(qPrintable(QStringLiteral("dot colour at %1,%2").arg(x).arg(y)));
        }
    QCOMPARE(swiper->dotAt(dotPoint(0).x(), dotPoint(0).y()), -1);

    // With pages the same grab shows the dots, so the check above can see them.
    swiper->addPage(pages.at(0));
    // The dots are placed again for a single page before the grab; dot 0 is then the current one
    // and has the first colour searched for above.
    swiper->updateDotOrigin();
    const QImage withPage = swiper->grab().toImage();
    QCOMPARE(withPage.pixelColor(dotPoint(0)), QColor(240, 126, 126));
}

QTEST_MAIN(TestSwiper)
#include "tst_swiper.moc"
