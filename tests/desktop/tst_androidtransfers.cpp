// The desktop's transfers with the board's Android side, end to end: a teacher signed in through
// the stand-in cloud, a real mosquitto, lumora-board with a storage folder, and the real window
// taking drops, pastes and commands.
#include "BoardDesktop.h"
#include "core/AndroidAppInfo.h"
#include "core/AndroidClipboardRecord.h"
#include "HideToasts.h"
#include "core/ui/Toast.h"
#include "support/ToastLog.h"
#include "desktop/AndroidWindows.h"
#include "desktop/DesktopContextMenu.h"
#include "desktop/DesktopTransfers.h"
#include "filemanager/FileManageWindow.h"
#include "filemanager/TransferProgressWindow.h"
#include "messaging/TcpServerHelper.h"
#include "support/FileManagerDriver.h"
#include "tiles/DesktopItemView.h"
#include "tiles/ItemOpenRule.h"
#include "tiles/LumoraEnum.h"

#include <QAction>
#include <QClipboard>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QScopeGuard>

namespace
{
const QString A = BoardDesktop::A;
const QString kRoot = BoardDesktop::kRoot;
// Startup, install, interrupt and open commands are looked for on this topic; picture answers and
// finishes on the next one. Both lie under the /edu/dsf/cmd/# filter that initTestCase subscribes
// to.
const QString kCmdTopic = QStringLiteral("/edu/dsf/cmd/") + A;
const QString kPicTopic = QStringLiteral("/edu/dsf/cmd/annotat/pic/") + A;

// A file that cannot be opened reads as empty, so comparing two results means something only when
// one side is known to hold bytes, as the board's files and the test's own do.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A payload that is not a JSON object gives an empty object. Its action is then an empty string,
// so withAction passes over it.
QJsonObject envelopeOf(const WatchedMessage &m)
{
    return QJsonDocument::fromJson(m.payload).object();
}

// The messages on topic with this action.
QList<QJsonObject> withAction(MqttWatch &watch, const QString &topic, const QString &action)
{
    // Keeps the order in which the watch lists the messages; pictureAskFloodBounded takes last()
    // as the newest answer.
    QList<QJsonObject> out;
    for (const WatchedMessage &m : watch.on(topic)) {
        const QJsonObject e = envelopeOf(m);
        if (e.value(QStringLiteral("action")).toString() == action)
            out.append(e);
    }
    return out;
}

// Every file below root, relative, with the "-2" of a second receive folder left as it is.
QStringList filesBelow(const QString &root)
{
    // Hidden files are listed too, so a leftover part or dot file would show up in a comparison.
    // Folders are walked but not listed.
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    // QDirIterator promises no order, so the list is sorted before it is compared.
    out.sort();
    return out;
}
} // namespace

// All tests share one board, one window and one desktop, and Qt runs the slots in the order
// declared here. Tiles made by one test are still there for the next: twoItemsOfOneTask counts the
// tile that pasteAndroidItem left. Most tests clear the watch, act, then either wait for a message
// or use barrier() before claiming that none was sent. Moving or removing a test can change the
// tile counts and free cells of later ones.
class TestAndroidTransfers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void dropFileAndFolderFromBoard();
    void pasteAndroidItem();
    void twoItemsOfOneTask();
    void receivedPaths_data();
    void receivedPaths();
    void dropWithoutAndroidSide();
    void pictures_data();
    void pictures();
    void twoPictureRequestsAtOnce();
    void pictureAskFloodBounded();
    void receivedEntryNeverRuns();
    void apkInstalledThroughStream();
    void apkRefused_data();
    void apkRefused();
    void cancelInterruptsBoard();
    void cancelBeforeStreamStarts();
    void boardReceivesWithProgress();
    void commandsWhileConnected();
    void fileManagerSendsToDesktop();

private:
    // The drops here all expect false, whether or not a transfer starts, so the tests look at the
    // transfer windows and receivers to see what a drop did.
    bool dropText(const QString &text, int col, int row) const { return env.dropText(text, col, row); }
    QPoint cellPoint(int col, int row) const { return env.cellPoint(col, row); }
    // Takes the tile's position, not its cell. A cell is 240 wide and 255 high here: column 15,
    // row 2 is 15 * 240 = 3600 and 2 * 255 = 510.
    BaseItemView *tileAt(int x, int y) const { return env.tileAt(x, y); }
    BaseItemView *tileNamed(const QString &name) const;
    int tilesNamed(const QString &name) const;
    // A control line the board answers with "OK <line>" (its udp and tcp lines).
    bool boardLine(const QString &line);
    bool waitBoard(const QString &prefix, int timeoutMs = 15000) { return env.waitBoard(prefix, timeoutMs); }
    // Waits until the link's own later message on the command topic has passed the broker, so
    // that anything it sent before is in the watch.
    void barrier(MqttWatch &watch);
    QString userDir() const { return PublicUtils::getUserDir(); }
    // Text alone does not say that the toast is showing; tests that care also ask isVisible().
    QString toastText() const { return window->desktopToast()->text(); }

    // Must stay above tmp, which is bound to a member of it: members are initialised in the order
    // they are declared.
    BoardDesktop env;
    QTemporaryDir &tmp = env.tmp;
    QString storage;
    // Borrowed from env, which keeps ownership, as are window and link below. They are null until
    // initTestCase has started the environment.
    BoardFixture *board = nullptr;
    std::unique_ptr<MqttWatch> watch;
    DesktopWindow *window = nullptr;
    MqttBusiness *link = nullptr;
    // Counts up through the whole run and is never reset, so each barrier waits for a name that no
    // earlier one has used.
    int barriers = 0;
};

void TestAndroidTransfers::initTestCase()
{
    // Signals that carry this pointer can be queued or recorded by a spy only once the type is
    // registered.
    qRegisterMetaType<AndroidAppInfo *>();
    // The board's storage before any test runs. The second list holds folders without files, which
    // the file list cannot express; dropFileAndFolderFromBoard checks that such a folder arrives.
    env.start({{QStringLiteral("教案 一.docx"), patternBytes(300000, 1)},
               {QStringLiteral("课件/第一章/讲义.txt"), QByteArray("第一章的讲义")},
               {QStringLiteral("课件/图片.png"), patternBytes(70000, 2)},
               {QStringLiteral("两个/甲.txt"), QByteArray("甲")},
               {QStringLiteral("两个/乙.txt"), QByteArray("乙乙")},
               {QStringLiteral("大文件.bin"), patternBytes(3 * 1024 * 1024, 3)},
               {QStringLiteral("pics/黑板.png"), patternBytes(5000, 4)},
               {QStringLiteral("pics/b.png"), patternBytes(700, 5)},
               // A desktop entry on the board: once on the desktop, a click must not run it.
               {QStringLiteral("owned.desktop"),
                "[Desktop Entry]\nType=Application\nName=owned\nExec=/bin/sh -c \"id > " +
                    QFile::encodeName(env.tmp.filePath(QStringLiteral("owned.txt"))) + "\"\n"}},
              {QStringLiteral("课件/空文件夹")});
    // A failed check inside a called function returns from that function only. This stops here,
    // before pointers are taken from an environment that did not start.
    QVERIFY(!QTest::currentTestFailed());
    storage = env.storage;
    board = env.board.get();
    window = env.window;
    link = env.link;
    watch = std::make_unique<MqttWatch>(env.broker, QStringLiteral("/edu/dsf/cmd/#"));
    // Tests that expect no message would pass for the wrong reason if the subscription were not in
    // place.
    QVERIFY(watch->ready());
}

void TestAndroidTransfers::cleanupTestCase()
{
    env.close();
}

void TestAndroidTransfers::init()
{
    // Runs before each test and each data row. dropWithoutAndroidSide and commandsWhileConnected
    // leave the flag off, and the tests after them need it on.
    PublicUtils::getInstance()->setAndroidConnected(true);
    hideToasts();
    // Undoes the paced rates that cancelInterruptsBoard and boardReceivesWithProgress set, even
    // when they stopped halfway.
    QVERIFY(board->send(QStringLiteral("transfer rate 0")));
}

BaseItemView *TestAndroidTransfers::tileNamed(const QString &name) const
{
    // Gives the first match or null. Names are not unique on this desktop, so a test that cares
    // about duplicates uses tilesNamed or a position.
    for (BaseItemView *t : window->signedInTiles())
        if (t->getDesktopItemInfo()->getName() == name)
            return t;
    return nullptr;
}

int TestAndroidTransfers::tilesNamed(const QString &name) const
{
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (BaseItemView *t : window->signedInTiles())
        n += t->getDesktopItemInfo()->getName() == name;
    return n;
}

bool TestAndroidTransfers::boardLine(const QString &line)
{
    board->process().write(line.toUtf8() + '\n');
    // The whole line has to come back, so the answer to some other command does not end the wait.
    return board->waitLine([&](const QString &l) { return l == QStringLiteral("OK ") + line; });
}

// Rests on the broker passing on one client's messages to a topic in the order they were
// published: once the startup is seen, anything the link published there earlier has been seen
// too. It says nothing about messages from other clients. On a timeout the test is marked failed,
// but the caller runs on.
void TestAndroidTransfers::barrier(MqttWatch &w)
{
    // The first call waits for barrier.1, the second for barrier.2, so a startup still in the
    // watch from an earlier barrier cannot satisfy this one.
    const QString package = QStringLiteral("barrier.%1").arg(++barriers);
    link->sendCmdStartup(package);
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const QJsonObject &e : withAction(w, kCmdTopic, QStringLiteral("startup")))
                if (e.value(QStringLiteral("data")).toObject().value(QStringLiteral("packagename")).toString() ==
                    package)
                    return true;
            return false;
        },
        10000));
}

void TestAndroidTransfers::dropFileAndFolderFromBoard()
{
    watch->clear();
    // A file whose Android path holds a blank, then a folder tree, each dropped on its own cell.
    QVERIFY(!dropText(kRoot + QStringLiteral("教案 一.docx"), 15, 2));
    // Read without waiting: the progress window has to exist as soon as the drop returns, before
    // the board has sent anything.
    QCOMPARE(window->desktopTransfers()->transferWindows().size(), 1);
    QVERIFY(window->desktopTransfers()->transferWindows().constBegin().value()->isVisible());
    QVERIFY(!dropText(kRoot + QStringLiteral("课件/"), 15, 3));
    QCOMPARE(window->desktopTransfers()->transferWindows().size(), 2);
    // Each task keeps its own drop point until its tile is placed, so two transfers running
    // together cannot swap cells.
    QCOMPARE(window->desktopTransfers()->dropPoints().size(), 2);

    BaseItemView *file = nullptr;
    BaseItemView *folder = nullptr;
    // The assignments are repeated on each try until both tiles exist. Rows 2 and 3 of column 15
    // are y 510 and 765.
    QTRY_VERIFY_WITH_TIMEOUT((file = tileAt(3600, 510)) && (folder = tileAt(3600, 765)), 20000);
    const DesktopItemInfo *f = file->getDesktopItemInfo();
    QCOMPARE(f->getName(), QStringLiteral("教案 一.docx"));
    QCOMPARE(f->getType(), int(LumoraEnum::DesktopFile));
    QCOMPARE(readAll(f->getPath()), readAll(storage + QStringLiteral("/教案 一.docx")));
    // Each item in a receive folder of its own, made for it.
    const QFileInfo fileFolder(QFileInfo(f->getPath()).path());
    QCOMPARE(fileFolder.path(), userDir());
    // The receive folder lies directly in the user folder, and the item inside it keeps its own
    // name, so the tile's path is user folder, receive folder, item.
    QVERIFY(FileUtils::isReceiveFolderName(fileFolder.fileName()));
    const DesktopItemInfo *d = folder->getDesktopItemInfo();
    QCOMPARE(d->getName(), QStringLiteral("课件"));
    QCOMPARE(treeDigest(d->getPath()), treeDigest(storage + QStringLiteral("/课件")));
    // Checked by itself, since a folder without files is easily lost in a transfer that goes file
    // by file.
    QVERIFY(QFileInfo(d->getPath() + QStringLiteral("/空文件夹")).isDir());
    QVERIFY(QFileInfo(d->getPath()).path() != fileFolder.filePath());

    // The board reports both whole; the windows close and nothing is interrupted.
    QTRY_VERIFY_WITH_TIMEOUT(window->desktopTransfers()->transferWindows().isEmpty(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(window->desktopTransfers()->tcpHelpers().isEmpty(), 15000);
    QVERIFY(window->desktopTransfers()->dropPoints().isEmpty());
    barrier(*watch);
    // A window that closes because its transfer is complete must not send the board a stop, unlike
    // one the teacher closes. The barrier above makes the empty list meaningful.
    QVERIFY(withAction(*watch, kCmdTopic, QStringLiteral("interrupt")).isEmpty());
    // The end of each stream repeats the item: still one tile each, where it was dropped.
    QCOMPARE(tilesNamed(QStringLiteral("教案 一.docx")), 1);
    QCOMPARE(tilesNamed(QStringLiteral("课件")), 1);
    // Compares the pointers, so a tile removed and made again at the same place would fail as
    // well.
    QCOMPARE(tileAt(3600, 510), file);
    QCOMPARE(tileAt(3600, 765), folder);
}

void TestAndroidTransfers::pasteAndroidItem()
{
    // The file manager's copy of an Android file, pasted through the menu on an empty cell.
    AndroidClipboardRecord record;
    record.path = kRoot + QStringLiteral("两个/甲.txt");
    record.name = QStringLiteral("甲.txt");
    record.kind = QStringLiteral("file");
    // The clipboard takes ownership in setMimeData, so it is not deleted here.
    auto *data = new QMimeData;
    data->setData(QLatin1String(AndroidClipboardRecord::kMimeType), record.toBytes());
    QGuiApplication::clipboard()->setMimeData(data);

    // Column 0, row 5 has to be empty for the desktop's own menu to open; the pasted tile is
    // expected there, at y 5 * 255 = 1275.
    const QPoint at = cellPoint(0, 5);
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, at);
    QMenu *menu = window->desktopContextMenu()->menu();
    QTRY_VERIFY(menu && menu->isVisible());
    QAction *paste = window->desktopContextMenu()->action(DesktopContextMenu::Paste);
    // The clipboard holds nothing but the Android record, so the entry is enabled on the strength
    // of that format alone.
    QVERIFY(paste->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
    QTRY_VERIFY(!menu->isVisible());

    BaseItemView *tile = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((tile = tileAt(0, 1275)), 20000);
    QCOMPARE(tile->getDesktopItemInfo()->getName(), QStringLiteral("甲.txt"));
    QCOMPARE(readAll(tile->getDesktopItemInfo()->getPath()), QByteArray("甲"));
    // Keeps the record from being offered for pasting in later tests.
    QGuiApplication::clipboard()->clear();
}

void TestAndroidTransfers::twoItemsOfOneTask()
{
    // The board cannot find the dropped path; the desktop's receiver goes on waiting, and the
    // board then sends two first-level files into it: the first takes the drop point, the second
    // finds none and goes to the first free cell from the top left.
    QVERIFY(!dropText(kRoot + QStringLiteral("不存在.txt"), 15, 5));
    QVERIFY(env.board->waitLine(
        [](const QString &l) { return l.startsWith(QLatin1String("TASK a2w ")) && l.contains(QLatin1String(" failed")); },
        15000));
    // The failure on the board's side does not end the desktop's receiver; the next step sends its
    // files into this one.
    QCOMPARE(window->desktopTransfers()->tcpHelpers().size(), 1);
    // The order of the names matters: 乙.txt goes first and takes the drop point at column 15, row
    // 5, which is (3600, 1275). 甲.txt finds it used and goes to (0, 0), which earlier tests must
    // have left free.
    QVERIFY(boardLine(QStringLiteral("tcp send 两个/乙.txt 两个/甲.txt")));
    BaseItemView *first = nullptr;
    BaseItemView *second = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((first = tileAt(3600, 1275)) && (second = tileAt(0, 0)), 20000);
    QCOMPARE(first->getDesktopItemInfo()->getName(), QStringLiteral("乙.txt"));
    QCOMPARE(second->getDesktopItemInfo()->getName(), QStringLiteral("甲.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(window->desktopTransfers()->tcpHelpers().isEmpty(), 15000);
    QCOMPARE(tilesNamed(QStringLiteral("甲.txt")), 2); // the pasted one and this one
    // Its window stays until the teacher closes it; the stream has ended, so nothing to stop.
    QCOMPARE(window->desktopTransfers()->transferWindows().size(), 1);
    // Cleared just before the click, so that the check after the barrier covers what closing the
    // window sends.
    watch->clear();
    TransferProgressWindow *progress = window->desktopTransfers()->transferWindows().constBegin().value();
    if (auto *close = progress->findChild<QPushButton *>(QStringLiteral("btnClose")))
        QTest::mouseClick(close, Qt::LeftButton);
    else
        progress->on_btnClose_clicked(); // the window's form is not built yet
    QVERIFY(window->desktopTransfers()->transferWindows().isEmpty());
    barrier(*watch);
    QVERIFY(withAction(*watch, kCmdTopic, QStringLiteral("interrupt")).isEmpty());
}

void TestAndroidTransfers::receivedPaths_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("relative"); // below the task's receive folder; "" the folder itself
    QTest::addColumn<bool>("backslashes");
    QTest::addColumn<QString>("tileName"); // "" no tile
    QTest::newRow("written with backslashes") << 3 << "b.txt" << true << "b.txt";
    QTest::newRow("outside the folder") << 3 << "../elsewhere.txt" << false << "";
    QTest::newRow("the folder itself") << 3 << "" << false << "";
    // This path lies properly inside the folder and still makes no tile: the kind decides it here,
    // not the path.
    QTest::newRow("picture completion") << 4 << "p.png" << false << "";
}

void TestAndroidTransfers::receivedPaths()
{
    QFETCH(int, kind);
    QFETCH(QString, relative);
    QFETCH(bool, backslashes);
    QFETCH(QString, tileName);
    // The first letter of the row's name makes the id: "written" starts with w, code 119, which
    // gives 1700000000119. A new row needs a first letter of its own to keep the ids distinct.
    const qint64 taskId = 1700000000000LL + QTest::currentDataTag()[0];
    const QString folder = PublicUtils::getReceiveDir();
    // Gives the task its receive folder first, since the reported path is judged against it.
    window->desktopTransfers()->startTcpTransfer(taskId, kind, {folder});
    // For the second row this gives the folder followed by /../elsewhere.txt. As text it begins
    // with the folder, yet it leads outside, so comparing beginnings alone would let it through.
    QString path = relative.isEmpty() ? folder : folder + QLatin1Char('/') + relative;
    if (backslashes)
        path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const int before = window->signedInTiles().size();
    // The completion report is handed over directly; no bytes are sent and the test creates no
    // file at that path, so only the handling of the report is tried.
    window->onReceiveFileSucces(kind, taskId, path);
    if (tileName.isEmpty()) {
        QCOMPARE(window->signedInTiles().size(), before);
    } else {
        QCOMPARE(window->signedInTiles().size(), before + 1);
        // A new tile is appended, so the last one is the tile of this report.
        const DesktopItemInfo *info = window->signedInTiles().constLast()->getDesktopItemInfo();
        QCOMPARE(info->getName(), tileName);
        // Expected with forward slashes even in the backslash row, so the stored path has to be
        // converted and not merely accepted.
        QCOMPARE(info->getPath(), folder + QLatin1Char('/') + relative);
    }
    // No stream ever ends this receiver, so it is removed by hand; the next row again expects to
    // find its own receiver last.
    TcpServerHelper *helper = window->desktopTransfers()->tcpHelpers().constLast();
    window->destroyTcp(taskId, helper);
    QVERIFY(window->desktopTransfers()->tcpHelpers().isEmpty());
}

void TestAndroidTransfers::dropWithoutAndroidSide()
{
    PublicUtils::getInstance()->setAndroidConnected(false);
    watch->clear();
    QVERIFY(!dropText(kRoot + QStringLiteral("教案 一.docx"), 15, 6));
    // Read straight after the drop: the refusal comes at once, with no receiver or progress window
    // made first.
    QCOMPARE(toastText(), QStringLiteral("Android未连通"));
    QVERIFY(window->desktopTransfers()->tcpHelpers().isEmpty());
    QVERIFY(window->desktopTransfers()->transferWindows().isEmpty());
    barrier(*watch);
    QVERIFY(watch->on(QStringLiteral("/edu/dsf/datatransfer/") + A).isEmpty());
}

void TestAndroidTransfers::pictures_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("kind");
    QTest::newRow("annotation") << 0 << "批注";
    QTest::newRow("screenshot") << 1 << "截屏";
    QTest::newRow("sign-in") << 2 << "签到";
    // A type without a folder name of its own has its receive folder placed directly in the user
    // folder.
    QTest::newRow("other type") << 7 << "";
}

void TestAndroidTransfers::pictures()
{
    QFETCH(int, type);
    QFETCH(QString, kind);
    watch->clear();
    const QString parent = kind.isEmpty() ? userDir() : userDir() + QLatin1Char('/') + kind;
    // The new folder's name is not known beforehand, so it is found as the difference between this
    // list and the one read after the transfer.
    const QStringList before = QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    const int tiles = window->signedInTiles().size();
    // The type is added to the id, so type 7 uses 1711600000107 and the board lines awaited below
    // belong to this row alone.
    const qint64 taskId = 1711600000100LL + type;
    // The list has to be set before the ask, because the board sends it in reply to the answer.
    QVERIFY(board->send(QStringLiteral("pictures pics/黑板.png pics/b.png")));
    QVERIFY(board->send(QStringLiteral("ask %1 %2").arg(taskId).arg(type)));
    QVERIFY(waitBoard(QStringLiteral("PICTURES %1 sent").arg(taskId)));
    // Two pictures: a finish for each and one for the end of the list.
    QVERIFY(waitBoard(QStringLiteral("FINISH %1 3").arg(taskId)));
    QTRY_COMPARE_WITH_TIMEOUT(withAction(*watch, kPicTopic, QStringLiteral("finish")).size(), 3, 10000);
    QCOMPARE(withAction(*watch, kPicTopic, QStringLiteral("answer")).size(), 1);
    // toVariant() lets the id be read whether it was written as a number or as a string.
    for (const QJsonObject &e : withAction(*watch, kPicTopic, QStringLiteral("finish")))
        QCOMPARE(e.value(QStringLiteral("data")).toObject().value(QStringLiteral("taskId")).toVariant().toLongLong(),
                 taskId);

    QStringList made = QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &b : before)
        made.removeOne(b);
    QCOMPARE(made.size(), 1);
    QVERIFY(FileUtils::isReceiveFolderName(made.first()));
    const QString folder = parent + QLatin1Char('/') + made.first();
    QCOMPARE(readAll(folder + QStringLiteral("/黑板.png")), readAll(storage + QStringLiteral("/pics/黑板.png")));
    QCOMPARE(readAll(folder + QStringLiteral("/b.png")), readAll(storage + QStringLiteral("/pics/b.png")));
    // Pictures are stored but do not become tiles, so the desktop has to be unchanged.
    QCOMPARE(window->signedInTiles().size(), tiles);
    QTRY_VERIFY(window->desktopTransfers()->tcpHelpers().isEmpty());
}

void TestAndroidTransfers::twoPictureRequestsAtOnce()
{
    const QString parent = userDir() + QStringLiteral("/截屏");
    const QStringList before = QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QVERIFY(board->send(QStringLiteral("pictures pics/b.png")));
    // Both asks go out before either result is awaited, so the two requests can overlap. With one
    // picture each, FINISH counts 1 for the picture and 1 for the end of the list.
    QVERIFY(board->send(QStringLiteral("ask 1711600000201 1")));
    QVERIFY(board->send(QStringLiteral("ask 1711600000202 1")));
    QVERIFY(waitBoard(QStringLiteral("FINISH 1711600000201 2")));
    QVERIFY(waitBoard(QStringLiteral("FINISH 1711600000202 2")));
    QStringList made = QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &b : before)
        made.removeOne(b);
    QCOMPARE(made.size(), 2);
    // Each folder has to hold exactly one b.png. Had the requests shared a folder, the count above
    // or one of these lists would be wrong.
    for (const QString &m : made)
        QCOMPARE(filesBelow(parent + QLatin1Char('/') + m), QStringList{QStringLiteral("b.png")});
}

// Anyone on the broker can ask for pictures. Only Transfer/maxWaiting asks get a folder, a
// receiver and an answer at once; a receiver whose peer never comes gives up after
// Transfer/receiverTimeoutMs and leaves no folder behind.
void TestAndroidTransfers::pictureAskFloodBounded()
{
    // The board's own connections are not taken: nobody sends what the asks announce.
    writeLinkSettings({{QStringLiteral("Transfer/maxWaiting"), 2},
                       {QStringLiteral("Transfer/receiverTimeoutMs"), 800},
                       {QStringLiteral("Transfer/allowedPeer"), QStringLiteral("127.0.0.9")}});
    // Runs on every way out, including the early return of a failed check, so that the limit of 2,
    // the short timeout and the foreign peer do not reach later tests.
    const auto restore = qScopeGuard([] {
        writeLinkSettings({{QStringLiteral("Transfer/maxWaiting"), QString()},
                           {QStringLiteral("Transfer/receiverTimeoutMs"), QString()},
                           {QStringLiteral("Transfer/allowedPeer"), QString()}});
    });
    watch->clear();
    const QString parent = userDir() + QStringLiteral("/签到");
    const QStringList before = QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The asks go to another topic than kPicTopic, where the answers are counted.
    const QString topic = QStringLiteral("/edu/dsf/cmd/annotat/pic/") + BoardDesktop::W;
    const auto ask = [](qint64 taskId) {
        return QStringLiteral(R"({"type":"annotatPic","action":"ask","data":{"taskId":%1,"type":2}})")
            .arg(taskId)
            .toUtf8();
    };
    // Twenty asks, ids ending in 300 to 319, against a limit of 2: eighteen have to go without an
    // answer.
    for (int i = 0; i < 20; ++i)
        QVERIFY(env.broker.publish(topic, ask(1711600000300LL + i), false, 0));
    QTRY_COMPARE_WITH_TIMEOUT(withAction(*watch, kPicTopic, QStringLiteral("answer")).size(), 2, 10000);
    // The two that waited give up; their empty folders go with them.
    QTRY_VERIFY_WITH_TIMEOUT(window->desktopTransfers()->tcpHelpers().isEmpty(), 20000);
    // Comparing the whole list shows both that the abandoned folders are gone and that older ones
    // were left alone.
    QTRY_COMPARE(QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot), before);
    // An ask after them, from the same client, is taken again: those before it were all handled.
    QVERIFY(env.broker.publish(topic, ask(1711600000399LL), false, 0));
    QTRY_COMPARE_WITH_TIMEOUT(withAction(*watch, kPicTopic, QStringLiteral("answer")).size(), 3, 10000);
    // Together with the count of 3 this rules out a late answer to one of the eighteen: that would
    // have made the count too high or put another id last.
    QCOMPARE(withAction(*watch, kPicTopic, QStringLiteral("answer"))
                 .last()
                 .value(QStringLiteral("data"))
                 .toObject()
                 .value(QStringLiteral("taskId"))
                 .toVariant()
                 .toLongLong(),
             1711600000399LL);
    // Read while the 800 ms wait of this new receiver is still running: its folder exists from the
    // answer on, and the last check sees it removed again.
    QCOMPARE(QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), before.size() + 1);
    QTRY_VERIFY_WITH_TIMEOUT(window->desktopTransfers()->tcpHelpers().isEmpty(), 20000);
    QTRY_COMPARE(QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot), before);
}

// A desktop entry dropped from the board becomes a tile; a click tells the teacher it came from
// outside and runs nothing.
void TestAndroidTransfers::receivedEntryNeverRuns()
{
    QVERIFY(!dropText(kRoot + QStringLiteral("owned.desktop"), 14, 1));
    BaseItemView *tile = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((tile = tileNamed(QStringLiteral("owned.desktop"))), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(window->desktopTransfers()->tcpHelpers().isEmpty(), 15000);
    // The entry is stored as an ordinary file; what is refused is opening it, not receiving it.
    QVERIFY(QFileInfo(tile->getDesktopItemInfo()->getPath()).isFile());
    auto *view = qobject_cast<DesktopItemView *>(tile);
    QVERIFY(view);
    hideToasts();
    QTRY_VERIFY(tile->isVisible());
    // Set up before the click, so that a toast which appears and goes again is still recorded.
    ToastLog toasts(view->itemToast());
    // Sent to the window at the tile's mapped centre, so the click takes the same way through the
    // window as a real one.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, tile->mapTo(window, tile->rect().center()));
    QTRY_COMPARE(toasts.texts(), QStringList{QString::fromUtf8(ItemOpenRule::kFromPeer)});
    // The entry's Exec line would write this file, so its absence shows that the command did not
    // run.
    QVERIFY(!QFileInfo::exists(env.tmp.filePath(QStringLiteral("owned.txt"))));
}

void TestAndroidTransfers::apkInstalledThroughStream()
{
    watch->clear();
    // The Chinese folder and file names have to survive the command text, the JSON message and the
    // transfer; the board builds its package name from the file's base name.
    const QString apk = tmp.filePath(QStringLiteral("安装包/课堂助手.apk"));
    writeFile(apk, patternBytes(900000, 6));
    // The spy has to exist before the command, or an early success report would be missed.
    QSignalSpy installed(link, &MqttBusiness::signalInstallAnAppSuccess);
    window->onCopyData(DesktopWindow::kCopyDataId, (QStringLiteral("install:") + apk).toUtf8());
    QVERIFY(waitBoard(QStringLiteral("INSTALLED com.example.课堂助手")));
    QCOMPARE(readAll(storage + QStringLiteral("/.apk/课堂助手.apk")), readAll(apk));
    QTRY_COMPARE_WITH_TIMEOUT(withAction(*watch, kCmdTopic, QStringLiteral("install")).size(), 1, 10000);
    const QList<QJsonObject> asked = withAction(*watch, kCmdTopic, QStringLiteral("install"));
    const QJsonObject data = asked.first().value(QStringLiteral("data")).toObject();
    // The message carries the full local path, not just the file name.
    QCOMPARE(data.value(QStringLiteral("apkname")).toString(), apk);
    QCOMPARE(data.value(QStringLiteral("apksize")).toVariant().toLongLong(), 900000LL);
    QTRY_COMPARE_WITH_TIMEOUT(installed.size(), 1, 10000);
    // The success report has to name the task that the install message announced, which ties it to
    // this request.
    QCOMPARE(installed.at(0).at(0).toLongLong(), data.value(QStringLiteral("taskId")).toVariant().toLongLong());
    QTRY_VERIFY(window->desktopTransfers()->tcpHelpers().isEmpty());
    QVERIFY(toastText().isEmpty() || !window->desktopToast()->isVisible());
}

void TestAndroidTransfers::apkRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("toast");
    QTest::newRow("missing") << "没有.apk" << false << "安装文件不存在";
    QTest::newRow("wrong suffix") << "说明.txt" << true << "当前文件格式不支持安装";
}

void TestAndroidTransfers::apkRefused()
{
    QFETCH(QString, name);
    QFETCH(bool, create);
    QFETCH(QString, toast);
    watch->clear();
    const QString path = tmp.filePath(name);
    if (create)
        writeFile(path, "text");
    window->onCopyData(DesktopWindow::kCopyDataId, (QStringLiteral("install:") + path).toUtf8());
    // Each refusal has its own text and comes before anything is started, so no receiver exists
    // and no install message goes out.
    QCOMPARE(toastText(), toast);
    QVERIFY(window->desktopTransfers()->tcpHelpers().isEmpty());
    barrier(*watch);
    QVERIFY(withAction(*watch, kCmdTopic, QStringLiteral("install")).isEmpty());
}

void TestAndroidTransfers::cancelInterruptsBoard()
{
    // Slow enough that the teacher closes the window halfway.
    QVERIFY(board->send(QStringLiteral("transfer rate 600000")));
    watch->clear();
    QSignalSpy progress(link, &MqttBusiness::signalFileProgress);
    QVERIFY(!dropText(kRoot + QStringLiteral("大文件.bin"), 15, 6));
    QCOMPARE(window->desktopTransfers()->transferWindows().size(), 1);
    // The key is the task id as text. It is kept now because closing the window removes the entry,
    // and the board's lines below are matched with it.
    const QString taskId = window->desktopTransfers()->transferWindows().constBegin().key();
    // Waits for a report above 0, so that the close meets a stream that is already moving and not
    // one still being set up.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::any_of(progress.cbegin(), progress.cend(),
                    [&](const QList<QVariant> &r) { return r.at(0).toString() == taskId && r.at(2).toInt() > 0; }),
        15000);

    TransferProgressWindow *win = window->desktopTransfers()->transferWindows().value(taskId);
    if (auto *close = win->findChild<QPushButton *>(QStringLiteral("btnClose")))
        QTest::mouseClick(close, Qt::LeftButton);
    else
        win->on_btnClose_clicked(); // the window's form is not built yet
    QVERIFY(window->desktopTransfers()->transferWindows().isEmpty());
    // The drop point has to go with the task, or a point for an item that never arrives would stay
    // behind.
    QVERIFY(window->desktopTransfers()->dropPoints().isEmpty());

    // The board first confirms that the interrupt found a running task, then reports the task
    // itself as ended by it. A task that is no longer running is answered with "none", as in
    // cancelBeforeStreamStarts.
    QVERIFY(waitBoard(QStringLiteral("INTERRUPT ") + taskId + QStringLiteral(" stopped")));
    QVERIFY(waitBoard(QStringLiteral("TASK a2w ") + taskId + QStringLiteral(" interrupted")));
    QTRY_VERIFY_WITH_TIMEOUT(window->desktopTransfers()->tcpHelpers().isEmpty(), 10000);
    barrier(*watch);
    const QList<QJsonObject> stops = withAction(*watch, kCmdTopic, QStringLiteral("interrupt"));
    QCOMPARE(stops.size(), 1);
    // The id as a JSON string.
    QCOMPARE(stops.first().value(QStringLiteral("data")).toObject().value(QStringLiteral("taskid")),
             QJsonValue(taskId));
    QVERIFY(!tileNamed(QStringLiteral("大文件.bin")));
    // Nothing of it is left, under its name or as a part file.
    QDirIterator it(userDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        QVERIFY2(!it.next().contains(QStringLiteral("大文件")), qPrintable(it.filePath()));
    // No report of this task reached 100.
    for (const QList<QVariant> &r : qAsConst(progress))
        if (r.at(0).toString() == taskId)
            QVERIFY(r.at(2).toInt() < 100);
}

void TestAndroidTransfers::cancelBeforeStreamStarts()
{
    // The board cannot find the item and never connects: closing the window stops the task on
    // the board's side and the desktop stops waiting, its empty receive folder gone with it.
    watch->clear();
    QVERIFY(!dropText(kRoot + QStringLiteral("也不存在.txt"), 14, 0));
    QVERIFY(env.board->waitLine(
        [](const QString &l) { return l.startsWith(QLatin1String("TASK a2w ")) && l.contains(QLatin1String(" failed")); },
        15000));
    QCOMPARE(window->desktopTransfers()->tcpHelpers().size(), 1);
    const QString taskId = window->desktopTransfers()->transferWindows().constBegin().key();
    // Taken after the drop, so it already counts the empty folder made for this task; that is why
    // one fewer is expected after the close.
    const QStringList before = QDir(userDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    TransferProgressWindow *win = window->desktopTransfers()->transferWindows().value(taskId);
    if (auto *close = win->findChild<QPushButton *>(QStringLiteral("btnClose")))
        QTest::mouseClick(close, Qt::LeftButton);
    else
        win->on_btnClose_clicked(); // the window's form is not built yet
    // Not waited for: with no connection to wind down, the receiver has to be gone when the click
    // returns.
    QVERIFY(window->desktopTransfers()->tcpHelpers().isEmpty());
    QCOMPARE(QDir(userDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), before.size() - 1);
    QVERIFY(waitBoard(QStringLiteral("INTERRUPT ") + taskId + QStringLiteral(" none")));
    barrier(*watch);
    // The interrupt is sent although nothing was streaming, since the desktop was still waiting.
    // In twoItemsOfOneTask the stream had ended and none was sent.
    QCOMPARE(withAction(*watch, kCmdTopic, QStringLiteral("interrupt")).size(), 1);
}

void TestAndroidTransfers::boardReceivesWithProgress()
{
    // A copy to the Android side into a folder whose path holds a blank: the tree arrives whole,
    // the reports run from 0 up, and 100 comes once the stream has ended.
    const QString local = tmp.filePath(QStringLiteral("上传/单元 二"));
    writeFile(local + QStringLiteral("/讲义.txt"), patternBytes(400000, 7));
    writeFile(local + QStringLiteral("/子/b.txt"), "b");
    const qint64 taskId = 1711600000300LL;
    QSignalSpy progress(link, &MqttBusiness::signalFileProgress);
    // Lives on the test's stack, so it has to outlast the transfer; the test waits for the board's
    // "done" before it goes on.
    TcpServerHelper sender(taskId, TcpServerHelper::SendFolders, {local}, QString(), QString(), QString());
    // Nothing is sent until the board connects. The handler then passes the announced paths on to
    // the same helper.
    connect(&sender, &TcpServerHelper::signalClintConnect, this,
            [](TcpServerHelper *h, int, const QStringList &paths, const QString &) { h->sendFolders(paths); });
    QVERIFY(QDir().mkpath(storage + QStringLiteral("/收件 箱")));
    // Paced, so that reports come while the bytes move.
    QVERIFY(env.board->send(QStringLiteral("transfer rate 800000")));
    // The announced size is the sum of both files: 400000 bytes of 讲义.txt and 1 byte of b.txt.
    link->sendDataTransferW2a(3, 400001, kRoot + QStringLiteral("收件 箱/"), taskId);
    QVERIFY(waitBoard(QStringLiteral("TASK w2a %1 done").arg(taskId)));
    QCOMPARE(treeDigest(storage + QStringLiteral("/收件 箱/单元 二")), treeDigest(local));
    // Reads the spy afresh on each call and keeps only this task's percentages, so it can be used
    // inside a waiting check.
    const auto mine = [&] {
        QList<int> out;
        for (const QList<QVariant> &r : qAsConst(progress))
            if (r.at(0).toString() == QString::number(taskId))
                out << r.at(2).toInt();
        return out;
    };
    // The board's "done" line and the last report travel separately, so 100 may still be on its
    // way here.
    QTRY_VERIFY_WITH_TIMEOUT(!mine().isEmpty() && mine().constLast() == 100, 10000);
    const QList<int> seen = mine();
    QVERIFY(seen.first() < 100);
    QCOMPARE(seen.count(100), 1);
    // Equal neighbours are allowed; a percentage that falls back is not.
    QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
}

void TestAndroidTransfers::commandsWhileConnected()
{
    watch->clear();
    // Hands over the text the way a command from another process arrives, so parsing and handling
    // are tried together.
    auto send = [this](const QString &text) { window->onCopyData(DesktopWindow::kCopyDataId, text.toUtf8()); };
    send(QStringLiteral("openadir:") + kRoot + QStringLiteral("课件"));
    send(QStringLiteral("openafile:") + kRoot + QStringLiteral("两个/甲.txt"));
    send(QStringLiteral("open:7"));
    QVERIFY(!window->desktopToast()->isVisible() || toastText() != QStringLiteral("Android未连通"));
    barrier(*watch);
    const QList<QJsonObject> opens = withAction(*watch, kCmdTopic, QStringLiteral("open"));
    // The file manager made when the board came up takes both: the folder is listed, the file
    // opened on the board.
    FileManageWindow *files = window->androidWindows()->fileManager();
    QVERIFY(files);
    // Three commands but one "open" message: neither the folder nor open:7 publishes that action.
    QCOMPARE(opens.size(), 1);
    QCOMPARE(opens.first().value(QStringLiteral("data")).toObject().value(QStringLiteral("path")).toString(),
             kRoot + QStringLiteral("两个/甲.txt"));
    QTRY_VERIFY(files->isVisible());
    files->hide();

    // The same commands once the Android side is gone.
    PublicUtils::getInstance()->setAndroidConnected(false);
    for (const QString &text : {QStringLiteral("openadir:/storage/emulated/0/课件"),
                                QStringLiteral("openafile:/storage/emulated/0/a.txt"), QStringLiteral("open:7")}) {
        // Hidden before each command, so that the text and the visible toast belong to this
        // command and not to the one before.
        hideToasts();
        send(text);
        QCOMPARE(toastText(), QStringLiteral("Android未连通"));
        QVERIFY(window->desktopToast()->isVisible());
    }
}

void TestAndroidTransfers::fileManagerSendsToDesktop()
{
    // An entry sent from the file manager's menu becomes a tile of the signed-in desktop, once.
    QVERIFY(QDir().mkpath(storage + QStringLiteral("/送到桌面")));
    // Made before the folder is opened, so that the listing already contains it.
    FileManageWindow *files = window->androidWindows()->fileManager();
    QVERIFY(files);
    files->openAndroidPath(kRoot, QStringLiteral("dir"));
    QTRY_VERIFY_WITH_TIMEOUT(files->isVisible() && entryNamed(files, QStringLiteral("送到桌面")), 10000);
    // Matches by path and type, since a name alone could belong to a received copy. One trailing
    // slash is dropped, so the path counts the same with or without it.
    const auto tilesOfEntry = [this] {
        int n = 0;
        for (BaseItemView *tile : window->signedInTiles()) {
            const DesktopItemInfo *info = tile->getDesktopItemInfo();
            QString path = info->getPath();
            if (path.endsWith(QLatin1Char('/')))
                path.chop(1);
            if (path == kRoot + QStringLiteral("送到桌面") && info->getType() == LumoraEnum::AndroidFolder)
                ++n;
        }
        return n;
    };
    QCOMPARE(tilesOfEntry(), 0);
    // The labels are matched as the menu shows them, leading blanks included: first the submenu,
    // then the entry in it.
    const QStringList sendToDesktop{QStringLiteral("   发送到"), QStringLiteral("   禾朗学堂桌面")};
    chooseFromMenu(files, entryPoint(files, QStringLiteral("送到桌面")), sendToDesktop);
    QTRY_COMPARE(tilesOfEntry(), 1);
    chooseFromMenu(files, entryPoint(files, QStringLiteral("送到桌面")), sendToDesktop);
    QTRY_COMPARE(toastText(), QStringLiteral("此快捷方式已存在"));
    // Checked after the toast has appeared, so the second request has been handled and a duplicate
    // tile would be there to count.
    QCOMPARE(tilesOfEntry(), 1);
    files->hide();
}

// Supplies main() with the application object that the widgets need. The moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestAndroidTransfers)
#include "tst_androidtransfers.moc"
