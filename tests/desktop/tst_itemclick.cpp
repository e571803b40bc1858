/*
 * Checks what a click on a desktop tile leads to, first as a bare decision and then through a live
 * window. The table tests give a type number and a connected flag to static functions of
 * DesktopItemClick and compare the outcome. The later tests build a window with openDesktop, click
 * a tile or send a command, and read the answer from the toast, from a window that appears or from
 * a log written by a shell script. initTestCase must run before any window exists, because it
 * points settings, registry and database at one temporary folder. After each test cleanup drops
 * the window and the registered programs.
 */
#include "SignedInDesktop.h"
#include "cloud/ui/CloudDiskWindow.h"
#include "core/SystemUtils.h"
#include "desktop/AndroidWindows.h"
#include "desktop/DesktopCloudDisk.h"
#include "desktop/DesktopItemClick.h"
#include "filemanager/FileFastPassWindow.h"
#include "login/ui/QrCodeWidget.h"
#include "platform/Registry.h"
#include "support/LinkFixture.h"
#include "support/ToastLog.h"
#include "support/WebTestMain.h"
#include "tiles/DesktopItemView.h"
#include "tiles/LumoraEnum.h"

#include <QPointer>
#include <memory>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
using Click = DesktopItemClick;
using A = DesktopItemClick::Action;
// Ends in a backslash so that a program's own key name can be appended directly, as
// registerSibling does.
const QString kAppPaths = QString::fromLatin1(Registry::kAppPathsKey) + QLatin1Char('\\');
} // namespace

// Clicks on the tiles the window opens, signed in and signed out, and the "open:n" command that
// answers the same way; sibling programs are small recorder scripts.
class TestItemClick : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void clickTable_data();
    void clickTable();
    void commandTable_data();
    void commandTable();
    void siblingRows_data();
    void siblingRows();
    void windowAnswers_data();
    void windowAnswers();
    void signedOutTilesClicked();
    void siblingGetsTeacher();
    void fastPassTileOpensItsWindow();

private:
    // Both branches leave the window in desk.window, which is where cleanup looks for it. Only the
    // signed-in branch raises run, so the signed-in names are click1, click2 and so on. The toast
    // log is attached last because it needs the toast of a window that already exists.
    void openDesktop(bool signedIn)
    {
        if (signedIn) {
            desk.open(QStringLiteral("uuid-click"), QStringLiteral("click%1").arg(++run));
        } else {
            desk.window = new DesktopWindow;
        }
        toasts = std::make_unique<ToastLog>(desk.window->desktopToast());
    }
    // The newest text the desktop's toast put up since the test last hid it.
    QString toastText() const { return toasts->last(); }
    // Clears the log as well as the toast, so a later toastText cannot be satisfied by a message
    // from an earlier step.
    void hideToast()
    {
        desk.window->desktopToast()->hide();
        toasts->clear();
    }
    // Puts a small script on disk and enters its path in the registry as the program for this
    // type. The type must be one that siblingRow knows, 19 to 21, because the row is used as an
    // index into the launch table without a check.
    void registerSibling(int type, const QString &log)
    {
        const QString script = tmp.filePath(QStringLiteral("sibling %1.sh").arg(type));
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The script writes each argument in square brackets, so the borders between arguments
        // stay visible in the log. It fills a .tmp file and renames it at the end, so a test
        // polling the log sees either nothing or the whole line.
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"" + log.toUtf8() + ".tmp\"\nmv \"" +
                log.toUtf8() + ".tmp\" \"" + log.toUtf8() + "\"\n");
        f.close();
        QVERIFY(f.setPermissions(f.permissions() | QFile::ExeOwner));
        // Type 20, for example, gives row 4, and the key name in that row of the launch table
        // decides where the script is registered.
        const int row = Click::siblingRow(type);
        Registry::setValue(kAppPaths + QLatin1String(ProcessUtils::recommendAppLaunchTable().at(row).appPathsKey),
                           QStringLiteral("Name"), script);
    }
    // A file that is not there yet reads as empty, which lets QTRY_COMPARE keep polling until the
    // script has written it.
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Declared ahead of the desk and the toast log, so it is destroyed after them and the folder
    // outlasts whatever they still hold.
    QTemporaryDir tmp;
    SignedInDesktop desk;
    std::unique_ptr<ToastLog> toasts;
    // Number of signed-in desktops opened so far. siblingGetsTeacher also uses it to work out the
    // name it expects in the log.
    int run = 0;
};

// The redirections come before the first use of the database and the first window, so nothing is
// read from or written to the user's real folders through these settings.
void TestItemClick::initTestCase()
{
    QVERIFY(tmp.isValid());
    qRegisterMetaType<QList<BaseItemView *>>();
    qputenv("XDG_DATA_HOME", tmp.filePath(QStringLiteral("xdg")).toUtf8());
    Registry::setDirectory(tmp.filePath(QStringLiteral("registry")));
    // With a broker port that refuses connections the Android link stays down, and the "not
    // connected" toasts expected in windowAnswers depend on that.
    writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), refusingTcpPort()},
                       {QStringLiteral("Setting/dataRoot"), tmp.filePath(QStringLiteral("data"))}});
    DataBase::getInstance()->setFolder(tmp.path());
}

// Runs after every data row too, so it has to cope with tests that never opened a window; deleting
// a null pointer is harmless. The toast log goes first, since it was built on the toast of the
// window that is about to be deleted. A signed-in desktop is closed through the desk, a signed-out
// one is simply deleted.
void TestItemClick::cleanup()
{
    Registry::removeKey(QString::fromLatin1(Registry::kAppPathsKey));
    PublicUtils::getInstance()->setAndroidConnected(false);
    toasts.reset();
    if (desk.window && PublicUtils::getInstance()->isLogin()) {
        desk.close();
    } else {
        delete desk.window;
        desk.window = nullptr;
    }
}

// Every type from -1 to 22 appears once per connection state, 24 rows offline and 24 online. Only
// types 7 and 8 depend on the connection: offline they turn into a toast saying that Android is
// not connected.
void TestItemClick::clickTable_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<bool>("handled");
    for (bool on : {false, true}) {
        const char *state = on ? "online" : "offline";
        QTest::addRow("android file %s", state) << 3 << on << int(A::OpenAndroidFile) << "" << true;
        QTest::addRow("android folder %s", state) << 4 << on << int(A::OpenAndroidFolder) << "" << true;
        QTest::addRow("cloud disk %s", state) << 5 << on << int(A::CloudDisk) << "" << true;
        QTest::addRow("file manager %s", state)
            << 7 << on << int(on ? A::AndroidFileManager : A::Toast) << (on ? "" : "Android未连通") << true;
        QTest::addRow("android settings %s", state)
            << 8 << on << int(on ? A::AndroidSettings : A::Toast) << (on ? "" : "Android未连通") << true;
        QTest::addRow("fast pass %s", state) << 11 << on << int(A::FileFastPass) << "" << true;
        for (int type : {19, 20, 21})
            QTest::addRow("sibling %d %s", type, state) << type << on << int(A::SiblingApp) << "" << true;
        // A click on these types is declined: no action, no text and handled false. The values -1
        // and 22 lie just outside the range of the other rows.
        for (int type : {0, 1, 2, 6, 9, 10, 12, 13, 14, 15, 16, 17, 18, 22, -1})
            QTest::addRow("not the window's %d %s", type, state) << type << on << int(A::None) << "" << false;
    }
}

void TestItemClick::clickTable()
{
    QFETCH(int, type);
    QFETCH(bool, connected);
    QFETCH(int, action);
    QFETCH(QString, toast);
    QFETCH(bool, handled);
    const Click::Outcome o = Click::clickAction(type, connected);
    QCOMPARE(int(o.action), action);
    QCOMPARE(QString::fromUtf8(o.text), toast);
    QCOMPARE(o.handled, handled);
}

// Differs from the click table in the types that lead to OpenResource: 3 and 4, and all those that
// a click declines. There is no handled column because commandTable expects true for every row.
void TestItemClick::commandTable_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("toast");
    for (bool on : {false, true}) {
        const char *state = on ? "online" : "offline";
        // The command carries no path: Android entries go to the resource pages.
        QTest::addRow("android file %s", state) << 3 << on << int(A::OpenResource) << "";
        QTest::addRow("android folder %s", state) << 4 << on << int(A::OpenResource) << "";
        QTest::addRow("cloud disk %s", state) << 5 << on << int(A::CloudDisk) << "";
        QTest::addRow("file manager %s", state)
            << 7 << on << int(on ? A::AndroidFileManager : A::Toast) << (on ? "" : "Android未连通");
        QTest::addRow("android settings %s", state)
            << 8 << on << int(on ? A::AndroidSettings : A::Toast) << (on ? "" : "Android未连通");
        QTest::addRow("fast pass %s", state) << 11 << on << int(A::FileFastPass) << "";
        for (int type : {19, 20, 21})
            QTest::addRow("sibling %d %s", type, state) << type << on << int(A::SiblingApp) << "";
        // The same fifteen types that a click leaves alone, -1 and 22 included. By command they
        // still get an answer.
        for (int type : {-1, 0, 1, 2, 6, 9, 10, 12, 13, 14, 15, 16, 17, 18, 22})
            QTest::addRow("resource page %d %s", type, state) << type << on << int(A::OpenResource) << "";
    }
}

void TestItemClick::commandTable()
{
    QFETCH(int, type);
    QFETCH(bool, connected);
    QFETCH(int, action);
    QFETCH(QString, toast);
    const Click::Outcome o = Click::commandAction(type, connected);
    QCOMPARE(int(o.action), action);
    QCOMPARE(QString::fromUtf8(o.text), toast);
    // A command is always answered, whatever it opens.
    QVERIFY(o.handled);
}

// Types 19 to 21 map to rows 3 to 5, that is type minus 16. The neighbours 18 and 22 pin both ends
// of the range, and -1 means that the type has no sibling program.
void TestItemClick::siblingRows_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("row");
    QTest::newRow("whiteboard") << 19 << 3;
    QTest::newRow("screen cast") << 20 << 4;
    QTest::newRow("document camera") << 21 << 5;
    QTest::newRow("below") << 18 << -1;
    QTest::newRow("above") << 22 << -1;
    QTest::newRow("my computer") << 9 << -1;
}

void TestItemClick::siblingRows()
{
    QFETCH(int, type);
    QFETCH(int, row);
    QCOMPARE(Click::siblingRow(type), row);
}

// No program is registered and Android is not connected here, so types 19 to 21 report an
// application that is not installed, and 3, 4, 7 and 8 report the missing connection. The cloud
// disk has its own two rows because it is the one type whose answer changes with signing in.
void TestItemClick::windowAnswers_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QString>("toast");
    for (bool in : {false, true}) {
        const char *state = in ? "signed in" : "signed out";
        QTest::addRow("android file, %s", state) << 3 << in << true << "Android未连通";
        QTest::addRow("android folder, %s", state) << 4 << in << true << "Android未连通";
        QTest::addRow("file manager, %s", state) << 7 << in << true << "Android未连通";
        QTest::addRow("android settings, %s", state) << 8 << in << true << "Android未连通";
        QTest::addRow("fast pass, %s", state) << 11 << in << true << "";
        for (int type : {19, 20, 21})
            QTest::addRow("missing sibling %d, %s", type, state) << type << in << true << "应用未安装";
        for (int type : {0, 1, 2, 6, 9, 10, 12, 13, 14, 15, 16, 17, 18})
            QTest::addRow("kind %d, %s", type, state) << type << in << false << "";
    }
    QTest::newRow("cloud disk, signed out") << 5 << false << true << "请先登录禾朗学堂";
    QTest::newRow("cloud disk, signed in") << 5 << true << true << "";
}

// Calls the click handler directly with an item made on the spot, so no tile of that type has to
// be on the desktop.
void TestItemClick::windowAnswers()
{
    QFETCH(int, type);
    QFETCH(bool, signedIn);
    QFETCH(bool, handled);
    QFETCH(QString, toast);
    openDesktop(signedIn);
    DesktopItemInfo info;
    info.setType(type);
    info.setPath(QStringLiteral("/sdcard/a.txt"));
    QCOMPARE(desk.window->onDesktopItemClicked(&info), handled);
    QCOMPARE(toastText(), toast);
    // An empty toast would also fit a click that did nothing, so this row waits for the cloud disk
    // window itself. It may appear only after the event loop has run, hence the polling.
    if (type == LumoraEnum::CloudDisk && signedIn)
        QTRY_VERIFY(desk.window->desktopCloudDisk()->cloudDiskWindow() &&
                    desk.window->desktopCloudDisk()->cloudDiskWindow()->isVisible());
    // The same kind by command answers alike where a click is the window's.
    if (handled && type != 3 && type != 4 && type != 5) {
        // Without this the text left by the click would satisfy the second comparison even if the
        // command did nothing.
        hideToast();
        desk.window->onCopyData(DesktopWindow::kCopyDataId, QStringLiteral("open:%1").arg(type).toUtf8());
        QCOMPARE(toastText(), toast);
    }
    if (desk.window->desktopCloudDisk()->cloudDiskWindow())
        desk.window->desktopCloudDisk()->cloudDiskWindow()->hide();
}

// Sends real mouse events to the tiles instead of calling the handler, so the path from tile to
// window is covered as well. The window must be exposed before it is clicked.
void TestItemClick::signedOutTilesClicked()
{
    openDesktop(false);
    desk.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(desk.window));
    // Gives null when no signed-out tile has the type, or when the one found is not a
    // DesktopItemView.
    auto tileOf = [this](int type) -> DesktopItemView * {
        for (BaseItemView *t : desk.window->signedOutTiles())
            if (t->getDesktopItemInfo()->getType() == type)
                return qobject_cast<DesktopItemView *>(t);
        return nullptr;
    };
    DesktopItemView *cloud = tileOf(LumoraEnum::CloudDisk);
    QVERIFY(cloud);
    QTest::mouseClick(cloud, Qt::LeftButton, {}, cloud->rect().center());
    QTRY_COMPARE(toastText(), QStringLiteral("请先登录禾朗学堂"));
    hideToast();

    DesktopItemView *board = tileOf(LumoraEnum::Whiteboard);
    QVERIFY(board);
    QTest::mouseClick(board, Qt::LeftButton, {}, board->rect().center());
    QTRY_COMPARE(toastText(), QStringLiteral("应用未安装"));
}

// One click is checked by the calls the hotspot program logs, and three clicks must all be served
// by the same window object.
void TestItemClick::fastPassTileOpensItsWindow()
{
    // The tile switches the hotspot on, then shows the one window with fresh QR codes (each code
    // switches it on again and asks for its name); a closed window is only hidden and comes back.
    const QString log = tmp.filePath(QStringLiteral("hotspot.log"));
    const QString program = tmp.filePath(QStringLiteral("hotspot.sh"));
    QFile script(program);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Logs its first argument on every call and answers "info" with three lines ending in CR LF.
    // The closing "exit 0" matters for "open": the bracket test fails there and would otherwise
    // become the exit status.
    script.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n"
                                "[ \"$1\" = info ] && printf 'ssid:Room\\r\\npassword:pw\\r\\ninterface:lo\\r\\n'\n"
                                "exit 0\n")
                     .arg(log)
                     .toUtf8());
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    SystemUtils::setHotspotProgram(program);
    openDesktop(false);
    desk.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(desk.window));
    BaseItemView *tile = nullptr;
    for (BaseItemView *t : desk.window->signedOutTiles())
        if (t->getDesktopItemInfo()->getType() == LumoraEnum::FileFastPass)
            tile = t;
    QVERIFY(tile);
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    QTRY_VERIFY(desk.window->androidWindows()->fastPassWindow() &&
                desk.window->androidWindows()->fastPassWindow()->isVisible());
    // A QPointer turns null when its object is destroyed, so it can later tell a hidden window
    // from a deleted one.
    QPointer<FileFastPassWindow> first = desk.window->androidWindows()->fastPassWindow();
    auto *upper = first->findChild<QrCodeWidget *>(QStringLiteral("qrViewToWin"));
    QVERIFY(upper);
    // The script names lo as the interface, and the code carries that interface's address.
    QVERIFY(upper->qrText().contains(";ip=127.0.0.1;"));
    // One click makes five calls: "open" from the tile, then "open" and "info" for each of the two
    // codes, 1 + 2 x 2.
    const QByteArray oneOpen("open\nopen\ninfo\nopen\ninfo\n");
    auto written = [&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QCOMPARE(written(), oneOpen);
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    QTRY_COMPARE(written(), oneOpen + oneOpen);
    QCOMPARE(desk.window->androidWindows()->fastPassWindow(), first.data());

    first->close();
    QVERIFY(!first->isVisible());
    // Carries out any pending deleteLater now. If closing had scheduled the window for deletion,
    // the pointer would be null on the next line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first.isNull());
    QCOMPARE(desk.window->androidWindows()->fastPassWindow(), first.data());
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    QTRY_VERIFY(first->isVisible());
    QCOMPARE(desk.window->androidWindows()->fastPassWindow(), first.data());
    SystemUtils::setHotspotProgram(QString());
}

// The program is registered before the click, and its log must hold the user name and password as
// two separate arguments. When the whole suite runs in order, windowAnswers has already signed in
// 22 times, so the expected text is [click23][pw].
void TestItemClick::siblingGetsTeacher()
{
    const QString log = tmp.filePath(QStringLiteral("screen-cast.log"));
    registerSibling(LumoraEnum::ScreenCast, log);
    openDesktop(true);
    desk.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(desk.window));
    QVERIFY(desk.add(3, 3, QStringLiteral("禾朗传屏"), QStringLiteral("禾朗传屏"), LumoraEnum::ScreenCast));
    auto *tile = qobject_cast<DesktopItemView *>(desk.tileOf(QStringLiteral("禾朗传屏")));
    QVERIFY(tile);
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    QTRY_COMPARE(readAll(log), QByteArray("[click") + QByteArray::number(run) + "][pw]");
    QCOMPARE(toastText(), QString());
}

LUMORA_WEB_TEST_MAIN(TestItemClick)
#include "tst_itemclick.moc"
