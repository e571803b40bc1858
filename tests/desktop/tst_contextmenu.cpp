/*
 * Drives the right-click menu of a real desktop window with synthetic mouse events and checks what
 * its commands leave in the window, the store, the file system, the clipboard, the cloud log and
 * the broker. The first four test pairs call static rule functions with table rows and open no
 * window. The others share one pattern: init opens a fresh desktop, the test adds tiles,
 * rightClick opens the menu, choose picks a command, and the results are read back. The temporary
 * folder and both servers are set up once in initTestCase and serve the whole run, so files made
 * by one test are still there in the next.
 */
#include "SignedInDesktop.h"
#include "core/AndroidClipboardRecord.h"
#include "core/ui/Toast.h"
#include "desktop/DesktopContextMenu.h"
#include "desktop/DesktopPages.h"
#include "messaging/MqttBusiness.h"
#include "platform/ProgramRunner.h"
#include "support/CloudFixture.h"
#include "support/LinkFixture.h"
#include "support/MosquittoFixture.h"
#include "tiles/LumoraEnum.h"

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
using Menu = DesktopContextMenu;
using Clip = DesktopContextMenu::Clipboard;

// "open copy paste pastelink sendto delete uninstall" as seven 0/1 letters.
QString pattern(const Menu::Enabled &e)
{
    // The letters follow the array index, which is also the Menu::Item order that enabledNow fills
    // in. A change to that order changes the meaning of every expected string below.
    QString s;
    for (bool b : e)
        s += b ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// Builds clipboard data as a file manager would. With no gnome bytes the cut/copy format is left
// out altogether, so a paste finds no mark. The object has no parent; QClipboard::setMimeData
// takes ownership of it, so the callers do not delete it.
QMimeData *urlData(const QList<QUrl> &urls, const QByteArray &gnome = {}, const QString &objectName = {})
{
    auto *data = new QMimeData;
    data->setUrls(urls);
    if (!gnome.isEmpty())
        data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    data->setObjectName(objectName);
    return data;
}

// Creates the missing parent folders first and replaces an existing file. A failed open and a
// short write both give false, so callers wrap it in QVERIFY. The file is closed when f goes out
// of scope, before the caller uses the path.
bool put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened gives empty bytes, the same as an empty file. Comparisons therefore
// use non-empty contents, so that a missing copy fails the test.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// The right-click menu of the signed-in desktop with its enable table and clamps, and the
// clipboard actions behind it on real files, the real store and the stand-in cloud.
class TestContextMenu : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void enableTable_data();
    void enableTable();
    void clipboardKinds_data();
    void clipboardKinds();
    void modeOfPaste_data();
    void modeOfPaste();
    void menuClamps_data();
    void menuClamps();

    void rightClickShowsMenu();
    void rightClickMenuFollowsScale();
    void pasteCopiesIntoNewReceiveFolders();
    void pasteOfCutFileMoves();
    void pasteOfMissingFile();
    void pasteShortcutAndCopy();
    void sendToMakesShortcuts();
    void deleteRules();
    void uninstallAsksAndroidSide();

private:
    // Kept so that choose can repeat the press at the same place when the menu has closed again.
    QPoint lastRightClick;
    void rightClick(const QPoint &windowPos)
    {
        // A toast left by an earlier step (a slow reply on a loaded machine) would take the
        // press, as a popup does; these cases are about the menu.
        desk.window->desktopToast()->hide();
        // The press goes to the native window and not to a widget, so Qt finds the receiver under
        // the point as it does for a real mouse. The point is in window pixels, which is why
        // callers multiply design units by the window's ratios.
        lastRightClick = windowPos;
        QTest::mouseClick(desk.window->windowHandle(), Qt::RightButton, {}, windowPos);
    }
    // Gives null without a window, and callers also check for null on the first right click of a
    // test, before they ask whether the menu is visible.
    QMenu *menu() const { return desk.window ? desk.window->desktopContextMenu()->menu() : nullptr; }
    QString enabledNow() const
    {
        // Reads the state of the live actions instead of asking enabledFor again, so a menu that
        // ignores the rule table shows up. The result has the same form as the strings in
        // enableTable_data.
        Menu::Enabled e{};
        for (int i = 0; i < Menu::ItemCount; ++i)
            e[i] = desk.window->desktopContextMenu()->action(Menu::Item(i))->isEnabled();
        return pattern(e);
    }
    // Picks the action in the open menu with the pointer.
    void choose(Menu::Item item)
    {
        QMenu *m = menu();
        // Offscreen, a loaded machine can deliver the menu's hover before the synthetic release,
        // and that release on the corner item then closes the menu again; click once more.
        for (int again = 0; again < 2 && m && !m->isVisible(); ++again)
            rightClick(lastRightClick);
        // A failed QVERIFY in a helper returns from the helper alone: the test is marked as
        // failed, but its next lines still run. The null check here also protects the lines below.
        QVERIFY(m && m->isVisible());
        QAction *a = desk.window->desktopContextMenu()->action(item);
        QVERIFY(a->isEnabled());
        // actionGeometry is in the menu's own coordinates, as the click position must be. Clicking
        // instead of calling trigger also tests that the item can be reached with the pointer.
        QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(a).center());
        QTRY_VERIFY(!m->isVisible());
    }
    QString toastText() const { return desk.window->desktopToast()->text(); }
    // A paste asks whether the new file goes to the cloud; the teacher says no.
    void answerSyncQuestionNo()
    {
        // The dialog may appear some time after the menu closes, so the button is polled for, and
        // the assignment inside the check keeps the pointer that was found. The second wait
        // returns once the dialog is gone; a dialog still open could take the next right click.
        QPushButton *no = nullptr;
        QTRY_VERIFY((no = visibleButton(QStringLiteral("btnCancel"))));
        QTest::mouseClick(no, Qt::LeftButton);
        QTRY_VERIFY(!visibleButton(QStringLiteral("btnCancel")));
    }
    // Hidden dialogs are skipped, so null means that no question is on screen.
    // answerSyncQuestionNo relies on this both to wait for the dialog and to see it close.
    static QPushButton *visibleButton(const QString &name)
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->objectName() == QLatin1String("PublicDialog"))
                if (auto *b = top->findChild<QPushButton *>(name))
                    return b;
        return nullptr;
    }
    // The same path that initTestCase writes into user-dirs.dirs; the two must agree, or the
    // shortcuts are looked for in the wrong folder.
    QString desktopFolder() const { return tmp.filePath(QStringLiteral("home/Desktop")); }

    // Members are destroyed in reverse order, so the desktop, the broker and the cloud go before
    // the folder that holds their files. Keep this one first.
    QTemporaryDir tmp;
    CloudFixture cloud;
    MosquittoFixture broker;
    SignedInDesktop desk;
    // Raised for each window test, which gives the desktops the names menu1, menu2 and so on.
    int run = 0;
};

void TestContextMenu::initTestCase()
{
    // The order matters here. The environment is set before a desktop is opened, the broker's port
    // is known once it has started, and the settings and the store's folder must be in place
    // before init opens the first window.
    QVERIFY(tmp.isValid());
    // Registration lets Qt carry this list type in queued signals and signal spies.
    qRegisterMetaType<QList<BaseItemView *>>();
    qputenv("XDG_DATA_HOME", tmp.filePath(QStringLiteral("xdg")).toUtf8());
    // The user's desktop folder, as the desktop's own user-dirs file names it.
    qputenv("XDG_CONFIG_HOME", tmp.filePath(QStringLiteral("config")).toUtf8());
    // Produces one line of the form XDG_DESKTOP_DIR="<tmp>/home/Desktop", with the quotes that the
    // user-dirs format asks for. Without it, shortcuts could land in the real desktop folder of
    // whoever runs the tests.
    QVERIFY(put(tmp.filePath(QStringLiteral("config/user-dirs.dirs")),
                "XDG_DESKTOP_DIR=\"" + desktopFolder().toUtf8() + "\"\n"));
    QVERIFY2(cloud.start({QStringLiteral("--demo")}), qPrintable(cloud.error()));
    QVERIFY(broker.start());
    writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), broker.port()},
                       {QStringLiteral("Setting/dataRoot"), tmp.filePath(QStringLiteral("data"))}});
    cloud.writeSettings(AppSettings::settingsFilePath(), 5000);
    DataBase::getInstance()->setFolder(tmp.path());
}

// The window is opened by name prefix, so a new test that needs one must start with rightClick,
// paste, sendTo, delete or uninstall. modeOfPaste does not match, because the prefix is compared
// from the first letter and with case.
void TestContextMenu::init()
{
    // The rule tables need no window.
    if (!QByteArray(QTest::currentTestFunction()).startsWith("rightClick") &&
        !QByteArray(QTest::currentTestFunction()).startsWith("paste") &&
        !QByteArray(QTest::currentTestFunction()).startsWith("sendTo") &&
        !QByteArray(QTest::currentTestFunction()).startsWith("delete") &&
        !QByteArray(QTest::currentTestFunction()).startsWith("uninstall"))
        return;
    desk.open(QStringLiteral("uuid-menu"), QStringLiteral("menu%1").arg(++run));
    desk.window->show();
    // Clicks are sent to the native window, so it has to be on screen before the test body starts.
    QVERIFY(QTest::qWaitForWindowExposed(desk.window));
    // The clipboard belongs to the application and outlives the window; a file left by the
    // previous test would enable paste in this one.
    QGuiApplication::clipboard()->clear();
}

void TestContextMenu::cleanup()
{
    // Also runs after the rule tables, where init has opened nothing.
    if (!desk.window)
        return;
    // An open menu is a popup that takes mouse input, so it is closed before its window goes away.
    if (menu())
        menu()->hide();
    desk.close();
}

void TestContextMenu::enableTable_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("clipboard");
    QTest::addColumn<QString>("enabled"); // open copy paste link sendto delete uninstall; "" = no menu
    // Each kind of tile is tried with all three clipboard states: 23 rows for each state, 69
    // together, and three more for an empty cell.
    const QList<int> clips{int(Clip::Nothing), int(Clip::AndroidRecord), int(Clip::LocalFiles)};
    // Under a tile the clipboard does not matter.
    for (int c : clips) {
        // Read by position, 1100110 is open, copy, send-to and delete on, with paste, paste link
        // and uninstall off.
        QTest::addRow("file, clip %d", c) << 1 << c << "1100110";
        QTest::addRow("android app, clip %d", c) << 2 << c << "1000111";
        for (int type = 12; type <= 18; ++type)
            QTest::addRow("widget %d, clip %d", type, c) << type << c << "0000010";
        // Together with 1, 2 and 12 to 18 these cover the kinds 0 to 21 without a gap. A new kind
        // needs a row here, and the unknown kind 22 below has to move up.
        for (int type : {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 19, 20, 21})
            QTest::addRow("kind %d, clip %d", type, c) << type << c << "1000110";
        QTest::addRow("unknown kind, clip %d", c) << 22 << c << "";
    }
    // Type -1 stands for a press that hit no tile. Here the clipboard decides: with something to
    // paste, the two paste items are on.
    QTest::newRow("empty cell, android record") << -1 << int(Clip::AndroidRecord) << "0011000";
    QTest::newRow("empty cell, local file") << -1 << int(Clip::LocalFiles) << "0011000";
    QTest::newRow("empty cell, nothing") << -1 << int(Clip::Nothing) << "0000000";
}

void TestContextMenu::enableTable()
{
    QFETCH(int, type);
    QFETCH(int, clipboard);
    QFETCH(QString, enabled);
    const auto e = Menu::enabledFor(type, Clip(clipboard));
    // An empty string expects no menu at all, that is, no value. This differs from 0000000, which
    // is a menu with its items all disabled.
    QCOMPARE(e.has_value(), !enabled.isEmpty());
    if (e)
        QCOMPARE(pattern(*e), enabled);
}

void TestContextMenu::clipboardKinds_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("kind");
    // An empty format adds no data, so the row tests a clipboard object without formats.
    QTest::newRow("nothing") << "" << QByteArray() << int(Clip::Nothing);
    QTest::newRow("android record") << AndroidClipboardRecord::kMimeType << QByteArray("x") << int(Clip::AndroidRecord);
    QTest::newRow("file text") << "text/plain" << QByteArray("file:///tmp/a.txt") << int(Clip::LocalFiles);
    // The text must start with file: in lower case. This row and the next fix the rule that other
    // text, even a valid path, is not offered for pasting.
    QTest::newRow("file text, other case") << "text/plain" << QByteArray("File:///tmp/a.txt") << int(Clip::Nothing);
    QTest::newRow("other text") << "text/plain" << QByteArray("/tmp/a.txt") << int(Clip::Nothing);
    // A URI list is percent-encoded and ends its lines with CR LF; the row checks that neither
    // keeps a local file from being recognised.
    QTest::newRow("file URL") << "text/uri-list" << QByteArray("file:///tmp/a%20b.txt\r\n") << int(Clip::LocalFiles);
    QTest::newRow("web URL") << "text/uri-list" << QByteArray("https://example.org/a\r\n") << int(Clip::Nothing);
}

void TestContextMenu::clipboardKinds()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, payload);
    QFETCH(int, kind);
    // A local object is enough, as clipboardKind looks at the data it is given; the system
    // clipboard plays no part.
    QMimeData data;
    if (!format.isEmpty())
        data.setData(format, payload);
    QCOMPARE(int(Menu::clipboardKind(&data)), kind);
}

void TestContextMenu::modeOfPaste_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<int>("systemMode");
    QTest::addColumn<int>("mode");
    // In both number columns 1 is cut and 2 is copy. The name Lumora2 wins over the cut mark, so a
    // file copied from a tile is not moved away from under that tile.
    QTest::newRow("own copy stays a copy even when marked cut") << "Lumora2" << 1 << 2;
    QTest::newRow("file manager cut") << "" << 1 << 1;
    QTest::newRow("file manager copy") << "" << 2 << 2;
    // Without a mark the name decides: unnamed data counts as a copy and gives 2, while data named
    // by someone else gives 0.
    QTest::newRow("plain text") << "" << 0 << 2;
    QTest::newRow("named data, cut") << "other" << 1 << 1;
    QTest::newRow("named data without files") << "other" << 0 << 0;
}

void TestContextMenu::modeOfPaste()
{
    QFETCH(QString, objectName);
    QFETCH(int, systemMode);
    QFETCH(int, mode);
    QCOMPARE(Menu::pasteMode(objectName, systemMode), mode);
}

void TestContextMenu::menuClamps_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("menu");
    // Each axis is held between 0 and its limit, 3479 across and 1539 down, in design units. A
    // press at (3480, 1540) therefore gives (3479, 1539), and (-3, -8) gives (0, 0).
    QTest::newRow("top left") << QPoint(0, 0) << QPoint(0, 0);
    QTest::newRow("left of the clamp") << QPoint(3479, 1539) << QPoint(3479, 1539);
    QTest::newRow("right of the clamp") << QPoint(3480, 1540) << QPoint(3479, 1539);
    QTest::newRow("bottom right corner") << QPoint(3839, 1784) << QPoint(3479, 1539);
    QTest::newRow("negative") << QPoint(-3, -8) << QPoint(0, 0);
    QTest::newRow("middle") << QPoint(1000, 700) << QPoint(1000, 700);
}

void TestContextMenu::menuClamps()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, menu);
    QCOMPARE(Menu::menuDesignPoint(press.x(), press.y()), menu);
}

void TestContextMenu::rightClickShowsMenu()
{
    const QString file = tmp.filePath(QStringLiteral("src/教案.txt"));
    QVERIFY(put(file, "lesson"));
    QVERIFY(desk.add(0, 0, QStringLiteral("教案.txt"), file, LumoraEnum::DesktopFile));
    QVERIFY(desk.add(2, 0, QStringLiteral("天气"), QStringLiteral("天气"), LumoraEnum::Weather));
    // Positions below are given in design units and multiplied by these ratios to get window
    // pixels.
    const float xs = desk.window->xRatio();
    const float ys = desk.window->yRatio();

    // On the file tile.
    rightClick(desk.cellPoint(0, 0));
    QTRY_VERIFY(menu() && menu()->isVisible());
    QCOMPARE(menu()->actions().size(), 7);
    QCOMPARE(menu()->actions().at(4)->text(), QStringLiteral("   发送到Windows桌面"));
    QCOMPARE(enabledNow(), QStringLiteral("1100110"));
    // The right click also selects the tile, and the menu commands act on the tile under the
    // press.
    QCOMPARE(desk.window->pageSet()->selectedTile(), desk.tileOf(file));
    menu()->hide();

    // On the weather tile: only delete.
    rightClick(desk.cellPoint(2, 0) + QPoint(int(300 * xs), 0));
    QTRY_VERIFY(menu()->isVisible());
    QCOMPARE(enabledNow(), QStringLiteral("0000010"));
    menu()->hide();

    // An empty cell near the bottom-right corner, a file on the clipboard: paste only, and the
    // menu kept on the canvas.
    QGuiApplication::clipboard()->setMimeData(urlData({QUrl::fromLocalFile(file)}));
    // Row 1700 / 255 = 6 is the last one above the bottom band at 1785. The point lies past both
    // limits, 3479 and 1539, so both axes of the menu get clamped.
    const QPoint corner(int(3830 * xs), int(1700 * ys));
    rightClick(corner);
    QTRY_VERIFY(menu()->isVisible());
    // The weather tile was selected by the step before; a press on an empty cell has to drop that
    // selection.
    QCOMPARE(desk.window->pageSet()->selectedTile(), nullptr);
    QCOMPARE(enabledNow(), QStringLiteral("0011000"));
    // A text wider than the design width at this small scale shifts the menu, never off the screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The limit is scaled and cut to whole pixels first, and the window's offset is added after
    // that. QRect::right() is the last pixel inside, hence the + 1 below: on a screen 1920 wide
    // starting at 0, a menu 400 wide can start at 1520 at most.
    QCOMPARE(menu()->y(), int(1539 * ys) + desk.window->y());
    QCOMPARE(menu()->x(), qMin(int(3479 * xs) + desk.window->x(), screen.right() + 1 - menu()->width()));
    QVERIFY(screen.contains(menu()->geometry()));
    menu()->hide();

    // The band of the bottom buttons has no menu.
    rightClick(QPoint(int(1000 * xs), int(1800 * ys)));
    // A menu that should stay away cannot be polled for, so the test gives it a fixed time to
    // appear. The menu was hidden just before, so a visible one would come from this press.
    QTest::qWait(50);
    QVERIFY(!menu()->isVisible());

    // Signed out: no menu.
    PublicUtils::getInstance()->clearUserInfo();
    rightClick(desk.cellPoint(5, 3));
    QTest::qWait(50);
    QVERIFY(!menu()->isVisible());
}

// A menu open while the window changes scale is drawn at the new scale, like one opened after.
void TestContextMenu::rightClickMenuFollowsScale()
{
    const QString file = tmp.filePath(QStringLiteral("src/讲义.txt"));
    QVERIFY(put(file, "notes"));
    QVERIFY(desk.add(0, 0, QStringLiteral("讲义.txt"), file, LumoraEnum::DesktopFile));
    // The lambda captures this pointer by reference and reads it when called, so it must be set
    // before the first call of shape. The action exists for certain once the menu has been opened.
    QAction *sendTo = nullptr;
    const auto shape = [this, &sendTo] {
        return QPair<QSize, QRect>(menu()->size(), menu()->actionGeometry(sendTo));
    };
    rightClick(desk.cellPoint(0, 0));
    QTRY_VERIFY(menu() && menu()->isVisible());
    sendTo = desk.window->desktopContextMenu()->action(Menu::SendTo);
    QVERIFY(sendTo->isEnabled());
    const QPair<QSize, QRect> full = shape();

    // The window goes to its reduced size with the menu still open.
    desk.window->onBtnMaxClicked();
    QVERIFY(!desk.window->isFullSize());
    QVERIFY(menu()->isVisible());
    const QPair<QSize, QRect> restyled = shape();
    // Only shows that the open menu got smaller. The exact size and item position are settled
    // below, by comparing with a menu opened at the reduced scale.
    QVERIFY(restyled.first.height() < full.first.height());
    menu()->hide();

    // The same menu opened at the reduced scale.
    rightClick(desk.cellPoint(0, 0));
    QTRY_VERIFY(menu()->isVisible());
    QCOMPARE(shape(), restyled);
    menu()->hide();
    desk.window->onBtnMaxClicked();
}

void TestContextMenu::pasteCopiesIntoNewReceiveFolders()
{
    const QString source = tmp.filePath(QStringLiteral("src/板书 1.png"));
    QVERIFY(put(source, "picture"));
    QVERIFY(desk.add(0, 0, QStringLiteral("keep"), QStringLiteral("/keep"), LumoraEnum::AppLink));
    // Set once for both pastes, so the second round also checks that a copy leaves the clipboard
    // usable.
    QGuiApplication::clipboard()->setMimeData(urlData({QUrl::fromLocalFile(source)}));

    QStringList pasted;
    for (int col : {4, 5}) {
        rightClick(desk.cellPoint(col, 2));
        choose(Menu::Paste);
        answerSyncQuestionNo();
        // A new tile is appended to the list, so the last one is the pasted file.
        const BaseItemView *tile = desk.window->signedInTiles().last();
        const DesktopItemInfo *info = tile->getDesktopItemInfo();
        QCOMPARE(info->getType(), int(LumoraEnum::DesktopFile));
        QCOMPARE(info->getName(), QStringLiteral("板书 1.png"));
        // Cells are 240 by 255 design units: column 4, row 2 is (960, 510), and column 5 is (1200,
        // 510).
        QCOMPARE(QPoint(info->getX(), info->getY()), QPoint(col * 240, 2 * 255));
        const QFileInfo copy(info->getPath());
        QCOMPARE(copy.fileName(), QStringLiteral("板书 1.png"));
        QCOMPARE(readFile(copy.filePath()), QByteArray("picture"));
        // The path has the form user folder / receive folder / file name, so the parent of the
        // copy's parent must be the user folder.
        QCOMPARE(QFileInfo(copy.path()).path(), PublicUtils::getUserDir());
        QVERIFY(PublicUtils::isReceiveFolderName(QFileInfo(copy.path()).fileName()));
        pasted << copy.path();
        // The store's rows are looked up by path. Reading the row back shows that the tile was
        // saved and not just drawn.
        const auto row = desk.rows().value(info->getPath());
        QCOMPARE(row.type, int(LumoraEnum::DesktopFile));
        QCOMPARE(QPoint(row.x, row.y), QPoint(col * 240, 2 * 255));
    }
    // Two pastes within one second never share a folder, and the source stays.
    QVERIFY(pasted.at(0) != pasted.at(1));
    QVERIFY(QFileInfo::exists(source));
}

void TestContextMenu::pasteOfCutFileMoves()
{
    const QString source = tmp.filePath(QStringLiteral("src/cut.txt"));
    QVERIFY(put(source, "moved"));
    QVERIFY(desk.add(0, 0, QStringLiteral("keep"), QStringLiteral("/keep"), LumoraEnum::AppLink));
    const QUrl url = QUrl::fromLocalFile(source);
    // The format has the action on its first line and the encoded URLs after it. The same URL
    // without these bytes would be pasted as a copy and leave the source in place.
    QGuiApplication::clipboard()->setMimeData(urlData({url}, "cut\n" + url.toEncoded()));
    rightClick(desk.cellPoint(3, 3));
    choose(Menu::Paste);
    answerSyncQuestionNo();
    QVERIFY(!QFileInfo::exists(source));
    const QString target = desk.window->signedInTiles().last()->getDesktopItemInfo()->getPath();
    // The source is gone at this point, so the contents at the target prove a move and not a plain
    // deletion.
    QCOMPARE(readFile(target), QByteArray("moved"));
}

void TestContextMenu::pasteOfMissingFile()
{
    QVERIFY(desk.add(0, 0, QStringLiteral("keep"), QStringLiteral("/keep"), LumoraEnum::AppLink));
    // Listed before the paste, because earlier tests leave receive folders here. An equal list
    // afterwards shows that no empty folder was made for the failed paste.
    const QStringList before = QDir(PublicUtils::getUserDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QGuiApplication::clipboard()->setMimeData(urlData({QUrl::fromLocalFile(tmp.filePath(QStringLiteral("gone.txt")))}));
    rightClick(desk.cellPoint(3, 3));
    choose(Menu::Paste);
    // No answer is given to the sync question in this test: the missing source ends the paste with
    // a toast.
    QCOMPARE(toastText(), QStringLiteral("要复制的项目已不存在"));
    const QMimeData *now = QGuiApplication::clipboard()->mimeData();
    // The useless entry is taken off the clipboard. Depending on the platform that shows as null
    // or as data without formats, and both are accepted.
    QVERIFY(!now || now->formats().isEmpty());
    QCOMPARE(desk.window->signedInTiles().size(), 1);
    QCOMPARE(QDir(PublicUtils::getUserDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), before);
}

void TestContextMenu::pasteShortcutAndCopy()
{
    const QString source = tmp.filePath(QStringLiteral("src/linked.txt"));
    QVERIFY(put(source, "x"));
    QVERIFY(desk.add(0, 0, QStringLiteral("keep"), QStringLiteral("/keep"), LumoraEnum::AppLink));
    // A plain text naming the file, as a text editor leaves it.
    auto *text = new QMimeData;
    text->setText(QUrl::fromLocalFile(source).toString());
    QGuiApplication::clipboard()->setMimeData(text);
    rightClick(desk.cellPoint(6, 1));
    choose(Menu::PasteLink);
    // Found by the path of the source itself: a shortcut points at the original, so no receive
    // folder is made and no sync question is answered here.
    BaseItemView *link = desk.tileOf(source);
    QVERIFY(link);
    QCOMPARE(link->getDesktopItemInfo()->getType(), int(LumoraEnum::AppLink));

    // Copy of a file tile: its URL, marked as this window's own.
    const QString file = tmp.filePath(QStringLiteral("src/own.txt"));
    QVERIFY(put(file, "own"));
    QVERIFY(desk.add(8, 1, QStringLiteral("own.txt"), file, LumoraEnum::DesktopFile));
    rightClick(desk.cellPoint(8, 1));
    choose(Menu::Copy);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile(file)});
    // This name is what pasteMode checks to treat the data as a copy; modeOfPaste_data has the row
    // for it.
    QCOMPARE(data->objectName(), QStringLiteral("Lumora2"));
}

void TestContextMenu::sendToMakesShortcuts()
{
    QVERIFY(desk.add(0, 0, QStringLiteral("我的云盘"), QStringLiteral("我的云盘"), LumoraEnum::CloudDisk));
    QVERIFY(desk.add(1, 0, QStringLiteral("../evil/x"), QStringLiteral("com.example.app"), LumoraEnum::AndroidApp));
    QVERIFY(desk.add(8, 3, QStringLiteral("日历"), QStringLiteral("日历"), LumoraEnum::Calendar));
    const QString file = tmp.filePath(QStringLiteral("src/sent.txt"));
    QVERIFY(put(file, "x"));
    QVERIFY(desk.add(0, 2, QStringLiteral("sent.txt"), file, LumoraEnum::DesktopFile));
    const QString program = QCoreApplication::applicationFilePath();

    // Sent twice on purpose: the second shortcut must get the suffix (2) and leave the first in
    // place.
    for (int i = 0; i < 2; ++i) {
        rightClick(desk.cellPoint(0, 0));
        choose(Menu::SendTo);
    }
    const QString first = desktopFolder() + QStringLiteral("/我的云盘.desktop");
    const QString second = desktopFolder() + QStringLiteral("/我的云盘 (2).desktop");
    for (const QString &link : {first, second}) {
        const ProgramRunner::Launch l = ProgramRunner::launchFor(link);
        QCOMPARE(int(l.kind), int(ProgramRunner::Launch::Program));
        QCOMPARE(l.program, program);
        // The shortcut starts this same program with a command text. The 5 is the tile's kind, and
        // the CopyDataCommand tests parse the same text, open:5.
        QCOMPARE(l.arguments, QStringList{QStringLiteral("open:5")});
        QVERIFY(QFileInfo::exists(ProgramRunner::readDesktopEntry(link).value(QStringLiteral("Icon"))));
    }

    // An Android name with separators stays one file inside the desktop folder.
    rightClick(desk.cellPoint(1, 0));
    choose(Menu::SendTo);
    // Both slashes of ../evil/x become underscores, giving .._evil_x. Left as they were, they
    // would lead out of the desktop folder to home/evil, which is checked next.
    const QString android = desktopFolder() + QStringLiteral("/.._evil_x.desktop");
    QCOMPARE(ProgramRunner::launchFor(android).arguments, QStringList{QStringLiteral("start:com.example.app")});
    QVERIFY(!QFileInfo::exists(tmp.filePath(QStringLiteral("home/evil"))));

    // A file: a link to it.
    rightClick(desk.cellPoint(0, 2));
    choose(Menu::SendTo);
    QCOMPARE(QFileInfo(desktopFolder() + QStringLiteral("/sent.txt")).symLinkTarget(), file);

    // A widget tile has no send-to.
    rightClick(desk.cellPoint(8, 3));
    QTRY_VERIFY(menu()->isVisible());
    QCOMPARE(desk.window->pageSet()->selectedTile(), desk.tileOf(QStringLiteral("日历")));
    QVERIFY(!desk.window->desktopContextMenu()->action(Menu::SendTo)->isEnabled());
    menu()->hide();
    // The four entries are the two cloud shortcuts, the Android one and the link to the file.
    // Hidden is needed because .._evil_x.desktop starts with a dot, and without System a link with
    // a lost target would not be counted.
    QCOMPARE(QDir(desktopFolder()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 4);
}

void TestContextMenu::deleteRules()
{
    // The last tile stays.
    QVERIFY(desk.add(0, 0, QStringLiteral("only"), QStringLiteral("/only"), LumoraEnum::AppLink));
    rightClick(desk.cellPoint(0, 0));
    choose(Menu::Delete);
    QCOMPARE(toastText(), QStringLiteral("禾朗桌面需要至少保留一个项目"));
    QCOMPARE(desk.window->signedInTiles().size(), 1);
    desk.window->desktopToast()->hide();

    // Pasted files with a cloud copy: the folder of each goes to the trash, the cloud copy is
    // deleted, and a second receive folder of the same second is matched too.
    QVERIFY(cloud.clearRequests());
    // The request log was emptied just above, so the count of two further down covers these
    // deletions alone.
    QStringList folders;
    for (int col : {1, 2}) {
        // By the second round the first folder is on disk, so the call has to come up with another
        // name even within the same second.
        const QString folder = PublicUtils::getReceiveDir();
        const QString file = folder + QStringLiteral("/a.txt");
        QVERIFY(put(file, "a"));
        QVERIFY(desk.add(col, 0, QStringLiteral("a.txt"), file, LumoraEnum::DesktopFile));
        // The id is set on the live tile after it was added; a tile with such an id is one whose
        // cloud copy has to be deleted as well.
        desk.tileOf(file)->getDesktopItemInfo()->setFileId(QStringLiteral("f-%1").arg(col));
        folders << folder;
    }
    for (int col : {1, 2}) {
        rightClick(desk.cellPoint(col, 0));
        choose(Menu::Delete);
    }
    for (const QString &folder : qAsConst(folders))
        QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
    // The requests are sent in the background and arrive later than the local deletion, so the log
    // is polled until both are there.
    QTRY_COMPARE(cloud.requests(QStringLiteral("/gateway/basic/uploader/deleteFile")).size(), 2);
    const QJsonArray log = cloud.requests(QStringLiteral("/gateway/basic/uploader/deleteFile"));
    QStringList ids;
    // Each log entry holds the request body as text, so it is parsed a second time. A body like
    // {"fileIds":["f-1"]} yields f-1.
    for (const QJsonValue &v : log)
        ids << QJsonDocument::fromJson(v.toObject().value(QStringLiteral("body")).toString().toUtf8())
                   .object()
                   .value(QStringLiteral("fileIds"))
                   .toArray()
                   .at(0)
                   .toString();
    // The two requests may reach the server in either order.
    ids.sort();
    QCOMPARE(ids, (QStringList{QStringLiteral("f-1"), QStringLiteral("f-2")}));
    QCOMPARE(desk.rows().keys(), QStringList{QStringLiteral("/only")});
}

void TestContextMenu::uninstallAsksAndroidSide()
{
    const QString mac = QStringLiteral("0A:1B:2C:3D:4E:5F");
    // The broker does not keep ordinary messages for late subscribers, so the watch must be ready
    // before the menu sends the command. The # matches the topic of whichever device is set below.
    MqttWatch watch(broker, QStringLiteral("/edu/dsf/cmd/#"));
    QVERIFY(watch.ready());
    MqttBusiness *link = PublicUtils::getInstance()->getMqttBusiness();
    QVERIFY(link);
    QVERIFY(link->setAndroidMac(mac));
    // The command travels over this link, so the test waits for the connection before it opens the
    // menu.
    QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), 10000);
    // For an Android tile the path field holds the package name. It is the key for tileOf and
    // comes back as packagename in the message.
    QVERIFY(desk.add(0, 0, QStringLiteral("相机"), QStringLiteral("com.example.camera"), LumoraEnum::AndroidApp));
    QVERIFY(desk.add(1, 0, QStringLiteral("keep"), QStringLiteral("/keep"), LumoraEnum::AppLink));
    rightClick(desk.cellPoint(0, 0));
    choose(Menu::Uninstall);
    const QString topic = QStringLiteral("/edu/dsf/cmd/") + mac;
    QVERIFY(watch.waitFor(topic));
    const QJsonObject message = QJsonDocument::fromJson(watch.on(topic).constLast().payload).object();
    QCOMPARE(message.value(QStringLiteral("action")).toString(), QStringLiteral("uninstall"));
    QCOMPARE(message.value(QStringLiteral("data")).toObject().value(QStringLiteral("packagename")).toString(),
             QStringLiteral("com.example.camera"));
    // The tile goes only when the Android side reports the uninstall.
    QVERIFY(desk.tileOf(QStringLiteral("com.example.camera")));
}

QTEST_MAIN(TestContextMenu)
#include "tst_contextmenu.moc"
