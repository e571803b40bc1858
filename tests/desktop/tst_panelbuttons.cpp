#include "core/DataBase.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "core/ui/PublicDialog.h"
#include "desktop/DesktopPages.h"
#include "desktop/SwipeRules.h"
#include "desktop/DesktopContextMenu.h"
#include "desktop/DesktopPanels.h"
#include "desktop/DesktopWindow.h"
#include "desktop/SmoothStackedWidget.h"
#include "login/ui/LoginView.h"
#include "support/LinkFixture.h"
#include "tiles/AppPanelDialog.h"
#include "tiles/SettingDialog.h"
#include "tiles/BaseItemView.h"
#include "tiles/ItemOpenRule.h"
#include "tiles/ListItemApp.h"
#include "tiles/LumoraEnum.h"
#include "tiles/PageListWidget.h"
#include "tiles/PageManagerDialog.h"
#include "tiles/PageManagerItemView.h"

#include <QFile>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMenu>
#include <QWindow>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QPointer>
#include <QtTest>

namespace
{
const QString kUuid = QStringLiteral("uuid-panel");
}

// The apps and pages buttons of the signed-in desktop, driven by clicks: the app panel asks the
// real desktop, and the page manager's requests change the real pages and store.
class TestPanelButtons : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void panelAddsAndRemovesProgram();
    void addedProgramStartsOnTileClick();
    void pageManagerRenameSwapDelete();
    void desktopUnderPageManagerRefusesInput();
    void openSettingsGoWithTheDesktop();

private:
    AppPanelDialog *openPanel();
    ListItemApp *programRow(AppPanelDialog *panel, const QString &name) const;
    QStringList storedPaths() const;
    BaseItemView *tileOf(const QString &path) const;

    QTemporaryDir dir;
    QString program;
    QString entryPath;
    DesktopWindow *window = nullptr;
    QList<BaseItemView *> detached;
};

void TestPanelButtons::initTestCase()
{
    QVERIFY(dir.isValid());
    qRegisterMetaType<QList<BaseItemView *>>();
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("home")).toUtf8());
    qputenv("XDG_DATA_DIRS", dir.filePath(QStringLiteral("share")).toUtf8());
    writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), refusingTcpPort()},
                       {QStringLiteral("Setting/dataRoot"), dir.filePath(QStringLiteral("data"))}});
    DataBase::getInstance()->setFolder(dir.path());
    // A program that records each start beside itself.
    program = dir.filePath(QStringLiteral("bin/lesson-timer"));
    writeFile(program, "#!/bin/sh\necho \"started $*\" >> \"$(dirname \"$0\")/started.log\"\n");
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner | QFile::ExeUser);
    entryPath = dir.filePath(QStringLiteral("share/applications/lesson-timer.desktop"));
    writeFile(entryPath, "[Desktop Entry]\nType=Application\nName=Lesson Timer\nName[zh_CN]=课堂计时\nExec=" +
                             program.toUtf8() + " --big\n");
    writeFile(dir.filePath(QStringLiteral("share/applications/shell.desktop")),
              "[Desktop Entry]\nType=Application\nName=Shell\nExec=sh\nTerminal=true\n");
}

void TestPanelButtons::init()
{
    static int run = 0;
    PublicUtils::getInstance()->setUserInfo(QStringLiteral("tok"), kUuid, QStringLiteral("王老师"),
                                            QStringLiteral("panel%1").arg(++run), QStringLiteral("pw"), QString(),
                                            QString(), QString(), QString(), false);
    QVERIFY(DataBase::getInstance()->ensureOpen());
    window = new DesktopWindow;
    detached = window->signedOutTiles();
    for (BaseItemView *t : qAsConst(detached))
        t->setParent(nullptr);
    window->loginViewWidget()->setParent(nullptr);
    window->removeEmptyPages();
    for (const char *name : {"btnApps", "btnPageManager"})
        window->findChild<QPushButton *>(QLatin1String(name))->show();
}

void TestPanelButtons::cleanup()
{
    delete window;
    window = nullptr;
    qDeleteAll(detached);
    detached.clear();
    DataBase::getInstance()->closeDatabases();
    PublicUtils::getInstance()->clearUserInfo();
}

AppPanelDialog *TestPanelButtons::openPanel()
{
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("btnApps")), Qt::LeftButton);
    AppPanelDialog *panel = window->desktopPanels()->appPanel();
    if (!panel)
        return nullptr;
    QSignalSpy shown(panel, &AppPanelDialog::signalProgramsShown);
    if (panel->isLoading() && !shown.wait(5000))
        return nullptr;
    return panel;
}

ListItemApp *TestPanelButtons::programRow(AppPanelDialog *panel, const QString &name) const
{
    QListWidget *list = panel->pageList(0);
    for (int i = 0; i < list->count(); ++i) {
        auto *row = qobject_cast<ListItemApp *>(list->itemWidget(list->item(i)));
        if (row && row->getDesktopItemInfo()->getName() == name)
            return row;
    }
    return nullptr;
}

QStringList TestPanelButtons::storedPaths() const
{
    QList<DesktopItemInfo *> rows;
    QObject owner;
    DataBase::getInstance()->selectDesktopItems(kUuid, &rows, &owner);
    QStringList out;
    for (const DesktopItemInfo *r : qAsConst(rows))
        out << r->getPath();
    return out;
}

BaseItemView *TestPanelButtons::tileOf(const QString &path) const
{
    for (BaseItemView *t : window->signedInTiles())
        if (t->getDesktopItemInfo()->getPath() == path)
            return t;
    return nullptr;
}

void TestPanelButtons::panelAddsAndRemovesProgram()
{
    // The names follow the teacher's language (LC_ALL first, as for every program).
    qputenv("LC_ALL", "zh_CN.UTF-8");
    AppPanelDialog *panel = openPanel();
    QVERIFY(panel);
    QVERIFY(panel->isVisible());
    // The terminal program is not offered; the name is the teacher's language.
    QCOMPARE(panel->pageList(0)->count(), 1);
    ListItemApp *row = programRow(panel, QStringLiteral("课堂计时"));
    QVERIFY(row);
    QVERIFY(!row->isAdded());
    QVERIFY(window->signedInTiles().isEmpty());
    QTest::mouseClick(row->opButton(), Qt::LeftButton);
    QVERIFY(row->isAdded());
    BaseItemView *tile = tileOf(entryPath);
    QVERIFY(tile);
    QCOMPARE(tile->getDesktopItemInfo()->getType(), int(LumoraEnum::AppLink));
    QCOMPARE(tile->getDesktopItemInfo()->getName(), QStringLiteral("课堂计时"));
    QCOMPARE(storedPaths(), QStringList{entryPath});

    // A widget as well, so the program is not the desktop's last tile.
    QTest::mouseClick(panel->tabButton(2), Qt::LeftButton);
    auto *clockRow = qobject_cast<ListItemApp *>(panel->pageList(2)->itemWidget(panel->pageList(2)->item(5)));
    QTest::mouseClick(clockRow->opButton(), Qt::LeftButton);
    QVERIFY(clockRow->isAdded());
    QCOMPARE(window->signedInTiles().size(), 2);

    // The panel is made once; opened again it shows the program as on the desktop.
    panel->closeButton()->click();
    QCOMPARE(openPanel(), panel);
    row = programRow(panel, QStringLiteral("课堂计时"));
    QVERIFY(row->isAdded());
    QTest::mouseClick(row->opButton(), Qt::LeftButton);
    QVERIFY(!row->isAdded());
    QVERIFY(!tileOf(entryPath));
    QCOMPARE(storedPaths(), QStringList{QStringLiteral("时钟")});

    // The desktop keeps its last tile: its refusal leaves the widget row as it was.
    QTest::mouseClick(panel->tabButton(2), Qt::LeftButton);
    clockRow = qobject_cast<ListItemApp *>(panel->pageList(2)->itemWidget(panel->pageList(2)->item(5)));
    QVERIFY(clockRow->isAdded());
    QTest::mouseClick(clockRow->opButton(), Qt::LeftButton);
    QVERIFY(clockRow->isAdded());
    QCOMPARE(window->signedInTiles().size(), 1);
    qputenv("LC_ALL", "C.UTF-8");
}

void TestPanelButtons::addedProgramStartsOnTileClick()
{
    AppPanelDialog *panel = openPanel();
    QVERIFY(panel);
    ListItemApp *row = programRow(panel, QStringLiteral("Lesson Timer"));
    if (!row)
        row = programRow(panel, QStringLiteral("课堂计时"));
    QVERIFY(row);
    QTest::mouseClick(row->opButton(), Qt::LeftButton);
    BaseItemView *tile = tileOf(entryPath);
    QVERIFY(tile);
    panel->closeButton()->click();

    const QString log = dir.filePath(QStringLiteral("bin/started.log"));
    QFile::remove(log);
    QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, QPoint(tile->width() / 2, tile->height() / 2));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 5000);
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll().trimmed(), QByteArray("started --big"));
}

void TestPanelButtons::pageManagerRenameSwapDelete()
{
    window->addDesktopPage();
    window->addDesktopPage();
    const int rowY = int(127 * window->yRatio());
    for (int page = 0; page < 3; ++page) {
        window->pageStackWidget()->jumpToPage(page);
        QVERIFY(window->addDesktopItemAt(int(120 * window->xRatio()), rowY, QStringLiteral("p%1").arg(page),
                                         QStringLiteral("/p%1").arg(page), LumoraEnum::AppLink, -1));
    }
    QCOMPARE(window->desktopPages().size(), 3);
    auto *button = window->findChild<QPushButton *>(QStringLiteral("btnPageManager"));
    QTest::mouseClick(button, Qt::LeftButton);
    PageManagerDialog *manager = window->desktopPanels()->pageManager();
    QVERIFY(manager);
    QVERIFY(manager->isVisible());
    QCOMPARE(manager->list()->count(), 3);
    for (int i = 0; i < 3; ++i)
        QVERIFY(manager->row(i)->deleteButton()->isVisibleTo(manager->row(i)));

    // Rename the first page through its row.
    PageManagerItemView *first = manager->row(0);
    QTest::mouseClick(first->editButton(), Qt::LeftButton);
    first->nameEdit()->clear();
    QTest::keyClicks(first->nameEdit(), QStringLiteral("  Art  "));
    QTest::mouseClick(first->completeButton(), Qt::LeftButton);
    QCOMPARE(first->caption(), QStringLiteral("1.Art"));
    QCOMPARE(window->pageSet()->pageNames().at(0), QStringLiteral("Art"));
    QList<qint64> ids;
    QStringList names;
    QVERIFY(DataBase::getInstance()->selectPages(&ids, &names));
    QCOMPARE(names.at(0), QStringLiteral("Art"));

    // Row 3 dropped on row 1: the desktop swaps the two pages.
    manager->list()->swapRows(2, 0);
    QCOMPARE(manager->row(0)->caption(), QStringLiteral("1."));
    QCOMPARE(manager->row(2)->caption(), QStringLiteral("3.Art"));
    QCOMPARE(window->pageSet()->pageNames().at(2), QStringLiteral("Art"));
    QCOMPARE(tileOf(QStringLiteral("/p0"))->getDesktopItemInfo()->getPage(), 2);
    QCOMPARE(tileOf(QStringLiteral("/p2"))->getDesktopItemInfo()->getPage(), 0);

    // Delete asks first; a cancel keeps the page, its tiles and every row.
    QTest::mouseClick(manager->row(1)->deleteButton(), Qt::LeftButton);
    QPointer<PublicDialog> confirm = window->pageSet()->pageDeleteDialog();
    QVERIFY(confirm);
    Q_EMIT confirm->signalDialogCancel();
    QTRY_VERIFY(!window->pageSet()->pageDeleteDialog());
    // The modal question is gone for good before the next click.
    QTRY_VERIFY(!confirm);
    QCOMPARE(window->desktopPages().size(), 3);
    QCOMPARE(manager->list()->count(), 3);
    QVERIFY(tileOf(QStringLiteral("/p1")));

    // Confirmed, the page goes and the list is drawn again with new numbers.
    // The confirmation closed the popup; opened again, its delete is confirmed this time. The
    // list is drawn again after the page goes, with the manager hidden or not.
    QVERIFY(!manager->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(manager->isVisible());
    QTest::mouseClick(manager->row(1)->deleteButton(), Qt::LeftButton);
    QVERIFY(window->pageSet()->pageDeleteDialog());
    Q_EMIT window->pageSet()->pageDeleteDialog()->signalDialogConfirm();
    QTRY_VERIFY(!window->pageSet()->pageDeleteDialog());
    QCOMPARE(window->desktopPages().size(), 2);
    QVERIFY(!tileOf(QStringLiteral("/p1")));
    QTRY_COMPARE(manager->list()->count(), 2);
    QCOMPARE(manager->row(1)->caption(), QStringLiteral("2.Art"));

    // One manager for the window's life.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(window->desktopPanels()->pageManager(), manager);
}

// While the manager is up, a row dragged out of it over the add-page dot adds no page and a
// right-click on the desktop opens no menu; a press outside closes the manager, which goes.
void TestPanelButtons::desktopUnderPageManagerRefusesInput()
{
    auto *button = window->findChild<QPushButton *>(QStringLiteral("btnPageManager"));
    QTest::mouseClick(button, Qt::LeftButton);
    QPointer<PageManagerDialog> manager = window->desktopPanels()->pageManager();
    QVERIFY(manager && manager->isVisible());
    const int pages = window->desktopPages().size();

    QMimeData data;
    data.setText(QStringLiteral("1")); // what a page row carries
    SmoothStackedWidget *stack = window->pageStackWidget();
    const QPoint addDot = stack->mapTo(window, SwipeRules::dotCentre(stack->dotLayout(), stack->count()));
    QDragEnterEvent enter(addDot, Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window, &enter);
    QVERIFY(!enter.isAccepted());
    QDragMoveEvent move(addDot, Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window, &move);
    QVERIFY(!move.isAccepted());
    QVERIFY(!stack->isAddDotVisible());
    QDropEvent drop(addDot, Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(window, &drop);
    QCOMPARE(window->desktopPages().size(), pages);

    // A right-click on an empty cell beside the manager.
    QPoint empty(int(3700 * window->xRatio()), int(1500 * window->yRatio()));
    QVERIFY(!manager->geometry().contains(window->mapToGlobal(empty)));
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, empty);
    QCoreApplication::processEvents();
    QMenu *menu = window->desktopContextMenu()->menu();
    QVERIFY(!menu || !menu->isVisible());

    // A press outside the manager closes it; it goes, and the next click makes a new one.
    if (manager)
        QTest::mousePress(manager.data(), Qt::LeftButton, {}, QPoint(-5, -5));
    QTRY_VERIFY(!manager);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(window->desktopPanels()->pageManager());
    QVERIFY(window->desktopPanels()->pageManager()->isVisible());
}

// The settings window open when the program ends goes with the desktop's teardown.
void TestPanelButtons::openSettingsGoWithTheDesktop()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("btnSetting")), Qt::LeftButton);
    QPointer<SettingDialog> settings = window->desktopPanels()->settingDialog();
    QVERIFY(settings && settings->isVisible());
    delete window;
    window = nullptr;
    QVERIFY(!settings);
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<SettingDialog *>(w), qPrintable(w->objectName()));
}

QTEST_MAIN(TestPanelButtons)
#include "tst_panelbuttons.moc"
