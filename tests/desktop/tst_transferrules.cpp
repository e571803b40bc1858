/*
 * Checks path decisions of the desktop's transfers by calling static functions directly: the
 * folder a received picture gets, whether a path lies inside the receive folder, why a file may
 * not be installed, and whether an archive belongs to a folder. Most cases are tables of input and
 * expected answer. The picture and install tests touch real files below one temporary folder, the
 * other two compare paths as text.
 */
#include "desktop/DesktopSync.h"
#include "desktop/DesktopTransfers.h"
#include "support/LinkFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

// The rules of the desktop's transfers that need no peer: where pictures go, which received
// paths may become tiles, which files may be sent for installing.
class TestTransferRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pictureFolders_data();
    void pictureFolders();
    void picturesOfOneSecondApart();
    void insideReceiveFolder_data();
    void insideReceiveFolder();
    void installRefusals_data();
    void installRefusals();
    void archiveOfFolder_data();
    void archiveOfFolder();

private:
    // Shared by all tests and rows and removed with the test object, so each test has to keep to
    // names of its own below it.
    QTemporaryDir tmp;
};

void TestTransferRules::pictureFolders_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("relative");
    QTest::newRow("annotation") << 0 << "批注/2026-03-01-08-05-09";
    QTest::newRow("screenshot") << 1 << "截屏/2026-03-01-08-05-09";
    QTest::newRow("sign-in") << 2 << "签到/2026-03-01-08-05-09";
    // An unknown type is not refused: its picture folder goes straight under the user's folder,
    // without a level for the kind.
    QTest::newRow("other type: no kind") << 7 << "2026-03-01-08-05-09";
    QTest::newRow("negative type") << -1 << "2026-03-01-08-05-09";
}

void TestTransferRules::pictureFolders()
{
    QFETCH(int, type);
    QFETCH(QString, relative);
    // The row's tag gives each row its own user folder. The last two rows expect the same relative
    // path, so in a shared folder the second would find it taken and get "-2" appended.
    const QString user = tmp.filePath(QStringLiteral("pictures-%1").arg(QTest::currentDataTag()));
    // Single digits show the zero padding: 8:05:09 has to become 08-05-09.
    const QDateTime now(QDate(2026, 3, 1), QTime(8, 5, 9));
    const QString folder = DesktopTransfers::makePictureFolder(user, DesktopTransfers::pictureKind(type), now);
    QCOMPARE(folder, user + QLatin1Char('/') + relative);
    // The function creates the folder as well as naming it.
    QVERIFY(QFileInfo(folder).isDir());
}

void TestTransferRules::picturesOfOneSecondApart()
{
    const QString user = tmp.filePath(QStringLiteral("same-second"));
    const QDateTime now(QDate(2026, 3, 1), QTime(8, 5, 9));
    QStringList folders;
    // The same time is passed three times, so only the folders already on disk can keep the
    // results apart. Numbering starts at 2, as the first folder has no suffix.
    for (int i = 0; i < 3; ++i)
        folders << DesktopTransfers::makePictureFolder(user, QStringLiteral("截屏"), now);
    const QString base = user + QStringLiteral("/截屏/2026-03-01-08-05-09");
    QCOMPARE(folders, (QStringList{base, base + QStringLiteral("-2"), base + QStringLiteral("-3")}));
}

void TestTransferRules::insideReceiveFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("inside");
    QTest::newRow("file in it") << "/d/u/2026/a.txt"
                                << "/d/u/2026" << true;
    QTest::newRow("deeper") << "/d/u/2026/课件/a.txt"
                            << "/d/u/2026" << true;
    // Backslashes count as separators, so a path written the Windows way is matched against a
    // folder written with slashes.
    QTest::newRow("backslashes") << "C:\\d\\u\\2026\\b.txt"
                                 << "C:/d/u/2026" << true;
    // Only what lies below the folder is inside; the folder itself is not, with or without a
    // closing slash.
    QTest::newRow("folder itself") << "/d/u/2026"
                                   << "/d/u/2026" << false;
    QTest::newRow("folder with slash") << "/d/u/2026/"
                                       << "/d/u/2026" << false;
    // A bare prefix comparison would accept this path, since "/d/u/2026-2" starts with
    // "/d/u/2026"; the match has to end at a separator.
    QTest::newRow("sibling with same prefix") << "/d/u/2026-2/a.txt"
                                              << "/d/u/2026" << false;
    // The ".." has to be resolved before comparing: the path really means /d/u/x.txt.
    QTest::newRow("climbs out") << "/d/u/2026/../x.txt"
                                << "/d/u/2026" << false;
    QTest::newRow("elsewhere") << "/home/t/.bashrc"
                               << "/d/u/2026" << false;
    // Without a receive folder nothing is inside, so an unset folder does not let every path
    // through.
    QTest::newRow("no folder") << "/d/u/2026/a.txt"
                               << "" << false;
    QTest::newRow("no path") << ""
                             << "/d/u/2026" << false;
}

void TestTransferRules::insideReceiveFolder()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(bool, inside);
    QCOMPARE(DesktopTransfers::liesInside(path, folder), inside);
}

void TestTransferRules::installRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("refusal");
    // An empty refusal means that the file may be sent. The suffix is compared without regard to
    // case.
    QTest::newRow("apk") << "课堂.apk" << true << "";
    QTest::newRow("upper-case suffix") << "GAME.APK" << true << "";
    QTest::newRow("missing apk") << "gone.apk" << false << "安装文件不存在";
    // The closing slash tells the test to make a folder. Something exists under that name, yet it
    // is refused as missing because it is not a file.
    QTest::newRow("folder named apk") << "dir.apk/" << true << "安装文件不存在";
    QTest::newRow("other suffix") << "notes.txt" << true << "当前文件格式不支持安装";
    // Only the last suffix counts, here "zip".
    QTest::newRow("apk inside the name") << "a.apk.zip" << true << "当前文件格式不支持安装";
    // The suffix is judged before existence: a missing file of another type gets the format
    // message.
    QTest::newRow("missing, other suffix") << "gone.exe" << false << "当前文件格式不支持安装";
}

void TestTransferRules::installRefusals()
{
    QFETCH(QString, name);
    QFETCH(bool, create);
    QFETCH(QString, refusal);
    QString path = tmp.filePath(QStringLiteral("apk/") + name);
    if (create) {
        if (path.endsWith(QLatin1Char('/')))
            QVERIFY(QDir().mkpath(path));
        else
            writeFile(path, "PK");
    }
    // The slash was only a mark for the test. Left in place, the path would no longer end in
    // ".apk" and the row would test something else.
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    QCOMPARE(DesktopTransfers::installRefusal(path), refusal);
}

// A finished upload belongs to the tile whose folder the archive was packed from: the archive's
// name is the folder's whole name, in the folder's parent.
void TestTransferRules::archiveOfFolder_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("belongs");
    QTest::newRow("its own") << "/u/2026-03-04-05-06-08.tar.gz" << "/u/2026-03-04-05-06-08" << true;
    // These are the names makePictureFolder() gives to pictures of one second. A match on the
    // beginning of the name would hand the later archive to the earlier tile.
    QTest::newRow("a later folder of the same second") << "/u/2026-03-04-05-06-08-2.tar.gz"
                                                        << "/u/2026-03-04-05-06-08" << false;
    QTest::newRow("the earlier folder's archive") << "/u/2026-03-04-05-06-08.tar.gz"
                                                  << "/u/2026-03-04-05-06-08-2" << false;
    QTest::newRow("same name elsewhere") << "/v/2026-03-04-05-06-08.tar.gz" << "/u/2026-03-04-05-06-08" << false;
    QTest::newRow("not an archive") << "/u/2026-03-04-05-06-08" << "/u/2026-03-04-05-06-08" << false;
    // Simply appending ".tar.gz" to "/u/" would give this very path, so a folder without a name
    // needs its own refusal.
    QTest::newRow("no folder") << "/u/.tar.gz" << "/u/" << false;
}

void TestTransferRules::archiveOfFolder()
{
    QFETCH(QString, archive);
    QFETCH(QString, folder);
    QFETCH(bool, belongs);
    QCOMPARE(DesktopSync::isArchiveOfFolder(archive, folder), belongs);
}

// No widgets are shown, so a core application is enough.
QTEST_GUILESS_MAIN(TestTransferRules)
#include "tst_transferrules.moc"
