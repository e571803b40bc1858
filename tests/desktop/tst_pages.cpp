/*
 * Drives a real DesktopWindow on a real SQLite store in a temporary folder. init signs in under a
 * new name and takes the signed-out tiles and login view away, so each test begins with one empty
 * page. A test then adds tiles by window pixel or as app panel entries, and moves, swaps or
 * deletes pages. After that compareStore and comparePagesStore read the store back and hold it
 * against the tiles and pages in memory. New tiles land on the page in front, so the tests jump to
 * a page before filling it.
 */
#include "core/AppSettings.h"
#include "core/DataBase.h"
#include "core/DesktopItemInfo.h"
#include "core/PageItemInfo.h"
#include "core/PublicUtils.h"
#include "core/ui/PublicDialog.h"
#include "core/ui/Toast.h"
#include "desktop/DesktopGrid.h"
#include "desktop/DesktopPages.h"
#include "desktop/DesktopWindow.h"
#include "desktop/SmoothStackedWidget.h"
#include "login/ui/LoginView.h"
#include "support/LinkFixture.h"
#include "tiles/BaseItemView.h"
#include "tiles/LumoraEnum.h"

#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// init signs in with this id and storedRows selects by it, so the two must stay the same.
const QString kUuid = QStringLiteral("uuid-pages");

// Plain copy of one stored tile, which stays valid after the record it was read from is gone.
struct Row {
    int x;
    int y;
    int page;
    int type;
    QString path;
};
} // namespace

// The signed-in desktop: tiles placed, pushed and swapped, pages added, deleted, pruned and
// swapped, with the store checked against the window after every step.
class TestPages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void newIconPushesOccupant();
    void fullPagePushesToNewPage();
    void appPanelFillsThenMakesPage();
    void iconSwapsAcrossPages();
    void contentTileAtRightEdge();
    void unknownKindsRefused();
    void deleteRefusesLastPage();
    void deletePageReportsEachTile();
    void deleteConfirmDialog();
    void dismissedDialogForgetsItsPage_data();
    void dismissedDialogForgetsItsPage();
    void failedStoreWriteKeepsPages_data();
    void failedStoreWriteKeepsPages();
    void swapKeepsIdsWithNames();
    void emptiedPageRemoved();
    void closedStoreKeepsPages();
    void appPanelDelete();
    void thumbnails();
    void deleteFileTile();

private:
    // Window pixels of the centre of a cell.
    QPoint cellPoint(int col, int row) const
    {
        // A cell is 240 by 255 units, scaled to the real window by the two ratios. Cell (3, 2) has
        // its centre at 3 x 240 + 120 = 840 and 2 x 255 + 127 = 637 before scaling.
        return {int((col * 240 + 120) * window->xRatio()), int((row * 255 + 127) * window->yRatio())};
    }
    // The path doubles as the name, so tileOf can find the tile again. The tile goes to the
    // current page.
    bool addIcon(int col, int row, const QString &path, int type = LumoraEnum::AppLink)
    {
        const QPoint p = cellPoint(col, row);
        return window->addDesktopItemAt(p.x(), p.y(), path, path, type, -1);
    }
    // Returns the first tile with this path on any page, or null when there is none.
    BaseItemView *tileOf(const QString &path) const
    {
        for (BaseItemView *t : window->signedInTiles())
            if (t->getDesktopItemInfo()->getPath() == path)
                return t;
        return nullptr;
    }
    QMap<qint64, Row> storedRows() const;
    void compareStore() const;
    void comparePagesStore() const;

    QTemporaryDir dir;
    DesktopWindow *window = nullptr;
    // Signed-out tiles that init took out of the window. Without a parent they are no longer
    // deleted with it, so cleanup deletes them.
    QList<BaseItemView *> detached;
    QWidget *detachedLogin = nullptr;
};

void TestPages::initTestCase()
{
    QVERIFY(dir.isValid());
    // The added and deleted signals carry a list of tiles, and QSignalSpy can only record an
    // argument whose type is registered.
    qRegisterMetaType<QList<BaseItemView *>>();
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("xdg")).toUtf8());
    // The window's Android link dials the local broker: a loopback port nobody listens on.
    writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), refusingTcpPort()},
                       {QStringLiteral("Setting/dataRoot"), dir.filePath(QStringLiteral("data"))}});
    DataBase::getInstance()->setFolder(dir.path());
}

// Signing in comes first because the store is opened for the current user, and the window is built
// on the open store.
void TestPages::init()
{
    // Rises for every test and data row, giving pages1, pages2 and so on. The uuid does not
    // change, so the name is what tells the accounts apart.
    static int run = 0;
    PublicUtils::getInstance()->setUserInfo(QStringLiteral("tok"), kUuid, QStringLiteral("王老师"),
                                            QStringLiteral("pages%1").arg(++run), QStringLiteral("pw"), QString(),
                                            QString(), QString(), QString(), false);
    QVERIFY(DataBase::getInstance()->ensureOpen());
    window = new DesktopWindow;
    // What loading a teacher's desktop does first: the signed-out face leaves the pages.
    detached = window->signedOutTiles();
    for (BaseItemView *t : qAsConst(detached))
        t->setParent(nullptr);
    detachedLogin = window->loginViewWidget();
    detachedLogin->setParent(nullptr);
    // With tiles and login view gone the pages are empty, yet pruning stops at one page instead of
    // none. That page is page 0 in the tests.
    window->removeEmptyPages();
    QCOMPARE(window->desktopPages().size(), 1);
    comparePagesStore();
}

// The window goes first, while its store and user still exist. Only then are the databases closed
// and the user cleared.
void TestPages::cleanup()
{
    delete window;
    window = nullptr;
    qDeleteAll(detached);
    detached.clear();
    DataBase::getInstance()->closeDatabases();
    PublicUtils::getInstance()->clearUserInfo();
}

// The owner object lives only as long as this call, so the values are copied out, keyed by tile
// id, before it goes.
QMap<qint64, Row> TestPages::storedRows() const
{
    QList<DesktopItemInfo *> rows;
    QObject owner;
    DataBase::getInstance()->selectDesktopItems(kUuid, &rows, &owner);
    QMap<qint64, Row> out;
    for (const DesktopItemInfo *r : qAsConst(rows))
        out.insert(r->getId(), Row{r->getX(), r->getY(), r->getPage(), r->getType(), r->getPath()});
    return out;
}

// Equal counts, together with every tile's id being found among the rows, mean that neither side
// has anything the other lacks. Positions are compared in grid units, not in window pixels.
void TestPages::compareStore() const
{
    const QMap<qint64, Row> rows = storedRows();
    const QList<BaseItemView *> &tiles = window->signedInTiles();
    QCOMPARE(rows.size(), tiles.size());
    for (const BaseItemView *t : tiles) {
        const DesktopItemInfo *info = t->getDesktopItemInfo();
        QVERIFY2(rows.contains(info->getId()), qPrintable(info->getPath()));
        const Row r = rows.value(info->getId());
        QCOMPARE(QPoint(r.x, r.y), QPoint(info->getX(), info->getY()));
        QCOMPARE(r.page, info->getPage());
        QCOMPARE(r.type, info->getType());
        QCOMPARE(r.path, info->getPath());
        // The widget sits on the page its record names.
        QCOMPARE(t->parentWidget(), window->desktopPages().at(info->getPage())->viewport());
    }
}

// Both lists are compared in order, so a page stored at the wrong position fails even when all ids
// and names are present.
void TestPages::comparePagesStore() const
{
    QList<qint64> ids;
    QStringList names;
    QVERIFY(DataBase::getInstance()->selectPages(&ids, &names));
    QCOMPARE(ids, window->desktopPageIds());
    QCOMPARE(names, window->pageSet()->pageNames());
    QCOMPARE(ids.size(), window->desktopPages().size());
}

// The newcomer keeps the cell it was dropped on, (3, 2), which is 720, 510 in grid units. The icon
// that was there moves to the first free cell; /a holds (0, 0), so that is the one below it at 0,
// 255. Each add sends one signal with the full tile list, three by the last one, and passes on the
// caller's final argument, here 4.
void TestPages::newIconPushesOccupant()
{
    QSignalSpy added(window, &DesktopWindow::signalDesktopItemAdded);
    QVERIFY(addIcon(0, 0, QStringLiteral("/a")));
    QVERIFY(addIcon(3, 2, QStringLiteral("/b")));
    const QPoint p = cellPoint(3, 2);
    QVERIFY(window->addDesktopItemAt(p.x(), p.y(), QStringLiteral("c"), QStringLiteral("/c"), 0, 4));
    QCOMPARE(added.count(), 3);
    QCOMPARE(added.at(2).at(0).value<QList<BaseItemView *>>().size(), 3);
    QCOMPARE(added.at(2).at(1).toInt(), 4);

    const DesktopItemInfo *b = tileOf(QStringLiteral("/b"))->getDesktopItemInfo();
    const DesktopItemInfo *c = tileOf(QStringLiteral("/c"))->getDesktopItemInfo();
    QCOMPARE(QPoint(c->getX(), c->getY()), QPoint(720, 510));
    QCOMPARE(QPoint(b->getX(), b->getY()), QPoint(0, 255));
    QCOMPARE(b->getPage(), 0);
    compareStore();
}

// 16 columns by 7 rows make 112 cells. With all of them taken, the icon dropped on cell (2, 3)
// still gets its place at 480, 765, and the one it displaces, /f2-3, moves to the first cell of a
// newly made page.
void TestPages::fullPagePushesToNewPage()
{
    for (int c = 0; c < DesktopGrid::Columns; ++c)
        for (int r = 0; r < DesktopGrid::Rows; ++r)
            QVERIFY(addIcon(c, r, QStringLiteral("/f%1-%2").arg(c).arg(r)));
    // Made within a few milliseconds, and still all distinct.
    QSet<qint64> ids;
    for (const BaseItemView *t : window->signedInTiles())
        ids.insert(t->getDesktopItemInfo()->getId());
    QCOMPARE(ids.size(), 112);

    QVERIFY(addIcon(2, 3, QStringLiteral("/new")));
    QCOMPARE(window->desktopPages().size(), 2);
    const DesktopItemInfo *pushed = tileOf(QStringLiteral("/f2-3"))->getDesktopItemInfo();
    QCOMPARE(pushed->getPage(), 1);
    QCOMPARE(QPoint(pushed->getX(), pushed->getY()), QPoint(0, 0));
    const DesktopItemInfo *landed = tileOf(QStringLiteral("/new"))->getDesktopItemInfo();
    QCOMPARE(landed->getPage(), 0);
    QCOMPARE(QPoint(landed->getX(), landed->getY()), QPoint(480, 765));
    compareStore();
    comparePagesStore();
}

// One record is refilled for every entry, so the window must keep its own copy; looking tiles up
// by path relies on that. Entry 8 lands in column 8 / 7 = 1, row 8 % 7 = 1, which is 240, 255.
// Entry 113 finds the page full, so a second page is made and brought to the front.
void TestPages::appPanelFillsThenMakesPage()
{
    QSignalSpy added(window, &DesktopWindow::signalDesktopItemAdded);
    DesktopItemInfo d;
    d.setType(LumoraEnum::AndroidFile);
    d.setIcon(QPixmap(8, 8));
    d.setUrl(QStringLiteral("u"));
    for (int i = 0; i < 112; ++i) {
        d.setPath(QStringLiteral("/sdcard/%1").arg(i));
        QVERIFY(window->onAppPanelItemAdded(&d));
    }
    // Column by column from the top-left.
    QCOMPARE(tileOf(QStringLiteral("/sdcard/8"))->getDesktopItemInfo()->getX(), 240);
    QCOMPARE(tileOf(QStringLiteral("/sdcard/8"))->getDesktopItemInfo()->getY(), 255);
    QCOMPARE(window->pageStackWidget()->currentIndex(), 0);
    d.setPath(QStringLiteral("/sdcard/last"));
    QVERIFY(window->onAppPanelItemAdded(&d));
    QCOMPARE(window->desktopPages().size(), 2);
    QCOMPARE(window->pageStackWidget()->currentIndex(), 1);
    const DesktopItemInfo *last = tileOf(QStringLiteral("/sdcard/last"))->getDesktopItemInfo();
    QCOMPARE(last->getPage(), 1);
    QCOMPARE(QPoint(last->getX(), last->getY()), QPoint(0, 0));
    QCOMPARE(last->getUrl(), QStringLiteral("u"));
    QCOMPARE(last->getIcon().size(), QSize(8, 8));
    QCOMPARE(added.count(), 113);
    // Entries from the app panel report -1 as the last argument, where addDesktopItemAt passes on
    // what its caller gave.
    QCOMPARE(added.last().at(1).toInt(), -1);
    QVERIFY(!window->onAppPanelItemAdded(nullptr));
    compareStore();
    comparePagesStore();
}

// Moving an icon onto an occupied cell of another page exchanges the two, page and position alike:
// /a leaves 480, 510 on page 0 for 1200, 1020 on page 1.
void TestPages::iconSwapsAcrossPages()
{
    window->addDesktopPage();
    QVERIFY(addIcon(2, 2, QStringLiteral("/a")));
    window->pageStackWidget()->jumpToPage(1);
    QVERIFY(addIcon(5, 4, QStringLiteral("/b"), LumoraEnum::DesktopFile));
    window->pageStackWidget()->jumpToPage(0);

    QSignalSpy added(window, &DesktopWindow::signalDesktopItemAdded);
    const QPoint p = cellPoint(2, 2);
    // The path belongs to a tile that already exists, so that tile is moved instead of a new one
    // being made. That is why the added signal must stay silent.
    QVERIFY(window->pageSet()->placeDesktopItem(p.x(), p.y(), QStringLiteral("b"), QStringLiteral("/b"),
                                                LumoraEnum::DesktopFile, -1, nullptr));
    QCOMPARE(added.count(), 0);
    const DesktopItemInfo *a = tileOf(QStringLiteral("/a"))->getDesktopItemInfo();
    const DesktopItemInfo *b = tileOf(QStringLiteral("/b"))->getDesktopItemInfo();
    QCOMPARE(b->getPage(), 0);
    QCOMPARE(QPoint(b->getX(), b->getY()), QPoint(480, 510));
    QCOMPARE(a->getPage(), 1);
    QCOMPARE(QPoint(a->getX(), a->getY()), QPoint(1200, 1020));
    QCOMPARE(window->signedInTiles().size(), 2);
    compareStore();
}

// The tile is 2400 by 1530 units, ten columns by six rows. Dropped at 3830 it would run off the
// right side, so its left edge is held at 3840 - 2400 = 1440. It then covers columns 6 to 15,
// including the corner icon's cell.
void TestPages::contentTileAtRightEdge()
{
    QVERIFY(addIcon(15, 0, QStringLiteral("/corner")));
    const int x = int(3830 * window->xRatio());
    const int y = int(700 * window->yRatio());
    QVERIFY(window->addDesktopItemAt(x, y, QStringLiteral("课表"), QStringLiteral("课表"), LumoraEnum::Schedule, -1));
    const DesktopItemInfo *s = tileOf(QStringLiteral("课表"))->getDesktopItemInfo();
    QCOMPARE(QRect(s->getX(), s->getY(), s->getWidth(), s->getHeight()), QRect(1440, 0, 2400, 1530));
    // The icon it landed on went to the first free cell.
    const DesktopItemInfo *corner = tileOf(QStringLiteral("/corner"))->getDesktopItemInfo();
    QCOMPARE(QPoint(corner->getX(), corner->getY()), QPoint(0, 0));
    compareStore();
}

// Types outside the known range are turned away by both ways of adding a tile, and a refusal
// leaves nothing behind: no signal, no tile and no stored row.
void TestPages::unknownKindsRefused()
{
    QSignalSpy added(window, &DesktopWindow::signalDesktopItemAdded);
    const QPoint p = cellPoint(1, 1);
    for (int type : {-1, 22, 99}) {
        QVERIFY(!window->addDesktopItemAt(p.x(), p.y(), QStringLiteral("x"), QStringLiteral("/x"), type, -1));
        DesktopItemInfo d;
        d.setType(type);
        d.setPath(QStringLiteral("/x"));
        QVERIFY(!window->onAppPanelItemAdded(&d));
    }
    QCOMPARE(added.count(), 0);
    QVERIFY(window->signedInTiles().isEmpty());
    QVERIFY(storedRows().isEmpty());
}

// Page 0 is refused because it is the only one, -1 and 1 because they do not exist. With two
// pages, a swap of a page with itself or with index 2 is refused as well.
void TestPages::deleteRefusesLastPage()
{
    QVERIFY(addIcon(0, 0, QStringLiteral("/only")));
    QVERIFY(!window->pageSet()->deletePage(0));
    QVERIFY(!window->pageSet()->deletePage(-1));
    QVERIFY(!window->pageSet()->deletePage(1));
    window->addDesktopPage();
    QVERIFY(!window->pageSet()->swapPages(1, 1));
    QVERIFY(!window->pageSet()->swapPages(0, 2));
    QCOMPARE(window->desktopPages().size(), 2);
    QCOMPARE(window->signedInTiles().size(), 1);
    compareStore();
    comparePagesStore();
}

// Deletes the middle one of three pages. Its two tiles are reported one by one, so of four tiles
// the list in the second signal holds the two that remain. The page behind it moves from index 2
// to 1 and its tile follows.
void TestPages::deletePageReportsEachTile()
{
    window->addDesktopPage();
    window->addDesktopPage();
    QVERIFY(addIcon(0, 0, QStringLiteral("/keep")));
    window->pageStackWidget()->jumpToPage(1);
    const QString file = dir.filePath(QStringLiteral("lesson.txt"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    QVERIFY(addIcon(1, 1, file, LumoraEnum::DesktopFile));
    QVERIFY(addIcon(2, 1, QStringLiteral("/gone")));
    window->pageStackWidget()->jumpToPage(2);
    QVERIFY(addIcon(3, 3, QStringLiteral("/later")));
    // Noted before the delete, to prove afterwards that the page now at index 1 is the former
    // third page and not a new one.
    const qint64 page2Id = window->desktopPageIds().at(2);

    QSignalSpy deleted(window, &DesktopWindow::signalDesktopItemDeleted);
    QVERIFY(window->pageSet()->deletePage(1));
    QCOMPARE(deleted.count(), 2);
    QCOMPARE(deleted.at(1).at(0).value<QList<BaseItemView *>>().size(), 2);
    QCOMPARE(deleted.at(1).at(1).toInt(), -1);
    QVERIFY(!QFile::exists(file)); // in the recycle bin
    QCOMPARE(window->desktopPages().size(), 2);
    QCOMPARE(window->desktopPageIds().at(1), page2Id);
    QCOMPARE(tileOf(QStringLiteral("/later"))->getDesktopItemInfo()->getPage(), 1);
    QVERIFY(!tileOf(QStringLiteral("/gone")));
    compareStore();
    comparePagesStore();
}

// Asking for a delete only opens the dialog; the page goes when the dialog's confirm signal
// arrives.
void TestPages::deleteConfirmDialog()
{
    window->addDesktopPage();
    window->pageStackWidget()->jumpToPage(1);
    QVERIFY(addIcon(0, 0, QStringLiteral("/p1")));
    window->onPageItemDelete(1);
    PublicDialog *dialog = window->pageSet()->pageDeleteDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    // Gathers the text of every label in the dialog, so the check does not depend on which label
    // shows which sentence.
    const QStringList texts = [dialog] {
        QStringList out;
        for (const QLabel *l : dialog->findChildren<QLabel *>())
            out << l->text();
        return out;
    }();
    QVERIFY(texts.contains(QStringLiteral("删除桌面的同时，将会删除桌面上的全部内容")));
    QVERIFY(texts.contains(QStringLiteral("确定删除该桌面？")));

    // Cancel keeps the page and drops the dialog.
    Q_EMIT dialog->signalDialogCancel();
    // The dialog disappears only once the event loop has run, so its absence is polled for.
    QTRY_VERIFY(!window->pageSet()->pageDeleteDialog());
    QCOMPARE(window->desktopPages().size(), 2);

    // Asks again for the same page, which shows that a cancelled question does not block the next
    // one.
    window->onPageItemDelete(1);
    Q_EMIT window->pageSet()->pageDeleteDialog()->signalDialogConfirm();
    QTRY_VERIFY(!window->pageSet()->pageDeleteDialog());
    QCOMPARE(window->desktopPages().size(), 1);
    QVERIFY(window->signedInTiles().isEmpty());
    compareStore();
    comparePagesStore();
}

// Two ways to leave the dialog without pressing either of its buttons.
void TestPages::dismissedDialogForgetsItsPage_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Escape") << true;
    QTest::newRow("closed by the window manager") << false;
}

// An unanswered question about page 2 must not take effect when a later one about page 1 is
// confirmed. If the first were still remembered, /p2 would vanish along with /p1 or in its place.
void TestPages::dismissedDialogForgetsItsPage()
{
    QFETCH(bool, escape);
    window->addDesktopPage();
    window->addDesktopPage();
    QVERIFY(addIcon(0, 0, QStringLiteral("/p0")));
    window->pageStackWidget()->jumpToPage(1);
    QVERIFY(addIcon(1, 1, QStringLiteral("/p1")));
    window->pageStackWidget()->jumpToPage(2);
    QVERIFY(addIcon(2, 2, QStringLiteral("/p2")));

    // Asked about page 2, then dismissed without an answer.
    window->onPageItemDelete(2);
    PublicDialog *first = window->pageSet()->pageDeleteDialog();
    QVERIFY(first && first->isVisible());
    if (escape)
        QTest::keyClick(first, Qt::Key_Escape);
    else
        first->close();
    // The dialog may be either destroyed or merely hidden after being dismissed; both are
    // accepted.
    QTRY_VERIFY(!window->pageSet()->pageDeleteDialog() || !window->pageSet()->pageDeleteDialog()->isVisible());
    QCOMPARE(window->desktopPages().size(), 3);

    // Asked about page 1 and confirmed: page 1 goes, page 2 keeps its tile.
    window->onPageItemDelete(1);
    PublicDialog *second = window->pageSet()->pageDeleteDialog();
    QVERIFY(second && second->isVisible());
    auto *confirm = second->findChild<QPushButton *>(QStringLiteral("btnConfirm"));
    QVERIFY(confirm);
    QCOMPARE(confirm->text(), QStringLiteral("确定"));
    // Clicks the real button instead of emitting the signal, so the dialog on screen is the one
    // that answers.
    QTest::mouseClick(confirm, Qt::LeftButton);
    QTRY_VERIFY(!tileOf(QStringLiteral("/p1")));
    QVERIFY(tileOf(QStringLiteral("/p2")));
    QVERIFY(tileOf(QStringLiteral("/p0")));
    QCOMPARE(window->desktopPages().size(), 2);
    // Page 1 is gone, so the tile of page 2 now belongs to index 1.
    QCOMPARE(tileOf(QStringLiteral("/p2"))->getDesktopItemInfo()->getPage(), 1);
    QTRY_VERIFY(!window->pageSet()->pageDeleteDialog());
    compareStore();
    comparePagesStore();
}

// The number picks both the starting tiles and the branch of the run lambda below.
void TestPages::failedStoreWriteKeepsPages_data()
{
    QTest::addColumn<int>("operation");
    QTest::newRow("delete page 1") << 0;
    QTest::newRow("prune emptied page") << 1;
    QTest::newRow("swap pages 0 and 2") << 2;
}

// Each operation is tried twice, first while the store refuses to change a tile's page and then
// with the refusal lifted. The first try must leave window and store exactly as they were, the
// second must succeed.
void TestPages::failedStoreWriteKeepsPages()
{
    QFETCH(int, operation);
    window->addDesktopPage();
    window->addDesktopPage();
    // For pruning and swapping page 0 gets a tile and page 1 stays empty, so page 1 is the one to
    // prune. For deletion it is the other way round. /b sits on page 2 in all three cases, so each
    // operation has to renumber it.
    if (operation != 0)
        QVERIFY(addIcon(0, 0, QStringLiteral("/a0")));
    window->pageStackWidget()->jumpToPage(1);
    if (operation == 0)
        QVERIFY(addIcon(1, 1, QStringLiteral("/a"), LumoraEnum::AppLink));
    window->pageStackWidget()->jumpToPage(2);
    QVERIFY(addIcon(2, 2, QStringLiteral("/b")));
    compareStore();
    comparePagesStore();

    // Another connection to the teacher's file makes every change of a tile's page fail, the way
    // a full disk or a held lock would.
    const QString conn = QStringLiteral("saboteur");
    {
        // The inner block ends the local handles, but the named connection stays open and is
        // fetched again by name further down.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        raw.setDatabaseName(DataBase::getInstance()->userDatabasePath());
        QVERIFY(raw.open());
        QSqlQuery q(raw);
        // The trigger is stored in the database file, so it also stops updates made through the
        // window's own connection. It fires only when the page column is updated; reading still
        // works, which the comparisons need.
        QVERIFY2(q.exec(QStringLiteral("create trigger nopage before update of page on desktop "
                                       "begin select raise(abort, 'disk full'); end")),
                 qPrintable(q.lastError().text()));
    }
    // Returns true when the operation went through. Pruning is judged by whether the number of
    // pages went down.
    auto run = [this, operation] {
        switch (operation) {
        case 0:
            return window->pageSet()->deletePage(1);
        case 1: {
            const int before = window->desktopPages().size();
            window->removeEmptyPages();
            return window->desktopPages().size() < before;
        }
        default:
            return window->pageSet()->swapPages(0, 2);
        }
    };
    QSignalSpy deleted(window, &DesktopWindow::signalDesktopItemDeleted);
    QVERIFY(!run());
    // A deletion that fails must not announce any tile as deleted, since listeners would drop
    // tiles that are still there.
    QCOMPARE(deleted.count(), 0);
    QCOMPARE(window->desktopPages().size(), 3);
    QCOMPARE(tileOf(QStringLiteral("/b"))->getDesktopItemInfo()->getPage(), 2);
    if (operation == 0)
        QVERIFY(tileOf(QStringLiteral("/a")));
    compareStore();
    comparePagesStore();

    // With the store writable again the same operation goes through: nothing was left half open.
    {
        QSqlDatabase raw = QSqlDatabase::database(conn);
        QSqlQuery q(raw);
        QVERIFY(q.exec(QStringLiteral("drop trigger nopage")));
        raw.close();
    }
    // Qt requires every handle to a connection to be gone before it is removed, which is why the
    // block above closes first.
    QSqlDatabase::removeDatabase(conn);
    QVERIFY(run());
    // /b started on page 2. Pruning removes only page 1, which leaves it on page 1. Deleting page
    // 1 ends with it on page 0, because the empty page 0 goes too, and the swap of 0 and 2 puts it
    // on page 0 directly.
    QCOMPARE(tileOf(QStringLiteral("/b"))->getDesktopItemInfo()->getPage(), operation == 1 ? 1 : 0);
    compareStore();
    comparePagesStore();
}

// Remembers which name belongs to which page id, then swaps the outer pages. Ids and names must
// travel together, so every id still finds its old name, and the tiles change page with them.
void TestPages::swapKeepsIdsWithNames()
{
    window->addDesktopPage();
    window->addDesktopPage();
    const QStringList names{QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语")};
    QMap<qint64, QString> byId;
    for (int i = 0; i < 3; ++i) {
        window->onPageEditName(i, names.at(i));
        byId.insert(window->desktopPageIds().at(i), names.at(i));
    }
    QVERIFY(addIcon(0, 0, QStringLiteral("/first")));
    window->pageStackWidget()->jumpToPage(2);
    QVERIFY(addIcon(4, 4, QStringLiteral("/third")));

    window->onChangePage(0, 2);
    QCOMPARE(window->pageSet()->pageNames(), (QStringList{names.at(2), names.at(1), names.at(0)}));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(byId.value(window->desktopPageIds().at(i)), window->pageSet()->pageNames().at(i));
    QCOMPARE(tileOf(QStringLiteral("/first"))->getDesktopItemInfo()->getPage(), 2);
    QCOMPARE(tileOf(QStringLiteral("/third"))->getDesktopItemInfo()->getPage(), 0);
    compareStore();
    comparePagesStore();
}

// Page 1 loses its only tile and is pruned. The last page moves up to index 1 with its id
// unchanged, and its tile keeps its cell: 9 x 240 = 2160 and 5 x 255 = 1275.
void TestPages::emptiedPageRemoved()
{
    window->addDesktopPage();
    window->addDesktopPage();
    QVERIFY(addIcon(0, 0, QStringLiteral("/home")));
    window->pageStackWidget()->jumpToPage(1);
    QVERIFY(addIcon(6, 3, QStringLiteral("/mover")));
    window->pageStackWidget()->jumpToPage(2);
    QVERIFY(addIcon(9, 5, QStringLiteral("/tail")));
    const qint64 lastId = window->desktopPageIds().at(2);

    // The only tile of page 1 is dragged onto page 0; the drop prunes the pages.
    window->pageStackWidget()->jumpToPage(0);
    const QPoint p = cellPoint(7, 1);
    QVERIFY(window->pageSet()->placeDesktopItem(p.x(), p.y(), QStringLiteral("mover"), QStringLiteral("/mover"),
                                                LumoraEnum::AppLink, -1, nullptr));
    window->removeEmptyPages();
    QCOMPARE(window->desktopPages().size(), 2);
    // The stacked widget holds its own pages and must shrink together with the page list.
    QCOMPARE(window->pageStackWidget()->count(), 2);
    QCOMPARE(window->desktopPageIds().at(1), lastId);
    const DesktopItemInfo *tail = tileOf(QStringLiteral("/tail"))->getDesktopItemInfo();
    QCOMPARE(tail->getPage(), 1);
    QCOMPARE(QPoint(tail->getX(), tail->getY()), QPoint(2160, 1275));
    QCOMPARE(tileOf(QStringLiteral("/mover"))->getDesktopItemInfo()->getPage(), 0);
    compareStore();
    comparePagesStore();
}

// Pages 0 and 2 hold a tile and page 1 is empty. Pruning with the store closed must remove page 1
// alone, so two pages remain and /c moves from page 2 to page 1. Had the store's count been
// believed, pages with tiles would have gone too.
void TestPages::closedStoreKeepsPages()
{
    window->addDesktopPage();
    window->addDesktopPage();
    QVERIFY(addIcon(0, 0, QStringLiteral("/a")));
    window->pageStackWidget()->jumpToPage(2);
    QVERIFY(addIcon(0, 0, QStringLiteral("/c")));
    // A closed store counts nothing; the tiles on the window still hold their pages.
    QVERIFY(DataBase::getInstance()->closeDatabases());
    window->removeEmptyPages();
    QCOMPARE(window->desktopPages().size(), 2);
    QCOMPARE(tileOf(QStringLiteral("/c"))->getDesktopItemInfo()->getPage(), 1);
    // Opened again so that cleanup finds the store as it does after the other tests.
    QVERIFY(DataBase::getInstance()->ensureOpen());
}

// The entry's path decides which tile is deleted. The only tile is refused, with a toast saying
// that at least one item must stay; with a second one present the delete goes through. An unknown
// path or a null entry is refused too.
void TestPages::appPanelDelete()
{
    QVERIFY(addIcon(0, 0, QStringLiteral("/one")));
    DesktopItemInfo d;
    d.setType(LumoraEnum::AppLink);
    d.setPath(QStringLiteral("/one"));
    // The last tile stays.
    QVERIFY(!window->onAppPanelItemDeleted(&d));
    QCOMPARE(window->desktopToast()->text(), QStringLiteral("禾朗桌面需要至少保留一个项目"));
    QCOMPARE(window->signedInTiles().size(), 1);

    window->addDesktopPage();
    window->pageStackWidget()->jumpToPage(1);
    QVERIFY(addIcon(3, 3, QStringLiteral("/two")));
    QSignalSpy deleted(window, &DesktopWindow::signalDesktopItemDeleted);
    d.setPath(QStringLiteral("/two"));
    // Turns null once the tile is destroyed. That may happen only after the event loop has run, so
    // it is polled below.
    QPointer<BaseItemView> gone = tileOf(QStringLiteral("/two"));
    QVERIFY(window->onAppPanelItemDeleted(&d));
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(deleted.at(0).at(0).value<QList<BaseItemView *>>().size(), 1);
    QTRY_VERIFY(!gone);
    // Its page was left empty and went.
    QCOMPARE(window->desktopPages().size(), 1);
    d.setPath(QStringLiteral("/missing"));
    QVERIFY(!window->onAppPanelItemDeleted(&d));
    QVERIFY(!window->onAppPanelItemDeleted(nullptr));
    compareStore();
    comparePagesStore();
}

// A thumbnail keeps the page's proportions inside a scaled box of 488 by 266. Neither side may
// exceed the box and at least one must fill it. A page that was never named has an empty name.
void TestPages::thumbnails()
{
    window->addDesktopPage();
    window->onPageEditName(1, QStringLiteral("复习"));
    QVERIFY(addIcon(0, 0, QStringLiteral("/a")));
    QObject owner;
    const QList<PageItemInfo *> items = window->pageSet()->pageThumbnails(&owner);
    QCOMPARE(items.size(), 2);
    const QSize box(int(window->xRatio() * 488), int(window->yRatio() * 266));
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(items.at(i)->getIndex(), i);
        const QSize page = items.at(i)->getPagePixmap().size();
        QVERIFY(!page.isEmpty());
        QVERIFY(page.width() <= box.width() && page.height() <= box.height());
        QVERIFY(page.width() == box.width() || page.height() == box.height());
        QVERIFY(!items.at(i)->getBackgroundPixmap().isNull());
    }
    QCOMPARE(items.at(0)->getPageName(), QString());
    QCOMPARE(items.at(1)->getPageName(), QStringLiteral("复习"));
    // The page with the icon shows something; the empty one is transparent.
    const QImage withIcon = items.at(0)->getPagePixmap().toImage();
    const QImage empty = items.at(1)->getPagePixmap().toImage();
    // Stops at the first pixel that is not fully transparent; false means that the whole picture
    // is.
    auto opaque = [](const QImage &img) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) > 0)
                    return true;
        return false;
    };
    QVERIFY(opaque(withIcon));
    QVERIFY(!opaque(empty));
}

void TestPages::deleteFileTile()
{
    // Makes the folder as well as the file, and succeeds only if the single byte was really
    // written.
    auto makeFile = [](const QString &path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    };
    // Keeps one tile on the desktop throughout, because deleting the last one would be refused.
    QVERIFY(addIcon(0, 0, QStringLiteral("/stays")));
    // A pasted file: alone in its receive folder, which goes to the recycle bin with it.
    const QString receive = PublicUtils::getReceiveDir();
    const QString pasted = receive + QStringLiteral("/板书.png");
    QVERIFY(makeFile(pasted));
    QVERIFY(addIcon(1, 0, pasted, LumoraEnum::DesktopFile));
    // A file elsewhere (a forged drop, a restored store): only the file goes, never its folder.
    const QString other = dir.filePath(QStringLiteral("docs/b.txt"));
    // Has no tile of its own. It lies beside the deleted file to show that the folder and its
    // other contents are left alone.
    const QString sibling = dir.filePath(QStringLiteral("docs/keep.txt"));
    QVERIFY(makeFile(other));
    QVERIFY(makeFile(sibling));
    QVERIFY(addIcon(2, 0, other, LumoraEnum::DesktopFile));

    DesktopItemInfo d;
    d.setType(LumoraEnum::DesktopFile);
    d.setPath(pasted);
    QVERIFY(window->onAppPanelItemDeleted(&d));
    // The folder itself is gone, not just the picture in it.
    QVERIFY(!QFileInfo::exists(receive));
    d.setPath(other);
    QVERIFY(window->onAppPanelItemDeleted(&d));
    QVERIFY(!QFileInfo::exists(other));
    QVERIFY(QFileInfo::exists(sibling));
    QCOMPARE(window->signedInTiles().size(), 1);
    compareStore();
}

QTEST_MAIN(TestPages)
#include "tst_pages.moc"
