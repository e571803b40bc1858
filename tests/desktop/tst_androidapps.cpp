/*
 * Runs a real desktop window against a broker and a board process and checks which app tiles
 * exist, where they sit and what the board is told when one is clicked. A test writes an app list
 * as JSON, openDesktop starts the board and the window on it, and control lines sent to the board
 * come back as link signals that change the tiles. Waits hang on signal spies or on the tile list,
 * and checkLaidOut then compares the tiles with AndroidAppLayout::slotOf. PublicUtils and DataBase
 * are process-wide singletons that outlive the window, so cleanup resets them between tests.
 */
#include "app/Globals.h"
#include "core/AndroidAppInfo.h"
#include "core/DataBase.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "HideToasts.h"
#include "core/ui/Toast.h"
#include "desktop/AndroidAppLayout.h"
#include "desktop/AndroidAppTiles.h"
#include "desktop/DesktopContextMenu.h"
#include "desktop/DesktopSession.h"
#include "desktop/DesktopWindow.h"
#include "desktop/SmoothStackedWidget.h"
#include "messaging/MqttBusiness.h"
#include "support/LinkFixture.h"
#include "support/MosquittoFixture.h"
#include "tiles/BaseItemView.h"
#include "tiles/LumoraEnum.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
const QString W = QStringLiteral("00:E0:4C:68:01:23");
const QString A = QStringLiteral("0A:1B:2C:3D:4E:5F");
const QString kUuid = QStringLiteral("uuid-apps");

// Pads the number with zeros to three digits: package(5) gives com.example.app005, package(112)
// gives com.example.app112. Equal lengths keep one name from being the start of another.
QString package(int i)
{
    return QStringLiteral("com.example.app%1").arg(i, 3, 10, QLatin1Char('0'));
}

// The board's app list: n apps named after their number, with the given packages in front.
QString writeApps(const QString &path, int n, const QStringList &front = {})
{
    // The array order matters, because checkLaidOut expects tile k to be the k-th app shown.
    QJsonArray apps;
    // These entries use the package name as display name too. The file holds front.size() + n
    // entries: three in front and n = 2 make five.
    for (const QString &p : front)
        apps.append(QJsonObject{{QStringLiteral("appname"), p}, {QStringLiteral("packagename"), p}});
    for (int i = 0; i < n; ++i)
        apps.append(QJsonObject{{QStringLiteral("appname"), QStringLiteral("应用%1").arg(i)},
                                {QStringLiteral("packagename"), package(i)}});
    // The file has to exist before the board starts, because openDesktop hands its path over as
    // --apps.
    writeFile(path, QJsonDocument(apps).toJson());
    return path;
}

const DesktopItemInfo *infoOf(const BaseItemView *tile)
{
    return tile->getDesktopItemInfo();
}
} // namespace

// The Android apps as tiles of the signed-out desktop, with a real broker, the board stand-in
// and the real window: the list, installs and uninstalls, the board going away, sign-in and
// sign-out, and a click that starts an app.
class TestAndroidApps : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    // Qt Test calls this after a failed test as well, so a test may return early from a QVERIFY
    // with the window and the board still up.
    void cleanup();

    void listFillsPagesFromTheThird();
    void hiddenAndSettingsPackages();
    void uninstallThenInstallFillsTheHole();
    void listIgnoredWithAppPages();
    void offRemovesAppPagesWhenSignedOut();
    void signedInKeepsAppTilesOffThePages();
    void listWhileSignedInShownAtSignOut();
    void signOutWhileAwayDropsAppTiles();
    void uninstallFromTheMenuWhileSignedIn();
    void clickStartsTheApp();
    void settingsTileStartsTheSettingsApp();

private:
    // A board with that app list, and the window bound to it, once the tiles are there (or,
    // with a teacher signed in first, once the list is in).
    void openDesktop(const QString &appsFile, int expectedTiles, bool signedInFirst = false);
    // Picks the app tiles out of the signed-out list by type and keeps that list's order. They
    // stay in this list while a teacher is signed in, so it serves in both states.
    QList<BaseItemView *> appTiles() const
    {
        QList<BaseItemView *> out;
        for (BaseItemView *t : window->signedOutTiles())
            if (infoOf(t)->getType() == LumoraEnum::AndroidApp)
                out.append(t);
        return out;
    }
    // Compares the package case-sensitively and gives null when no tile has it, which is how the
    // tests wait for a tile to appear or go. The teacher's own tiles are not searched.
    BaseItemView *appTile(const QString &packageName) const
    {
        for (BaseItemView *t : appTiles())
            if (infoOf(t)->getPath() == packageName)
                return t;
        return nullptr;
    }
    MqttBusiness *link() const { return PublicUtils::getInstance()->getMqttBusiness(); }
    // Signs in without a server: stores the user, opens the database and then calls onSyncSuccess
    // directly, in place of a finished sync.
    void signIn()
    {
        // Counts over the whole run, so successive sign-ins pass apps1, apps2 and so on, while
        // kUuid stays the same for the database lookups.
        static int run = 0;
        PublicUtils::getInstance()->setUserInfo(QStringLiteral("tok"), kUuid, QStringLiteral("王老师"),
                                                QStringLiteral("apps%1").arg(++run), QStringLiteral("pw"), QString(),
                                                QString(), QString(), QString(), false);
        QVERIFY(DataBase::getInstance()->ensureOpen());
        window->onSyncSuccess();
        QVERIFY(!window->signedInTiles().isEmpty());
    }
    // The board's list asked for again and answered.
    void listAgain()
    {
        // Attached before the request goes out; attached later it could miss the answer. It counts
        // from zero, so earlier lists do not satisfy the wait.
        QSignalSpy listed(link(), &MqttBusiness::signalGetAnAppSuccess);
        QVERIFY(board->send(QStringLiteral("status on")));
        QTRY_COMPARE_WITH_TIMEOUT(listed.size(), 1, 10000);
    }
    // Cuts the fraction off each of the four values separately. The comparison with geometry() is
    // exact, so rounding differently here than in the window would fail by a pixel.
    QRect scaledRect(const DesktopItemInfo *i) const
    {
        return QRect(int(i->getX() * window->xRatio()), int(i->getY() * window->yRatio()),
                     int(i->getWidth() * window->xRatio()), int(i->getHeight() * window->yRatio()));
    }
    // Every app tile on the page and at the place of its slot, in list order.
    void checkLaidOut(const QStringList &packages)
    {
        // Tile k must hold package k and stand in slot k. Slots run down a column of seven and
        // then to the right, sixteen columns to a page, so k = 11 is column 1, row 4, at (240,
        // 1020).
        const QList<BaseItemView *> tiles = appTiles();
        QCOMPARE(tiles.size(), packages.size());
        for (int k = 0; k < tiles.size(); ++k) {
            const DesktopItemInfo *i = infoOf(tiles.at(k));
            const AndroidAppLayout::Slot s = AndroidAppLayout::slotOf(k);
            QCOMPARE(i->getPath(), packages.at(k));
            QCOMPARE(QPoint(i->getX(), i->getY()), QPoint(s.x, s.y));
            QCOMPARE(i->getPage(), s.page);
            // A page is a scroll area, so a tile on it is a child of the viewport, and its
            // geometry is relative to that viewport.
            QCOMPARE(tiles.at(k)->parentWidget(), window->desktopPages().at(s.page)->viewport());
            QCOMPARE(tiles.at(k)->geometry(), scaledRect(i));
            // isVisibleTo asks whether the tile would show if its page did; isVisible would fail
            // for tiles on pages other than the current one.
            QVERIFY(tiles.at(k)->isVisibleTo(window->desktopPages().at(s.page)));
        }
    }

    // Members are destroyed in reverse order: the board stops before the broker it talks to, and
    // the temporary directory goes last.
    QTemporaryDir tmp;
    MosquittoFixture broker;
    std::unique_ptr<BoardFixture> board;
    DesktopWindow *window = nullptr;
};

void TestAndroidApps::initTestCase()
{
    QVERIFY(tmp.isValid());
    qRegisterMetaType<AndroidAppInfo *>();
    // The program's wiring: start requests go over the desktop's link.
    connectCoreHooks();
    qputenv("XDG_DATA_HOME", tmp.filePath(QStringLiteral("xdg")).toUtf8());
    // The broker comes up first because its port is written into the settings below.
    QVERIFY(broker.start());
    writeLinkSettings(
        {{QStringLiteral("Mqtt/brokerPort"), broker.port()},
         {QStringLiteral("Mqtt/reconnectMs"), 300},
         {QStringLiteral("BindAndroid/windowsMac"), W},
         {QStringLiteral("Setting/dataRoot"), tmp.filePath(QStringLiteral("data"))},
         // Nothing listens on the gateway or the presence broker.
         {QStringLiteral("Cloud/gatewayBase"), QStringLiteral("https://%1:%2/gateway").arg(QLatin1String(kRefusingHost)).arg(refusingTcpPort())},
         {QStringLiteral("Cloud/brokerPort"), refusingTcpPort()}});
    DataBase::getInstance()->setFolder(tmp.path());
}

// The order matters: board connected, window exposed, link up, optional sign-in, then the binding
// that brings the list. A failed QVERIFY leaves just this function, so the calling test still goes
// on.
void TestAndroidApps::openDesktop(const QString &appsFile, int expectedTiles, bool signedInFirst)
{
    board = std::make_unique<BoardFixture>(
        broker, tmp.filePath(QStringLiteral("storage")),
        QStringList{QStringLiteral("--mac"), A, QStringLiteral("--pc-mac"), W, QStringLiteral("--apps"), appsFile});
    QVERIFY(board->waitConnected());
    window = new DesktopWindow;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(link());
    QTRY_VERIFY_WITH_TIMEOUT(link()->isConnected(), 10000);
    if (signedInFirst)
        signIn();
    // Set up before the subscription that brings the first list. With expectedTiles at 0 the tile
    // wait below is met at once, so this signal is what proves that the list has arrived.
    QSignalSpy listed(link(), &MqttBusiness::signalGetAnAppSuccess);
    // What a binding leaves behind: the link follows this board.
    QVERIFY(link()->setAndroidMac(A));
    link()->subscribeAndroidStatus();
    QTRY_COMPARE_WITH_TIMEOUT(listed.size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(appTiles().size(), expectedTiles, 10000);
}

void TestAndroidApps::cleanup()
{
    // The window goes first, so that it no longer reacts while the board stops and the shared
    // state is emptied.
    delete window;
    window = nullptr;
    board.reset();
    PublicUtils::getInstance()->clearAndroidApps();
    PublicUtils::getInstance()->setAndroidConnected(false);
    // A test that ends signed in leaves its user in the singleton, where the next window would
    // find it.
    if (PublicUtils::getInstance()->isLogin()) {
        DataBase::getInstance()->closeDatabases();
        PublicUtils::getInstance()->clearUserInfo();
    }
}

void TestAndroidApps::listFillsPagesFromTheThird()
{
    // A page takes 16 * 7 = 112 apps, so 113 is the smallest list that needs a second app page.
    // With the two fixed pages that makes four.
    openDesktop(writeApps(tmp.filePath(QStringLiteral("113.json")), 113), 113);
    QCOMPARE(window->desktopPages().size(), 4);
    QCOMPARE(window->pageStackWidget()->count(), 4);
    QStringList packages;
    for (int i = 0; i < 113; ++i)
        packages << package(i);
    checkLaidOut(packages);
    const QList<BaseItemView *> tiles = appTiles();
    // Slot 111 is the last of page 2: column 111 / 7 = 15 gives x = 15 * 240 = 3600, row 111 % 7 =
    // 6 gives y = 6 * 255 = 1530. Slot 112 starts over at the top left of page 3. The literal
    // numbers are needed because checkLaidOut takes its expectation from slotOf itself.
    QCOMPARE(QPoint(infoOf(tiles.at(111))->getX(), infoOf(tiles.at(111))->getY()), QPoint(3600, 1530));
    QCOMPARE(infoOf(tiles.at(111))->getPage(), 2);
    QCOMPARE(QPoint(infoOf(tiles.at(112))->getX(), infoOf(tiles.at(112))->getY()), QPoint(0, 0));
    QCOMPARE(infoOf(tiles.at(112))->getPage(), 3);
    // Each tile shows the app as the board sent it, and the fixed tiles stay first.
    QCOMPARE(infoOf(tiles.at(7))->getName(), QStringLiteral("应用7"));
    QVERIFY(!infoOf(tiles.at(7))->getIcon().isNull());
    QCOMPARE(infoOf(tiles.at(7))->getWidth(), 240);
    QCOMPARE(infoOf(tiles.at(7))->getHeight(), 255);
    // Ten fixed tiles take indices 0 to 9.
    QCOMPARE(window->signedOutTiles().indexOf(tiles.at(0)), 10);
    // The set drops duplicates, so equal sizes mean that no two tiles share an id, fixed and app
    // tiles taken together.
    QSet<qint64> ids;
    for (const BaseItemView *t : window->signedOutTiles())
        ids.insert(infoOf(t)->getId());
    QCOMPARE(ids.size(), window->signedOutTiles().size());
}

void TestAndroidApps::hiddenAndSettingsPackages()
{
    const QString upper = QStringLiteral("VAZ.UD.UDOZAROVERIVARU");
    const QString lower = QStringLiteral("vaz.ud.udozaroverivaru");
    // Five entries give four tiles: the upper-case spelling is left out and the lower-case one is
    // shown. The dropped entry leaves no gap, so the settings app gets slot 0.
    openDesktop(writeApps(tmp.filePath(QStringLiteral("hidden.json")), 2,
                          {upper, QStringLiteral("com.android.settings"), lower}),
                4);
    checkLaidOut({QStringLiteral("com.android.settings"), lower, package(0), package(1)});
    QCOMPARE(window->androidAppTiles()->androidSettingsPackage(), QStringLiteral("com.android.settings"));

    // Installed later, the hidden app never gets a tile, whatever its letter case.
    for (const QString &hidden : {lower, upper}) {
        // The app still enters the stored list, and that growth by one shows that the install was
        // handled. Without this wait the tile count would pass before the message had even
        // arrived.
        const int held = PublicUtils::getInstance()->getAndroidApps().size();
        QVERIFY(board->send(QStringLiteral("app install %1 助手").arg(hidden)));
        QTRY_COMPARE(PublicUtils::getInstance()->getAndroidApps().size(), held + 1);
        QCOMPARE(appTiles().size(), 4);
    }
}

void TestAndroidApps::uninstallThenInstallFillsTheHole()
{
    openDesktop(writeApps(tmp.filePath(QStringLiteral("12.json")), 12), 12);
    BaseItemView *gone = appTile(package(5));
    QVERIFY(gone);
    // Guarded, because the widget may outlive its place in the tile list for a moment. Until it is
    // deleted it has to be hidden.
    QPointer<BaseItemView> goneWidget(gone);
    QVERIFY(board->send(QStringLiteral("app uninstall %1").arg(package(5))));
    QTRY_VERIFY(!appTile(package(5)));
    QVERIFY(!goneWidget || !goneWidget->isVisible());
    QTRY_VERIFY(!goneWidget);
    // The others keep their places.
    QCOMPARE(appTiles().size(), 11);
    // No tile moves up: app 6 stays in row 6 instead of taking the free row 5, and app 11 stays in
    // column 1.
    QCOMPARE(infoOf(appTile(package(6)))->getY(), 6 * 255);
    QCOMPARE(infoOf(appTile(package(11)))->getX(), 240);

    QVERIFY(board->send(QStringLiteral("app install com.example.new 新应用")));
    QTRY_VERIFY(appTile(QStringLiteral("com.example.new")));
    BaseItemView *added = appTile(QStringLiteral("com.example.new"));
    QCOMPARE(QPoint(infoOf(added)->getX(), infoOf(added)->getY()), QPoint(0, 5 * 255));
    QCOMPARE(infoOf(added)->getPage(), 2);
    QCOMPARE(infoOf(added)->getName(), QStringLiteral("新应用"));
    QVERIFY(!infoOf(added)->getIcon().isNull());
    // checkLaidOut goes by list order, so the new tile must take index 5 in the tile list too, not
    // just the free place on the page.
    QStringList packages;
    for (int i = 0; i < 12; ++i)
        packages << (i == 5 ? QStringLiteral("com.example.new") : package(i));
    checkLaidOut(packages);

    // Without a hole the next one goes after the last.
    QVERIFY(board->send(QStringLiteral("app install com.example.more 再一个")));
    QTRY_VERIFY(appTile(QStringLiteral("com.example.more")));
    checkLaidOut(packages << QStringLiteral("com.example.more"));
    QCOMPARE(window->desktopPages().size(), 3);
}

void TestAndroidApps::listIgnoredWithAppPages()
{
    openDesktop(writeApps(tmp.filePath(QStringLiteral("3.json")), 3), 3);
    // Pointers are compared, so tiles deleted and built again with the same contents would fail.
    const QList<BaseItemView *> before = appTiles();
    listAgain();
    QCOMPARE(appTiles(), before);
    QCOMPARE(window->desktopPages().size(), 3);
}

void TestAndroidApps::offRemovesAppPagesWhenSignedOut()
{
    openDesktop(writeApps(tmp.filePath(QStringLiteral("113.json")), 113), 113);
    // The teacher looks at the last app page when the board goes.
    window->pageStackWidget()->jumpToPage(3);
    QSignalSpy off(link(), &MqttBusiness::signalAndroidOff);
    QVERIFY(board->send(QStringLiteral("status off")));
    QTRY_COMPARE_WITH_TIMEOUT(off.size(), 1, 10000);
    QVERIFY(appTiles().isEmpty());
    QCOMPARE(window->signedOutTiles().size(), 10);
    QCOMPARE(window->desktopPages().size(), 2);
    QCOMPARE(window->pageStackWidget()->count(), 2);
    // Page 3 was current and is gone together with page 2, so the stack must land on the last page
    // left, index 1.
    QCOMPARE(window->pageStackWidget()->currentWidget(), window->desktopPages().at(1));
    // The fixed tiles are untouched.
    for (const BaseItemView *t : window->signedOutTiles())
        QCOMPARE(t->parentWidget(), window->desktopPages().at(infoOf(t)->getPage())->viewport());

    // Back again, the list lays the tiles out anew.
    QVERIFY(board->send(QStringLiteral("status on")));
    QTRY_COMPARE_WITH_TIMEOUT(appTiles().size(), 113, 10000);
    QCOMPARE(window->desktopPages().size(), 4);
}

void TestAndroidApps::signedInKeepsAppTilesOffThePages()
{
    openDesktop(writeApps(tmp.filePath(QStringLiteral("8.json")), 8), 8);
    signIn();
    // Baseline for the checks below. The app tiles are still in the signed-out list but must have
    // lost their parent, so they cannot show on a teacher's page.
    const int userPages = window->desktopPages().size();
    const int userTiles = window->signedInTiles().size();
    for (const BaseItemView *t : appTiles())
        QVERIFY(!t->parentWidget());
    // Nothing of the app tiles is stored for the teacher.
    QList<DesktopItemInfo *> rows;
    QObject owner;
    DataBase::getInstance()->selectDesktopItems(kUuid, &rows, &owner);
    for (const DesktopItemInfo *r : qAsConst(rows))
        QVERIFY(r->getType() != LumoraEnum::AndroidApp);

    // A new list, an install and the board's "off" leave the teacher's desktop as it is.
    listAgain();
    QVERIFY(board->send(QStringLiteral("app install com.example.late 后装")));
    QTRY_VERIFY(appTile(QStringLiteral("com.example.late")));
    QVERIFY(!appTile(QStringLiteral("com.example.late"))->parentWidget());
    // A widget without a parent becomes a window of its own when shown, so a stray show() would
    // put the app on the screen separately.
    QVERIFY(!appTile(QStringLiteral("com.example.late"))->isVisible());
    QSignalSpy off(link(), &MqttBusiness::signalAndroidOff);
    QVERIFY(board->send(QStringLiteral("status off")));
    QTRY_COMPARE_WITH_TIMEOUT(off.size(), 1, 10000);
    QCOMPARE(window->desktopPages().size(), userPages);
    QCOMPARE(window->signedInTiles().size(), userTiles);
    // Unlike an "off" while signed out, this one leaves the app tiles in the list: eight plus the
    // late one.
    QCOMPARE(appTiles().size(), 9);

    // The board is back while the teacher works; signing out shows its apps as it lists them.
    QSignalSpy listed(link(), &MqttBusiness::signalGetAnAppSuccess);
    QVERIFY(board->send(QStringLiteral("status on")));
    QTRY_COMPARE_WITH_TIMEOUT(listed.size(), 1, 10000);
    QCOMPARE(window->signedInTiles().size(), userTiles);
    window->desktopSession()->performLogout();
    QStringList packages;
    for (int i = 0; i < 8; ++i)
        packages << package(i);
    checkLaidOut(packages << QStringLiteral("com.example.late"));
    QCOMPARE(window->desktopPages().size(), 3);
    QCOMPARE(window->signedOutTiles().size(), 10 + 9);
}

void TestAndroidApps::listWhileSignedInShownAtSignOut()
{
    // Signed in before the first list arrives, so no app tile is expected, yet the five apps are
    // stored in PublicUtils.
    openDesktop(writeApps(tmp.filePath(QStringLiteral("5.json")), 5), 0, true);
    const int userPages = window->desktopPages().size();
    QCOMPARE(PublicUtils::getInstance()->getAndroidApps().size(), 5);
    QCOMPARE(window->desktopPages().size(), userPages);
    // Signing out builds the tiles from the stored list at once; the test asks the board for
    // nothing more. Five apps fill rows 0 to 4 of the first column.
    window->desktopSession()->performLogout();
    checkLaidOut({package(0), package(1), package(2), package(3), package(4)});
    QCOMPARE(window->desktopPages().size(), 3);
    QCOMPARE(window->pageStackWidget()->count(), 3);
}

void TestAndroidApps::signOutWhileAwayDropsAppTiles()
{
    // 120 apps take two app pages (112 + 8), so a leftover of either would show in the final count
    // of two pages.
    openDesktop(writeApps(tmp.filePath(QStringLiteral("120.json")), 120), 120);
    signIn();
    QSignalSpy off(link(), &MqttBusiness::signalAndroidOff);
    QVERIFY(board->send(QStringLiteral("status off")));
    QTRY_COMPARE_WITH_TIMEOUT(off.size(), 1, 10000);
    // The window's own answer to the board's "off" clears the connected flag.
    PublicUtils::getInstance()->setAndroidConnected(false);
    window->desktopSession()->performLogout();
    QVERIFY(appTiles().isEmpty());
    QCOMPARE(window->desktopPages().size(), 2);
    QCOMPARE(window->signedOutTiles().size(), 10);
}

void TestAndroidApps::uninstallFromTheMenuWhileSignedIn()
{
    openDesktop(writeApps(tmp.filePath(QStringLiteral("6.json")), 6), 6);
    signIn();
    // The teacher put an app of the board on the desktop earlier.
    const QPoint cell(int(120 * window->xRatio()), int(127 * window->yRatio()));
    // The point (120, 127) is about the middle of the first 240 by 255 cell, scaled to the window.
    // Package 3 now has two tiles, this one and the one in the signed-out list.
    QVERIFY(
        window->addDesktopItemAt(cell.x(), cell.y(), QStringLiteral("应用3"), package(3), LumoraEnum::AndroidApp, -1));
    BaseItemView *userTile = nullptr;
    for (BaseItemView *t : window->signedInTiles())
        if (infoOf(t)->getPath() == package(3))
            userTile = t;
    QVERIFY(userTile);
    // Saved now, because the tile is gone by the time the database is searched for its row.
    const qint64 id = infoOf(userTile)->getId();
    QSignalSpy deleted(window, &DesktopWindow::signalDesktopItemDeleted);

    hideToasts();
    const QPoint at = userTile->mapTo(window, userTile->rect().center());
    // The click goes to the native window and not to the tile, so Qt itself looks up the widget
    // under the point, and a widget covering the tile would make the test fail.
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, at);
    QMenu *menu = window->desktopContextMenu()->menu();
    QTRY_VERIFY(menu && menu->isVisible());
    QAction *uninstall = window->desktopContextMenu()->action(DesktopContextMenu::Uninstall);
    QVERIFY(uninstall->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(uninstall).center());

    // The board removes the app and reports it; only then do the tiles go.
    QVERIFY(board->waitLine([](const QString &l) {
        return l.startsWith(QStringLiteral("RECV /edu/dsf/cmd/") + A) && l.contains(QStringLiteral("\"uninstall\""));
    }));
    QTRY_VERIFY(!appTile(package(3)));
    for (const BaseItemView *t : window->signedInTiles())
        QVERIFY(infoOf(t)->getPath() != package(3));
    // One signal, although two tiles go: the teacher's and the signed-out one.
    QCOMPARE(deleted.size(), 1);
    QList<DesktopItemInfo *> rows;
    QObject owner;
    DataBase::getInstance()->selectDesktopItems(kUuid, &rows, &owner);
    for (const DesktopItemInfo *r : qAsConst(rows))
        QVERIFY(r->getId() != id);
    QCOMPARE(appTiles().size(), 5);

    // The next install fills the hole it left.
    QVERIFY(board->send(QStringLiteral("app install com.example.next 下一个")));
    QTRY_VERIFY(appTile(QStringLiteral("com.example.next")));
    // Slot 3 gives y = 3 * 255 = 765. The place is settled while the tile is still off the pages,
    // and signing out then confirms it.
    QCOMPARE(infoOf(appTile(QStringLiteral("com.example.next")))->getY(), 3 * 255);
    window->desktopSession()->performLogout();
    checkLaidOut({package(0), package(1), package(2), QStringLiteral("com.example.next"), package(4), package(5)});
}

void TestAndroidApps::clickStartsTheApp()
{
    openDesktop(writeApps(tmp.filePath(QStringLiteral("20.json")), 20), 20);
    QTRY_VERIFY(PublicUtils::getInstance()->isAndroidConnected());
    // App pages follow the two fixed ones, so index 2 is the first. App 9 stands there in column
    // 1, row 2.
    window->pageStackWidget()->jumpToPage(2);
    BaseItemView *tile = appTile(package(9));
    QVERIFY(tile);
    QTRY_VERIFY(tile->isVisible());
    const QPoint at = tile->mapTo(window, tile->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    QString line;
    QVERIFY(board->waitLine([&line](const QString &l) {
        // The blank after the address ends the topic, so a longer topic that starts the same way
        // does not match.
        if (!l.startsWith(QStringLiteral("RECV /edu/dsf/cmd/") + A + QLatin1Char(' ')))
            return false;
        line = l;
        return true;
    }));
    // The line reads "RECV <topic> <json>". Taking everything from field 2 on keeps the JSON whole
    // even when it contains blanks.
    const QJsonObject message = QJsonDocument::fromJson(line.section(QLatin1Char(' '), 2).toUtf8()).object();
    QCOMPARE(message.value(QStringLiteral("action")).toString(), QStringLiteral("startup"));
    QCOMPARE(message.value(QStringLiteral("data")).toObject().value(QStringLiteral("packagename")).toString(),
             package(9));
}

void TestAndroidApps::settingsTileStartsTheSettingsApp()
{
    // The board comes up while the teacher is signed in: no app tiles, but its settings app is known.
    openDesktop(writeApps(tmp.filePath(QStringLiteral("settings.json")), 3, {QStringLiteral("com.android.settings")}),
                0, true);
    QTRY_VERIFY(PublicUtils::getInstance()->isAndroidConnected());
    const QPoint cell(int(120 * window->xRatio()), int(127 * window->yRatio()));
    // Name and path of this tile are both the display text, so the package in the start message
    // has to come from the list the board sent.
    QVERIFY(window->addDesktopItemAt(cell.x(), cell.y(), QStringLiteral("安卓设置"), QStringLiteral("安卓设置"),
                                     LumoraEnum::AndroidSettings, -1));
    BaseItemView *tile = nullptr;
    for (BaseItemView *t : window->signedInTiles())
        if (infoOf(t)->getType() == LumoraEnum::AndroidSettings)
            tile = t;
    QVERIFY(tile);
    // The failed sign-in report's toast takes presses, as a popup does; the teacher waits it out.
    hideToasts();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, tile->mapTo(window, tile->rect().center()));
    QString line;
    // The line is stored before it is tested, so after a successful wait it holds the one that
    // matched.
    QVERIFY(board->waitLine([&line](const QString &l) {
        line = l;
        return l.startsWith(QStringLiteral("RECV /edu/dsf/cmd/") + A + QLatin1Char(' '));
    }));
    const QJsonObject message = QJsonDocument::fromJson(line.section(QLatin1Char(' '), 2).toUtf8()).object();
    QCOMPARE(message.value(QStringLiteral("action")).toString(), QStringLiteral("startup"));
    QCOMPARE(message.value(QStringLiteral("data")).toObject().value(QStringLiteral("packagename")).toString(),
             QStringLiteral("com.android.settings"));
}

// QTEST_MAIN supplies a main() with a QApplication, which widgets need. The Q_OBJECT class is
// defined in a .cpp file, so moc's output is included after it.
QTEST_MAIN(TestAndroidApps)
#include "tst_androidapps.moc"
