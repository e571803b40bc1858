/*
 * Drives a signed-in desktop by sending hand-built drag enter, move, drop and leave events
 * straight to its window, then compares the tiles in memory with the rows that were stored.
 * Sending is synchronous, so each result can be read as soon as the call returns. A fresh desktop
 * with the tiles /a and /b is opened before each test row, except for the parser test, which calls
 * the mime reader directly and needs no window. Mime data belongs to the test: an event only
 * points at it, so it has to outlive the last event sent with it.
 */
#include "SignedInDesktop.h"
#include "desktop/DesktopDragDrop.h"
#include "desktop/SmoothStackedWidget.h"
#include "support/LinkFixture.h"
#include "tiles/DesktopItemMimeText.h"
#include "tiles/LumoraEnum.h"

#include <QImage>
#include <QMimeData>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
using Drop = DesktopDragDrop::Drop;

// Returns a heap object that the caller has to delete, or hand to dragAndDrop, which deletes it.
// With marked false the text and image are identical and only the own-program mark is absent, so a
// refusal can be put down to the mark alone.
QMimeData *tileData(const QString &text, bool marked = true)
{
    auto *data = new QMimeData;
    data->setImageData(QImage(8, 8, QImage::Format_ARGB32));
    data->setText(text);
    if (marked)
        DesktopItemMimeText::markOwn(data);
    return data;
}
} // namespace

// Drops on the signed-in desktop, delivered as the window gets them from a drag: tiles moved
// and stored, files placed, forged or malformed drops refused, pages made and switched.
class TestDragDrop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void readDrop_data();
    void readDrop();
    void tileDropMovesAndStores();
    void refusedDrops_data();
    void refusedDrops();
    void filesDropped();
    void tileOntoAnotherPage();
    void addDotMakesPageAndLeavePrunes();
    void bandRefused();

private:
    // Enter, move and drop at pos; true when the drop was accepted.
    bool dragAndDrop(QMimeData *data, const QPoint &pos)
    {
        // Events go out in the order of a real drag. The drop is sent whatever the answer to enter
        // and move was, so the result shows what the drop handler itself decides. A drop event
        // starts out ignored, hence true means that a handler accepted it.
        QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(desk.window, &enter);
        QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(desk.window, &move);
        QDropEvent drop(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(desk.window, &drop);
        // Deleting is possible here because sendEvent has returned from all three handlers;
        // callers must not touch data afterwards.
        delete data;
        return drop.isAccepted();
    }
    // Sends a single move and leaves data alive, so one drag can pass over several points. The
    // tests send the enter event themselves first and delete data at the end.
    bool moveOver(QMimeData *data, const QPoint &pos)
    {
        QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(desk.window, &move);
        return move.isAccepted();
    }
    // The tile's drag text for a drop whose centre lands on the press point.
    static QString textOf(const BaseItemView *tile)
    {
        const DesktopItemInfo *info = tile->getDesktopItemInfo();
        DesktopItemMimeText t;
        t.type = info->getType();
        t.name = info->getName();
        t.path = info->getPath();
        return t.toText();
    }
    QPoint dotCentre(int index) const
    {
        // The layout is read on each call, so a point asked for after a page was added follows the
        // new row of dots. Index 0 is the first page; an index equal to the page count is the spot
        // of the add dot.
        const SmoothStackedWidget *stack = desk.window->pageStackWidget();
        return SwipeRules::dotCentre(stack->dotLayout(), index);
    }

    // Declared before desk, so it is destroyed after it: the folder is still there while the
    // desktop is torn down.
    QTemporaryDir tmp;
    SignedInDesktop desk;
    int run = 0;
};

void TestDragDrop::initTestCase()
{
    QVERIFY(tmp.isValid());
    qRegisterMetaType<QList<BaseItemView *>>();
    // The data location, the settings and the database folder are all set before init opens the
    // first desktop, which keeps the files of the run inside the temporary folder.
    qputenv("XDG_DATA_HOME", tmp.filePath(QStringLiteral("xdg")).toUtf8());
    writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), refusingTcpPort()},
                       {QStringLiteral("Setting/dataRoot"), tmp.filePath(QStringLiteral("data"))}});
    DataBase::getInstance()->setFolder(tmp.path());
}

void TestDragDrop::init()
{
    // QtTest calls init before each data row too. The readDrop rows only parse mime data, so they
    // skip the cost of a window.
    if (QByteArray(QTest::currentTestFunction()) == "readDrop")
        return;
    // The counter gives each opened desktop a name of its own (drop1, drop2 and so on), so that
    // one row does not start from the tiles of the row before it.
    desk.open(QStringLiteral("uuid-drop"), QStringLiteral("drop%1").arg(++run));
    // These two tiles are the baseline: the later counts of 2, and of 4 after two files are
    // dropped, rest on them.
    QVERIFY(desk.add(0, 0, QStringLiteral("a"), QStringLiteral("/a"), LumoraEnum::AppLink));
    QVERIFY(desk.add(1, 0, QStringLiteral("b"), QStringLiteral("/b"), LumoraEnum::AppLink));
    desk.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(desk.window));
}

void TestDragDrop::cleanup()
{
    // Runs after a failed test as well. The window is null when init returned early for readDrop,
    // so there is nothing to close then.
    if (desk.window)
        desk.close();
}

// An empty text means that no text is set at all. The kind is held as an int so that the column
// needs no registered type. In the tile text the first field is the kind and the second an offset
// that must be a number, as the "kind 99" and "1|x|0" rows show.
void TestDragDrop::readDrop_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("image");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("paths");
    const QStringList none;
    QTest::newRow("own tile") << "15|0|0|天气|天气|-1" << true << true << none << int(Drop::Tile) << none;
    QTest::newRow("tile text from elsewhere")
        << "15|0|0|天气|天气|-1" << true << false << none << int(Drop::Nothing) << none;
    QTest::newRow("malformed") << "a|b" << true << true << none << int(Drop::Nothing) << none;
    QTest::newRow("kind 99") << "99|0|0|x|y|-1" << true << true << none << int(Drop::Nothing) << none;
    QTest::newRow("offset not a number") << "1|x|0|a|/tmp/a|-1" << true << true << none << int(Drop::Nothing) << none;
    QTest::newRow("file URLs") << "" << false << false << QStringList{"file:///tmp/a%20b.txt", "file:///tmp/c/"}
                               << int(Drop::Files) << QStringList{"/tmp/a b.txt", "/tmp/c"};
    // The web address is left out of the paths but does not spoil the drop; the file beside it
    // still counts.
    QTest::newRow("web URL and file URL")
        << "" << false << false << QStringList{"https://example.org/x", "file:///tmp/d"} << int(Drop::Files)
        << QStringList{"/tmp/d"};
    QTest::newRow("file text, two lines") << "file:///tmp/a.txt\r\nfile:///tmp/%E6%95%99.txt" << false << false << none
                                          << int(Drop::Files) << QStringList{"/tmp/a.txt", "/tmp/教.txt"};
    // A bare path without the file: scheme is not taken for a file, so it ends as Other and
    // carries no paths.
    QTest::newRow("other text") << "/sdcard/DCIM/a.jpg" << false << false << none << int(Drop::Other) << none;
    QTest::newRow("nothing") << "" << false << false << none << int(Drop::Nothing) << none;
}

void TestDragDrop::readDrop()
{
    QFETCH(QString, text);
    QFETCH(bool, image);
    QFETCH(bool, marked);
    QFETCH(QStringList, urls);
    QFETCH(int, kind);
    QFETCH(QStringList, paths);
    QMimeData data;
    if (!text.isEmpty())
        data.setText(text);
    if (image)
        data.setImageData(QImage(4, 4, QImage::Format_ARGB32));
    if (marked)
        DesktopItemMimeText::markOwn(&data);
    QList<QUrl> list;
    for (const QString &u : qAsConst(urls))
        list << QUrl(u);
    if (!list.isEmpty())
        data.setUrls(list);
    const Drop d = DesktopDragDrop::readDrop(&data);
    QCOMPARE(int(d.kind), kind);
    QCOMPARE(d.paths, paths);
}

void TestDragDrop::tileDropMovesAndStores()
{
    BaseItemView *tile = desk.tileOf(QStringLiteral("/a"));
    // The data a real drag of the tile carries, picked up at its centre.
    const QSize size = tile->size();
    QMimeData *data =
        BaseItemView::dragMimeData(tile->getDesktopItemInfo(), size, QPoint(size.width() / 2, size.height() / 2));
    QVERIFY(dragAndDrop(data, desk.cellPoint(5, 3)));
    const DesktopItemInfo *info = tile->getDesktopItemInfo();
    // Cell (5, 3) in design units is (5 * 240, 3 * 255) = (1200, 765). The info and the stored row
    // hold these unscaled numbers, while the widget's geometry is multiplied by the window ratios
    // and cut to whole pixels.
    QCOMPARE(QPoint(info->getX(), info->getY()), QPoint(5 * 240, 3 * 255));
    QCOMPARE(tile->geometry().topLeft(), QPoint(int(1200 * desk.window->xRatio()), int(765 * desk.window->yRatio())));
    const auto row = desk.rows().value(QStringLiteral("/a"));
    QCOMPARE(QPoint(row.x, row.y), QPoint(1200, 765));
    QCOMPARE(desk.window->signedInTiles().size(), 2);

    // Back on its own cell it stays and is stored there again.
    QVERIFY(dragAndDrop(tileData(textOf(tile)), desk.cellPoint(5, 3)));
    QCOMPARE(QPoint(info->getX(), info->getY()), QPoint(1200, 765));
}

void TestDragDrop::refusedDrops_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("marked");
    QTest::newRow("malformed") << "a|b" << true;
    QTest::newRow("kind 99") << "99|0|0|x|/x|-1" << true;
    // This text is well formed and its kind is a known one, so the missing mark is what has to get
    // it refused.
    QTest::newRow("forged file tile from another program") << "1|0|0|Documents|/home/u/Documents/a.txt|-1" << false;
}

void TestDragDrop::refusedDrops()
{
    QFETCH(QString, text);
    QFETCH(bool, marked);
    const auto before = desk.rows();
    QVERIFY(!dragAndDrop(tileData(text, marked), desk.cellPoint(7, 4)));
    QCOMPARE(desk.window->signedInTiles().size(), 2);
    // Only the keys are compared: the rows must be the same set, with none added and none lost.
    QCOMPARE(desk.rows().keys(), before.keys());
}

void TestDragDrop::filesDropped()
{
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(tmp.filePath(QStringLiteral("lesson one.pptx"))),
                   QUrl::fromLocalFile(tmp.filePath(QStringLiteral("Photos")))});
    // Neither path is created on disk by the test, so the drop is accepted on the paths alone.
    // Both become tiles of the same type, with the file name, extension included, as the tile
    // name.
    QVERIFY(dragAndDrop(data, desk.cellPoint(4, 4)));
    for (const QString &name : {QStringLiteral("lesson one.pptx"), QStringLiteral("Photos")}) {
        const BaseItemView *tile = desk.tileOf(tmp.filePath(name));
        QVERIFY2(tile, qPrintable(name));
        QCOMPARE(tile->getDesktopItemInfo()->getType(), int(LumoraEnum::AppLink));
        QCOMPARE(tile->getDesktopItemInfo()->getName(), name);
        QCOMPARE(desk.rows().value(tmp.filePath(name)).type, int(LumoraEnum::AppLink));
    }

    // Signed out, the desktop takes nothing.
    PublicUtils::getInstance()->clearUserInfo();
    auto *late = new QMimeData;
    late->setUrls({QUrl::fromLocalFile(tmp.filePath(QStringLiteral("late.txt")))});
    QVERIFY(!dragAndDrop(late, desk.cellPoint(9, 4)));
    // Two tiles from init plus the two files make 4; the late file would have made it 5.
    QCOMPARE(desk.window->signedInTiles().size(), 4);
}

void TestDragDrop::tileOntoAnotherPage()
{
    // A second page with a tile of its own.
    QTableWidget *second = desk.window->addDesktopPage();
    Q_UNUSED(second)
    desk.window->pageStackWidget()->jumpToPage(1);
    // add takes no page, so the stack is turned to page 1 first and back to page 0 afterwards,
    // where the drag has to start.
    QVERIFY(desk.add(0, 0, QStringLiteral("c"), QStringLiteral("/c"), LumoraEnum::AppLink));
    desk.window->pageStackWidget()->jumpToPage(0);
    // Waits for the index while events are processed. During the drag below the index is compared
    // at once, because the page must have turned by the time the move event returns.
    QTRY_COMPARE(desk.window->pageStackWidget()->currentIndex(), 0);

    BaseItemView *tile = desk.tileOf(QStringLiteral("/b"));
    QMimeData *data = tileData(textOf(tile));
    QDragEnterEvent enter(desk.cellPoint(1, 0), Qt::MoveAction, data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(desk.window, &enter);
    // Over the second page's dot the desktop turns to that page.
    moveOver(data, dotCentre(1));
    QCOMPARE(desk.window->pageStackWidget()->currentIndex(), 1);
    QVERIFY(moveOver(data, desk.cellPoint(6, 2)));
    QDropEvent drop(desk.cellPoint(6, 2), Qt::MoveAction, data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(desk.window, &drop);
    delete data;
    QVERIFY(drop.isAccepted());

    const DesktopItemInfo *info = tile->getDesktopItemInfo();
    QCOMPARE(info->getPage(), 1);
    QCOMPARE(QPoint(info->getX(), info->getY()), QPoint(6 * 240, 2 * 255));
    // The same tile widget is kept and put under the second page's viewport; changing the page
    // number in its info would not be enough.
    QCOMPARE(tile->parentWidget(), desk.window->desktopPages().at(1)->viewport());
    const auto row = desk.rows().value(QStringLiteral("/b"));
    QCOMPARE(row.page, 1);
    QCOMPARE(QPoint(row.x, row.y), QPoint(1440, 510));
}

void TestDragDrop::addDotMakesPageAndLeavePrunes()
{
    QMimeData *data = tileData(textOf(desk.tileOf(QStringLiteral("/a"))));
    QDragEnterEvent enter(desk.cellPoint(0, 0), Qt::MoveAction, data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(desk.window, &enter);
    QVERIFY(desk.window->pageStackWidget()->isAddDotVisible());
    // The add dot sits after the last page's dot.
    moveOver(data, dotCentre(1));
    QCOMPARE(desk.window->desktopPages().size(), 2);
    QCOMPARE(desk.window->pageStackWidget()->currentIndex(), 1);
    QVERIFY(!desk.window->pageStackWidget()->isAddDotVisible());
    QCOMPARE(desk.window->desktopPageIds().size(), 2);
    // The page dots still turn pages; the spot of the add dot makes no second page.
    moveOver(data, dotCentre(0));
    QCOMPARE(desk.window->pageStackWidget()->currentIndex(), 0);
    moveOver(data, dotCentre(2));
    QCOMPARE(desk.window->desktopPages().size(), 2);
    // Turns to the new page again, so that index 0 after the leave event proves that the desktop
    // turned back by itself.
    moveOver(data, dotCentre(1));
    QCOMPARE(desk.window->pageStackWidget()->currentIndex(), 1);

    // The drag leaves without a drop: the new page goes and the desktop turns back.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(desk.window, &leave);
    QCOMPARE(desk.window->desktopPages().size(), 1);
    QCOMPARE(desk.window->pageStackWidget()->currentIndex(), 0);
    QCOMPARE(desk.window->desktopPageIds().size(), 1);
    delete data;
}

void TestDragDrop::bandRefused()
{
    QMimeData *data = tileData(textOf(desk.tileOf(QStringLiteral("/a"))));
    QDragEnterEvent enter(desk.cellPoint(0, 0), Qt::MoveAction, data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(desk.window, &enter);
    // At design height 1900 the point lies below the seven rows, which end at 7 * 255 = 1785. The
    // grid arithmetic would pull such a point up to the last row, but the window refuses it here.
    // The next move, to a cell in that last row, shows that a refusal does not end the drag.
    QVERIFY(!moveOver(data, QPoint(int(2000 * desk.window->xRatio()), int(1900 * desk.window->yRatio()))));
    QVERIFY(moveOver(data, desk.cellPoint(8, 6)));
    delete data;
}

QTEST_MAIN(TestDragDrop)
#include "tst_dragdrop.moc"
