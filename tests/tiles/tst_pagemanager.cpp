/*
 * Drives a PageManagerDialog with synthetic mouse and key events, and by direct calls where an
 * event would add nothing, then reads the outcome from captions, pictures and signal spies. A new
 * dialog, shown at half scale, is made before each test and deleted after it, and the tests that
 * need rows fill it through setPages. The edge scroll rule is checked twice, first as a plain
 * value type and then through the list that runs it. The drag runner is a class-wide hook on the
 * list, so cleanup has to reset it between tests.
 */
#include "core/PageItemInfo.h"
#include "tiles/PageAutoScroll.h"
#include "tiles/PageListWidget.h"
#include "tiles/PageManagerDialog.h"
#include "tiles/PageManagerItemView.h"

#include <QDrag>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScroller>
#include <QSignalSpy>
#include <QtTest>

namespace
{
QPixmap swatch(const QColor &c)
{
    QPixmap p(48, 26);
    p.fill(c);
    return p;
}
} // namespace

// The page manager on its own: rows, rename, swap, the edge scroll and what it asks the desktop.
class TestPageManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void deleteButtonNeedsTwoPages();
    void deleteOnlyAsks();
    void swapKeepsNumbers();
    void rename_data();
    void rename();
    void autoScrollTable();
    void autoScrollInterval_data();
    void autoScrollInterval();
    void rowDragAndTimer();
    void pressOutsideClosesOnce();
    void placement();

private:
    void setPages(const QStringList &names);
    PageManagerDialog *dialog = nullptr;
    // Parent of the page records made in setPages. It lives as long as the test object, so the
    // records outlast the dialog that was given them; they add up from test to test and go at the
    // end.
    QObject owner;
};

void TestPageManager::init()
{
    dialog = new PageManagerDialog;
    dialog->showPanel(0, 0, 0.5f, 0.5f);
}

void TestPageManager::cleanup()
{
    // The hook is static and the lambda set in rowDragAndTimer holds references to that test's
    // locals. Cleanup also runs after a failed test, so a later drag cannot call into a stack
    // frame that is gone.
    PageListWidget::setDragRunner({});
    delete dialog;
    dialog = nullptr;
}

void TestPageManager::setPages(const QStringList &names)
{
    const QList<QColor> colours = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};
    QList<PageItemInfo *> pages;
    for (int i = 0; i < names.size(); ++i) {
        auto *p = new PageItemInfo(&owner);
        p->setIndex(i);
        p->setPageName(names.at(i));
        // The modulo lets the list be longer than the colour table: a seventh page, i = 6, is red
        // again. Up to six pages have different pictures, which swapKeepsNumbers needs to tell one
        // row from another.
        p->setPagePixmap(swatch(colours.at(i % colours.size())));
        p->setBackgroundPixmap(swatch(Qt::white));
        pages << p;
    }
    dialog->setPageList(pages);
}

void TestPageManager::deleteButtonNeedsTwoPages()
{
    setPages({QStringLiteral("Only")});
    QCOMPARE(dialog->list()->count(), 1);
    // isVisibleTo asks whether the button would show if its row did, so the answer does not depend
    // on whether the row is on the screen at the moment.
    QVERIFY(!dialog->row(0)->deleteButton()->isVisibleTo(dialog->row(0)));
    QCOMPARE(dialog->row(0)->caption(), QStringLiteral("1.Only"));
    // A second list replaces the first: the count becomes 2, not 3.
    setPages({QStringLiteral("A"), QStringLiteral("B")});
    QCOMPARE(dialog->list()->count(), 2);
    for (int i = 0; i < 2; ++i)
        QVERIFY(dialog->row(i)->deleteButton()->isVisibleTo(dialog->row(i)));
    QCOMPARE(dialog->list()->item(0)->sizeHint(), QSize(250, 170));
}

void TestPageManager::deleteOnlyAsks()
{
    setPages({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    QSignalSpy asked(dialog, &PageManagerDialog::signalOnItemDelete);
    // Synthetic clicks on a scrollable list would go to its kinetic scrolling first.
    QScroller::ungrabGesture(dialog->list()->viewport());
    QTest::mouseClick(dialog->row(1)->deleteButton(), Qt::LeftButton);
    QCOMPARE(asked.count(), 1);
    // The signal carries the row counted from 0, while captions count from 1: the row captioned
    // 2.B reports 1.
    QCOMPARE(asked.at(0).at(0).toInt(), 1);
    // The rows stay until the desktop, having asked the teacher, sends the list again.
    QCOMPARE(dialog->list()->count(), 3);
    QCOMPARE(dialog->row(1)->caption(), QStringLiteral("2.B"));
    QTest::mouseClick(dialog->row(2)->deleteButton(), Qt::LeftButton);
    QCOMPARE(asked.count(), 2);
    QCOMPARE(asked.at(1).at(0).toInt(), 2);
}

void TestPageManager::swapKeepsNumbers()
{
    setPages({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // Taken as an image before the swap, since afterwards row 2 shows another page. Comparing
    // images compares the pixels.
    const QImage third = dialog->row(2)->getPagePixmap().toImage();
    QSignalSpy changed(dialog, &PageManagerDialog::signalChangePage);
    // The number belongs to the place, the name and picture to the page. So 3.C moves up as 1.C,
    // 1.A moves down as 3.A, and the signal carries the two rows in the order of the call, 2 then
    // 0.
    dialog->list()->swapRows(2, 0);
    QCOMPARE(dialog->row(0)->caption(), QStringLiteral("1.C"));
    QCOMPARE(dialog->row(2)->caption(), QStringLiteral("3.A"));
    QCOMPARE(dialog->row(1)->caption(), QStringLiteral("2.B"));
    QCOMPARE(dialog->row(0)->getPagePixmap().toImage(), third);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 2);
    QCOMPARE(changed.at(0).at(1).toInt(), 0);
    // Swapping a row with itself, or with row 7 in a list of three, must be ignored without a
    // signal, so the count from the first swap stays at 1.
    dialog->list()->swapRows(1, 1);
    dialog->list()->swapRows(1, 7);
    QCOMPARE(changed.count(), 1);
}

void TestPageManager::rename_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::newRow("trimmed") << "  Art  " << "Art";
    QTest::newRow("at most ten characters") << "ABCDEFGHIJKL" << "ABCDEFGHIJ";
    // A blank name is accepted, not refused: the edit is still reported, with an empty string, and
    // the caption is left as the bare number, "2.".
    QTest::newRow("empty stays empty") << "   " << "";
}

void TestPageManager::rename()
{
    QFETCH(QString, typed);
    QFETCH(QString, name);
    setPages({QStringLiteral("Old"), QStringLiteral("B")});
    QSignalSpy edited(dialog, &PageManagerDialog::signalOnItemEditName);
    PageManagerItemView *row = dialog->row(1);
    QTest::mouseClick(row->editButton(), Qt::LeftButton);
    QCOMPARE(row->nameEdit()->text(), QStringLiteral("B"));
    // The editor opens holding the current name, so without this the typed text would be mixed
    // with the old "B" and would use up part of the ten characters.
    row->nameEdit()->clear();
    QTest::keyClicks(row->nameEdit(), typed);
    QTest::mouseClick(row->completeButton(), Qt::LeftButton);
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.at(0).at(0).toInt(), 1);
    QCOMPARE(edited.at(0).at(1).toString(), name);
    QCOMPARE(row->caption(), QStringLiteral("2.") + name);
}

void TestPageManager::autoScrollTable()
{
    PageAutoScroll s;
    s.scrollMax = 100;
    const int h = 400;
    // Twenty ticks in the bottom zone do nothing, then one pixel per tick.
    for (int i = 0; i < 20; ++i)
        QVERIFY(!s.tick(390, h));
    // This is the 21st tick in the zone and the first to give a value, one more than the scroll
    // value of 0. The tick returns the wanted value but leaves scrollValue alone, so the test
    // stores it on the next line as an owner of the struct has to.
    QCOMPARE(s.tick(390, h), std::optional<int>(1));
    s.scrollValue = 1;
    // y = 375 in a height of 400 is the inner border of the bottom zone and still counts as
    // inside. The waiting is over by now, so this tick scrolls at once, from 1 to 2.
    QCOMPARE(s.tick(h - 25, h), std::optional<int>(2));
    // Back in the middle: nothing, and the count starts again.
    QVERIFY(!s.tick(200, h));
    QCOMPARE(s.edgeTicks, 0);
    for (int i = 0; i < 20; ++i)
        QVERIFY(!s.tick(10, h));
    // The top zone had to wait out its own twenty ticks, because the middle set the count to 0. It
    // then goes up one pixel, from the stored 1 to 0.
    QCOMPARE(s.tick(10, h), std::optional<int>(0));
    // At either end the zone there does not scroll.
    PageAutoScroll top;
    // The value starts at 0, the upper end. Thirty ticks are more than the twenty of waiting, so
    // the silence comes from the end of the range and not from the delay.
    top.scrollMax = 100;
    for (int i = 0; i < 30; ++i)
        QVERIFY(!top.tick(5, h));
    PageAutoScroll bottom;
    bottom.scrollMax = 100;
    bottom.scrollValue = 100;
    for (int i = 0; i < 30; ++i)
        QVERIFY(!bottom.tick(395, h));

    // The list runs the same rule and moves its scroll bar.
    setPages({"A", "B", "C", "D", "E", "F"});
    PageListWidget *list = dialog->list();
    // The range is known only once the six rows have been laid out, so this polls instead of
    // reading it straight away.
    QTRY_VERIFY(list->autoScroll().scrollMax > 0);
    QSignalSpy wanted(list, &PageListWidget::exceptedValue);
    for (int i = 0; i < 21; ++i)
        list->doAutoScrollAt(list->height() - 3);
    // Of the 21 calls, twenty are waiting and the last one scrolls, hence one signal with the
    // value 1, which the list has also stored.
    QCOMPARE(wanted.count(), 1);
    QCOMPARE(wanted.at(0).at(0).toInt(), 1);
    QCOMPARE(list->autoScroll().scrollValue, 1);
}

void TestPageManager::autoScrollInterval_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("ms");
    // The interval shrinks from 10 ms at the inner border of a zone to 1 ms at the edge itself,
    // and both ends of that range belong to the zone.
    QTest::newRow("bottom inner border") << 375 << 10;
    QTest::newRow("bottom edge") << 400 << 1;
    QTest::newRow("top inner border") << 25 << 10;
    QTest::newRow("top edge") << 0 << 1;
    // The middle has no interval at all. The test writes that as -1, which value_or puts in place
    // of the empty optional.
    QTest::newRow("middle") << 200 << -1;
}

void TestPageManager::autoScrollInterval()
{
    QFETCH(int, y);
    QFETCH(int, ms);
    QCOMPARE(PageAutoScroll::interval(y, 400).value_or(-1), ms);
}

void TestPageManager::rowDragAndTimer()
{
    setPages({QStringLiteral("A"), QStringLiteral("B")});
    PageListWidget *list = dialog->list();
    QScroller::ungrabGesture(list->viewport());
    QStringList texts;
    QPoint hotSpot;
    QSize picture;
    bool timerDuringDrag = false;
    // The runner takes the place of the drag's own blocking loop, so the test can look at the drag
    // while it is under way. It emits beginDrag itself before it reads the timer.
    PageListWidget::setDragRunner([&](QDrag *drag) {
        texts << drag->mimeData()->text();
        hotSpot = drag->hotSpot();
        // The pixmap may hold more pixels than it covers on a dense screen. Dividing by its ratio
        // gives the logical size, the unit the hot spot is in.
        picture = drag->pixmap().size() / drag->pixmap().devicePixelRatio();
        Q_EMIT list->beginDrag();
        timerDuringDrag = list->isTimerRunning();
    });
    QWidget *vp = list->viewport();
    const QPoint onRow = list->visualItemRect(list->item(0)).center();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, onRow);
    // Built by hand so that the left button counts as held during the move, and sent directly so
    // that it has been handled when the next line runs. The 30 pixels are well beyond Qt's usual
    // drag distance of 10.
    QMouseEvent move(QEvent::MouseMove, onRow + QPoint(30, 0), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QCOMPARE(texts, QStringList{QStringLiteral("PageExchange")});
    // The picture hangs from the middle of its width and a quarter of its height, in whole pixels:
    // one of 250 by 170 would be held at (125, 42).
    QCOMPARE(hotSpot, QPoint(picture.width() / 2, picture.height() / 4));
    QVERIFY(timerDuringDrag);
    // However the drag ended, the edge scroll clock stops with it.
    QVERIFY(!list->isTimerRunning());

    // A press below the last row starts nothing.
    const QPoint empty(5, list->visualItemRect(list->item(1)).bottom() + 20);
    QVERIFY(!list->itemAt(empty));
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, empty);
    QMouseEvent move2(QEvent::MouseMove, empty + QPoint(30, 0), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move2);
    QCOMPARE(texts.size(), 1);
}

void TestPageManager::pressOutsideClosesOnce()
{
    setPages({QStringLiteral("A")});
    QSignalSpy closed(dialog, &PageManagerDialog::signalPageDialogClose);
    QSignalSpy clicked(dialog, &PageManagerDialog::signalOnItemClick);
    QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(closed.count(), 0);
    // The negative position lies outside the dialog, in its own coordinates, as a popup gets a
    // press made elsewhere while it is open.
    QTest::mousePress(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(-30, -30));
    QCOMPARE(closed.count(), 1);
    QVERIFY(!dialog->isVisible());
    // With this attribute Qt does not pass the press that closed a popup on to the widget beneath,
    // so closing the panel does not also press something on the desktop.
    QVERIFY(dialog->testAttribute(Qt::WA_NoMouseReplay));
    QCOMPARE(clicked.count(), 0);
}

void TestPageManager::placement()
{
    dialog->showPanel(100, 50, 0.5f, 0.5f);
    // The design position is scaled, the offset is added unscaled, and the sum is cut to whole
    // pixels: 156 + 100 = 256 and 471.5 + 50 = 521.5, which becomes 521.
    QCOMPARE(dialog->pos(), QPoint(int(312 * 0.5f + 100), int(943 * 0.5f + 50)));
    QCOMPARE(dialog->size(), QSize(270, 463));
    QVERIFY(dialog->scrollBarStyle().startsWith(QStringLiteral("QScrollBar:vertical{    width:5px;")));
    QVERIFY(dialog->scrollBarStyle().contains(QStringLiteral("background:#666666;    border-radius:2px;")));
    // A click on a row asks for that page.
    setPages({QStringLiteral("A"), QStringLiteral("B")});
    QSignalSpy clicked(dialog, &PageManagerDialog::signalOnItemClick);
    // Emitting the list's own signal leaves mouse handling out of it and tests just the step from
    // the clicked item to its page index.
    Q_EMIT dialog->list()->itemClicked(dialog->list()->item(1));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), 1);
}

QTEST_MAIN(TestPageManager)
#include "tst_pagemanager.moc"
