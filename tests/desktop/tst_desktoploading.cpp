/*
 * Writes rows and settings straight into the local store, lets the window load them through
 * onSyncSuccess, and checks the tiles, pages and appearance that result. Saving is tested the
 * other way round, by calling onSettingDialogClose and reading the store. Each test gets a new
 * user name and a new window, and the user must be signed in and the store open before the window
 * is built. The path rule is a static function and is tested with table rows alone.
 */
#include "core/AppSettings.h"
#include "core/DataBase.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "core/SettingInfo.h"
#include "desktop/DesktopLoader.h"
#include "desktop/DesktopSync.h"
#include "desktop/DesktopWindow.h"
#include "support/LinkFixture.h"
#include "tiles/WelcomeFontTables.h"
#include "tiles/BaseItemView.h"
#include "tiles/LumoraEnum.h"

#include <QFile>
#include <QImage>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// One id for all tests; it is the key under which rows and settings are stored and read back.
const QString kUuid = QStringLiteral("uuid-loading");

// Filled by position in the tables below, so the order of the fields must stay as it is.
struct Row {
    int type;
    int x;
    int y;
    int width;
    int height;
    int page;
};
} // namespace
// Lets a Row travel through the test table as a QVariant. The macro specialises a Qt template and
// so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Row)

// Loading a signed-in teacher's desktop from the local store, as the sync chain ends: stored rows
// checked before they become tiles, the appearance settings and their saving.
class TestDesktopLoading : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void storedRowsChecked_data();
    void storedRowsChecked();
    void filePathsFollowThisPc_data();
    void filePathsFollowThisPc();
    void customBackgroundMovesToUserFolder();
    void welcomeIndexesClamped();
    void settingsSavedOnClose();
    void firstSettingsRowWithoutChoice();

private:
    void storeRow(const Row &r, qint64 id);
    QTemporaryDir dir;
    DesktopWindow *window = nullptr;
};

void TestDesktopLoading::initTestCase()
{
    QVERIFY(dir.isValid());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("xdg")).toUtf8());
    // Nothing listens on the gateway: the window's usage report fails quietly.
    writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), refusingTcpPort()},
                       {QStringLiteral("Setting/dataRoot"), dir.filePath(QStringLiteral("data"))},
                       {QStringLiteral("Cloud/gatewayBase"),
                        QStringLiteral("https://%1:%2/gateway").arg(QLatin1String(kRefusingHost)).arg(refusingTcpPort())}});
    DataBase::getInstance()->setFolder(dir.path());
}

void TestDesktopLoading::init()
{
    // Counts up so that each test signs in under a fresh user name, loading1, loading2 and so on,
    // and finds no rows of the test before it.
    static int run = 0;
    // As the sign-in page stores the teacher before it reports success.
    PublicUtils::getInstance()->setUserInfo(QStringLiteral("tok"), kUuid, QStringLiteral("王老师"),
                                            QStringLiteral("loading%1").arg(++run), QStringLiteral("pw"), QString(),
                                            QString(), QString(), QString(), false);
    // Comes after setUserInfo and before the window, which expects an open store.
    QVERIFY(DataBase::getInstance()->ensureOpen());
    window = new DesktopWindow;
}

void TestDesktopLoading::cleanup()
{
    // The window goes first, while the store is open and the user still signed in, in case its
    // teardown needs either.
    delete window;
    window = nullptr;
    DataBase::getInstance()->closeDatabases();
    PublicUtils::getInstance()->clearUserInfo();
}

void TestDesktopLoading::storeRow(const Row &r, qint64 id)
{
    // The id also goes into the name and the path, so two rows with different ids do not collide.
    // A failed insert marks the test as failed but returns from this helper alone.
    DesktopItemInfo info;
    info.setType(r.type);
    info.setX(r.x);
    info.setY(r.y);
    info.setWidth(r.width);
    info.setHeight(r.height);
    info.setPage(r.page);
    info.setId(id);
    info.setName(QStringLiteral("row%1").arg(id));
    info.setPath(QStringLiteral("/row%1").arg(id));
    QVERIFY(DataBase::getInstance()->insertDesktopItem(kUuid, &info));
}

void TestDesktopLoading::storedRowsChecked_data()
{
    QTest::addColumn<Row>("row");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<int>("pages");
    // Pages count from 0, so a tile on page 3 needs four pages.
    QTest::newRow("icon on page 3") << Row{0, 240, 255, 240, 255, 3} << true << 4;
    // A large tile that just fits: 1200 + 2400 = 3600 is within the width of 3840, and 255 + 1530
    // = 1785 ends exactly where the bottom band begins.
    QTest::newRow("schedule at its place") << Row{12, 1200, 255, 2400, 1530, 0} << true << 1;
    QTest::newRow("negative page") << Row{0, 0, 0, 240, 255, -1} << false << 1;
    // A page number from the store decides how many pages are built, so an unchecked value would
    // create a million of them. Page 49, the next row, is the highest accepted.
    QTest::newRow("page far away") << Row{0, 0, 0, 240, 255, 1000000} << false << 1;
    QTest::newRow("last page allowed") << Row{0, 0, 0, 240, 255, 49} << true << 50;
    QTest::newRow("unknown kind") << Row{99, 0, 0, 240, 255, 0} << false << 1;
    // 3840 is 16 columns of 240 and 1785 is 7 rows of 255, so this row and the next start exactly
    // one cell beyond the grid.
    QTest::newRow("right of the grid") << Row{0, 3840, 0, 240, 255, 0} << false << 1;
    QTest::newRow("in the bottom band") << Row{0, 0, 1785, 240, 255, 0} << false << 1;
    QTest::newRow("negative position") << Row{0, -240, 0, 240, 255, 0} << false << 1;
}

void TestDesktopLoading::storedRowsChecked()
{
    QFETCH(Row, row);
    QFETCH(bool, loaded);
    QFETCH(int, pages);
    QVERIFY(DataBase::getInstance()->insertEditInfo(kUuid));
    // A valid clock goes in next to the row under test. One tile at the end then means that the
    // bad row was skipped without losing the good one.
    storeRow(Row{LumoraEnum::Clock, 0, 0, 960, 510, 0}, 1);
    storeRow(row, 2);
    window->onSyncSuccess();
    QVERIFY(window->desktopSync()->isDesktopLoaded());
    QCOMPARE(window->signedInTiles().size(), loaded ? 2 : 1);
    QCOMPARE(window->desktopPages().size(), pages);
    for (const BaseItemView *t : window->signedInTiles()) {
        const DesktopItemInfo *i = t->getDesktopItemInfo();
        // A tile must sit in the viewport of the page named in its row, not merely be counted.
        QCOMPARE(t->parentWidget(), window->desktopPages().at(i->getPage())->viewport());
    }
    // A later run is once per sign-in: a second call changes nothing.
    window->onSyncSuccess();
    QCOMPARE(window->signedInTiles().size(), loaded ? 2 : 1);
}

void TestDesktopLoading::filePathsFollowThisPc_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("local");
    const QString here = QStringLiteral("/home/t/data/王老师_138");
    QTest::newRow("this PC's") << here + "/2026-03-04-05-06-07/a.txt" << here + "/2026-03-04-05-06-07/a.txt";
    // The last two parts, receive folder and file name, are kept and put under this PC's user
    // folder; what stood before them is dropped. The Windows row does the same with backslashes.
    QTest::newRow("other PC's data root") << "/mnt/other/王老师_138/2026-03-04-05-06-07/教案 1.pptx"
                                          << here + "/2026-03-04-05-06-07/教案 1.pptx";
    QTest::newRow("windows path") << "D:\\lumora\\王老师_138\\2026-03-04-05-06-07-2\\a.txt"
                                  << here + "/2026-03-04-05-06-07-2/a.txt";
    QTest::newRow("a folder received") << "/x/王老师_138/2026-03-04-05-06-07/课件" << here + "/2026-03-04-05-06-07/课件";
    // Paths that do not end in a receive folder and a name come back unchanged. Here that also
    // keeps the .. parts from being joined to the user folder.
    QTest::newRow("climbing names") << "/x/y/../.." << "/x/y/../..";
    QTest::newRow("name alone") << "a.txt" << "a.txt";
    QTest::newRow("drive and name") << "D:/a.txt" << "D:/a.txt";
    QTest::newRow("empty") << "" << "";
}

void TestDesktopLoading::filePathsFollowThisPc()
{
    QFETCH(QString, stored);
    QFETCH(QString, local);
    QCOMPARE(DesktopLoader::localFilePath(stored, QStringLiteral("/home/t/data/王老师_138")), local);
}

void TestDesktopLoading::customBackgroundMovesToUserFolder()
{
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(QColor(QStringLiteral("#3366aa")));
    SettingInfo setting;
    setting.setBgType(2);
    // The stored path belongs to another installation and is of no use here. The picture itself is
    // in the row, so loading can write it to a file in the user folder.
    setting.setBackground(QStringLiteral("C:/Program Files/Lumora/background.jpg"));
    setting.setImage(QPixmap::fromImage(picture));
    QVERIFY(DataBase::getInstance()->insertSetting(kUuid, &setting));
    QVERIFY(DataBase::getInstance()->insertEditInfo(kUuid));

    window->onSyncSuccess();
    const QString file = DesktopLoader::customBackgroundPath();
    QVERIFY(file.startsWith(PublicUtils::getUserDir()));
    QVERIFY(QFile::exists(file));
    QCOMPARE(QImage(file).size(), picture.size());
    QCOMPARE(window->currentBackgroundType(), 2);
    QCOMPARE(window->currentBackground(), file);
    SettingInfo stored;
    // The new path must also reach the store, not just the window, so that the next load finds the
    // file.
    QVERIFY(DataBase::getInstance()->selectSetting(kUuid, &stored));
    QCOMPARE(stored.getBackground(), file);
}

void TestDesktopLoading::welcomeIndexesClamped()
{
    SettingInfo setting;
    setting.setBackground(QStringLiteral("3"));
    // Both indexes lie outside their tables: 99 is brought down to the last colour and -3 up to 0.
    // Used as they are, they would read past the ends.
    setting.setFontColor(99);
    setting.setFontSize(-3);
    setting.setContent(QStringLiteral("欢迎"));
    QVERIFY(DataBase::getInstance()->insertSetting(kUuid, &setting));
    QVERIFY(DataBase::getInstance()->insertEditInfo(kUuid));
    window->onSyncSuccess();
    const DesktopLoader *loader = window->desktopLoader();
    QCOMPARE(loader->welcomeColorIndex, WelcomeFontTables::kColorCount - 1);
    QCOMPARE(loader->welcomeSizeIndex, 0);
    QCOMPARE(loader->welcomeText, QStringLiteral("欢迎"));
    QCOMPARE(window->currentBackground(), QStringLiteral("3"));
}

void TestDesktopLoading::settingsSavedOnClose()
{
    SettingInfo chosen;
    chosen.setBgType(1);
    chosen.setBackground(QStringLiteral("#336699"));
    chosen.setContent(QStringLiteral("早上好"));
    // True stands for the first save, when the user has no settings row yet; the call with false
    // further down changes the row that this one made.
    window->onSettingDialogClose(true, &chosen);
    SettingInfo stored;
    QVERIFY(DataBase::getInstance()->selectSetting(kUuid, &stored));
    QCOMPARE(stored.getBackground(), QStringLiteral("#336699")); // the first choice is kept
    QCOMPARE(stored.getBgType(), 1);
    QCOMPARE(stored.getContent(), QStringLiteral("早上好"));

    chosen.setBackground(QStringLiteral("#112233"));
    window->onSettingDialogClose(false, &chosen);
    QVERIFY(DataBase::getInstance()->selectSetting(kUuid, &stored));
    QCOMPARE(stored.getBackground(), QStringLiteral("#112233"));

    // Signed out, nothing is stored.
    PublicUtils::getInstance()->clearUserInfo();
    chosen.setBackground(QStringLiteral("#445566"));
    window->onSettingDialogClose(false, &chosen);
    // Signs in again under the same id, so that the read below looks at the same row. It must
    // still hold #112233, not the colour chosen while signed out.
    PublicUtils::getInstance()->setUserInfo(QStringLiteral("tok"), kUuid, QStringLiteral("王老师"),
                                            PublicUtils::getInstance()->getUserInfo()->getUsername(), QString(),
                                            QString(), QString(), QString(), QString(), false);
    QVERIFY(DataBase::getInstance()->selectSetting(kUuid, &stored));
    QCOMPARE(stored.getBackground(), QStringLiteral("#112233"));
}

void TestDesktopLoading::firstSettingsRowWithoutChoice()
{
    // A type without a background is no usable choice, so the first row falls back to type 0 with
    // background 0 and does not keep the 1.
    SettingInfo untouched;
    untouched.setBgType(1);
    window->onSettingDialogClose(true, &untouched);
    SettingInfo stored;
    QVERIFY(DataBase::getInstance()->selectSetting(kUuid, &stored));
    QCOMPARE(stored.getBgType(), 0);
    QCOMPARE(stored.getBackground(), QStringLiteral("0"));
}

QTEST_MAIN(TestDesktopLoading)
#include "tst_desktoploading.moc"
