#include "core/AppSettings.h"
#include "support/LinkFixture.h"
#include "core/DesktopItemInfo.h"
#include "desktop/DesktopWindow.h"
#include "desktop/MoveView.h"
#include "desktop/SmoothStackedWidget.h"
#include "desktop/WindowLayout.h"
#include "login/ui/LoginView.h"
#include "tiles/BaseItemView.h"
#include "tiles/DesktopItemView.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

class TestWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void signedOutDesktop();
    void tilesFollowScale();
    void reduceAndRestore();
    void handleMovesWindow();
    void trayBuiltOnce();
    void iconOnPageOpens();

private:
    QTemporaryDir dir;
    DesktopWindow *window = nullptr;
    QStringList opened;

    QPushButton *button(const char *name) const { return window->findChild<QPushButton *>(QLatin1String(name)); }
    QRect available() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

void TestWindow::initTestCase()
{
    QVERIFY(dir.isValid());
    // The window's Android link dials the local broker: a loopback port nobody listens on.
    writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), refusingTcpPort()}});
}

void TestWindow::init()
{
    opened.clear();
    DesktopItemView::Opener o;
    o.openResource = [this](const QRect &, QObject *, int type) { opened << QString::number(type); };
    DesktopItemView::setOpener(o);
    window = new DesktopWindow;
}

void TestWindow::cleanup()
{
    delete window;
    window = nullptr;
    DesktopItemView::setOpener(DesktopItemView::defaultOpener());
}

void TestWindow::signedOutDesktop()
{
    QCOMPARE(window->windowTitle(), QStringLiteral("禾朗学堂2"));
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(window->windowFlags() & Qt::WindowStaysOnBottomHint);
    QVERIFY(window->acceptDrops());

    const QList<QTableWidget *> &pages = window->desktopPages();
    QCOMPARE(pages.size(), 2);
    QCOMPARE(window->pageStackWidget()->count(), 2);
    const QList<BaseItemView *> &tiles = window->signedOutTiles();
    QCOMPARE(tiles.size(), 10);
    const QList<int> types = {9, 6, 5, 19, 20, 21, 11, 10, 15, 13};
    for (int row = 0; row < tiles.size(); ++row) {
        const DesktopItemInfo *info = tiles.at(row)->getDesktopItemInfo();
        QCOMPARE(info->getType(), types.at(row));
        QCOMPARE(info->getPage(), row == 9 ? 1 : 0);
        QCOMPARE(info->getName(), info->getPath());
        QCOMPARE(tiles.at(row)->parentWidget(), pages.at(info->getPage())->viewport());
        QVERIFY(!info->getIcon().isNull());
        if (row > 0) // ids follow the row number from one start time
            QCOMPARE(info->getId(), tiles.at(0)->getDesktopItemInfo()->getId() + row);
    }
    QCOMPARE(window->loginViewWidget()->parentWidget(), pages.at(0)->viewport());

    for (const char *shown : {"btnSetting", "btnMin", "btnMax"})
        QVERIFY2(button(shown)->isVisibleTo(window), shown);
    for (const char *hidden : {"btnLogout", "btnApps", "btnPageManager"})
        QVERIFY2(!button(hidden)->isVisibleTo(window), hidden);
    QVERIFY(!window->moveViewWidget()->isVisibleTo(window));
}

void TestWindow::tilesFollowScale()
{
    const WindowLayout l = WindowLayout::compute(available(), true);
    QCOMPARE(window->size(), l.geometry.size());
    QCOMPARE(window->xRatio(), l.xScale);
    const BaseItemView *weather = window->signedOutTiles().at(8);
    QCOMPARE(weather->geometry(),
             QRect(int(240 * l.xScale), int(255 * l.yScale), int(960 * l.xScale), int(510 * l.yScale)));
    QCOMPARE(window->loginViewWidget()->geometry(),
             QRect(int(1200 * l.xScale), int(255 * l.yScale), int(2400 * l.xScale), int(1530 * l.yScale)));
    QCOMPARE(button("btnMax")->geometry(),
             QRect(int(3690 * l.xScale), int(1890 * l.yScale), int(100 * l.xScale), int(100 * l.yScale)));
}

void TestWindow::reduceAndRestore()
{
    window->onBtnMaxClicked();
    const WindowLayout reduced = WindowLayout::compute(available(), false);
    QVERIFY(!window->isFullSize());
    QVERIFY(window->moveViewWidget()->isVisibleTo(window));
    QCOMPARE(window->size(), reduced.geometry.size());
    QCOMPARE(window->pos(), reduced.geometry.topLeft());
    QCOMPARE(window->windowOffset(), reduced.offset);
    QCOMPARE(window->loginViewWidget()->windowOffset(), reduced.offset);

    window->onBtnMaxClicked();
    const WindowLayout full = WindowLayout::compute(available(), true);
    QVERIFY(window->isFullSize());
    QVERIFY(!window->moveViewWidget()->isVisibleTo(window));
    QCOMPARE(window->size(), full.geometry.size());
    QCOMPARE(window->windowOffset(), QPoint(0, 0));
}

void TestWindow::handleMovesWindow()
{
    window->onBtnMaxClicked();
    const QPoint start = window->pos();
    const QPoint offset = window->windowOffset();
    Q_EMIT window->moveViewWidget()->signalMoveWindow(30, -10);
    QCOMPARE(window->pos(), start + QPoint(30, -10));
    QCOMPARE(window->windowOffset(), offset + QPoint(30, -10));
    QCOMPARE(window->loginViewWidget()->windowOffset(), offset + QPoint(30, -10));
}

void TestWindow::trayBuiltOnce()
{
    QVERIFY(!window->isTrayCreated());
    window->showOrRelaunch(QString());
    QVERIFY(window->isVisible());
    QVERIFY(window->isTrayCreated());
    window->showOrRelaunch(QString());
    QCOMPARE(window->findChildren<QSystemTrayIcon *>().size(), 1);
}

void TestWindow::iconOnPageOpens()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    BaseItemView *myComputer = window->signedOutTiles().at(0);
    const QPoint centre = myComputer->rect().center();
    QTest::mousePress(myComputer, Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseRelease(myComputer, Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(opened, QStringList{QStringLiteral("9")});
    QCOMPARE(window->pageStackWidget()->currentIndex(), 0);
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
