/*
 * Checks the rules for ordering, naming and locating file entries, and the reading of dropped or
 * pasted text as a path. The tests are table-driven: a slot ending in _data fills rows, and Qt
 * Test runs the slot of the same name once per row. Sort rows are written as short text that
 * makeEntries turns into DirInfo objects with their sort keys set. The path tests make real files
 * in a temporary directory, because whether a path counts as local depends on what exists on disk.
 */
#include "core/DirInfo.h"
#include "core/LocalPathText.h"
#include "filemanager/FileEntryRules.h"

#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

using namespace FileEntryRules;

namespace {
// "name:type:size:time" entries, keys set as the listing reader sets them.
std::vector<std::unique_ptr<DirInfo>> makeEntries(const QStringList &rows)
{
    // The vector owns the entries; callers sort raw pointers into it, so it has to outlive the
    // list they build.
    std::vector<std::unique_ptr<DirInfo>> out;
    for (const QString &s : rows) {
        // "photos:dir:0:40" gives name photos, type dir, size 0 and time 40. A row needs all four
        // fields, and a name must not contain a colon.
        const QStringList f = s.split(QLatin1Char(':'));
        auto d = std::make_unique<DirInfo>(nullptr, f[0], f[1], f[2].toLongLong(), f[3].toLongLong(),
                                           kRootPath + f[0], QString());
        setSortKeys(d.get());
        out.push_back(std::move(d));
    }
    return out;
}
} // namespace

class TestEntryRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sortOrder_data();
    void sortOrder();
    void uniqueName_data();
    void uniqueName();
    void paths_data();
    void paths();
    void localOrAndroid_data();
    void localOrAndroid();
    void droppedUrls();
};

void TestEntryRules::sortOrder_data()
{
    QTest::addColumn<int>("sortType");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("expected");
    // One input serves several sort types. The folders have size 0, and each entry has its own
    // time, so name, size and time orders can be told apart.
    const QStringList mixed{"photos:dir:0:40", "b.txt:file:5:10", "Music:dir:0:30", "A.txt:file:3:20"};
    QTest::newRow("name: files first, case folded") << 0 << mixed << QStringList{"A.txt", "b.txt", "Music", "photos"};
    // A.txt has size 3 and b.txt 5. Both folders have size 0 and tie, so they stay in input order,
    // photos before Music.
    QTest::newRow("size: small file first, folders after")
        << 2 << mixed << QStringList{"A.txt", "b.txt", "photos", "Music"};
    // A file of size 0 gets no place ahead of folders: z and e.txt tie and keep their input order
    // after sizes 3 and 5.
    QTest::newRow("size: empty file among the folders")
        << 2 << QStringList{"z:dir:0:1", "e.txt:file:0:1", "s.txt:file:3:1", "l.txt:file:5:1"}
        << QStringList{"s.txt", "l.txt", "z", "e.txt"};
    QTest::newRow("time: older file first, then folders by time")
        << 1 << mixed << QStringList{"b.txt", "A.txt", "Music", "photos"};
    QTest::newRow("unknown type keeps the order") << 7 << mixed
                                                  << QStringList{"photos", "b.txt", "Music", "A.txt"};
    // '-' (U+002D) comes just before '.' (U+002E), so files first is not a strict grouping when
    // sorting by name.
    QTest::newRow("folder below '.' sorts before files")
        << 0 << QStringList{"a.txt:file:1:1", "-tmp:dir:0:1"} << QStringList{"-tmp", "a.txt"};
}

void TestEntryRules::sortOrder()
{
    QFETCH(int, sortType);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, expected);
    auto owned = makeEntries(entries);
    QList<DirInfo *> list;
    for (auto &d : owned)
        list << d.get();
    // Reorders the pointers in place; ownership stays with the vector above.
    sortDirInfos(sortType, list);
    QStringList names;
    for (DirInfo *d : list)
        names << d->getName();
    QCOMPARE(names, expected);
}

void TestEntryRules::uniqueName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << "新建文件夹" << QStringList{"a"} << "新建文件夹";
    QTest::newRow("second folder") << "新建文件夹" << QStringList{"新建文件夹"} << "新建文件夹 (2)";
    // Numbers already taken are skipped: " (2)" is in use, so the result is " (3)".
    QTest::newRow("third folder") << "新建文件夹" << QStringList{"新建文件夹", "新建文件夹 (2)"} << "新建文件夹 (3)";
    QTest::newRow("extension kept") << "b.txt" << QStringList{"a.txt", "b.txt"} << "b (2).txt";
    // The number goes in front of the dot even when nothing precedes it, and folder names such as
    // v1.0 are split the same way.
    QTest::newRow("dot file") << ".rc" << QStringList{".rc"} << " (2).rc";
    QTest::newRow("folder with a dot") << "v1.0" << QStringList{"v1.0"} << "v1 (2).0";
    // An empty name comes back empty although it is in the taken list, so callers can't count on a
    // free name here.
    QTest::newRow("empty") << "" << QStringList{""} << "";
}

void TestEntryRules::uniqueName()
{
    QFETCH(QString, name);
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);
    // The name is passed twice and counting starts at 2, so the first clash gives "b (2).txt", not
    // "b (1).txt".
    QCOMPARE(makeUniqueName(name, name, 2, taken), expected);
}

void TestEntryRules::paths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("parent");
    // The root's title has no trailing slash, while folders below it keep theirs. The parent
    // always ends in a slash, and a slash at the end of the input does not count as a level.
    QTest::newRow("root") << kRootPath << "内部储存" << "/storage/emulated/";
    QTest::newRow("sub-folder") << "/storage/emulated/0/a/b/" << "内部储存/a/b/" << "/storage/emulated/0/a/";
    QTest::newRow("file") << "/storage/emulated/0/课件/x.txt" << "内部储存/课件/x.txt" << "/storage/emulated/0/课件/";
    QTest::newRow("outside the root") << "/sdcard/x" << "/sdcard/x" << "/sdcard/";
}

void TestEntryRules::paths()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QFETCH(QString, parent);
    QCOMPARE(pathTitle(path), title);
    QCOMPARE(parentFolder(path), parent);
    // childPath puts exactly one slash between the parts, whether or not the folder already ends
    // in one. These two checks don't depend on the row.
    QCOMPARE(childPath(kRootPath, "新建文件夹"), QStringLiteral("/storage/emulated/0/新建文件夹"));
    QCOMPARE(childPath("/storage/emulated/0/a", "b"), QStringLiteral("/storage/emulated/0/a/b"));
}

void TestEntryRules::localOrAndroid_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("local");
    QTest::addColumn<QString>("android");
    QTest::newRow("local file") << "file://LOCAL/a b.txt" << true << "";
    QTest::newRow("local, percent-encoded") << "file://LOCAL/a%20b.txt" << true << "";
    // A file URL whose target isn't on this machine is no local path, and its slash-rooted path is
    // then offered as an Android one.
    QTest::newRow("local that does not exist") << "file://LOCAL/missing.txt" << false << "LOCAL/missing.txt";
    QTest::newRow("android path") << "file:///storage/emulated/0/x.txt" << false << "/storage/emulated/0/x.txt";
    QTest::newRow("android path with its own slash")
        << "file:////storage/emulated/0/x.txt" << false << "/storage/emulated/0/x.txt";
    QTest::newRow("windows path is not android") << "file:///C:/x.txt" << false << "";
    QTest::newRow("plain text") << "hello" << false << "";
}

void TestEntryRules::localOrAndroid()
{
    QTemporaryDir dir;
    // The file has to exist before localPath is asked; the space in its name lets the plain and
    // the %20 spelling both be tried.
    QFile f(dir.filePath("a b.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QFETCH(QString, text);
    QFETCH(bool, local);
    QFETCH(QString, android);
    // The rows are built before this directory exists, so they carry LOCAL as a placeholder,
    // filled in here for input and expectation alike.
    text.replace("LOCAL", dir.path());
    android.replace("LOCAL", dir.path());
    QCOMPARE(LocalPathText::localPath(text), local ? dir.filePath("a b.txt") : QString());
    QCOMPARE(LocalPathText::androidPath(text), android);
}

void TestEntryRules::droppedUrls()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("课件"));
    QMimeData urls;
    // Of the three URLs just the existing folder survives: "gone" is not on disk and the https one
    // is not a local file.
    urls.setUrls({QUrl::fromLocalFile(dir.filePath("课件")), QUrl::fromLocalFile(dir.filePath("gone")),
                  QUrl("https://example.invalid/x")});
    QCOMPARE(LocalPathText::localPaths(&urls), QStringList{dir.filePath("课件")});
    QMimeData text;
    // Without a URL list the text is read line by line, and a line that is no local file is
    // skipped without spoiling the others.
    text.setText(QUrl::fromLocalFile(dir.filePath("课件")).toString() + "\nhello");
    QCOMPARE(LocalPathText::localPaths(&text), QStringList{dir.filePath("课件")});
    QMimeData plain;
    plain.setText("hello");
    QVERIFY(LocalPathText::localPaths(&plain).isEmpty());
}

// Runs without a GUI application, so no widget may be created in these tests.
QTEST_GUILESS_MAIN(TestEntryRules)
#include "tst_entryrules.moc"
