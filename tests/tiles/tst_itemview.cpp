/*
 * Checks how a desktop tile reacts to being opened, clicked and dragged, and how it shows its
 * badges, red dot and two-line name. initTestCase builds one temp folder of programs, desktop
 * entries, documents and received files for the tests to read. init then swaps the opener and the
 * drag runner for recorders, so opening a tile appends a line to calls and a drag raises a
 * counter, and cleanup puts the defaults back. dispatch compares those lines, the toast and the
 * click signal with one row of dispatch_data.
 */
#include "core/AppSettings.h"
#include "core/DesktopItemInfo.h"
#include "core/ui/Toast.h"
#include "tiles/DesktopItemView.h"
#include "tiles/ItemOpenRule.h"
#include "tiles/TwoLineName.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Delivers the event straight to the widget and returns once it has been handled, so the caller
// can check geometry and calls on its next line. The widget need not be shown for this.
void send(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // The global position is worked out at the moment of sending. After a press has moved the view
    // from 100 to 110, the same local point 120 maps to 230 within the page instead of 220.
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

} // namespace

// Qt Test finds the private slots by itself. A slot ending in _data fills the table for the slot
// of the same name, and init and cleanup run around each row, not just around each function.
class TestItemView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void dispatch_data();
    void dispatch();
    void clickOpensOnce();
    void dragOpensNothing();
    void badges_data();
    void badges();
    void redDot();
    void nameSplitFits();
    void nameSplit_data();
    void nameSplit();
    void nameOnTile();

private:
    // One folder serves all the tests and is removed along with this object, so a test that
    // changed a file in it would affect those that run later.
    QTemporaryDir dir;
    // What the recording opener was asked to do, in order, one "verb:argument" string per call.
    QStringList calls;
    int drags = 0;
    QString file(const QString &relative) const { return dir.filePath(relative); }
};

void TestItemView::initTestCase()
{
    // QSignalSpy stores signal arguments as QVariant, so the pointer type has to be known to the
    // meta-type system before dispatch reads it back.
    qRegisterMetaType<DesktopItemInfo *>();
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("My Tools")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Lessons")));
    // The program path is quoted because "My Tools" holds a blank. arg() fills only %1; %U is no
    // numbered marker and stays in the entry as it is.
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nExec=\"%1\" %U\n");
    const QList<QPair<QString, QByteArray>> files = {
        {QStringLiteral("My Tools/run.EXE"), QByteArray()},
        {QStringLiteral("notes.txt"), QByteArray()},
        {QStringLiteral("Board.desktop"), entry.arg(file(QStringLiteral("My Tools/run.EXE"))).toUtf8()},
        {QStringLiteral("Gone.desktop"), entry.arg(file(QStringLiteral("gone/tool"))).toUtf8()},
    };
    for (const auto &f : files) {
        // The file is closed, and its content flushed, when out leaves the scope at the end of
        // each pass, so the tiles find complete files later.
        QFile out(file(f.first));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(f.second);
    }
    // Only an executable file is a program; the same file without the mode bits is a document.
    QFile program(file(QStringLiteral("My Tools/run.EXE")));
    // The bit is added to the present permissions, which keeps the file readable and writable as
    // it was.
    QVERIFY(program.setPermissions(program.permissions() | QFile::ExeOwner));

    // What arrived from a peer lands below the data root: a receive folder of the teacher's.
    AppSettings::setSettingsFilePath(file(QStringLiteral("Lumora2.ini")));
    // The data root is the whole temp folder, so notes.txt and Board.desktop lie below it as well
    // and must still open. Lying below the root is therefore not enough to be refused; the folders
    // in the received path make the difference.
    AppSettings::writeIniValue(QStringLiteral("Setting"), QStringLiteral("dataRoot"), dir.path());
    const QString received = QStringLiteral("禾朗学堂/老师_t01/2026-12-27-00-09-04/");
    QVERIFY(QDir(dir.path()).mkpath(received));
    const QList<QPair<QString, QByteArray>> peerFiles = {
        {received + QStringLiteral("owned.desktop"), entry.arg(file(QStringLiteral("My Tools/run.EXE"))).toUtf8()},
        {received + QStringLiteral("page.desktop"),
         "[Desktop Entry]\nType=Link\nURL=" + QUrl::fromLocalFile(file(QStringLiteral("notes.txt"))).toEncoded() + "\n"},
        {received + QStringLiteral("tool"), QByteArray("#!/bin/sh\nid > owned.txt\n")},
        {received + QStringLiteral("讲义.txt"), QByteArray("notes")},
    };
    for (const auto &f : peerFiles) {
        QFile out(file(f.first));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(f.second);
    }
    // With the mode bit set this file counts as a program in its own right, so its row in
    // dispatch_data tests where the file lies and not whether it could run.
    QFile tool(file(received + QStringLiteral("tool")));
    QVERIFY(tool.setPermissions(tool.permissions() | QFile::ExeOwner));
    // QFile::link takes the target first and the link name second. The link sits outside the
    // receive folder, so the view has to look at the target to refuse it.
    QVERIFY(QFile::link(file(received + QStringLiteral("owned.desktop")), file(QStringLiteral("Linked.desktop"))));
}

void TestItemView::init()
{
    // The same test object serves every row, so lines left from the row before would show up in
    // the next comparison.
    calls.clear();
    drags = 0;
    DesktopItemView::Opener o;
    o.startProgram = [this](const QString &p) { calls << QStringLiteral("start:") + p; };
    o.activateWindow = [this](const QString &e) { calls << QStringLiteral("activate:") + e; };
    o.openDocument = [this](const QString &p) { calls << QStringLiteral("open:") + p; };
    // The toast is recorded only as present or not: a non-null pointer gives the trailing 1 in
    // "android:com.example.camera:1".
    o.startAndroidApp = [this](const QRect &, QObject *toast, const QString &pkg) {
        calls << QStringLiteral("android:%1:%2").arg(pkg).arg(toast != nullptr);
    };
    o.openResource = [this](const QRect &, QObject *toast, int type) {
        calls << QStringLiteral("resource:%1:%2").arg(type).arg(toast != nullptr);
    };
    DesktopItemView::setOpener(o);
    BaseItemView::setDragRunner([this](QDrag *) { ++drags; });
}

void TestItemView::cleanup()
{
    // The opener and the runner are static and the lambdas hold this test object, so they must not
    // stay installed after the test.
    DesktopItemView::setOpener(DesktopItemView::defaultOpener());
    BaseItemView::setDragRunner({});
}

void TestItemView::dispatch_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path"); // relative to the temp folder when it does not start with "/"
    QTest::addColumn<QStringList>("expectedCalls");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<bool>("clicked");

    const QStringList none;
    // %1 stands for the full path of the tile and is filled in by dispatch. The program is started
    // first, then its window is activated by the bare file name, without the folder.
    QTest::newRow("program with blanks") << 0 << "run"
                                         << "My Tools/run.EXE" << QStringList{"start:%1", "activate:run.EXE"} << ""
                                         << false;
    // The entry file itself is what gets started, while the window name comes from its Exec line:
    // Board.desktop is started and run.EXE is activated.
    QTest::newRow("desktop entry") << 0 << "Board"
                                   << "Board.desktop" << QStringList{"start:%1", "activate:run.EXE"} << "" << false;
    // The entry exists but the program its Exec line names does not, so the view must read the
    // entry before it starts anything.
    QTest::newRow("desktop entry of a removed program") << 0 << "Gone"
                                                        << "Gone.desktop" << none << "该应用未安装" << false;
    QTest::newRow("document") << 1 << "notes.txt"
                              << "notes.txt" << QStringList{"open:%1"} << "" << false;
    // A folder opens like a document although the tile has type 0, the same type as the programs
    // above.
    QTest::newRow("folder") << 0 << "Lessons"
                            << "Lessons" << QStringList{"open:%1"} << "" << false;
    QTest::newRow("missing program") << 0 << "tool"
                                     << "gone/tool.EXE" << none << "该应用未安装" << false;
    QTest::newRow("missing file") << 1 << "a.txt"
                                  << "gone/a.txt" << none << "该文件已不存在" << false;
    // This row and the one before share type 1 and a path that does not exist. Only the suffix
    // differs, so the wording must come from the name or path: "a.txt" is reported as a file,
    // "Lessons" as a folder.
    QTest::newRow("missing folder") << 1 << "Lessons"
                                    << "gone/Lessons" << none << "该目录已不存在" << false;
    QTest::newRow("android app") << 2 << "Camera"
                                 << "/com.example.camera" << QStringList{"android:com.example.camera:1"} << "" << false;
    QTest::newRow("resource centre") << 6 << "资源中心"
                                     << "/资源中心" << QStringList{"resource:6:1"} << "" << false;
    QTest::newRow("my computer") << 9 << "我的电脑"
                                 << "/我的电脑" << QStringList{"resource:9:1"} << "" << false;
    QTest::newRow("recycle bin") << 10 << "回收站"
                                 << "/回收站" << QStringList{"resource:10:1"} << "" << false;
    // Only what the teacher put there runs: received entries and programs are refused, even
    // through a link from elsewhere; a received document still opens.
    const QString received = QStringLiteral("禾朗学堂/老师_t01/2026-12-27-00-09-04/");
    // Taken from the rule itself, so a change of its wording does not break these rows.
    const QString refused = QString::fromUtf8(ItemOpenRule::kFromPeer);
    QTest::newRow("received desktop entry") << 1 << "owned.desktop" << received + "owned.desktop" << none << refused
                                            << false;
    QTest::newRow("received link entry") << 1 << "page.desktop" << received + "page.desktop" << none << refused
                                         << false;
    QTest::newRow("received executable") << 1 << "tool" << received + "tool" << none << refused << false;
    // Type 0 must not be a way round the rule: the same entry is refused as type 0 and as type 1.
    QTest::newRow("received entry as an app link") << 0 << "owned" << received + "owned.desktop" << none << refused
                                                   << false;
    QTest::newRow("link to a received entry") << 1 << "Linked.desktop"
                                              << "Linked.desktop" << none << refused << false;
    QTest::newRow("received document") << 1 << "讲义.txt" << received + "讲义.txt" << QStringList{"open:%1"} << ""
                                       << false;
    // These types start nothing through the opener. The view emits signalItemClicked and leaves
    // the rest to whoever is connected.
    for (int type : {3, 4, 5, 7, 8, 11, 19, 20, 21})
        QTest::addRow("window opens %d", type) << type << "x"
                                               << "/x" << none << "" << true;
    // The path names an existing document, so an empty result comes from the type and not from a
    // missing file.
    for (int type : {12, 13, 14, 15, 16, 17, 18, 22, 40})
        QTest::addRow("nothing for %d", type) << type << "x.txt"
                                              << "notes.txt" << none << "" << false;
}

void TestItemView::dispatch()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(QStringList, expectedCalls);
    QFETCH(QString, toast);
    QFETCH(bool, clicked);
    // A leading "/" marks a path to be passed on without it and without the temp folder:
    // "/com.example.camera" becomes "com.example.camera", while "notes.txt" becomes the full path
    // in the temp folder.
    const QString fullPath = path.startsWith(QLatin1Char('/')) ? path.mid(1) : file(path);
    // The view works with the address of info, as the signal check below shows, so info is
    // declared first and outlives the view.
    DesktopItemInfo info;
    info.setType(type);
    info.setName(name);
    info.setPath(fullPath);
    DesktopItemView view(nullptr, &info);
    QSignalSpy spy(&view, &DesktopItemView::signalItemClicked);
    view.openItem();
    QStringList expected;
    // Only lines with a marker go through arg(), which warns when there is none to replace.
    // "activate:run.EXE" is therefore taken over unchanged.
    for (const QString &c : qAsConst(expectedCalls))
        expected << (c.contains(QLatin1String("%1")) ? c.arg(fullPath) : c);
    QCOMPARE(calls, expected);
    // The view is never shown here, so the toast has to become visible independently of it.
    QCOMPARE(view.itemToast()->isVisible(), !toast.isEmpty());
    if (!toast.isEmpty())
        QCOMPARE(view.itemToast()->text(), toast);
    QCOMPARE(spy.count(), clicked ? 1 : 0);
    // The signal must carry the very object the tile was built with, not a copy, hence the
    // comparison of addresses.
    if (clicked)
        QCOMPARE(spy.at(0).at(0).value<DesktopItemInfo *>(), &info);
}

void TestItemView::clickOpensOnce()
{
    DesktopItemInfo info;
    info.setType(1);
    info.setName(QStringLiteral("notes.txt"));
    info.setPath(file(QStringLiteral("notes.txt")));
    QWidget page;
    DesktopItemView view(&page, &info);
    // The geometry is relative to page, which gives the pressed and released rectangles below
    // fixed numbers.
    view.setGeometry(100, 100, 240, 255);
    send(&view, QEvent::MouseButtonPress, QPoint(120, 120), Qt::LeftButton, Qt::LeftButton);
    // Pressed: shrunk by 10 design pixels on every side.
    QCOMPARE(view.geometry(), QRect(110, 110, 220, 235));
    // Nothing may open on the press, because it could still turn into a drag.
    QVERIFY(calls.isEmpty());
    send(&view, QEvent::MouseButtonRelease, QPoint(120, 120), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(calls, QStringList{QStringLiteral("open:") + info.getPath()});
    QCOMPARE(view.geometry(), QRect(100, 100, 240, 255));
    QCOMPARE(drags, 0);

    // A release of another button opens nothing.
    send(&view, QEvent::MouseButtonRelease, QPoint(120, 120), Qt::RightButton, Qt::NoButton);
    // The count is still 1 from the left click, so the right button added no second call.
    QCOMPARE(calls.size(), 1);
}

void TestItemView::dragOpensNothing()
{
    DesktopItemInfo info;
    info.setType(1);
    info.setName(QStringLiteral("notes.txt"));
    info.setPath(file(QStringLiteral("notes.txt")));
    QWidget page;
    DesktopItemView view(&page, &info);
    view.setGeometry(100, 100, 240, 255);
    const int d = QApplication::startDragDistance();
    send(&view, QEvent::MouseButtonPress, QPoint(120, 120), Qt::LeftButton, Qt::LeftButton);
    // From x = 120 to 121 + d is d + 1 pixels, just past the start distance; with d = 10 the
    // pointer ends at 131. Move events carry no button of their own, so the held one is given only
    // in the buttons argument.
    send(&view, QEvent::MouseMove, QPoint(121 + d, 120), Qt::NoButton, Qt::LeftButton);
    // The tile is back at full size as soon as the drag has run, before the release arrives.
    QCOMPARE(view.geometry(), QRect(100, 100, 240, 255));
    QCOMPARE(drags, 1);
    // The release that ends a drag must neither open the item nor change the geometry again.
    send(&view, QEvent::MouseButtonRelease, QPoint(121 + d, 120), Qt::LeftButton, Qt::NoButton);
    QVERIFY(calls.isEmpty());
    QCOMPARE(view.geometry(), QRect(100, 100, 240, 255));
}

void TestItemView::badges_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("link");
    QTest::addColumn<bool>("android");
    QTest::newRow("link") << 0 << true << false;
    QTest::newRow("desktop file") << 1 << false << false;
    QTest::newRow("android app") << 2 << false << true;
    QTest::newRow("android file") << 3 << false << true;
    QTest::newRow("android folder") << 4 << false << true;
    QTest::newRow("cloud disk") << 5 << false << false;
}

void TestItemView::badges()
{
    QFETCH(int, type);
    QFETCH(bool, link);
    QFETCH(bool, android);
    DesktopItemInfo info;
    info.setType(type);
    DesktopItemView view(nullptr, &info);
    // The view is never shown, so isVisible() would be false for both labels. isVisibleTo() tells
    // whether a label would appear if the view were shown.
    QCOMPARE(view.findChild<QLabel *>(QStringLiteral("tlItemLink"))->isVisibleTo(&view), link);
    QCOMPARE(view.findChild<QLabel *>(QStringLiteral("tlItemAndroid"))->isVisibleTo(&view), android);
}

void TestItemView::redDot()
{
    DesktopItemInfo info;
    info.setType(5);
    DesktopItemView view(nullptr, &info);
    view.show();
    // The checks below use isVisible(), which needs the view itself on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto *dot = view.findChild<QLabel *>(QStringLiteral("lbRedDot"));
    QVERIFY(!dot->isVisible());
    view.setRedDotVisible(true);
    QVERIFY(dot->isVisible());
    view.resize(120, 127);
    // The dot may be placed only after the resize has been processed, so the check is repeated
    // while events run. The resize must also leave the dot switched on.
    QTRY_COMPARE(dot->geometry(), QRect(87, 7, 15, 15));
    QVERIFY(dot->isVisible());
    QVERIFY(view.isRedDotVisible());
    view.setRedDotVisible(false);
    QVERIFY(!dot->isVisible());
}

void TestItemView::nameSplitFits()
{
    QFont font;
    font.setPixelSize(28);
    const QFontMetrics fm(font);
    // Limits are given as multiples of the measured width of M, so the expected splits do not
    // depend on which font is installed.
    const int m = fm.horizontalAdvance(QLatin1Char('M'));
    // Exactly the limit stays on line 1; one more character starts line 2.
    QCOMPARE(TwoLineName::split(QStringLiteral("MMMMM"), fm, 5 * m, 28), QStringLiteral("MMMMM\n"));
    QCOMPARE(TwoLineName::split(QStringLiteral("MMMMMM"), fm, 5 * m, 28), QStringLiteral("MMMMM\nM"));
    // Blanks count half the pixel size, whatever the font says.
    QCOMPARE(TwoLineName::split(QString(12, QLatin1Char(' ')), fm, 140, 28),
             QString(10, QLatin1Char(' ')) + QLatin1Char('\n') + QString(2, QLatin1Char(' ')));
    // Once a character does not fit, everything after it goes to line 2, narrow or not.
    QCOMPARE(TwoLineName::split(QStringLiteral("MMMMMMii"), fm, 5 * m + 1, 28), QStringLiteral("MMMMM\nMii"));
}

void TestItemView::nameSplit_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("short") << "资源中心";
    QTest::newRow("long latin") << "A very long file name for the lesson.pptx";
    QTest::newRow("long chinese") << "二年级数学第三单元教学课件与练习题汇总版本";
    QTest::newRow("very long") << QString(60, QChar(0x6587));
}

void TestItemView::nameSplit()
{
    QFETCH(QString, name);
    QFont font;
    font.setPixelSize(28);
    const QFontMetrics fm(font);
    const int limit = 220;
    const QString text = TwoLineName::split(name, fm, limit, 28);
    const QStringList lines = text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    // A blank counts half the pixel size.
    auto width = [&fm](QChar c) { return c == QLatin1Char(' ') ? 14 : fm.horizontalAdvance(c); };
    int w = 0;
    for (const QChar c : lines.at(0))
        w += width(c);
    QVERIFY(w <= limit);
    if (lines.at(0).size() < name.size())
        QVERIFY(w + width(name.at(lines.at(0).size())) > limit);
    QVERIFY(fm.horizontalAdvance(lines.at(1)) <= limit);
    const QString rest = name.mid(lines.at(0).size());
    if (fm.horizontalAdvance(rest) > limit)
        QVERIFY(lines.at(1).endsWith(QChar(0x2026)));
    else
        QCOMPARE(lines.at(1), rest);
}

void TestItemView::nameOnTile()
{
    DesktopItemInfo info;
    info.setType(9);
    info.setName(QStringLiteral("我的电脑"));
    DesktopItemView view(nullptr, &info);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The text is polled because it may be set only after the tile has its size. The trailing line
    // break is the empty second line.
    QTRY_COMPARE(view.nameText(), QStringLiteral("我的电脑\n"));
}

QTEST_MAIN(TestItemView)
#include "tst_itemview.moc"
