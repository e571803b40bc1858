// The folder chain and the uploads of a signed-in desktop against a real lumora-cloud.
#include "CloudSyncCase.h"

// The signed-in desktop against a real lumora-cloud: the sync folder chain after sign-in, the
// settings upload on idle, the window going while an upload is on its way, received items
// credited to their tiles, the share badge and the usage reports.
class TestCloudSync : public CloudSyncCase
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { startProgram(); }
    void init() { startCase(); }
    void cleanup() { endCase(); }
    void firstSignInMakesFolderAndDesktop();
    void idleSendsNothingWithoutCause();
    void windowGoesWithUploadInFlight_data();
    void windowGoesWithUploadInFlight();
    void uploadCreditedToItsOwnTile();
    void leftStagingGoesAtNextSignIn();
    void shareBadge();
    void brokenChainLoadsLocalDesktop_data();
    void brokenChainLoadsLocalDesktop();
    void usageReportFields();
    void usageOutageKeepsOneRetry_data();
    void usageOutageKeepsOneRetry();
};

void TestCloudSync::firstSignInMakesFolderAndDesktop()
{
    m_window = newWindow();
    QVERIFY(signInAndLoad(m_window));
    const QList<QJsonObject> folder = m_cloud->requestBodies(kNewFolder);
    QCOMPARE(folder.size(), 1);
    QCOMPARE(folder.first(), (QJsonObject{{"folderName", "禾朗学堂"}, {"folderParentidd", 0}, {"loginFlag", 6}}));
    QVERIFY(!m_window->desktopSync()->syncFolderId().isEmpty());
    QVERIFY(m_cloud->requests(kList).isEmpty()); // a new folder has nothing to restore

    QVERIFY(m_window->userNameWidget()->isVisible());
    QVERIFY(!m_window->userNameWidget()->text().isEmpty());
    for (const char *name : {"btnLogout", "btnApps", "btnPageManager"})
        QVERIFY2(button(name)->isVisible(), name);
    QVERIFY(!m_window->loginViewWidget()->isVisible());

    // The signed-out tiles and the schedule, stored as this teacher's desktop.
    QList<int> types;
    for (const BaseItemView *t : m_window->signedInTiles())
        types << t->getDesktopItemInfo()->getType();
    std::sort(types.begin(), types.end());
    QCOMPARE(types, (QList<int>{5, 6, 9, 10, 11, 12, 13, 15, 19, 20, 21}));
    QCOMPARE(m_window->desktopPages().size(), 2);
    QVERIFY(m_window->desktopCloudDisk()->cloudDiskWindow());
    QVERIFY(m_window->desktopSession()->mqttLogin());
    QCOMPARE(m_window->desktopSession()->mqttLogin()->account(), kPhone);

    // The sign-in's usage report carries the teacher.
    QList<QJsonObject> usage;
    QTRY_VERIFY_WITH_TIMEOUT((usage = m_cloud->requestBodies(kUsage)).size() >= 2, 10000);
    bool loginReport = false;
    for (const QJsonObject &u : usage)
        loginReport = loginReport || (u.value("type").toInt() == 200200005 &&
                                      u.value("userId").toString() == PublicUtils::getInstance()->getUserInfo()->getUuid());
    QVERIFY(loginReport);

    // A second sign-in of the same teacher on this PC finds the folder (2004) and stores nothing again.
    QVERIFY(openSignOutQuestion());
    clickButton(m_window->desktopSession()->logoutConfirmDialog(), "btnConfirm");
    QTRY_VERIFY(!PublicUtils::getInstance()->isLogin());
    QVERIFY(signInAndLoad(m_window));
    QCOMPARE(m_cloud->requests(kIsExit).size(), 1);
    QCOMPARE(m_cloud->requests(kList).size(), 1);
    QCOMPARE(m_window->signedInTiles().size(), 11);
}

void TestCloudSync::idleSendsNothingWithoutCause()
{
    // Before the desktop is loaded: the chain is held up at its first call.
    QVERIFY(m_cloud->setFault(kNewFolder, {{"delayMs", 60000}, {"times", 1}}));
    m_window = newWindow();
    typeSignIn(m_window, kPhone, kPassword);
    QTRY_VERIFY_WITH_TIMEOUT(PublicUtils::getInstance()->isLogin(), 10000);
    QVERIFY(!m_window->desktopSync()->isDesktopLoaded());
    m_window->onAppFree();
    QVERIFY(!m_window->desktopSync()->isUploadInFlight());
    QSignalSpy loaded(m_window->desktopLoader(), &DesktopLoader::signalDesktopLoaded);
    // The held call goes on; released again until the desktop loads, in case it reached the
    // cloud only after a release.
    QTRY_VERIFY_WITH_TIMEOUT(m_cloud->releaseDelayed() && loaded.count() == 1, 10000);
    QVERIFY(m_cloud->requests(kDeleteFile).isEmpty());
    settle();

    // Unchanged database.
    m_cloud->clearRequests();
    m_window->onAppFree();
    QVERIFY(!m_window->desktopSync()->isUploadInFlight());
    // Data sync off, changed database.
    AppSettings::writeIniValue(QStringLiteral("Setting"), QStringLiteral("dataSame"), QStringLiteral("0"));
    changeDatabase();
    m_window->onAppFree();
    QVERIFY(m_window->desktopSync()->databaseChanged());
    // Sign-out with sync off goes at once and packs nothing either.
    QVERIFY(openSignOutQuestion());
    clickButton(m_window->desktopSession()->logoutConfirmDialog(), "btnConfirm");
    QVERIFY(!PublicUtils::getInstance()->isLogin());
    QVERIFY(m_cloud->requests(kDeleteFile).isEmpty());
    QVERIFY(m_cloud->requests(kInit).isEmpty());
    QVERIFY(!QFile::exists(DataBase::getInstance()->folder() + QStringLiteral("/settings.tar.gz")));
}

void TestCloudSync::windowGoesWithUploadInFlight_data()
{
    QTest::addColumn<QString>("waiting");
    QTest::newRow("idle upload") << "idle";
    QTest::newRow("sign-out waiting for it") << "signOut";
    QTest::newRow("quit waiting for it") << "quit";
}

// The settings upload is held up by the cloud when the window goes: nothing of the session,
// the sync or their dialogs is freed twice or touched once freed, and a new window works.
void TestCloudSync::windowGoesWithUploadInFlight()
{
    QFETCH(QString, waiting);
    m_quits = 0;
    // Sign-out and quit wait for the upload longer than this case takes, on a slow build too.
    AppSettings::writeIniValue(QStringLiteral("Desktop"), QStringLiteral("exitSyncTimeoutMs"), QStringLiteral("60000"));
    m_window = newWindow();
    QVERIFY(signInAndLoad(m_window));
    changeDatabase();
    QVERIFY(m_cloud->setFault(kDeleteFile, {{"delayMs", 8000}, {"times", 1}}));
    if (waiting == QLatin1String("idle")) {
        m_window->onAppFree();
    } else if (waiting == QLatin1String("signOut")) {
        QVERIFY(openSignOutQuestion());
        clickButton(m_window->desktopSession()->logoutConfirmDialog(), "btnConfirm");
    } else {
        m_window->onMenuCloseAction();
    }
    QVERIFY(m_window->desktopSync()->isUploadInFlight());
    QTRY_VERIFY_WITH_TIMEOUT(!m_cloud->requests(kDeleteFile).isEmpty(), 10000);
    QPointer<MqttLogin> presence = m_window->desktopSession()->mqttLogin();
    QVERIFY(presence);
    delete m_window;
    m_window = nullptr;
    QVERIFY(!presence);
    QCOMPARE(m_quits, 0);

    // The held reply comes back to nobody; a window made after it signs in and loads.
    DownloaderHelper::getInstance()->clearTasks();
    UploaderHelper::getInstance()->clearTasks();
    DataBase::getInstance()->closeDatabases();
    PublicUtils::getInstance()->clearUserInfo();
    m_window = newWindow();
    QVERIFY(signInAndLoad(m_window));
    QCOMPARE(m_quits, 0);
}

// Two receive folders made in one second are "T" and "T-2": each upload goes to the tile of its
// own folder, and "T-2.tar.gz" is no archive of "T".
void TestCloudSync::uploadCreditedToItsOwnTile()
{
    m_window = newWindow();
    QVERIFY(signInAndLoad(m_window));
    const QString t = QStringLiteral("2026-03-04-05-06-08");
    QList<const DesktopItemInfo *> tiles;
    for (const QString &folder : {t, t + QStringLiteral("-2")}) {
        writeFile(userDir() + QLatin1Char('/') + folder + QStringLiteral("/item.txt"), folder.toUtf8());
        DesktopItemInfo file;
        file.setType(LumoraEnum::DesktopFile);
        file.setName(QStringLiteral("item.txt"));
        file.setPath(userDir() + QLatin1Char('/') + folder + QStringLiteral("/item.txt"));
        QVERIFY(m_window->onAppPanelItemAdded(&file));
        for (const BaseItemView *v : m_window->signedInTiles())
            if (v->getDesktopItemInfo()->getPath() == file.getPath())
                tiles << v->getDesktopItemInfo();
    }
    QCOMPARE(tiles.size(), 2);
    // The later folder's archive finishes first.
    m_window->askSyncToCloud(userDir() + QLatin1Char('/') + t + QStringLiteral("-2"), false);
    QTRY_VERIFY_WITH_TIMEOUT(m_cloud->requestBodies(kMerge).size() == 1, 20000);
    m_window->askSyncToCloud(userDir() + QLatin1Char('/') + t, false);
    QTRY_VERIFY_WITH_TIMEOUT(!tiles[0]->getFileId().isEmpty() && !tiles[1]->getFileId().isEmpty(), 20000);
    QVERIFY(tiles[0]->getFileId() != tiles[1]->getFileId());
    // Each tile's id is that of its own folder's archive, as the cloud lists them.
    const QJsonObject listing =
        m_cloud->api("POST", kList, {{"folderId", m_window->desktopSync()->syncFolderId()}, {"loginFlag", 6}},
                     PublicUtils::getInstance()->getUserInfo()->getToken());
    QHash<QString, QString> idOfName;
    for (const QJsonValue &v : listing.value("data").toObject().value("file").toArray()) {
        const QJsonValue id = v.toObject().value("fileId");
        idOfName.insert(v.toObject().value("fileName").toString(),
                        id.isDouble() ? QString::number(qint64(id.toDouble())) : id.toString());
    }
    QCOMPARE(tiles[0]->getFileId(), idOfName.value(t + QStringLiteral(".tar.gz")));
    QCOMPARE(tiles[1]->getFileId(), idOfName.value(t + QStringLiteral("-2.tar.gz")));
}

// A download cut short (a full disk) leaves its staging folder and part file; the next start
// removes them.
void TestCloudSync::leftStagingGoesAtNextSignIn()
{
    m_window = newWindow();
    QVERIFY(signInAndLoad(m_window));
    const QString left = userDir() + QStringLiteral("/.sync-4242-1");
    writeFile(left + QStringLiteral("/2026-01-01-10-00-05.tar.gz.tmp"), QByteArray(4096, 'p'));
    dropWindow();
    m_window = newWindow();
    QVERIFY(signInAndLoad(m_window));
    QVERIFY(!QFileInfo::exists(left));
    QCOMPARE(QDir(userDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).filter(".sync"),
             QStringList());
}

void TestCloudSync::shareBadge()
{
    QVERIFY(m_cloud->seedShare(kPhone, 0, QStringLiteral("a.pptx")));
    QVERIFY(m_cloud->seedShare(kPhone, 0, QStringLiteral("b.pptx")));
    m_window = newWindow();
    QVERIFY(signInAndLoad(m_window));
    DesktopItemView *cloudTile = nullptr;
    for (BaseItemView *t : m_window->signedInTiles())
        if (t->getDesktopItemInfo()->getType() == LumoraEnum::CloudDisk)
            cloudTile = qobject_cast<DesktopItemView *>(t);
    QVERIFY(cloudTile);
    QTRY_VERIFY_WITH_TIMEOUT(cloudTile->isRedDotVisible(), 10000);
    QList<int> flags;
    for (const QJsonObject &b : m_cloud->requestBodies(kShares))
        flags << b.value("loginFlag").toInt();
    std::sort(flags.begin(), flags.end());
    QCOMPARE(flags, (QList<int>{0, 1, 6}));
    // Opening the cloud disk clears the dot.
    m_window->onCloudDiskClick();
    QVERIFY(!cloudTile->isRedDotVisible());
    QVERIFY(m_window->desktopCloudDisk()->cloudDiskWindow()->isVisible());
}

void TestCloudSync::brokenChainLoadsLocalDesktop_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::newRow("refused") << QJsonObject{{"code", 500}, {"msg", "busy"}};
    // Qt's reader would keep the memory of every repeated key: such a reply is no reply.
    QTest::newRow("a key twice") << QJsonObject{
        {"body", R"({"code":200,"msg":"ok","data":{"folderId":7},"data":{"folderId":8}})"}};
}

void TestCloudSync::brokenChainLoadsLocalDesktop()
{
    QFETCH(QJsonObject, fault);
    QVERIFY(m_cloud->setFault(kNewFolder, fault));
    m_window = newWindow();
    QVERIFY(signInAndLoad(m_window));
    QCOMPARE(m_window->desktopToast()->text(), QStringLiteral("云端同步失败，已打开本机保存的桌面"));
    QCOMPARE(m_window->signedInTiles().size(), 11);
    // Without a sync folder nothing is uploaded.
    changeDatabase();
    m_window->onAppFree();
    QVERIFY(openSignOutQuestion());
    clickButton(m_window->desktopSession()->logoutConfirmDialog(), "btnConfirm");
    QVERIFY(!PublicUtils::getInstance()->isLogin());
    QVERIFY(m_cloud->requests(kDeleteFile).isEmpty());
}

void TestCloudSync::usageReportFields()
{
    m_window = newWindow();
    QList<QJsonObject> usage;
    QTRY_VERIFY_WITH_TIMEOUT(!(usage = m_cloud->requestBodies(kUsage)).isEmpty(), 10000);
    QCOMPARE(usage.first(), (QJsonObject{{"pfId", "201"}, {"type", 200200004}, {"userId", ""}}));
    const QJsonObject request = m_cloud->requests(kUsage).first().toObject();
    QVERIFY(!request.value("headers").toObject().contains(QStringLiteral("access_token")));
    QTRY_VERIFY(m_window->desktopSync()->isUsageReported());
}

void TestCloudSync::usageOutageKeepsOneRetry_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::newRow("gateway down") << QJsonObject{{"status", 503}};
    QTest::newRow("refused by code") << QJsonObject{{"code", 500}, {"msg", "busy"}};
}

void TestCloudSync::usageOutageKeepsOneRetry()
{
    QFETCH(QJsonObject, fault);
    QVERIFY(m_cloud->setFault(kUsage, fault));
    m_window = newWindow();
    DesktopSync *sync = m_window->desktopSync();
    sync->reportLoginUsage();
    sync->reportLoginUsage();
    QTRY_VERIFY_WITH_TIMEOUT(m_cloud->requests(kUsage).size() >= 3, 10000);
    // Three failures, one retry: the reports go one at a time, one retry interval apart.
    QTRY_VERIFY_WITH_TIMEOUT(m_cloud->requests(kUsage).size() >= 4, 10000);
    QCOMPARE(m_cloud->requests(kUsage).size(), 4);
    QTRY_VERIFY_WITH_TIMEOUT(m_cloud->requests(kUsage).size() >= 5, 10000);
    QCOMPARE(m_cloud->requests(kUsage).size(), 5);
    QVERIFY(m_window->desktopToast()->text().isEmpty());
    for (const QJsonObject &b : m_cloud->requestBodies(kUsage).mid(3))
        QCOMPARE(b.value("type").toInt(), 200200004);
    // A body that is no JSON counts as a failure too; the first success ends the retries.
    QVERIFY(m_cloud->setFault(kUsage, {{"body", "<html>busy</html>"}, {"times", 1}}));
    const int sent = m_cloud->requests(kUsage).size();
    QTRY_VERIFY_WITH_TIMEOUT(sync->isUsageReported(), 10000);
    QVERIFY(m_cloud->requests(kUsage).size() >= sent + 2);
    QVERIFY(!sync->isUsageRetryPending());
}

LUMORA_WEB_TEST_MAIN(TestCloudSync)
#include "tst_cloudsync.moc"
