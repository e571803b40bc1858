// Restoring from the cloud: what comes back on another PC.
#include "CloudSyncCase.h"

// The signed-in desktop against a real lumora-cloud: restoring on a second PC, received files
// that travel as archives, and a restore download that never comes.
class TestCloudRestore : public CloudSyncCase
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { startProgram(); }
    void init() { startCase(); }
    void cleanup() { endCase(); }
    void secondPcRestoresTileForTile();
    void receivedFileTravelsAsArchive_data();
    void receivedFileTravelsAsArchive();
    void lostRestoreDownloadLoadsLocalDesktop();
};

// Builds a desktop with an added page on PC A, lets it upload, then restores it on PC B and
// compares tiles and page ids with the lists taken on A. The single test process plays both PCs in
// turn.
void TestCloudRestore::secondPcRestoresTileForTile()
{
    m_window = newWindow();
    QVERIFY(signInAndLoad(m_window));
    changeDatabase();
    m_window->addDesktopPage();
    // Pages count from 0, so 2 is the page just added, the last of the three.
    m_window->pageStackWidget()->jumpToPage(2);
    // The ratios scale the point to the window's actual size, so the tile lands on the same spot
    // of the grid whatever the screen.
    QVERIFY(m_window->addDesktopItemAt(int(130 * m_window->xRatio()), int(130 * m_window->yRatio()),
                                       QStringLiteral("bin"), QStringLiteral("/usr/bin/env"), LumoraEnum::AppLink, -1));
    // Both lists are taken as values now, since A's window is gone by the time they are compared.
    const QList<TileRow> onA = tileRows(m_window);
    const QList<qint64> pagesA = m_window->desktopPageIds();
    QCOMPARE(m_window->desktopPages().size(), 3);

    // From here on the cloud's record holds only what onAppFree() sets off, not the requests of
    // the sign-in.
    m_cloud->clearRequests();
    m_window->onAppFree();
    QTRY_VERIFY_WITH_TIMEOUT(!storedKey().isEmpty(), 20000);
    // Old copy deleted first, then the chunked upload into the sync folder.
    QStringList order;
    for (const QJsonValue &v : m_cloud->requests())
        order << v.toObject().value("path").toString();
    const QStringList upload = {kDeleteFile, kInit, kPart, kMerge};
    // Other requests may fall in between and are dropped: delete, list, init, part, merge becomes
    // delete, init, part, merge.
    order.erase(std::remove_if(order.begin(), order.end(), [&](const QString &p) { return !upload.contains(p); }),
                order.end());
    QCOMPARE(order.first(), kDeleteFile);
    // indexOf() gives -1 for a path that is missing, so the chain of comparisons fails for a
    // skipped step as well as for a wrong order. A good run with one part gives 0, 1, 2, 3.
    QVERIFY(order.indexOf(kInit) > 0 && order.indexOf(kPart) > order.indexOf(kInit) &&
            order.indexOf(kMerge) > order.indexOf(kPart));
    const QJsonObject merge = m_cloud->requestBodies(kMerge).last();
    QCOMPARE(merge.value("name").toString(), QStringLiteral("settings.tar.gz"));
    QCOMPARE(merge.value("loginFlag").toInt(), 6);
    QCOMPARE(merge.value("parentId").toString(), m_window->desktopSync()->syncFolderId());
    // The key kept on this PC is the id of the archive just uploaded. B must end up with the same
    // pairing after its restore.
    QCOMPARE(m_window->desktopSync()->settingsFileId(), storedKey());
    QVERIFY(!m_window->desktopSync()->databaseChanged());
    QVERIFY(!QFile::exists(DataBase::getInstance()->folder() + QStringLiteral("/settings.tar.gz")));

    // Both PCs share singletons such as DataBase, so A's window has to go before usePc() switches
    // to B.
    dropWindow();

    usePc(*m_pcB);
    m_window = newWindow();
    // The sign-in is only typed here, because the desktop does not load until the question is
    // answered.
    typeSignIn(m_window, kPhone, kPassword);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->desktopSync()->restoreQuestion(), 20000);
    PublicDialog *question = m_window->desktopSync()->restoreQuestion();
    QCOMPARE(question->findChild<QLabel *>(QStringLiteral("textTittle"))->text(), QStringLiteral("是否进行数据同步？"));
    QVERIFY(!m_window->desktopSync()->isDesktopLoaded());
    clickButton(question, "btnConfirm");
    // The overlay exists only while the restore runs, so it has to be caught before waiting for
    // the desktop to load.
    QTRY_VERIFY(m_window->desktopSync()->syncLoadingDialog() &&
                m_window->desktopSync()->syncLoadingDialog()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(m_window->desktopSync()->isDesktopLoaded(), 20000);
    QVERIFY(!m_window->desktopSync()->syncLoadingDialog());

    QCOMPARE(tileRows(m_window), onA);
    QCOMPARE(m_window->desktopPageIds(), pagesA);
    QCOMPARE(m_window->desktopPages().size(), 3);
    QCOMPARE(storedKey(), m_window->desktopSync()->settingsFileId());
    // Nothing of the download is left in the user folder.
    QCOMPARE(QDir(userDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).filter(".sync"),
             QStringList());

    // Signed in again on B, the archive B restored is not offered a second time.
    QVERIFY(openSignOutQuestion());
    clickButton(m_window->desktopSession()->logoutConfirmDialog(), "btnConfirm");
    QTRY_VERIFY(!PublicUtils::getInstance()->isLogin());
    QVERIFY(signInAndLoad(m_window));
    QVERIFY(!m_window->desktopSync()->restoreQuestion());
}

void TestCloudRestore::receivedFileTravelsAsArchive_data()
{
    QTest::addColumn<bool>("withSettings");
    QTest::newRow("file archive alone") << false;
    QTest::newRow("with the desktop that holds its tile") << true;
}

// Uploads a received file's folder from PC A and restores it on PC B. In the second row A's
// settings go up too, so B learns of the same tile twice, from the store and from the file's
// archive, and must still show it once.
void TestCloudRestore::receivedFileTravelsAsArchive()
{
    QFETCH(bool, withSettings);
    m_window = newWindow();
    QVERIFY(signInAndLoad(m_window));
    // A file that arrived on the desktop sits alone in a receive folder named by its time.
    const QString folder = userDir() + QStringLiteral("/2026-03-04-05-06-07");
    writeFile(folder + QStringLiteral("/lesson.txt"), "a lesson");
    DesktopItemInfo file;
    file.setType(LumoraEnum::DesktopFile);
    file.setName(QStringLiteral("lesson.txt"));
    file.setPath(folder + QStringLiteral("/lesson.txt"));
    QVERIFY(m_window->onAppPanelItemAdded(&file));
    // The upload runs on in the background. Its end shows in the tile's own info, which then gets
    // a file id, so that is what the test polls.
    m_window->askSyncToCloud(folder, false);
    const DesktopItemInfo *tile = nullptr;
    for (const BaseItemView *t : m_window->signedInTiles())
        if (t->getDesktopItemInfo()->getType() == LumoraEnum::DesktopFile)
            tile = t->getDesktopItemInfo();
    QVERIFY(tile);
    QTRY_VERIFY_WITH_TIMEOUT(!tile->getFileId().isEmpty(), 20000);
    const QJsonObject merge = m_cloud->requestBodies(kMerge).last();
    // The archive takes the folder's name, which is how B can rebuild the same folder below its
    // own user folder.
    QCOMPARE(merge.value("name").toString(), QStringLiteral("2026-03-04-05-06-07.tar.gz"));
    QCOMPARE(merge.value("parentId").toString(), m_window->desktopSync()->syncFolderId());
    QVERIFY(!tile->getUrl().isEmpty());
    QVERIFY(!QFile::exists(userDir() + QStringLiteral("/2026-03-04-05-06-07.tar.gz")));
    QList<DesktopItemInfo *> rows;
    QObject owner;
    DataBase::getInstance()->selectDesktopItems(PublicUtils::getInstance()->getUserInfo()->getUuid(), &rows, &owner);
    // The id and the link must be in the database as well as on the tile, since the settings
    // archive carries the database and not the live tiles.
    bool stored = false;
    for (const DesktopItemInfo *r : qAsConst(rows))
        stored = stored || (r->getFileId() == tile->getFileId() && r->getUrl() == tile->getUrl());
    QVERIFY(stored);
    if (withSettings) {
        // The desktop with the file's tile, as A stores it, goes up too.
        m_window->onAppFree();
        QTRY_VERIFY_WITH_TIMEOUT(!storedKey().isEmpty(), 20000);
    }

    // On another PC, with its own data root, the archive comes back as one tile, pointing into
    // that PC's user folder.
    const QString fileId = tile->getFileId();
    dropWindow();
    usePc(*m_pcB);
    m_window = newWindow();
    typeSignIn(m_window, kPhone, kPassword);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->desktopSync()->restoreQuestion(), 20000);
    clickButton(m_window->desktopSync()->restoreQuestion(), "btnConfirm");
    const DesktopItemInfo *restored = nullptr;
    // The file id is the one thing both PCs share for this tile; the path differs with the user
    // folder.
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 for (const BaseItemView *t : m_window->signedInTiles())
                                     if (t->getDesktopItemInfo()->getFileId() == fileId)
                                         restored = t->getDesktopItemInfo();
                                 return restored != nullptr;
                             }()),
                             20000);
    QCOMPARE(restored->getType(), int(LumoraEnum::DesktopFile));
    // A path taken over unchanged from A's store would fail here, as it lies outside B's data
    // root.
    QVERIFY(userDir().startsWith(m_pcB->dataRoot()));
    QCOMPARE(restored->getPath(), userDir() + QStringLiteral("/2026-03-04-05-06-07/lesson.txt"));
    // Both archives have come and gone through the staging folders by now.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->desktopSync()->isDesktopLoaded() &&
                                 QDir(userDir()).entryList({QStringLiteral(".sync-*")}, QDir::AllEntries | QDir::Hidden)
                                     .isEmpty(),
                             20000);
    QStringList named;
    for (const BaseItemView *t : m_window->signedInTiles())
        if (t->getDesktopItemInfo()->getName() == QLatin1String("lesson.txt"))
            named << t->getDesktopItemInfo()->getPath();
    // Comparing whole lists checks two things at once: there is exactly one tile of this name, and
    // it has the expected path.
    QCOMPARE(named, QStringList{restored->getPath()});
    QFile copy(restored->getPath());
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("a lesson"));
}

// Answers the restore question for an archive that can't be fetched, and checks that the wait is
// given up in favour of the local desktop.
void TestCloudRestore::lostRestoreDownloadLoadsLocalDesktop()
{
    // Listed, but its bytes are nowhere: the download fails and never reports back.
    const QJsonObject lost{{"username", kPhone}, {"name", "settings.tar.gz"}, {"base64", ""},
                           {"accLocation", "/cloud/missing"}};
    QVERIFY(m_cloud->seed(QJsonObject{{"syncFiles", QJsonArray{lost}}}));
    // The wait is cut to half a second, and the setting is written before the window is made. The
    // 30 seconds further down only limit the test itself.
    AppSettings::writeIniValue(QStringLiteral("Desktop"), QStringLiteral("exitSyncTimeoutMs"), QStringLiteral("500"));
    m_window = newWindow();
    typeSignIn(m_window, kPhone, kPassword);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->desktopSync()->restoreQuestion(), 20000);
    clickButton(m_window->desktopSync()->restoreQuestion(), "btnConfirm");
    // Seeing the overlay first shows that the restore really began, so the local desktop comes
    // from giving up and not from skipping the download.
    QTRY_VERIFY(m_window->desktopSync()->syncLoadingDialog());
    QTRY_VERIFY_WITH_TIMEOUT(m_window->desktopSync()->isDesktopLoaded(), 30000);
    QVERIFY(!m_window->desktopSync()->syncLoadingDialog());
    QCOMPARE(m_window->desktopToast()->text(), QStringLiteral("同步超时，已打开本机保存的桌面"));
    QCOMPARE(m_window->signedInTiles().size(), 11);
    // The archive that never arrived must not be recorded as restored.
    QVERIFY(storedKey().isEmpty());
}

LUMORA_WEB_TEST_MAIN(TestCloudRestore)
#include "tst_cloudrestore.moc"
