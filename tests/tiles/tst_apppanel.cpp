#include "core/AndroidAppInfo.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "support/LinkFixture.h"
#include "tiles/AppPanelDialog.h"
#include "tiles/BaseItemView.h"
#include "tiles/DesktopItemMimeText.h"
#include "tiles/GetAppInfosThread.h"
#include "tiles/ListItemApp.h"
#include "core/AppFont.h"
#include "tiles/LumoraEnum.h"

#include <QDrag>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QScroller>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QLabel>
#include <QtTest>
#include <atomic>

namespace
{
// Stands in for the desktop: answers the panel's requests and keeps a list of tiles.
class FakeDesktop : public QObject
{
    Q_OBJECT
public:
    // Returned by both slots. A row changes its mark when this is true and stays as it was when it
    // is false.
    bool answer = true;
    // Owned here and deleted with this object. The tests pass the list to showPanel, which marks
    // the programs already on the desktop.
    QList<BaseItemView *> tiles;
    QStringList added, deleted;
    ~FakeDesktop() override { qDeleteAll(tiles); }
public Q_SLOTS:
    // The answer goes back to the panel as the return value of its signal. That needs a direct
    // connection, so this object must live in the panel's thread; a queued call would lose the
    // value.
    bool onAdded(DesktopItemInfo *d)
    {
        added << d->getPath();
        return answer;
    }
    bool onDeleted(DesktopItemInfo *d)
    {
        deleted << d->getPath();
        return answer;
    }
};

// The tile is made without a parent, so the caller owns it; the tests leave it to
// FakeDesktop::tiles. The info becomes the tile's child and goes with it.
BaseItemView *tileOf(int type, const QString &path)
{
    auto *info = new DesktopItemInfo;
    info->setType(type);
    info->setPath(path);
    auto *tile = new BaseItemView(nullptr, info);
    info->setParent(tile);
    return tile;
}

// Null while the row has no widget yet. rowsMadeAsTheyComeIntoView relies on that to tell made
// rows from those still waiting.
ListItemApp *rowAt(QListWidget *list, int i)
{
    return qobject_cast<ListItemApp *>(list->itemWidget(list->item(i)));
}

// Fits short lists whose rows all have their widgets, because rowAt's result is used without a
// null check. The test with 120 rows looks at single rows instead.
QStringList rowNames(QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << rowAt(list, i)->getDesktopItemInfo()->getName();
    return out;
}
} // namespace

// The app panel against a fixture application folder and a stand-in desktop.
class TestAppPanel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void scanFillsProgramsPage();
    void namesFitTheirRows();
    void searchLatinAndChinese();
    void newerScanSupersedesOlder();
    void closeDuringScanHandsNothingOver();
    void androidAndWidgetPages();
    void handshakeFollowsAnswer();
    void desktopReportsMarkRows();
    void reopensOnProgramsWithEmptySearches();
    void rowDragPictureAndIndex();
    void rowsMadeAsTheyComeIntoView();

private:
    // A failed check in here returns from this helper alone; the calling test carries on with its
    // next line.
    void openAndWait();
    // Shared by all tests and filled once, so a test that adds an entry has to remove it again:
    // others count exactly five programs.
    QTemporaryDir dir;
    AppPanelDialog *panel = nullptr;
    FakeDesktop *desktop = nullptr;
};

void TestAppPanel::initTestCase()
{
    QVERIFY(dir.isValid());
    // Exec names sh, a program that can be found, because the scan leaves out entries whose
    // program is missing.
    auto entry = [this](const QString &file, const QString &name) {
        writeFile(dir.filePath(QStringLiteral("apps/") + file),
                  "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=sh -c true\n");
    };
    // The names mix capital and small letters, and two Chinese ones share the word 文档, so that
    // sorting and searching have something to tell apart. They are not written in the order the
    // panel shows.
    entry(QStringLiteral("notepadpp.desktop"), QStringLiteral("Notepad++"));
    entry(QStringLiteral("notes.desktop"), QStringLiteral("notes"));
    entry(QStringLiteral("paint.desktop"), QStringLiteral("Paint"));
    entry(QStringLiteral("wps.desktop"), QStringLiteral("金山文档"));
    entry(QStringLiteral("scan.desktop"), QStringLiteral("文档扫描"));
}

void TestAppPanel::init()
{
    panel = new AppPanelDialog;
    // Has to come before showPanel, which starts the scan. With the fixture folder set, the
    // expected rows don't depend on what the machine has installed.
    panel->setScanFolders({dir.filePath(QStringLiteral("apps"))});
    desktop = new FakeDesktop;
    connect(panel, &AppPanelDialog::signalAppPanelItemAdded, desktop, &FakeDesktop::onAdded);
    connect(panel, &AppPanelDialog::signalAppPanelItemDeleted, desktop, &FakeDesktop::onDeleted);
}

void TestAppPanel::cleanup()
{
    // The hooks set by the tests refer to semaphores on the test's stack. This also runs after a
    // failed test, so no later scan calls into variables that are gone.
    GetAppInfosThread::setScanHook({});
    // Deleted before the desktop, because the panel was handed the desktop's tiles.
    delete panel;
    panel = nullptr;
    delete desktop;
    desktop = nullptr;
    // The app list sits in a shared instance and would otherwise turn up on page 1 of the next
    // test's panel.
    PublicUtils::getInstance()->clearAndroidApps();
}

void TestAppPanel::openAndWait()
{
    // The spy is set up before the panel opens, so the signal can't slip by between the two calls.
    QSignalSpy shown(panel, &AppPanelDialog::signalProgramsShown);
    panel->showPanel(desktop->tiles, 0, 0, 0.5f, 0.5f);
    QVERIFY(shown.wait(5000));
}

void TestAppPanel::scanFillsProgramsPage()
{
    QSignalSpy shown(panel, &AppPanelDialog::signalProgramsShown);
    panel->showPanel({}, 100, 40, 0.5f, 0.5f);
    QVERIFY(panel->isVisible());
    // The scales multiply a fixed offset and the given origin is added unscaled: 0.5 * 180 + 100 =
    // 190 and 0.5 * 870 + 40 = 475.
    QCOMPARE(panel->pos(), QPoint(int(0.5f * 180 + 100), int(0.5f * 870 + 40)));
    QCOMPARE(panel->size(), QSize(500, 500));
    // Until the scan answers the page shows the loading picture and cannot be searched.
    QVERIFY(panel->isLoading());
    QVERIFY(!panel->searchLine(0)->isEnabled());
    QVERIFY(shown.wait(5000));
    QVERIFY(!panel->isLoading());
    QVERIFY(panel->searchLine(0)->isEnabled());
    QListWidget *list = panel->pageList(0);
    // Sorted without regard to case: by plain character codes "notes" would come after "Paint".
    QCOMPARE(rowNames(list), (QStringList{"Notepad++", "notes", "Paint", "文档扫描", "金山文档"}));
    // Half of the 190 x 255 design size, with 127.5 cut down to 127.
    QCOMPARE(list->item(0)->sizeHint(), QSize(95, 127));
    QVERIFY(!rowAt(list, 0)->getDesktopItemInfo()->getIcon().isNull());
    QCOMPARE(rowAt(list, 0)->getDesktopItemInfo()->getType(), int(LumoraEnum::AppLink));
    QCOMPARE(rowAt(list, 0)->getDesktopItemInfo()->getPath(), dir.filePath(QStringLiteral("apps/notepadpp.desktop")));
}

// Both lines of a name are drawn whole inside the row, at any row size, in the program's font
// (its Chinese glyphs stand taller than the design's box).
void TestAppPanel::namesFitTheirRows()
{
    // The font is set for the whole application, so it is put back at the end for the tests that
    // follow.
    const QFont before = QApplication::font();
    QVERIFY(!AppFont::install(AppFont::fontPath(QCoreApplication::applicationDirPath())).isEmpty());
    openAndWait();
    QListWidget *list = panel->pageList(0);
    // Half, full and twice the design size of 190 x 255.
    for (const QSize size : {QSize(95, 127), QSize(190, 255), QSize(380, 510)}) {
        for (int i = 0; i < list->count(); ++i) {
            ListItemApp *row = rowAt(list, i);
            row->resize(size);
            auto *name = row->findChild<QLabel *>(QStringLiteral("tlItemName"));
            QVERIFY(name);
            QVERIFY2(name->height() >= 2 * QFontMetrics(name->font()).lineSpacing(),
                     qPrintable(QStringLiteral("%1 at %2").arg(name->height()).arg(size.height())));
            QVERIFY(row->rect().contains(name->geometry()));
            // One line break is expected for short names such as "notes" too, so each label holds
            // two lines.
            QCOMPARE(name->text().count(QLatin1Char('\n')), 1);
        }
    }
    QApplication::setFont(before);
}

void TestAppPanel::searchLatinAndChinese()
{
    openAndWait();
    QListWidget *list = panel->pageList(0);
    QLineEdit *search = panel->searchLine(0);
    QCOMPARE(search->maxLength(), 11);
    QCOMPARE(search->placeholderText(), QStringLiteral("搜索"));
    // Typed key by key into the line, unlike the setText calls below. Capitals find "Notepad++" as
    // well as "notes".
    QTest::keyClicks(search, QStringLiteral("NOTE"));
    QCOMPARE(rowNames(list), (QStringList{"Notepad++", "notes"}));
    // Each row's index is its place in the filtered list.
    QCOMPARE(rowAt(list, 1)->getRowIndex(), 1);
    search->setText(QStringLiteral("文档"));
    QCOMPARE(rowNames(list), (QStringList{"文档扫描", "金山文档"}));
    // Found in the middle of 金山文档, so a match need not begin the name. 文档扫描 has both characters
    // but not side by side.
    search->setText(QStringLiteral("山文"));
    QCOMPARE(rowNames(list), (QStringList{"金山文档"}));
    search->clear();
    QCOMPARE(list->count(), 5);
    // The widget page filters on its own.
    panel->searchLine(2)->setText(QStringLiteral("时"));
    QCOMPARE(rowNames(panel->pageList(2)), (QStringList{"时钟"}));
    QCOMPARE(list->count(), 5);
}

void TestAppPanel::newerScanSupersedesOlder()
{
    // The first scan waits until released; meanwhile the panel is opened again.
    QSemaphore entered, release;
    // Atomic, because two scan threads can be in the hook at once.
    std::atomic_int calls{0};
    GetAppInfosThread::setScanHook([&] {
        // fetch_add gives the count before adding: the first scan gets 0 and is held, the second
        // gets 1 and passes straight through.
        if (calls.fetch_add(1) == 0) {
            entered.release();
            release.acquire();
        }
    });
    QSignalSpy shown(panel, &AppPanelDialog::signalProgramsShown);
    panel->showPanel({}, 0, 0, 0.5f, 0.5f);
    // Makes sure the first scan is really under way before the panel is opened again.
    QVERIFY(entered.tryAcquire(1, 5000));
    GetAppInfosThread *first = panel->scanThread();
    // Becomes null when the thread object is deleted, which the plain pointer can't show.
    QPointer<GetAppInfosThread> firstAlive(first);
    QSignalSpy firstResult(first, &GetAppInfosThread::signalGetAppInfos);

    // A sixth entry written between the two openings: six rows show that the newer scan read the
    // folder afresh.
    writeFile(dir.filePath(QStringLiteral("apps/late.desktop")),
              "[Desktop Entry]\nType=Application\nName=Late Arrival\nExec=sh\n");
    panel->showPanel({}, 0, 0, 0.5f, 0.5f);
    // The first thread is still held in the hook and therefore alive, so the new one can't have
    // got the same address.
    QVERIFY(panel->scanThread() != first);
    QVERIFY(shown.wait(5000));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(panel->pageList(0)->count(), 6);

    // The old scan now finishes; it is stopped, so it hands nothing over and goes away.
    release.release();
    // Waiting here also processes events, so a result still on its way gets its chance to arrive
    // before the counts are compared.
    QTRY_VERIFY(firstAlive.isNull());
    QCOMPARE(firstResult.count(), 0);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(panel->pageList(0)->count(), 6);
    QFile::remove(dir.filePath(QStringLiteral("apps/late.desktop")));

    // A result tagged with an old generation is dropped even when it gets through.
    auto stale = std::make_shared<QList<AppScanRules::ScannedApp>>();
    stale->append({QStringLiteral("Stale"), QStringLiteral("/stale"), QString(), QStringLiteral("/bin/sh")});
    // Calls the slot directly, past the stopped thread, so that the generation check alone has to
    // refuse the result.
    panel->onGetAppInfos(panel->scanGeneration() - 1, stale);
    QCOMPARE(panel->pageList(0)->count(), 6);
}

void TestAppPanel::closeDuringScanHandsNothingOver()
{
    QSemaphore entered, release;
    GetAppInfosThread::setScanHook([&] {
        entered.release();
        release.acquire();
    });
    QSignalSpy shown(panel, &AppPanelDialog::signalProgramsShown);
    panel->showPanel({}, 0, 0, 0.5f, 0.5f);
    QVERIFY(entered.tryAcquire(1, 5000));
    // Taken before the click, because scanThread() is null once the panel is closed.
    QPointer<GetAppInfosThread> scan(panel->scanThread());
    QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
    // Hidden at once, while the scan is still held.
    QVERIFY(!panel->isVisible());
    QVERIFY(!panel->scanThread());
    release.release();
    QTRY_VERIFY(scan.isNull());
    // Delivers whatever is still queued; without it a late result could go unnoticed by the checks
    // below.
    QCoreApplication::processEvents();
    QCOMPARE(shown.count(), 0);
    QCOMPARE(panel->pageList(0)->count(), 0);

    // The one release has been used up, so with the hook still in place the new scan would wait
    // for good.
    GetAppInfosThread::setScanHook({});
    panel->showPanel({}, 0, 0, 0.5f, 0.5f);
    QVERIFY(panel->isLoading());
    QVERIFY(shown.wait(5000));
    QCOMPARE(panel->pageList(0)->count(), 5);
}

void TestAppPanel::androidAndWidgetPages()
{
    QList<AndroidAppInfo *> apps;
    for (const char *name : {"课堂助手", "Camera"}) {
        auto *a = new AndroidAppInfo;
        a->setAppName(QString::fromUtf8(name));
        // The list's size before the append gives the number: 课堂助手 gets com.example.0 and Camera
        // com.example.1.
        a->setPackageName(QStringLiteral("com.example.") + QString::number(apps.size()));
        apps << a;
    }
    PublicUtils::getInstance()->setAndroidApps(apps);
    openAndWait();
    // The order given is kept. Sorted like the programs page, Camera would come first.
    QCOMPARE(rowNames(panel->pageList(1)), (QStringList{"课堂助手", "Camera"}));
    QCOMPARE(panel->shownEntries(1).at(1)->getType(), int(LumoraEnum::AndroidApp));
    QCOMPARE(panel->shownEntries(1).at(1)->getPath(), QStringLiteral("com.example.1"));

    const QList<DesktopItemInfo *> &widgets = panel->shownEntries(2);
    const auto &catalogue = AppPanelDialog::widgetCatalogue();
    QCOMPARE(widgets.size(), 16);
    for (int i = 0; i < 16; ++i) {
        QCOMPARE(widgets.at(i)->getType(), catalogue.at(i).type);
        QCOMPARE(widgets.at(i)->getName(), QString::fromUtf8(catalogue.at(i).name));
        // A widget has no file, and its name serves as its path. The clock's drag text in
        // rowDragPictureAndIndex carries 时钟 there for the same reason.
        QCOMPARE(widgets.at(i)->getPath(), widgets.at(i)->getName());
        QVERIFY2(!widgets.at(i)->getIcon().isNull(), catalogue.at(i).icon);
    }
    QCOMPARE(QSize(widgets.at(0)->getWidth(), widgets.at(0)->getHeight()), QSize(1440, 1020));
    QCOMPARE(QSize(widgets.at(6)->getWidth(), widgets.at(6)->getHeight()), QSize(3360, 255));

    // Switching pages through the tab buttons; the button of the shown page does nothing.
    QTest::mouseClick(panel->tabButton(2), Qt::LeftButton);
    QCOMPARE(panel->currentPage(), 2);
    QTest::mouseClick(panel->tabButton(2), Qt::LeftButton);
    QCOMPARE(panel->currentPage(), 2);
}

void TestAppPanel::handshakeFollowsAnswer()
{
    // Exactly the same path, letter case included, counts as on the desktop.
    const QString paint = dir.filePath(QStringLiteral("apps/paint.desktop"));
    // Set before the panel opens, because showPanel is given this list. The second path differs
    // from the fixture's notes.desktop in letter case alone and must not mark that row.
    desktop->tiles = {tileOf(LumoraEnum::AppLink, paint),
                      tileOf(LumoraEnum::AppLink, dir.filePath(QStringLiteral("apps/NOTES.desktop")))};
    openAndWait();
    QListWidget *list = panel->pageList(0);
    QVERIFY(rowAt(list, 2)->isAdded()); // Paint
    QVERIFY(!rowAt(list, 1)->isAdded()); // notes

    // A refused request still reaches the desktop, as the recorded path shows, but leaves the row
    // unmarked.
    desktop->answer = false;
    QTest::mouseClick(rowAt(list, 1)->opButton(), Qt::LeftButton);
    QCOMPARE(desktop->added, QStringList{dir.filePath(QStringLiteral("apps/notes.desktop"))});
    QVERIFY(!rowAt(list, 1)->isAdded());
    desktop->answer = true;
    QTest::mouseClick(rowAt(list, 1)->opButton(), Qt::LeftButton);
    QVERIFY(rowAt(list, 1)->isAdded());
    // The button works both ways: on a marked row it asks for the tile's removal.
    QTest::mouseClick(rowAt(list, 2)->opButton(), Qt::LeftButton);
    QCOMPARE(desktop->deleted, QStringList{paint});
    QVERIFY(!rowAt(list, 2)->isAdded());
}

void TestAppPanel::desktopReportsMarkRows()
{
    openAndWait();
    QListWidget *list = panel->pageList(0);
    panel->onDesktopItemAdded({}, 3);
    QVERIFY(rowAt(list, 3)->isAdded());
    panel->onDesktopItemAdded({}, 40); // no such row
    panel->onDesktopItemAdded({}, -1);
    // Counts the marks over all rows, so a report with a bad index that marked some other row
    // would show up.
    int added = 0;
    for (int i = 0; i < list->count(); ++i)
        added += rowAt(list, i)->isAdded();
    QCOMPARE(added, 1);
}

void TestAppPanel::reopensOnProgramsWithEmptySearches()
{
    openAndWait();
    QTest::mouseClick(panel->tabButton(2), Qt::LeftButton);
    // Both pages are narrowed first, so that the full counts of 16 and 5 further down prove the
    // filters were lifted along with the texts.
    panel->searchLine(2)->setText(QStringLiteral("天"));
    panel->searchLine(0)->setText(QStringLiteral("pa"));
    // A press outside the popup closes it and clears every search line.
    QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
    QVERIFY(!panel->isVisible());
    QVERIFY(panel->searchLine(0)->text().isEmpty());
    QVERIFY(panel->searchLine(2)->text().isEmpty());
    QCOMPARE(panel->pageList(2)->count(), 16);
    openAndWait();
    QCOMPARE(panel->currentPage(), 0);
    QCOMPARE(panel->pageList(0)->count(), 5);
}

void TestAppPanel::rowDragPictureAndIndex()
{
    openAndWait();
    QList<QPair<QString, QSize>> drags;
    // The runner is given the finished drag and just records it, so no real drag, with its wait
    // for a drop, gets in the way of the test.
    ListItemApp::setDragRunner([&](QDrag *drag) {
        const auto text = DesktopItemMimeText::fromText(drag->mimeData()->text());
        QVERIFY(text);
        // Kept as type|path|index. The picture's size is divided by its pixel ratio to compare
        // with widget sizes, which are in logical pixels.
        drags.append({QStringLiteral("%1|%2|%3").arg(text->type).arg(text->path).arg(text->index),
                      drag->pixmap().size() / drag->pixmap().devicePixelRatio()});
    });
    // A clock row drags the clock's sketch at the tile's size; a program row drags itself.
    ListItemApp *clock = rowAt(panel->pageList(2), 5);
    QCOMPARE(clock->getDesktopItemInfo()->getType(), int(LumoraEnum::Clock));
    panel->searchLine(0)->setText(QStringLiteral("no"));
    ListItemApp *notes = rowAt(panel->pageList(0), 1);
    // Synthetic moves would feed the lists' kinetic scrolling first; the row's own drag is tested.
    QScroller::ungrabGesture(panel->pageList(0)->viewport());
    QScroller::ungrabGesture(panel->pageList(2)->viewport());
    int before = 0;
    for (ListItemApp *row : {clock, notes}) {
        QTest::mouseClick(panel->tabButton(row == clock ? 2 : 0), Qt::LeftButton);
        QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        // A move of exactly the start distance is not yet a drag, so the count must still be what
        // it was before this row: 0 for the clock, 1 for notes.
        QMouseEvent near(QEvent::MouseMove, QPoint(20 + QApplication::startDragDistance(), 20), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(row, &near);
        QCOMPARE(drags.size(), before++);
        QMouseEvent far(QEvent::MouseMove, QPoint(40, 40), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(row, &far);
    }
    // Taken off before the checks, since a failing check leaves the function and the runner refers
    // to its local variables.
    ListItemApp::setDragRunner({});
    QCOMPARE(drags.size(), 2);
    QCOMPARE(drags.at(0).first, QStringLiteral("18|时钟|5"));
    // The sketch at the row's own scale (95 x 127 of 190 x 255), its shape kept.
    const QSize box(int(960 * (95 / 190.0f)), int(510 * (127 / 255.0f)));
    QCOMPARE(drags.at(0).second, QSize(960, 510).scaled(box, Qt::KeepAspectRatio));
    QCOMPARE(drags.at(1).first,
             QStringLiteral("0|%1|1").arg(dir.filePath(QStringLiteral("apps/notes.desktop"))));
    QCOMPARE(drags.at(1).second, notes->size());
    QVERIFY(notes->opButton()->isVisible());
}

void TestAppPanel::rowsMadeAsTheyComeIntoView()
{
    QTemporaryDir many;
    // Numbers are padded to three digits, p000 to p119, so that sorting by name gives the numeric
    // order and row 119 is P119.
    for (int i = 0; i < 120; ++i)
        writeFile(many.filePath(QStringLiteral("p%1.desktop").arg(i, 3, 10, QLatin1Char('0'))),
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=P%1\nExec=sh\n")
                      .arg(i, 3, 10, QLatin1Char('0'))
                      .toUtf8());
    const QString lastPath = many.filePath(QStringLiteral("p119.desktop"));
    // The last program is already on the desktop. Its row doesn't exist when the panel opens, so
    // the mark has to be applied when the row is made.
    desktop->tiles = {tileOf(LumoraEnum::AppLink, lastPath)};
    panel->setScanFolders({many.path()});
    openAndWait();
    QListWidget *list = panel->pageList(0);
    QCOMPARE(list->count(), 120);
    QVERIFY(rowAt(list, 0));
    QVERIFY(!rowAt(list, 119));
    // The row is looked up right after scrolling, with no wait between, so it has to be made while
    // the scroll bar's value changes.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    ListItemApp *last = rowAt(list, 119);
    QVERIFY(last);
    QCOMPARE(last->getRowIndex(), 119);
    QCOMPARE(last->getDesktopItemInfo()->getName(), QStringLiteral("P119"));
    QVERIFY(last->isAdded());
}

// The panel and its rows are widgets, so this needs the main function that creates a QApplication.
QTEST_MAIN(TestAppPanel)
#include "tst_apppanel.moc"
