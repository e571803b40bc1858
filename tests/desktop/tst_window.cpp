/*
 * Drives the real desktop window: its contents when signed out, its scaling and moving, its tray
 * icon, a tile click, and its response to system events. initTestCase() points settings and
 * databases at a temporary folder before init() builds the first window, and each test then gets a
 * window of its own. Clicks on tiles end in a recorder instead of opening anything. Cleanup resets
 * the process-wide database, user and opener, so that a test which signs in leaves nothing behind
 * for the next.
 */
#include "SignedInDesktop.h"
#include "core/AppSettings.h"
#include "core/ui/PublicDialog.h"
#include "desktop/DesktopSession.h"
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
#include <QLabel>
#include <QScreen>
#include <QSessionManager>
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
    void tilesFollowScale_data();
    void tilesFollowScale();
    void reduceAndRestore();
    void handleMovesWindow();
    void trayBuiltOnce();
    void iconOnPageOpens();
    void systemEventsAskToSignOut_data();
    void systemEventsAskToSignOut();

private:
    QTemporaryDir dir;
    DesktopWindow *window = nullptr;
    // Types of the resources the tiles asked to open, in order, as text.
    QStringList opened;

    // Looks a button up by object name among all descendants of the window; the result is null if
    // none has that name.
    QPushButton *button(const char *name) const { return window->findChild<QPushButton *>(QLatin1String(name)); }
    QRect available() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

void TestWindow::initTestCase()
{
    QVERIFY(dir.isValid());
    // The window's Android link dials the local broker: a loopback port nobody listens on.
    writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), refusingTcpPort()},
                       {QStringLiteral("Setting/dataRoot"), dir.filePath(QStringLiteral("data"))}});
    // This has to come before the first window is built, so that the databases are opened in the
    // temporary folder.
    DataBase::getInstance()->setFolder(dir.path());
}

void TestWindow::init()
{
    opened.clear();
    DesktopItemView::Opener o;
    // The lambda records the type only. It captures this test object, which is why cleanup() puts
    // the default opener back.
    o.openResource = [this](const QRect &, QObject *, int type) { opened << QString::number(type); };
    DesktopItemView::setOpener(o);
    window = new DesktopWindow;
}

void TestWindow::cleanup()
{
    // The window goes before the databases are closed, so that it can still reach them while it is
    // being destroyed. The pointer may be null here after a signed-in run, and deleting null does
    // nothing.
    delete window;
    window = nullptr;
    DataBase::getInstance()->closeDatabases();
    PublicUtils::getInstance()->clearUserInfo();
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
        // Only the last tile, row 9, is on the second page.
        QCOMPARE(info->getPage(), row == 9 ? 1 : 0);
        QCOMPARE(info->getName(), info->getPath());
        // Tiles are children of the page's viewport, so their geometry is relative to the page and
        // not to the window.
        QCOMPARE(tiles.at(row)->parentWidget(), pages.at(info->getPage())->viewport());
        QVERIFY(!info->getIcon().isNull());
        if (row > 0) // ids follow the row number from one start time
            QCOMPARE(info->getId(), tiles.at(0)->getDesktopItemInfo()->getId() + row);
    }
    QCOMPARE(window->loginViewWidget()->parentWidget(), pages.at(0)->viewport());

    // The window is never shown in this test, so isVisible() would be false for everything.
    // isVisibleTo() asks instead whether the button would appear along with the window.
    for (const char *shown : {"btnSetting", "btnMin", "btnMax"})
        QVERIFY2(button(shown)->isVisibleTo(window), shown);
    for (const char *hidden : {"btnLogout", "btnApps", "btnPageManager"})
        QVERIFY2(!button(hidden)->isVisibleTo(window), hidden);
    QVERIFY(!window->moveViewWidget()->isVisibleTo(window));
}

void TestWindow::tilesFollowScale_data()
{
    // The offscreen screen is 800 x 600: full size is 800/3840 by 600/2040 of the design canvas,
    // the reduced window 80 % of that, centred.
    QTest::addColumn<bool>("full");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("weather");
    QTest::addColumn<QRect>("login");
    QTest::addColumn<QRect>("maxButton");
    QTest::newRow("full size") << true << QRect(0, 0, 800, 600) << QRect(50, 75, 200, 150)
                               << QRect(250, 75, 500, 450) << QRect(768, 555, 20, 29);
    // The frame is 80 % of 800 x 600, centred: (800 - 640) / 2 = 80 and (600 - 480) / 2 = 60. The
    // button shows that each size is worked out from the design canvas: 80 % of the already
    // rounded 768 would give 614, not 615.
    QTest::newRow("reduced") << false << QRect(80, 60, 640, 480) << QRect(40, 60, 160, 120)
                             << QRect(200, 60, 400, 360) << QRect(615, 444, 16, 23);
}

void TestWindow::tilesFollowScale()
{
    QFETCH(bool, full);
    QFETCH(QRect, frame);
    QFETCH(QRect, weather);
    QFETCH(QRect, login);
    QFETCH(QRect, maxButton);
    // The expected rectangles hold for this screen only, so another platform or screen size fails
    // here with a clear cause.
    QCOMPARE(available(), QRect(0, 0, 800, 600));
    // A new window starts at full size, so only the reduced rows have to press the button.
    if (!full)
        QTest::mouseClick(button("btnMax"), Qt::LeftButton);
    QCOMPARE(window->isFullSize(), full);
    QCOMPARE(window->geometry(), frame);
    // Index 8 is the tile of type 15 in the order that signedOutDesktop() checks.
    QCOMPARE(window->signedOutTiles().at(8)->geometry(), weather);
    QCOMPARE(window->loginViewWidget()->geometry(), login);
    QCOMPARE(button("btnMax")->geometry(), maxButton);
}

void TestWindow::reduceAndRestore()
{
    window->onBtnMaxClicked();
    const WindowLayout reduced = WindowLayout::compute(available(), false);
    QVERIFY(!window->isFullSize());
    // The move handle appears only at the reduced size, as a full-size window has nowhere to go.
    QVERIFY(window->moveViewWidget()->isVisibleTo(window));
    QCOMPARE(window->size(), reduced.geometry.size());
    QCOMPARE(window->pos(), reduced.geometry.topLeft());
    QCOMPARE(window->windowOffset(), reduced.offset);
    // The login view keeps its own copy of the offset, so each resize or move has to pass the new
    // value on to it.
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
    // The signal carries a distance, not a position. On the 800 x 600 screen the reduced window
    // goes from (80, 60) to (110, 50), and both offsets have to shift by the same amount.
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
    // A second call, as when the program is started again, has to reuse the tray icon; another one
    // would show up as a second child of the window.
    window->showOrRelaunch(QString());
    QCOMPARE(window->findChildren<QSystemTrayIcon *>().size(), 1);
}

void TestWindow::iconOnPageOpens()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    BaseItemView *myComputer = window->signedOutTiles().at(0);
    const QPoint centre = myComputer->rect().center();
    // Press and release at the same point make a click. Any travel between them could count as a
    // drag or a swipe, which is why the page index is checked as well.
    QTest::mousePress(myComputer, Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseRelease(myComputer, Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(opened, QStringList{QStringLiteral("9")});
    QCOMPARE(window->pageStackWidget()->currentIndex(), 0);
}

void TestWindow::systemEventsAskToSignOut_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("asked");
    // Two states times four events give eight rows. A question is expected only when signed in,
    // and for "inactive" not even then.
    for (bool in : {true, false}) {
        const char *state = in ? "signed in" : "signed out";
        QTest::addRow("quit, %s", state) << "quit" << in << in;
        QTest::addRow("save state, %s", state) << "saveState" << in << in;
        QTest::addRow("suspend, %s", state) << "suspend" << in << in;
        QTest::addRow("inactive, %s", state) << "inactive" << in << false;
    }
}

// The program's end, the session saving its state and a suspend ask the signed-in teacher the
// sign-out question (the upload of a changed desktop follows from its answer); signed out, or
// for a window merely losing focus, nothing is asked.
void TestWindow::systemEventsAskToSignOut()
{
    QFETCH(QString, event);
    QFETCH(bool, signedIn);
    QFETCH(bool, asked);
    SignedInDesktop desk;
    if (signedIn) {
        // The window from init() is replaced by a signed-in one that belongs to desk; this class
        // only borrows the pointer.
        delete window;
        window = nullptr;
        static int run = 0;
        // The counter gives each signed-in row a name of its own, window1 to window4.
        desk.open(QStringLiteral("uuid-window"), QStringLiteral("window%1").arg(++run));
        window = desk.window;
    }
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    DesktopSession *session = window->desktopSession();
    QVERIFY(!session->logoutConfirmDialog());

    if (event == QLatin1String("quit")) {
        // The application's own loop ends, as at the end of the program.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        // The quit is posted through a timer because it has an effect only on a running loop. The
        // result 0 is the exit code that quit() sets.
        QCOMPARE(qApp->exec(), 0);
    } else if (event == QLatin1String("saveState")) {
        // The signal needs a session manager by reference, and that class has no public
        // constructor, so the one the application owns is used.
        auto *manager = qApp->findChild<QSessionManager *>();
        QVERIFY(manager);
        Q_EMIT qApp->commitDataRequest(*manager);
    } else {
        // Only the signal is sent and the application's real state stays as it was, so the window
        // has to go by the state passed along.
        Q_EMIT qApp->applicationStateChanged(event == QLatin1String("suspend") ? Qt::ApplicationSuspended
                                                                             : Qt::ApplicationInactive);
    }

    // The question has to be open as soon as the event has been handled, and without a blocking
    // loop of its own, or the test would never get here.
    PublicDialog *question = session->logoutConfirmDialog();
    QCOMPARE(question != nullptr, asked);
    if (asked) {
        QVERIFY(question->isVisible());
        QCOMPARE(question->findChild<QLabel *>(QStringLiteral("textTittle"))->text(), QStringLiteral("确认退出登录？"));
    }
    // Asking alone signs nobody out; the login state waits for the answer.
    QCOMPARE(PublicUtils::getInstance()->isLogin(), signedIn);
    if (signedIn) {
        // Giving up the borrowed pointer before desk closes its window keeps cleanup() from
        // deleting it a second time.
        window = nullptr;
        desk.close();
    }
}

// Widgets need a full QApplication, which this macro creates before the tests run.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
