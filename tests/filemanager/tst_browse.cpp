/*
 * Drives the file manager window with clicks, keys and menu choices, and checks three places: the
 * entries and tree it shows, the requests the board received, and the files in the board's
 * storage. Every case starts from the same storage, view mode and request mark, with a new window
 * that has already listed the root. Most actions travel to the board and back, so their results
 * are waited for, while plain comparisons mark what must hold at once. HOME points into the
 * temporary folder, which keeps shortcuts off the real desktop.
 */
#include "browse_rig.h"

#include "core/AndroidClipboardRecord.h"
#include "core/AppSettings.h"
#include "core/DesktopItemInfo.h"
#include "core/FileUtils.h"
#include "core/PublicUtils.h"
#include "core/ui/Toast.h"
#include "filemanager/FileManageWindow.h"
#include "filemanager/FileTree.h"
#include "filemanager/ItemDirFileIcon.h"
#include "filemanager/QMyListWidget.h"
#include "platform/ProgramRunner.h"
#include "support/LinkFixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {
// Has to equal FileManagerRig::Root, the path under which the board presents its storage folder.
const QString R = QStringLiteral("/storage/emulated/0/");
// Files come before folders, and each group runs in code point order: 照 (U+7167) stands before 课
// (U+8BFE).
const QStringList kRootByName{"a.txt", "b.txt", "说明.txt", "照片", "课件"};

// Null when the tree has no such node. Folders from a listing are looked up with a trailing "/", a
// folder just made in the window without one.
QTreeWidgetItem *treeNode(FileManageWindow *w, const QString &path)
{
    return w->folderTree()->findNode(path);
}
} // namespace

class TestBrowse : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void rootListedWhileHidden();
    void browseIntoFoldersAndBack();
    void treeClickOpensFolder();
    void searchAndItsHistory();
    void sortFromMenu();
    void renameTypedInPlace();
    void renameAfterDeleteHitsTheRightEntry();
    void listingWhileMenuIsUpDeletesNothing();
    void newFolderTwice();
    void deleteFolderTakesItsSubtree();
    void newFolderRenamedKeepsOneNode();
    void viewModeSwitchIsRemembered();
    void openFileSendsCmdOpen();
    void openAndroidPathShowsAfterListing();
    void copyPutsTheDesktopsRecord();
    void pasteMenuFollowsTheClipboard();
    void sendToDesktopTile();
    void sendToWindowsMakesSafeShortcuts();
    void sendToWindowsWithoutDesktopFolder_data();
    void sendToWindowsWithoutDesktopFolder();
    void hideOnAndroidOff();
    void maximizedWindowComesBackNormal();

private:
    // Typing and focus checks need the window to be active, not merely visible.
    void showAndWait();
    FileManagerRig rig;
    // Declared after the rig, so it is destroyed first, while the link it talks through still
    // exists.
    std::unique_ptr<FileManageWindow> win;
};

void TestBrowse::initTestCase()
{
    QVERIFY(rig.start());
    // The desktop folder of this run: $HOME/Desktop without user-dirs.dirs.
    qputenv("HOME", rig.tempPath("home").toUtf8());
    // Keeps the user's own user-dirs.dirs from redirecting the desktop folder to a real one.
    qputenv("XDG_CONFIG_HOME", rig.tempPath("home/.config").toUtf8());
    QVERIFY(QDir().mkpath(rig.tempPath("home/Desktop")));
}

// The order matters: the window asks for the root listing by itself, so storage, view mode and
// mark must be ready before it is made. Setting the mark first also lets that opening request be
// counted.
void TestBrowse::init()
{
    QVERIFY(rig.resetStorage());
    AppSettings::writeIniValue("fileBowers", "listType", "0");
    rig.markRequests();
    win = std::make_unique<FileManageWindow>();
    QTRY_COMPARE(entryNames(win.get()), kRootByName);
}

void TestBrowse::cleanup()
{
    win.reset();
}

void TestBrowse::showAndWait()
{
    win->showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    win->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(win.get()));
}

void TestBrowse::rootListedWhileHidden()
{
    QVERIFY(!win->isVisible());
    // The closing quote in the needle pins the exact path. A request for the 课件 folder has more
    // text after the root and does not match.
    QCOMPARE(rig.countRequests("dirinfo", {"\"get\"", "\"path\": \"" + R + "\""}), 1);
    // The root's folders enter the tree, and their own listings bring the next level.
    QTRY_VERIFY(treeNode(win.get(), R + "课件/"));
    QTRY_VERIFY(treeNode(win.get(), R + "课件/练习/"));
    QVERIFY(treeNode(win.get(), R + "照片/"));
    QCOMPARE(win->findChild<QLabel *>("tvPathTittle")->text(), QStringLiteral("内部储存"));
    showAndWait();
    QCOMPARE(entryNames(win.get()), kRootByName);
    QVERIFY(!win->findChild<QPushButton *>("btnPreStep")->isEnabled());
}

void TestBrowse::browseIntoFoldersAndBack()
{
    showAndWait();
    auto *back = win->findChild<QPushButton *>("btnPreStep");
    auto *forward = win->findChild<QPushButton *>("btnNextStep");
    auto *title = win->findChild<QLabel *>("tvPathTittle");

    doubleClickEntry(win.get(), "课件");
    QTRY_COMPARE(entryNames(win.get()), (QStringList{"第一课.txt", "练习"}));
    QCOMPARE(win->currentFolder(), R + "课件/");
    QCOMPARE(title->text(), QStringLiteral("内部储存/课件/"));
    // The next double click waits until the loading dialog has gone.
    QTRY_VERIFY(!win->loadingDialog());
    doubleClickEntry(win.get(), "练习");
    QTRY_COMPARE(win->currentFolder(), R + "课件/练习/");
    QTRY_VERIFY(entryNames(win.get()).isEmpty());
    QVERIFY(back->isEnabled());
    QVERIFY(!forward->isEnabled());

    QTest::mouseClick(back, Qt::LeftButton);
    QTRY_COMPARE(entryNames(win.get()), (QStringList{"第一课.txt", "练习"}));
    QTest::mouseClick(back, Qt::LeftButton);
    QTRY_COMPARE(entryNames(win.get()), kRootByName);
    QCOMPARE(title->text(), QStringLiteral("内部储存"));
    // Two steps back from 练习 reach the first listing, so nothing lies behind it, while both
    // visited folders lie ahead.
    QVERIFY(!back->isEnabled());
    QVERIFY(forward->isEnabled());
    QTest::mouseClick(forward, Qt::LeftButton);
    // Forward goes one step, to 课件, and not straight to the deepest folder visited.
    QTRY_COMPARE(win->currentFolder(), R + "课件/");
    QTRY_COMPARE(entryNames(win.get()), (QStringList{"第一课.txt", "练习"}));
    QVERIFY(win->tree()->selectedItems().contains(treeNode(win.get(), R + "课件/")));
}

void TestBrowse::treeClickOpensFolder()
{
    showAndWait();
    QTreeWidget *tree = win->tree();
    QTreeWidgetItem *photos = nullptr;
    QTRY_VERIFY((photos = treeNode(win.get(), R + "照片/")));
    // A node inside a collapsed branch has no visible rectangle, and the click below would have
    // nowhere to land.
    tree->expandAll();
    const QRect r = tree->visualItemRect(photos);
    QVERIFY(r.isValid());
    // Item rectangles are in viewport coordinates, and the viewport is the widget that receives
    // the tree's mouse events.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTRY_COMPARE(win->currentFolder(), R + "照片/");
    QTRY_VERIFY(entryNames(win.get()).isEmpty());
    QVERIFY(rig.waitRequest("dirinfo", {"\"get\"", R + "照片/"}));
}

void TestBrowse::searchAndItsHistory()
{
    showAndWait();
    auto *edit = win->findChild<QLineEdit *>("edtSearch");
    auto *search = win->findChild<QPushButton *>("btnSearch");
    typeText(edit, "第一");
    QTest::mouseClick(search, Qt::LeftButton);
    // The match lies in 课件 and not in the root, so the search reaches into subfolders.
    QTRY_COMPARE(entryNames(win.get()), QStringList{"第一课.txt"});
    QCOMPARE(win->mode(), QStringLiteral("search"));
    // The same text again asks nothing new.
    QTest::mouseClick(search, Qt::LeftButton);
    QTRY_VERIFY(!win->loadingDialog());
    QCOMPARE(rig.countRequests("dirinfo", {"\"search\"", "第一"}), 1);

    QTest::mouseClick(win->findChild<QPushButton *>("btnPreStep"), Qt::LeftButton);
    QTRY_COMPARE(entryNames(win.get()), kRootByName);
    QCOMPARE(win->mode(), QStringLiteral("show"));
    QVERIFY(edit->text().isEmpty());
    QTest::mouseClick(win->findChild<QPushButton *>("btnNextStep"), Qt::LeftButton);
    // Going forward brings back the results together with the text that was searched for.
    QTRY_COMPARE(entryNames(win.get()), QStringList{"第一课.txt"});
    QCOMPARE(edit->text(), QStringLiteral("第一"));

    // An empty box lists the folder again and is a step of its own.
    edit->clear();
    QTest::mouseClick(search, Qt::LeftButton);
    QTRY_COMPARE(entryNames(win.get()), kRootByName);
    QCOMPARE(win->mode(), QStringLiteral("show"));
    // The history is now root, search, root. One step back therefore lands on the search; had the
    // empty search not been recorded, it would land on the first root listing.
    QTest::mouseClick(win->findChild<QPushButton *>("btnPreStep"), Qt::LeftButton);
    QTRY_COMPARE(entryNames(win.get()), QStringList{"第一课.txt"});
}

void TestBrowse::sortFromMenu()
{
    showAndWait();
    // The labels carry their leading spaces because the menu's entries are written that way.
    chooseFromMenu(win.get(), emptyPoint(win.get()), {"   排序方式", "   文件大小"});
    // Sizes 3, 5 and 8 bytes give this order. The two folders are left out of the comparison,
    // since the test gives them no size.
    QTRY_COMPARE(entryNames(win.get()).mid(0, 3), (QStringList{"说明.txt", "b.txt", "a.txt"}));
    QCOMPARE(win->sortType(), 2);
    chooseFromMenu(win.get(), emptyPoint(win.get()), {"   排序方式", "   名称"});
    QTRY_COMPARE(entryNames(win.get()), kRootByName);
}

void TestBrowse::renameTypedInPlace()
{
    showAndWait();
    chooseFromMenu(win.get(), entryPoint(win.get(), "b.txt"), {"   重命名"});
    ItemDirFileIcon *b = entryNamed(win.get(), "b.txt");
    QVERIFY(b && b->isRenaming());
    QTRY_VERIFY(b->nameEdit()->hasFocus());
    typeText(b->nameEdit(), "c.txt");
    QTest::keyClick(b->nameEdit(), Qt::Key_Return);
    QVERIFY(b->isRenaming()); // Return alone keeps editing
    // Key_Enter is the keypad's key and Key_Return the main one; only the former ends the editing.
    QTest::keyClick(b->nameEdit(), Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!b->isRenaming());
    QTRY_VERIFY(QFile::exists(rig.storage() + "/c.txt"));
    QVERIFY(!QFile::exists(rig.storage() + "/b.txt"));
    // The same entry object is still in use and already carries the new path; no new listing was
    // needed.
    QCOMPARE(b->getFilePath(), R + "c.txt");

    // A name that is taken becomes "name (2)".
    chooseFromMenu(win.get(), entryPoint(win.get(), "c.txt"), {"   重命名"});
    QTRY_VERIFY(b->nameEdit()->hasFocus());
    typeText(b->nameEdit(), "a.txt");
    QTest::keyClick(b->nameEdit(), Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_VERIFY(QFile::exists(rig.storage() + "/a (2).txt"));
    // The number goes before the suffix, so a.txt becomes "a (2).txt", and the entry shows the
    // name really used.
    QCOMPARE(b->getFileName(), QStringLiteral("a (2).txt"));
    QVERIFY(QFile::exists(rig.storage() + "/a.txt"));
}

void TestBrowse::renameAfterDeleteHitsTheRightEntry()
{
    showAndWait();
    chooseFromMenu(win.get(), entryPoint(win.get(), "a.txt"), {"   删除"});
    QTRY_VERIFY(!QFile::exists(rig.storage() + "/a.txt"));
    // The remaining entries have moved up a row: b.txt went from 1 to 0 and 说明.txt from 2 to 1. A
    // row remembered from creation would now point at the wrong file.
    QCOMPARE(entryNames(win.get()), (QStringList{"b.txt", "说明.txt", "照片", "课件"}));
    // b.txt was made at row 1, where 说明.txt now stands.
    chooseFromMenu(win.get(), entryPoint(win.get(), "b.txt"), {"   重命名"});
    ItemDirFileIcon *b = entryNamed(win.get(), "b.txt");
    QTRY_VERIFY(b->nameEdit()->hasFocus());
    typeText(b->nameEdit(), "新.txt");
    QTest::keyClick(b->nameEdit(), Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_VERIFY(QFile::exists(rig.storage() + "/新.txt"));
    QVERIFY(QFile::exists(rig.storage() + "/说明.txt"));
    QVERIFY(rig.waitRequest("cmd", {"\"rename\"", "\"oldname\": \"b.txt\""}));
}

void TestBrowse::listingWhileMenuIsUpDeletesNothing()
{
    showAndWait();
    // Becomes null when the new listing destroys the old entry, which shows that the entry now
    // called a.txt is a different object.
    QPointer<ItemDirFileIcon> before = entryNamed(win.get(), "a.txt");
    chooseFromMenu(win.get(), entryPoint(win.get(), "a.txt"), {"   删除"}, [&] {
        // The folder is listed anew while the menu stands over one of its old entries.
        win->refreshAction();
        QTRY_VERIFY(before.isNull() && entryNamed(win.get(), "a.txt"));
    });
    QVERIFY(QFile::exists(rig.storage() + "/a.txt"));
    QCOMPARE(entryNames(win.get()), kRootByName);
    // Checks that no delete request went out at all, not only that the file survived.
    QCOMPARE(rig.countRequests("cmd", {"\"delete\""}), 0);
}

void TestBrowse::newFolderTwice()
{
    showAndWait();
    chooseFromMenu(win.get(), emptyPoint(win.get()), {"   新建文件夹"});
    ItemDirFileIcon *first = entryNamed(win.get(), "新建文件夹");
    QVERIFY(first);
    // The new entry is appended at the end instead of being sorted among the folders.
    QCOMPARE(entryNames(win.get()).last(), QStringLiteral("新建文件夹"));
    QVERIFY(first->isRenaming());
    QCOMPARE(first->getFilePath(), R + "新建文件夹");
    QVERIFY(treeNode(win.get(), R + "新建文件夹"));
    QTRY_VERIFY(QFileInfo(rig.storage() + "/新建文件夹").isDir());
    QTRY_VERIFY(first->nameEdit()->hasFocus());
    // Confirms the suggested name as it stands, which must not send a rename.
    QTest::keyClick(first->nameEdit(), Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!first->isRenaming());

    chooseFromMenu(win.get(), emptyPoint(win.get()), {"   新建文件夹"});
    QCOMPARE(entryNames(win.get()).last(), QStringLiteral("新建文件夹 (2)"));
    QTRY_VERIFY(QFileInfo(rig.storage() + "/新建文件夹 (2)").isDir());
    // Waiting for the second folder's request first gives a rename sent after the first folder
    // time to arrive, so the zero count below means something.
    QVERIFY(rig.waitRequest("cmd", {"\"new\"", "\"path\": \"" + R + "\"", "\"name\": \"新建文件夹 (2)\""}));
    // Leaving the name unchanged renamed nothing.
    QCOMPARE(rig.countRequests("cmd", {"\"rename\""}), 0);
}

void TestBrowse::deleteFolderTakesItsSubtree()
{
    showAndWait();
    // The nested node appears only after 课件 has been listed in turn. Without this wait, its
    // absence after the deletion would prove nothing.
    QTRY_VERIFY(treeNode(win.get(), R + "课件/练习/"));
    chooseFromMenu(win.get(), entryPoint(win.get(), "课件"), {"   删除"});
    QCOMPARE(entryNames(win.get()), (QStringList{"a.txt", "b.txt", "说明.txt", "照片"}));
    QVERIFY(!treeNode(win.get(), R + "课件/"));
    QVERIFY(!treeNode(win.get(), R + "课件/练习/"));
    QVERIFY(treeNode(win.get(), R + "照片/"));
    QTRY_VERIFY(!QFileInfo::exists(rig.storage() + "/课件"));
}

// A folder the teacher made is named without a trailing "/", the board's listings name it with
// one: the tree keeps one node for it through a rename, a visit and back, and its deletion.
void TestBrowse::newFolderRenamedKeepsOneNode()
{
    // Matches on the shown name and not on the path, so a folder held twice, once with and once
    // without a trailing "/", would give two results.
    const auto nodesNamed = [this](const QString &name) {
        QStringList paths;
        for (QTreeWidgetItem *n : win->folderTree()->nodes())
            if (n->text(0) == name)
                paths << FileTree::pathOf(n);
        return paths;
    };
    showAndWait();
    chooseFromMenu(win.get(), emptyPoint(win.get()), {"   新建文件夹"});
    ItemDirFileIcon *made = entryNamed(win.get(), "新建文件夹");
    QVERIFY(made);
    QTRY_VERIFY(QFileInfo(rig.storage() + "/新建文件夹").isDir());
    QTRY_VERIFY(made->nameEdit()->hasFocus());
    typeText(made->nameEdit(), "教案");
    QTest::keyClick(made->nameEdit(), Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_VERIFY(QFileInfo(rig.storage() + "/教案").isDir());
    QCOMPARE(nodesNamed("新建文件夹"), QStringList());
    QCOMPARE(nodesNamed("教案").size(), 1);

    doubleClickEntry(win.get(), "教案");
    // The path keeps the form without "/" that it got when the folder was made here.
    QTRY_COMPARE(win->currentFolder(), R + "教案");
    QTRY_VERIFY(!win->loadingDialog());
    QTest::mouseClick(win->findChild<QPushButton *>("btnPreStep"), Qt::LeftButton);
    // This is a fresh listing, so 教案 now stands in its sorted place, ahead of 照片, and no longer at
    // the end.
    QTRY_COMPARE(entryNames(win.get()), (QStringList{"a.txt", "b.txt", "说明.txt", "教案", "照片", "课件"}));
    QVERIFY(rig.waitRequest("dirinfo", {"\"get\"", "\"path\": \"" + R + "\""}));
    QTRY_VERIFY(!win->loadingDialog());
    QCOMPARE(nodesNamed("教案").size(), 1);

    chooseFromMenu(win.get(), entryPoint(win.get(), "教案"), {"   删除"});
    QTRY_VERIFY(!QFileInfo::exists(rig.storage() + "/教案"));
    QCOMPARE(nodesNamed("教案"), QStringList());
}

void TestBrowse::viewModeSwitchIsRemembered()
{
    showAndWait();
    auto *listButton = win->findChild<QPushButton *>("btnShowListType");
    auto *iconButton = win->findChild<QPushButton *>("btnShowIconType");
    // The button of the mode in use is the disabled one.
    QVERIFY(listButton->isEnabled());
    QVERIFY(!iconButton->isEnabled());
    QTest::mouseClick(listButton, Qt::LeftButton);
    // "1" is the list mode and "0" the icon mode, in the window as well as in the settings file.
    QCOMPARE(win->listType(), QStringLiteral("1"));
    QCOMPARE(win->entryView()->viewMode(), QListView::ListMode);
    QCOMPARE(entryNames(win.get()), kRootByName);
    QCOMPARE(entryNamed(win.get(), "课件")->listType(), QStringLiteral("1"));
    QString stored;
    AppSettings::readIniValue("fileBowers", "listType", stored);
    QCOMPARE(stored, QStringLiteral("1"));

    // A new window comes up in the stored mode.
    win = std::make_unique<FileManageWindow>();
    QCOMPARE(win->listType(), QStringLiteral("1"));
    QTRY_COMPARE(entryNames(win.get()), kRootByName);
    showAndWait();
    // Looked up again because the buttons found earlier were destroyed with the first window.
    QTest::mouseClick(win->findChild<QPushButton *>("btnShowIconType"), Qt::LeftButton);
    QCOMPARE(win->entryView()->viewMode(), QListView::IconMode);
    QCOMPARE(entryNames(win.get()), kRootByName);
    AppSettings::readIniValue("fileBowers", "listType", stored);
    QCOMPARE(stored, QStringLiteral("0"));
}

void TestBrowse::openFileSendsCmdOpen()
{
    showAndWait();
    doubleClickEntry(win.get(), "说明.txt");
    QVERIFY(rig.waitRequest("cmd", {"\"open\"", "\"path\": \"" + R + "说明.txt\""}));
    // Opening a file sends a command but leaves the window in its folder.
    QCOMPARE(win->currentFolder(), R);
    chooseFromMenu(win.get(), entryPoint(win.get(), "a.txt"), {"   打开"});
    QVERIFY(rig.waitRequest("cmd", {"\"open\"", R + "a.txt"}));
}

void TestBrowse::openAndroidPathShowsAfterListing()
{
    QVERIFY(!win->isVisible());
    win->openAndroidPath(R + "课件/", "dir");
    QTRY_VERIFY(win->isVisible());
    // Checked without waiting: the window shows itself only when the listing is in and the loading
    // dialog has gone.
    QVERIFY(!win->loadingDialog());
    QCOMPARE(win->currentFolder(), R + "课件/");
    QCOMPARE(entryNames(win.get()), (QStringList{"第一课.txt", "练习"}));

    win->hide();
    win->openAndroidPath(R + "a.txt", "file");
    QVERIFY(rig.waitRequest("cmd", {"\"open\"", R + "a.txt"}));
    // A file is opened on the board without bringing the window up, and the folder from the
    // previous call stays current.
    QVERIFY(!win->isVisible());
    QCOMPARE(win->currentFolder(), R + "课件/");
}

void TestBrowse::copyPutsTheDesktopsRecord()
{
    showAndWait();
    chooseFromMenu(win.get(), entryPoint(win.get(), "课件"), {"   复制"});
    const QMimeData *data = QApplication::clipboard()->mimeData();
    QVERIFY(data->hasFormat(AndroidClipboardRecord::kMimeType));
    const auto record = AndroidClipboardRecord::fromBytes(data->data(AndroidClipboardRecord::kMimeType));
    QVERIFY(record);
    // The folder's path keeps its trailing "/", while the name is given without it.
    QCOMPARE(record->path, R + "课件/");
    QCOMPARE(record->name, QStringLiteral("课件"));
    QCOMPARE(record->kind, QStringLiteral("dir"));
    // What the desktop's paste reads from it.
    std::unique_ptr<DesktopItemInfo> pasted(PublicUtils::pasteAndroidItem());
    QVERIFY(pasted);
    // Type 4 stands for a folder from the board; sendToDesktopTile shows 3 for a file.
    QCOMPARE(pasted->getType(), 4);
    QCOMPARE(pasted->getPath(), R + "课件/");
}

void TestBrowse::pasteMenuFollowsTheClipboard()
{
    showAndWait();
    auto pasteEnabled = [&](const QPoint &at) {
        bool enabled = false;
        // No entry carries the label "none", so the menu is put up without choosing anything and
        // its paste action can be read afterwards.
        chooseFromMenu(win.get(), at, {"none"});
        for (QAction *a : win->findChildren<QAction *>())
            if (a->text() == QStringLiteral("   粘贴"))
                enabled = a->isEnabled();
        return enabled;
    };
    QApplication::clipboard()->setText("hello");
    QVERIFY(!pasteEnabled(emptyPoint(win.get())));
    QApplication::clipboard()->setText("file:///home/x");
    QVERIFY(pasteEnabled(emptyPoint(win.get())));
    AndroidClipboardRecord rec{R + "a.txt", "a.txt", "file", {}};
    auto *mime = new QMimeData;
    mime->setData(AndroidClipboardRecord::kMimeType, rec.toBytes());
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(mime);
    QVERIFY(pasteEnabled(entryPoint(win.get(), "b.txt")));
    QVERIFY(pasteEnabled(emptyPoint(win.get())));
}

void TestBrowse::sendToDesktopTile()
{
    showAndWait();
    // Takes copies of the item's values during the signal, so the test keeps no pointer to the
    // item afterwards.
    struct Got
    {
        int type = -1, width = 0, height = 0;
        QString path;
    };
    QList<Got> got;
    connect(win.get(), &FileManageWindow::signalSendAndroidToLumoraDesktop, this, [&](DesktopItemInfo *info) {
        got.append({info->getType(), info->getWidth(), info->getHeight(), info->getPath()});
    });
    chooseFromMenu(win.get(), entryPoint(win.get(), "课件"), {"   发送到", "   禾朗学堂桌面"});
    chooseFromMenu(win.get(), entryPoint(win.get(), "a.txt"), {"   发送到", "   禾朗学堂桌面"});
    // Needs no waiting, since the lambda runs directly inside the emission, before the menu helper
    // returns.
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0].type, 4);
    QCOMPARE(got[0].path, R + "课件/");
    QCOMPARE(got[1].type, 3);
    QCOMPARE(got[1].width, 240);
    QCOMPARE(got[1].height, 255);
}

void TestBrowse::sendToWindowsMakesSafeShortcuts()
{
    // A name from the Android side with characters that would leave or break a file name here.
    const QString hostile = QStringLiteral("课\"表:*?.txt");
    writeFile(rig.storage() + "/" + hostile, "x");
    // The file was written after the window had listed the root, so it has to be listed again.
    chooseFromMenu(win.get(), emptyPoint(win.get()), {"   刷新"});
    QTRY_VERIFY(entryNamed(win.get(), hostile));
    const QString desktop = rig.tempPath("home/Desktop");
    const QStringList picturesBeside = QDir(QCoreApplication::applicationDirPath()).entryList({"*.ico"});
    for (int i = 0; i < 2; ++i)
        chooseFromMenu(win.get(), entryPoint(win.get(), hostile), {"   发送到", "   windows"});
    const QStringList links = QDir(desktop).entryList(QDir::Files, QDir::Name);
    // Each of the four characters " : * ? became "_". The second link gets " (2)" before .desktop
    // and sorts first, because a space comes before a dot; links[1] is therefore the one made
    // first.
    QCOMPARE(links, (QStringList{"课_表___.txt (2).desktop", "课_表___.txt.desktop"}));
    const auto entry = ProgramRunner::readDesktopEntry(desktop + "/" + links[1]);
    const QStringList exec = ProgramRunner::desktopExecArguments(entry.value("Exec"));
    QCOMPARE(exec.value(0), QCoreApplication::applicationFilePath());
    // Only the file's name is cleaned. The argument keeps the real path, quote and asterisk
    // included, and must be read back as one piece.
    QCOMPARE(exec.mid(1), QStringList{"openafile:" + R + hostile});
    // The icon's name adds a hash of the full path, so files whose cleaned names coincide still
    // differ. Both links point to the same path and so share one picture.
    const QString icon = entry.value("Icon");
    // The picture lies in the program's data folder, never beside the program.
    QCOMPARE(icon, FileUtils::shortcutIconFolder() +
                       QStringLiteral("/课_表___.txt_%1.ico").arg(PublicUtils::hashCode(R + hostile)));
    QVERIFY(QFileInfo(icon).isFile());
    QVERIFY(icon.startsWith(rig.tempPath("home") + "/"));
    QCOMPARE(QDir(QCoreApplication::applicationDirPath()).entryList({"*.ico"}), picturesBeside);
    QCOMPARE(ProgramRunner::readDesktopEntry(desktop + "/" + links[0]).value("Icon"), icon);
    QFile::remove(icon);
}

void TestBrowse::sendToWindowsWithoutDesktopFolder_data()
{
    QTest::addColumn<bool>("blocked"); // a file stands where the folder would go
    QTest::newRow("missing folder is made") << false;
    QTest::newRow("folder that cannot be made is named") << true;
}

void TestBrowse::sendToWindowsWithoutDesktopFolder()
{
    QFETCH(bool, blocked);
    const QString desktop = rig.tempPath("home/Desktop");
    // Removes links left by the case before as well, so the one made below gets no number.
    QVERIFY(QDir(desktop).removeRecursively());
    if (blocked)
        writeFile(desktop, "not a folder");
    showAndWait();
    const QStringList picturesBeside = QDir(QCoreApplication::applicationDirPath()).entryList({"*.ico"});
    chooseFromMenu(win.get(), entryPoint(win.get(), "说明.txt"), {"   发送到", "   windows"});
    if (blocked) {
        // The window makes its toast when it first has something to say.
        QTRY_VERIFY(win->toast());
        QCOMPARE(win->toast()->text(), QStringLiteral("无法创建桌面文件夹 ") + desktop);
        // The file in the way is left untouched by the failed attempt; the test itself removes it
        // so that the folder can be made again.
        QVERIFY(QFileInfo(desktop).isFile());
        QVERIFY(QFile::remove(desktop));
    } else {
        // No toast at all and a hidden one both mean that nothing was reported.
        QVERIFY(!win->toast() || !win->toast()->isVisible());
        QCOMPARE(QDir(desktop).entryList(QDir::Files), QStringList{"说明.txt.desktop"});
        QCOMPARE(ProgramRunner::desktopExecArguments(
                     ProgramRunner::readDesktopEntry(desktop + "/说明.txt.desktop").value("Exec"))
                     .mid(1),
                 QStringList{"openafile:" + R + "说明.txt"});
        QVERIFY(QDir(desktop).removeRecursively());
    }
    QCOMPARE(QDir(QCoreApplication::applicationDirPath()).entryList({"*.ico"}), picturesBeside);
    // Puts the desktop folder back for the next row and the cases that follow.
    QVERIFY(QDir().mkpath(desktop));
}

void TestBrowse::hideOnAndroidOff()
{
    showAndWait();
    doubleClickEntry(win.get(), "课件");
    // Called straight after the double click, without waiting for the listing. The answer is still
    // taken in while the window is hidden, and no loading dialog is left behind.
    win->hideOnAndroidOff();
    QVERIFY(!win->isVisible());
    QTRY_COMPARE(entryNames(win.get()), (QStringList{"第一课.txt", "练习"}));
    QVERIFY(!win->loadingDialog());
    // Everything stays for the next show.
    win->showWindow();
    QCOMPARE(win->currentFolder(), R + "课件/");
    // The step back to the root survived the hiding along with the folder.
    QVERIFY(win->findChild<QPushButton *>("btnPreStep")->isEnabled());
}

void TestBrowse::maximizedWindowComesBackNormal()
{
    showAndWait();
    const QSize normal = win->size();
    auto *maxButton = win->findChild<QPushButton *>("btnMaxFile");
    // The button shows its picture, never a glyph: maximise while normal, restore while maximised.
    const auto showsPicture = [maxButton](const char *name) {
        return maxButton->text().isEmpty() &&
               maxButton->styleSheet().contains(QStringLiteral("/res/image/%1.png").arg(QLatin1String(name)));
    };
    QVERIFY(showsPicture("btn_file_manage_max"));
    QTest::mouseClick(maxButton, Qt::LeftButton);
    QTRY_VERIFY(win->isMaximized());
    QVERIFY(showsPicture("btn_file_manage_normal"));
    // A style sheet that names a missing picture does not fail by itself, so the picture is loaded
    // here to prove that it exists.
    QVERIFY(!QPixmap(QStringLiteral(":/res/image/btn_file_manage_normal.png")).isNull());
    QTest::mouseClick(maxButton, Qt::LeftButton);
    QTRY_VERIFY(!win->isMaximized());
    QVERIFY(showsPicture("btn_file_manage_max"));
    QVERIFY(!QPixmap(QStringLiteral(":/res/image/btn_file_manage_max.png")).isNull());
    QTest::mouseClick(maxButton, Qt::LeftButton);
    QTRY_VERIFY(win->isMaximized());
    auto *page = win->findChild<QGroupBox *>("gbPage");
    // Maximised, the page fills the whole window; at normal size it is narrower, which is checked
    // at the end.
    QTRY_COMPARE(page->size(), win->size());
    win->hide();
    // The window was hidden while maximised, yet it must come back at the size it had before, with
    // the button's picture matching.
    win->showWindow();
    QTRY_VERIFY(!win->isMaximized());
    QTRY_COMPARE(win->size(), normal);
    QVERIFY(page->width() < normal.width());
    QVERIFY(showsPicture("btn_file_manage_max"));
}

QTEST_MAIN(TestBrowse)
#include "tst_browse.moc"
