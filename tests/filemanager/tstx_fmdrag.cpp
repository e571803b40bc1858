/*
 * Drives a file manager window with real pointer input from xdotool and checks what a drop does to
 * the listing. A fresh window with the same three entries is shown before each test. A test looks
 * up screen positions by entry name, runs the pointer between them, then polls the names shown and
 * the signals emitted. Dropping a file on a folder must announce the move and take the row away,
 * while dropping a folder on a file must only change the order.
 */
#include "core/AppSettings.h"
#include "core/DirInfo.h"
#include "filemanager/FileEntryRules.h"
#include "filemanager/FileManageWindow.h"
#include "filemanager/ItemDirFileIcon.h"
#include "filemanager/QMyListWidget.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString R = QStringLiteral("/storage/emulated/0/");

// A folder's path ends in a slash and a file's does not: "课件" becomes R + "课件/", the exact target
// the folder test expects in the signal.
QSharedPointer<DirInfo> entry(const QString &name, bool dir)
{
    auto d = QSharedPointer<DirInfo>::create(nullptr, name, dir ? "dir" : "file", dir ? 0 : 10, 1000,
                                             R + name + (dir ? "/" : ""), QString());
    FileEntryRules::setSortKeys(d.get());
    return d;
}
} // namespace

// Entries dragged with a real pointer on an X display, the way a teacher drags them.
class TestFileManagerDrag : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void entryOntoFolderIsCopiedThere();
    void entryOntoFileMovesInFront();

private:
    QStringList names() const;
    QPoint globalCentre(const QString &name) const;
    void drag(const QPoint &from, const QPoint &to);

    QTemporaryDir tmp;
    std::unique_ptr<FileManageWindow> win;
};

void TestFileManagerDrag::initTestCase()
{
    // A skip raised here skips the whole class, so no test runs against a pointer that cannot
    // move.
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
    QVERIFY(tmp.isValid());
    AppSettings::setSettingsFilePath(tmp.filePath("Lumora2.ini"));
}

void TestFileManagerDrag::init()
{
    win = std::make_unique<FileManageWindow>();
    win->onAndoidDirInfos(R, {entry("课件", true), entry("a.txt", false), entry("b.txt", false)});
    win->showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    // The folder goes in first but is shown last. The second test relies on this order, since it
    // drags the folder up to the front.
    QCOMPARE(names(), (QStringList{"a.txt", "b.txt", "课件"}));
}

void TestFileManagerDrag::cleanup()
{
    win.reset();
}

QStringList TestFileManagerDrag::names() const
{
    QStringList out;
    QMyListWidget *v = win->entryView();
    for (int i = 0; i < v->count(); ++i)
        out << v->entryInfo(i)->getName();
    return out;
}

// Item rectangles are in viewport coordinates, so the viewport does the mapping. An unknown name
// gives (0, 0), which a drag would take for the corner of the screen.
QPoint TestFileManagerDrag::globalCentre(const QString &name) const
{
    QMyListWidget *v = win->entryView();
    for (int i = 0; i < v->count(); ++i)
        if (v->entryInfo(i)->getName() == name)
            return v->viewport()->mapToGlobal(v->visualItemRect(v->item(i)).center());
    return {};
}

// Puts the whole gesture into one xdotool command line. The process is polled with a QTRY macro,
// which keeps the event loop running, so the window can handle the pointer events while xdotool is
// still sending them.
void TestFileManagerDrag::drag(const QPoint &from, const QPoint &to)
{
    auto moveTo = [](const QPoint &p) {
        return QStringList{"mousemove", QString::number(p.x()), QString::number(p.y()), "sleep", "0.15"};
    };
    QStringList args = moveTo(from);
    args << "mousedown" << "1" << "sleep" << "0.2";
    // Eight even steps make the press look like a drag. From x = 100 to x = 180 they stop at 110,
    // 120 and so on, and the last lands exactly on the target.
    for (int i = 1; i <= 8; ++i)
        args << moveTo(from + (to - from) * i / 8);
    args << "mouseup" << "1";
    auto *p = new QProcess(this);
    p->start("xdotool", args);
    QTRY_COMPARE_WITH_TIMEOUT(p->state(), QProcess::NotRunning, 15000);
    QCOMPARE(p->exitCode(), 0);
}

void TestFileManagerDrag::entryOntoFolderIsCopiedThere()
{
    QSignalSpy moved(win->entryView(), &QMyListWidget::signalMoveToAndroidDir);
    drag(globalCentre("a.txt"), globalCentre("课件"));
    QTRY_COMPARE(moved.size(), 1);
    QCOMPARE(moved.at(0).at(0).toString(), R + "a.txt");
    QCOMPARE(moved.at(0).at(1).toString(), R + "课件/");
    QTRY_COMPARE(names(), (QStringList{"b.txt", "课件"}));
}

void TestFileManagerDrag::entryOntoFileMovesInFront()
{
    QSignalSpy moved(win->entryView(), &QMyListWidget::signalMoveToAndroidDir);
    QSignalSpy copied(win->entryView(), &QMyListWidget::signalCopyWinToAndroid);
    drag(globalCentre("课件"), globalCentre("a.txt"));
    QTRY_COMPARE(names(), (QStringList{"课件", "a.txt", "b.txt"}));
    // Checked after the new order has appeared, so the drop has been handled by then and zero
    // means no transfer was announced.
    QCOMPARE(moved.size(), 0);
    QCOMPARE(copied.size(), 0);
}

QTEST_MAIN(TestFileManagerDrag)
#include "tstx_fmdrag.moc"
