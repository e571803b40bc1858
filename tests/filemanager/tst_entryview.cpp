/*
 * Drives a real FileManageWindow with made-up board listings, mouse clicks, drops and paste data,
 * and checks the entry view's order, widgets and signals. Before each test, and each data row,
 * init() opens a new window and feeds it the same four entries; cleanup() destroys it, so no test
 * sees another's changes. Signal spies stand where the rest of the program would act on a copy,
 * move or rename. The settings path and the local sample file live in one temporary directory set
 * up once at the start.
 */
#include "core/AppSettings.h"
#include "core/DirInfo.h"
#include "core/PublicUtils.h"
#include "filemanager/FileCommands.h"
#include "filemanager/FileEntryRules.h"
#include "filemanager/FileManageWindow.h"
#include "filemanager/ItemDirFileIcon.h"
#include "filemanager/QMyListWidget.h"
#include "core/AndroidClipboardRecord.h"
#include "tiles/DesktopItemMimeText.h"

#include <QApplication>
#include <QImage>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace {
// Ends in a slash, so names are appended to it directly.
const QString R = QStringLiteral("/storage/emulated/0/");

// Folders get size 0 and a path ending in a slash, whatever size is passed. The time is the same
// for all entries, so it can't decide an order.
QSharedPointer<DirInfo> entry(const QString &name, bool dir, qint64 size = 1)
{
    auto d = QSharedPointer<DirInfo>::create(nullptr, name, dir ? "dir" : "file", dir ? 0 : size, 1000,
                                             R + name + (dir ? "/" : ""), QString());
    FileEntryRules::setSortKeys(d.get());
    return d;
}

QStringList names(QMyListWidget *v)
{
    QStringList out;
    for (int i = 0; i < v->count(); ++i)
        out << (v->entryAt(i) ? v->entryAt(i)->getFileName() : QStringLiteral("<none>"));
    return out;
}

// The centre of the first entry with that name, in viewport coordinates. An unknown name gives the
// point (0, 0), so callers must pass a name that is listed.
QPoint pointOf(QMyListWidget *v, const QString &name)
{
    for (int i = 0; i < v->count(); ++i)
        if (v->entryAt(i) && v->entryAt(i)->getFileName() == name)
            return v->visualItemRect(v->item(i)).center();
    return {};
}
} // namespace

class TestEntryView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void namesOnTwoLines();
    void selectedRowShowsNoPath();
    void renameEndsOnFocusLoss();
    void drops_data();
    void drops();
    void pasteListingAppendsUnsorted();
    void longListingMakesWidgetsInView();
    void pasteSource_data();
    void pasteSource();

private:
    // Lives as long as the test object, which keeps localFile valid through all tests.
    QTemporaryDir tmp;
    QString localFile;
    std::unique_ptr<FileManageWindow> win;
};

void TestEntryView::initTestCase()
{
    QVERIFY(tmp.isValid());
    // Must come before the first window is made, so that settings are read and written in the
    // temporary directory and not in the user's own file.
    AppSettings::setSettingsFilePath(tmp.filePath("Lumora2.ini"));
    QVERIFY(!PublicUtils::getInstance()->getMqttBusiness());
    // The space and the Chinese characters make the drop and paste tests cover names that URLs may
    // encode.
    localFile = tmp.filePath("本地 文件.txt");
    QFile f(localFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

void TestEntryView::init()
{
    win = std::make_unique<FileManageWindow>();
    win->show();
    // Item rectangles and grabbed pictures need a window that is laid out and on screen.
    QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    // The listing arrives out of order and is expected sorted: files first, then 照片 before 课件,
    // since 照 (U+7167) has a lower code than 课 (U+8BFE).
    win->onAndoidDirInfos(R, {entry("课件", true), entry("a.txt", false, 3), entry("b.txt", false, 5),
                              entry("照片", true)});
    QCOMPARE(names(win->entryView()), (QStringList{"a.txt", "b.txt", "照片", "课件"}));
}

void TestEntryView::cleanup()
{
    win.reset();
}

void TestEntryView::namesOnTwoLines()
{
    ItemDirFileIcon *e = win->entryView()->entryAt(0);
    // A short name is padded with a newline, so the label holds two lines for any length of name.
    QVERIFY(e->nameLabel()->text().endsWith('\n'));
    QCOMPARE(e->nameLabel()->text(), QStringLiteral("a.txt\n"));
    // Six characters eight times plus ".txt" make 52, too long for two lines of the label.
    const QString longName = QString("很长的文件名").repeated(8) + ".txt";
    e->setElidedName(longName);
    const QStringList lines = e->nameLabel()->text().split('\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY(!lines[0].isEmpty());
    QVERIFY(lines[1].endsWith(QStringLiteral("…")));
    // The first line is an uncut start of the name; the ellipsis belongs to the second line.
    QVERIFY(longName.startsWith(lines[0]));
    // Widths depend on the font, so they are measured with the label's own one.
    const QFontMetrics fm(e->nameLabel()->font());
    QVERIFY(fm.horizontalAdvance(lines[0]) <= e->nameLabel()->width());
    QVERIFY(fm.horizontalAdvance(lines[1]) <= e->nameLabel()->width());
}

// A row's text is its board path, kept for drags; selected or not, only the entry widget shows.
void TestEntryView::selectedRowShowsNoPath()
{
    QMyListWidget *view = win->entryView();
    QListWidgetItem *row = view->item(0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(row).center());
    QTRY_VERIFY(row->isSelected());
    const QRect r = view->visualItemRect(row);
    // Taken with the row selected and its path set, as the reference. Clearing the text must not
    // change a pixel; if the path were painted behind the entry widget, the two pictures would
    // differ.
    const QImage shown = view->viewport()->grab(r).toImage();
    const QString path = row->text();
    row->setText(QString());
    QCOMPARE(view->viewport()->grab(r).toImage(), shown);
    // Put back because drags take the path from the row's text.
    row->setText(path);
    row->setSelected(false);
    QVERIFY(view->viewport()->grab(r).toImage() != shown); // the selection itself is drawn
}

void TestEntryView::renameEndsOnFocusLoss()
{
    // A line edit gets keyboard focus only in the active window, and the test depends on focus
    // moving.
    win->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(win.get()));
    ItemDirFileIcon *e = win->entryView()->entryAt(1);
    QSignalSpy renamed(e, &ItemDirFileIcon::signalSetNewName);
    // Any other widget that takes focus would do; it is used to pull focus away from the name
    // edit.
    auto *other = win->findChild<QLineEdit *>("edtSearch");

    struct Step
    {
        QString typed;
        bool sent;
    };
    // An empty name and the unchanged name end the rename silently; a new name is sent. The spy is
    // never cleared, so its size is a running total and the one step that sends has to stay last.
    for (const Step &s : {Step{"", false}, Step{"b.txt", false}, Step{"新名.txt", true}}) {
        e->setRenameMode(true);
        QTRY_VERIFY(e->nameEdit()->hasFocus());
        e->nameEdit()->setText(s.typed);
        other->setFocus();
        // No Enter key is involved: losing focus alone has to close the edit.
        QTRY_VERIFY(!e->isRenaming());
        QCOMPARE(renamed.size(), s.sent ? 1 : 0);
    }
    QCOMPARE(renamed.at(0).at(0).toInt(), 1);
    QCOMPARE(renamed.at(0).at(1).toString(), QStringLiteral("新名.txt"));
}

void TestEntryView::drops_data()
{
    QTest::addColumn<QString>("kind");   // url, text, tile, own
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("onto");   // an entry's name, or "" for empty space
    QTest::addColumn<QString>("copied"); // "src>dest" of signalCopyWinToAndroid, "" for none
    QTest::addColumn<QString>("moved");  // "src>dest" of signalMoveToAndroidDir
    QTest::addColumn<QStringList>("after");

    const QStringList same{"a.txt", "b.txt", "照片", "课件"};
    // The destination is the folder under the cursor, here R + "课件/". Dropped on a file or on
    // empty space, the same file is copied with an empty destination.
    QTest::newRow("local url on folder") << "url" << "LOCAL" << "课件" << "LOCAL>" + R + "课件/" << "" << same;
    QTest::newRow("local url on file") << "url" << "LOCAL" << "a.txt" << "LOCAL>" << "" << same;
    QTest::newRow("local text on empty space") << "text" << "file://LOCAL" << "" << "LOCAL>" << "" << same;
    QTest::newRow("missing local file") << "text" << "file:///no/such/file" << "" << "" << "" << same;
    // The tile text is split by bars: the first field, 1, lets the drop through and the fifth is
    // the path to copy. The next row changes that field to 2 and is refused.
    QTest::newRow("file tile on folder") << "tile" << "1|0|0|n|LOCAL|-1" << "照片" << "LOCAL>" + R + "照片/" << ""
                                         << same;
    QTest::newRow("other tile refused") << "tile" << "2|0|0|n|LOCAL|-1" << "照片" << "" << "" << same;
    // The same text as the accepted tile, but without the program's mark, so it counts as foreign
    // text and copies nothing.
    QTest::newRow("tile text from elsewhere") << "text" << "1|0|0|n|LOCAL|-1" << "照片" << "" << "" << same;
    QTest::newRow("plain text from elsewhere") << "text" << "hello" << "a.txt" << "" << "" << same;
    // An Android path alone does not make a drag the view's own; that takes the entry MIME type
    // set in the test.
    QTest::newRow("android path from elsewhere") << "text" << R + "a.txt" << "课件" << "" << "" << same;
    // A move into a folder takes the entry out of the view at once, without waiting for a new
    // listing.
    QTest::newRow("own entry on folder") << "own" << "a.txt" << "课件" << "" << R + "a.txt>" + R + "课件/"
                                         << QStringList{"b.txt", "照片", "课件"};
    // On a file the drop just reorders: 照片 takes the place of a.txt, which shifts down, and no
    // signal is sent.
    QTest::newRow("own entry on file") << "own" << "照片" << "a.txt" << "" << ""
                                       << QStringList{"照片", "a.txt", "b.txt", "课件"};
    // Dropped past the entries, a.txt goes to the end of the list, again with no signal.
    QTest::newRow("own entry on empty space") << "own" << "a.txt" << "" << "" << ""
                                              << QStringList{"b.txt", "照片", "课件", "a.txt"};
    QTest::newRow("own entry on itself") << "own" << "b.txt" << "b.txt" << "" << "" << same;
}

void TestEntryView::drops()
{
    QFETCH(QString, kind);
    QFETCH(QString, payload);
    QFETCH(QString, onto);
    QFETCH(QString, copied);
    QFETCH(QString, moved);
    QFETCH(QStringList, after);
    // The sample file's path is not known when the rows are built, so it is filled in here, both
    // in the payload and in the expected copy.
    payload.replace("LOCAL", localFile);
    copied.replace("LOCAL", localFile);

    QMyListWidget *v = win->entryView();
    QSignalSpy copies(v, &QMyListWidget::signalCopyWinToAndroid);
    QSignalSpy moves(v, &QMyListWidget::signalMoveToAndroidDir);
    QMimeData mime;
    if (kind == "url") {
        mime.setUrls({QUrl::fromLocalFile(payload)});
    } else if (kind == "tile") {
        // A drag of the program's own desktop: the text, the picture and the program's mark.
        mime.setText(payload);
        mime.setImageData(QImage(4, 4, QImage::Format_ARGB32));
        // This mark is what sets the row apart from the same text dropped from elsewhere.
        DesktopItemMimeText::markOwn(&mime);
    } else if (kind == "own") {
        // What a drag of this view carries; the press picks the entry as a mouse does.
        ItemDirFileIcon *e = v->entryAt(names(v).indexOf(payload));
        QTest::mousePress(e, Qt::LeftButton, Qt::NoModifier, QPoint(e->width() / 2, e->height() / 4));
        // Releasing at the same point ends the press without starting a real drag, which would run
        // its own event loop.
        QTest::mouseRelease(e, Qt::LeftButton, Qt::NoModifier, QPoint(e->width() / 2, e->height() / 4));
        mime.setText(e->getFilePath());
        mime.setData(QMyListWidget::kEntryMimeType, e->getFilePath().toUtf8());
    } else {
        mime.setText(payload);
    }
    // Three pixels in from the bottom right corner, which four entries leave empty.
    const QPoint at = onto.isEmpty() ? QPoint(v->viewport()->width() - 3, v->viewport()->height() - 3)
                                     : pointOf(v, onto);
    // Events go straight to the viewport. The drop is sent even when the enter was refused, so the
    // drop handling has to turn down unwanted data on its own.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v->viewport(), &drop);

    // One drop gives at most one copy and one move; the arguments are read just when a signal is
    // expected, as the spy is empty otherwise.
    QCOMPARE(copies.size(), copied.isEmpty() ? 0 : 1);
    if (!copied.isEmpty())
        QCOMPARE(copies.at(0).at(0).toString() + ">" + copies.at(0).at(1).toString(), copied);
    QCOMPARE(moves.size(), moved.isEmpty() ? 0 : 1);
    if (!moved.isEmpty())
        QCOMPARE(moves.at(0).at(0).toString() + ">" + moves.at(0).at(1).toString(), moved);
    QCOMPARE(names(v), after);
    // An own entry is accepted on entering, even in the rows where the drop then changes nothing.
    QCOMPARE(enter.isAccepted(), !copied.isEmpty() || kind == "own");
    // An entry moved inside the view can be dragged and renamed again.
    for (int i = 0; i < v->count(); ++i)
        QCOMPARE(v->item(i)->text(), v->entryAt(i)->getFilePath());
}

void TestEntryView::pasteListingAppendsUnsorted()
{
    // Pasted entries are added at the end in the order given: 0.txt stays last, although sorting
    // by name would put it first.
    win->onAndoidPaste(1, R, {entry("z.txt", false), entry("新目录", true), entry("0.txt", false)});
    QCOMPARE(names(win->entryView()), (QStringList{"a.txt", "b.txt", "照片", "课件", "z.txt", "新目录", "0.txt"}));
    // This listing is for 课件/, not the folder on show, so the count stays at 4 + 3 = 7.
    win->onAndoidPaste(2, R + "课件/", {entry("x.txt", false)});
    QCOMPARE(win->entryView()->count(), 7);
}

void TestEntryView::longListingMakesWidgetsInView()
{
    QList<QSharedPointer<DirInfo>> many;
    // Padding to four digits makes name order equal number order, so row i holds 文件 followed by i,
    // such as 文件0007.txt in row 7.
    for (int i = 0; i < 2000; ++i)
        many << entry(QStringLiteral("文件%1.txt").arg(i, 4, 10, QLatin1Char('0')), false);
    win->onAndoidDirInfos(R, many);
    QMyListWidget *v = win->entryView();
    // The new listing replaces the four entries from init(); appended, they would make 2004.
    QCOMPARE(v->count(), 2000);
    // Counts the rows that have a widget, using itemWidget, which just looks one up.
    auto made = [v] {
        int n = 0;
        for (int i = 0; i < v->count(); ++i)
            n += v->itemWidget(v->item(i)) ? 1 : 0;
        return n;
    };
    QVERIFY(v->itemWidget(v->item(0)));
    QVERIFY(made() < 2000);
    QVERIFY(!v->itemWidget(v->item(1999)));
    // entryInfo answers for a row that has no widget yet, so the data doesn't depend on scrolling.
    QCOMPARE(v->entryInfo(1999)->getName(), QStringLiteral("文件1999.txt"));
    // Scrolling brings the rows it shows to life, with their names.
    v->scrollToBottom();
    // Retried for a while, since the widget may appear only once events have run after the scroll.
    QTRY_VERIFY(v->itemWidget(v->item(1999)));
    QCOMPARE(qobject_cast<ItemDirFileIcon *>(v->itemWidget(v->item(1999)))->getFileName(),
             QStringLiteral("文件1999.txt"));
    // A switch of the view keeps every entry in its place, made or not.
    QTest::mouseClick(win->findChild<QPushButton *>("btnShowListType"), Qt::LeftButton);
    QCOMPARE(v->count(), 2000);
    // The first, a middle and the last row are sampled to catch entries lost or shifted by the
    // switch.
    for (int i : {0, 1000, 1999})
        QCOMPARE(v->entryInfo(i)->getName(), QStringLiteral("文件%1.txt").arg(i, 4, 10, QLatin1Char('0')));
}

void TestEntryView::pasteSource_data()
{
    QTest::addColumn<QString>("kind"); // record or text
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("android");
    // A record names a board path directly. In the other rows the text has to be a file URL: an
    // existing local file fills localPath, a board path fills androidPath.
    QTest::newRow("desktop's record") << "record" << R + "课件/" << "" << R + "课件/";
    QTest::newRow("local file url") << "text" << "file://LOCAL" << "LOCAL" << "";
    QTest::newRow("android path url") << "text" << "file://" + R + "a.txt" << "" << R + "a.txt";
    // A drive letter path that isn't on disk is not taken for a board path, so both results stay
    // empty.
    QTest::newRow("missing local file") << "text" << "file:///C:/x.txt" << "" << "";
    QTest::newRow("plain text") << "text" << "C:/x.txt" << "" << "";
}

void TestEntryView::pasteSource()
{
    QFETCH(QString, kind);
    QFETCH(QString, payload);
    QFETCH(QString, local);
    QFETCH(QString, android);
    const QString url = QUrl::fromLocalFile(localFile).toString();
    payload.replace("file://LOCAL", url);
    local.replace("LOCAL", localFile);
    QMimeData mime;
    if (kind == "record")
        mime.setData(AndroidClipboardRecord::kMimeType, AndroidClipboardRecord{payload, "课件", "dir", {}}.toBytes());
    else
        mime.setText(payload);
    // Called without the window: the source is worked out from the MIME data alone.
    const FileCommands::PasteSource src = FileCommands::pasteSource(&mime);
    QCOMPARE(src.localPath, local);
    QCOMPARE(src.androidPath, android);
}

// Starts a full QApplication, which the widgets here need.
QTEST_MAIN(TestEntryView)
#include "tst_entryview.moc"
