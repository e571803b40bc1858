#include "core/DataBase.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "core/ui/Toast.h"
#include "desktop/DesktopContextMenu.h"
#include "desktop/DesktopPages.h"
#include "desktop/DesktopWindow.h"
#include "desktop/SmoothStackedWidget.h"
#include "support/CloudFixture.h"
#include "support/LinkFixture.h"
#include "tiles/BaseItemView.h"
#include "tiles/LumoraEnum.h"

#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

// The signed-in desktop on a real X display, driven by xdotool as a teacher's mouse would: a
// tile dragged to another cell is there again after the program starts anew, and a right
// click opens the menu.
class TestDesktopInput : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void dragTileStaysAfterRestart();
    void sidewaysDragLeavesTheDesktopLive();
    void rightClickShowsMenu();

private:
    void startDesktop()
    {
        window = new DesktopWindow;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        DataBase::getInstance()->ensureOpen();
        window->onSyncSuccess();
        QVERIFY(!window->signedInTiles().isEmpty());
        QCoreApplication::processEvents();
    }
    BaseItemView *tileOfType(int type) const
    {
        for (BaseItemView *t : window->signedInTiles())
            if (t->getDesktopItemInfo()->getType() == type)
                return t;
        return nullptr;
    }
    QPoint global(const QPoint &design) const
    {
        return window->mapToGlobal(QPoint(int(design.x() * window->xRatio()), int(design.y() * window->yRatio())));
    }
    // Runs xdotool with the commands; the test's own loop keeps running meanwhile (a drag runs
    // a nested loop until the button goes up).
    QProcess *xdotool(const QStringList &args)
    {
        auto *p = new QProcess(this);
        p->start(QStringLiteral("xdotool"), args);
        return p;
    }
    static QStringList moveTo(const QPoint &p)
    {
        return {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()), QStringLiteral("sleep"),
                QStringLiteral("0.15")};
    }

    QTemporaryDir tmp;
    CloudFixture cloud;
    DesktopWindow *window = nullptr;
};

void TestDesktopInput::initTestCase()
{
    QVERIFY(tmp.isValid());
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
    qRegisterMetaType<QList<BaseItemView *>>();
    qputenv("XDG_DATA_HOME", tmp.filePath(QStringLiteral("xdg")).toUtf8());
    writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), refusingTcpPort()},
                       {QStringLiteral("Setting/dataRoot"), tmp.filePath(QStringLiteral("data"))}});
    // The signed-in desktop asks the cloud for its badges and reports usage at once.
    QVERIFY2(cloud.start({QStringLiteral("--demo")}), qPrintable(cloud.error()));
    cloud.writeSettings(AppSettings::settingsFilePath(), 5000);
    DataBase::getInstance()->setFolder(tmp.path());
    PublicUtils::getInstance()->setUserInfo(QStringLiteral("tok"), QStringLiteral("uuid-x"), QStringLiteral("王老师"),
                                            QStringLiteral("input1"), QStringLiteral("pw"), QString(), QString(),
                                            QString(), QString(), false);
    startDesktop();
}

void TestDesktopInput::cleanupTestCase()
{
    delete window;
    DataBase::getInstance()->closeDatabases();
    PublicUtils::getInstance()->clearUserInfo();
}

void TestDesktopInput::dragTileStaysAfterRestart()
{
    BaseItemView *tile = tileOfType(LumoraEnum::MyComputer);
    QVERIFY(tile);
    const DesktopItemInfo *info = tile->getDesktopItemInfo();
    const QPoint from = global(QPoint(info->getX() + 120, info->getY() + 127));
    // Column 0, row 4 is free on a new teacher's desktop.
    const QPoint to = global(QPoint(120, 4 * 255 + 127));
    QStringList args = moveTo(from);
    args << QStringLiteral("mousedown") << QStringLiteral("1") << QStringLiteral("sleep") << QStringLiteral("0.2");
    for (int i = 1; i <= 8; ++i)
        args << moveTo(from + (to - from) * i / 8);
    args << QStringLiteral("mouseup") << QStringLiteral("1");
    QProcess *p = xdotool(args);
    QTRY_VERIFY_WITH_TIMEOUT(info->getX() == 0 && info->getY() == 1020, 10000);
    QTRY_COMPARE(p->state(), QProcess::NotRunning);
    QCOMPARE(p->exitCode(), 0);

    // The program starts anew: the tile comes back from the store on its new cell.
    delete window;
    window = nullptr;
    DataBase::getInstance()->closeDatabases();
    startDesktop();
    BaseItemView *again = tileOfType(LumoraEnum::MyComputer);
    QVERIFY(again);
    QCOMPARE(QPoint(again->getDesktopItemInfo()->getX(), again->getDesktopItemInfo()->getY()), QPoint(0, 1020));
    QCOMPARE(again->geometry().topLeft(), QPoint(0, int(1020 * window->yRatio())));
}

// A sideways drag starts the page swipe before the tile's own drag takes over and its release:
// after the drop the pages show live again, and the next drag moves the tile.
void TestDesktopInput::sidewaysDragLeavesTheDesktopLive()
{
    BaseItemView *tile = tileOfType(LumoraEnum::MyComputer);
    QVERIFY(tile);
    const DesktopItemInfo *info = tile->getDesktopItemInfo();
    QCOMPARE(QPoint(info->getX(), info->getY()), QPoint(0, 1020));
    SmoothStackedWidget *pages = window->pageStackWidget();
    const int page = pages->currentIndex();
    const auto drag = [this](const QPoint &fromDesign, const QPoint &toDesign) {
        const QPoint from = global(fromDesign);
        const QPoint to = global(toDesign);
        QStringList args = moveTo(from);
        args << QStringLiteral("mousedown") << QStringLiteral("1") << QStringLiteral("sleep") << QStringLiteral("0.2");
        for (int i = 1; i <= 8; ++i)
            args << moveTo(from + (to - from) * i / 8);
        args << QStringLiteral("mouseup") << QStringLiteral("1");
        return xdotool(args);
    };

    QProcess *p = drag(QPoint(120, 1020 + 127), QPoint(240 + 120, 1020 + 127));
    QTRY_VERIFY_WITH_TIMEOUT(info->getX() == 240 && info->getY() == 1020, 10000);
    QTRY_COMPARE(p->state(), QProcess::NotRunning);
    QTRY_COMPARE(pages->gestureState(), 0);
    QVERIFY(!pages->strip()->isVisible());
    QCOMPARE(pages->currentIndex(), page);
    QVERIFY(pages->currentWidget()->isVisible());

    p = drag(QPoint(240 + 120, 1020 + 127), QPoint(120, 1020 + 127));
    QTRY_VERIFY_WITH_TIMEOUT(info->getX() == 0 && info->getY() == 1020, 10000);
    QTRY_COMPARE(p->state(), QProcess::NotRunning);
    QTRY_COMPARE(pages->gestureState(), 0);
    QVERIFY(!pages->strip()->isVisible());
    QVERIFY(pages->currentWidget()->isVisible());
}

void TestDesktopInput::rightClickShowsMenu()
{
    BaseItemView *tile = tileOfType(LumoraEnum::CloudDisk);
    QVERIFY(tile);
    const DesktopItemInfo *info = tile->getDesktopItemInfo();
    QStringList args = moveTo(global(QPoint(info->getX() + 120, info->getY() + 127)));
    args << QStringLiteral("click") << QStringLiteral("3");
    xdotool(args);
    DesktopContextMenu *menu = window->desktopContextMenu();
    QTRY_VERIFY_WITH_TIMEOUT(menu->menu() && menu->menu()->isVisible(), 10000);
    QCOMPARE(window->pageSet()->selectedTile(), tile);
    QVERIFY(menu->action(DesktopContextMenu::Open)->isEnabled());
    QVERIFY(menu->action(DesktopContextMenu::SendTo)->isEnabled());
    QVERIFY(!menu->action(DesktopContextMenu::Copy)->isEnabled());
    // The menu opens at the press, on the screen.
    QVERIFY(QGuiApplication::primaryScreen()->geometry().contains(menu->menu()->geometry()));
    QVERIFY(qAbs(menu->menu()->x() - global(QPoint(info->getX() + 120, 0)).x()) <= 2);
    // The longest text, as drawn, keeps room on its right: no nearer the edge than the left one.
    const QImage picture = menu->menu()->grab().toImage();
    const QRect row = menu->menu()->actionGeometry(menu->action(DesktopContextMenu::SendTo));
    int first = -1;
    int last = -1;
    for (int x = row.left(); x <= row.right(); ++x)
        for (int y = row.top(); y <= row.bottom(); ++y)
            if (qGray(picture.pixel(x, y)) < 160 && qAlpha(picture.pixel(x, y)) > 200) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    QVERIFY(first > 0);
    QVERIFY2(picture.width() - 1 - last >= first,
             qPrintable(QStringLiteral("text %1..%2 in %3").arg(first).arg(last).arg(picture.width())));

    const QString dir = qEnvironmentVariable("LUMORA_SHOT_DIR");
    if (!dir.isEmpty()) {
        QTest::qWait(300); // let the menu paint before the screen is read
        QVERIFY(
            QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QStringLiteral("/desktop-context-menu.png")));
    }
    menu->menu()->hide();
}

QTEST_MAIN(TestDesktopInput)
#include "tstx_desktopinput.moc"
