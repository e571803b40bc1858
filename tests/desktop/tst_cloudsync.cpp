// The signed-in desktop against a real lumora-cloud: the folder chain, restoring, sign-out and
// the usage reports (refused archives and stores are in cloudsync_archives.cpp).
#include "cloudsync_fixture.h"

void TestCloudSync::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    qRegisterMetaType<QList<BaseItemView *>>();
    qputenv("XDG_DATA_HOME", m_tmp.filePath(QStringLiteral("xdg")).toUtf8());
    m_brokerPort = refusingTcpPort();
    DesktopSession::setQuitHandler([this] { ++m_quits; });
}

void TestCloudSync::init()
{
    m_cloud = std::make_unique<CloudFixture>();
    QVERIFY2(m_cloud->start({QStringLiteral("--demo")}), qPrintable(m_cloud->error()));
    m_pcA = std::make_unique<Pc>();
    m_pcB = std::make_unique<Pc>();
    usePc(*m_pcA);
}

void TestCloudSync::cleanup()
{
    delete m_window;
    m_window = nullptr;
    DownloaderHelper::getInstance()->clearTasks();
    UploaderHelper::getInstance()->clearTasks();
    DataBase::getInstance()->closeDatabases();
    PublicUtils::getInstance()->clearUserInfo();
    m_cloud.reset();
    m_pcA.reset();
    m_pcB.reset();
}

void TestCloudSync::usePc(Pc &pc, bool dataSame)
{
    AppSettings::setSettingsFilePath(pc.ini());
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("Mqtt/brokerPort"), QString::number(m_brokerPort)},
        {QStringLiteral("Setting/dataRoot"), pc.dataRoot()},
        {QStringLiteral("Setting/dataSame"), dataSame ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("Desktop/usageRetryMs"), QStringLiteral("400")},
        // Long enough for any upload on a loaded machine; the cases that give up shorten it.
        {QStringLiteral("Desktop/exitSyncTimeoutMs"), QStringLiteral("120000")},
        {QStringLiteral("Desktop/logoutCloseMs"), QStringLiteral("300")},
    };
    for (const auto &v : values)
        AppSettings::writeIniValue(v.first.section('/', 0, 0), v.first.section('/', 1), v.second);
    m_cloud->writeSettings(pc.ini());
    DataBase::getInstance()->closeDatabases();
    DataBase::getInstance()->setFolder(pc.dir.path());
}

DesktopWindow *TestCloudSync::newWindow()
{
    auto *w = new DesktopWindow;
    w->show();
    return w;
}

void TestCloudSync::typeSignIn(DesktopWindow *w, const QString &phone, const QString &password)
{
    LoginView *view = w->loginViewWidget();
    auto *editPhone = view->findChild<QLineEdit *>(QStringLiteral("editPhone"));
    auto *editPwd = view->findChild<QLineEdit *>(QStringLiteral("editPwd"));
    auto *btnLogin = view->findChild<QPushButton *>(QStringLiteral("btnLogin"));
    QVERIFY(editPhone && editPwd && btnLogin);
    editPhone->clear();
    editPwd->clear();
    QTest::keyClicks(editPhone, phone);
    QTest::keyClicks(editPwd, password);
    QVERIFY(btnLogin->isEnabled());
    QTest::mouseClick(btnLogin, Qt::LeftButton);
}

bool TestCloudSync::signInAndLoad(DesktopWindow *w)
{
    typeSignIn(w, kPhone, kPassword);
    QSignalSpy loaded(w->desktopLoader(), &DesktopLoader::signalDesktopLoaded);
    const bool ok = loaded.wait(20000) || w->desktopSync()->isDesktopLoaded();
    if (!ok) {
        QStringList paths;
        for (const QJsonValue &v : m_cloud->requests())
            paths << v.toObject().value("path").toString();
        qWarning() << "not loaded; requests:" << paths << "toast:" << w->desktopToast()->text()
                   << w->loginViewWidget()->toastWidget()->text();
    }
    return ok;
}

void TestCloudSync::clickButton(QWidget *dialog, const char *name)
{
    auto *button = dialog->findChild<QPushButton *>(QLatin1String(name));
    QVERIFY2(button && button->isVisible(), name);
    QTest::mouseClick(button, Qt::LeftButton);
}

PublicDialog *TestCloudSync::openSignOutQuestion()
{
    auto *btnLogout = button("btnLogout");
    if (!btnLogout || !btnLogout->isVisible())
        return nullptr;
    QTest::mouseClick(btnLogout, Qt::LeftButton);
    LogoutDialog *popup = m_window->desktopSession()->logoutDialog();
    if (!popup || !popup->isVisible())
        return nullptr;
    auto *confirm = popup->findChild<QPushButton *>(QStringLiteral("btnLogout"));
    QTest::mouseClick(confirm, Qt::LeftButton);
    return m_window->desktopSession()->logoutConfirmDialog();
}

void TestCloudSync::changeDatabase()
{
    DesktopItemInfo clock;
    clock.setType(LumoraEnum::Clock);
    clock.setName(QStringLiteral("时钟"));
    clock.setPath(QStringLiteral("时钟"));
    QVERIFY(m_window->onAppPanelItemAdded(&clock));
}

void TestCloudSync::settle()
{
    QVERIFY(m_window->desktopSync()->databaseChanged());
    m_window->onAppFree();
    QVERIFY(m_window->desktopSync()->isUploadInFlight());
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->desktopSync()->isUploadInFlight(), 20000);
    QVERIFY(!storedKey().isEmpty());
    QVERIFY(!m_window->desktopSync()->databaseChanged());
}

QString TestCloudSync::storedKey() const
{
    QString v;
    AppSettings::readIniValue(QStringLiteral("sync"), DesktopSync::settingsKey(), v);
    return v;
}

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

void TestCloudSync::secondPcRestoresTileForTile()
{
    m_window = newWindow();
    QVERIFY(signInAndLoad(m_window));
    changeDatabase();
    m_window->addDesktopPage();
    m_window->pageStackWidget()->jumpToPage(2);
    QVERIFY(m_window->addDesktopItemAt(int(130 * m_window->xRatio()), int(130 * m_window->yRatio()),
                                       QStringLiteral("bin"), QStringLiteral("/usr/bin/env"), LumoraEnum::AppLink, -1));
    const QList<TileRow> onA = tileRows(m_window);
    const QList<qint64> pagesA = m_window->desktopPageIds();
    QCOMPARE(m_window->desktopPages().size(), 3);

    m_cloud->clearRequests();
    m_window->onAppFree();
    QTRY_VERIFY_WITH_TIMEOUT(!storedKey().isEmpty(), 20000);
    // Old copy deleted first, then the chunked upload into the sync folder.
    QStringList order;
    for (const QJsonValue &v : m_cloud->requests())
        order << v.toObject().value("path").toString();
    const QStringList upload = {kDeleteFile, kInit, kPart, kMerge};
    order.erase(std::remove_if(order.begin(), order.end(), [&](const QString &p) { return !upload.contains(p); }),
                order.end());
    QCOMPARE(order.first(), kDeleteFile);
    QVERIFY(order.indexOf(kInit) > 0 && order.indexOf(kPart) > order.indexOf(kInit) &&
            order.indexOf(kMerge) > order.indexOf(kPart));
    const QJsonObject merge = m_cloud->requestBodies(kMerge).last();
    QCOMPARE(merge.value("name").toString(), QStringLiteral("settings.tar.gz"));
    QCOMPARE(merge.value("loginFlag").toInt(), 6);
    QCOMPARE(merge.value("parentId").toString(), m_window->desktopSync()->syncFolderId());
    QCOMPARE(m_window->desktopSync()->settingsFileId(), storedKey());
    QVERIFY(!m_window->desktopSync()->databaseChanged());
    QVERIFY(!QFile::exists(DataBase::getInstance()->folder() + QStringLiteral("/settings.tar.gz")));

    delete m_window;
    m_window = nullptr;
    DataBase::getInstance()->closeDatabases();
    PublicUtils::getInstance()->clearUserInfo();

    usePc(*m_pcB);
    m_window = newWindow();
    typeSignIn(m_window, kPhone, kPassword);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->desktopSync()->restoreQuestion(), 20000);
    PublicDialog *question = m_window->desktopSync()->restoreQuestion();
    QCOMPARE(question->findChild<QLabel *>(QStringLiteral("textTittle"))->text(), QStringLiteral("是否进行数据同步？"));
    QVERIFY(!m_window->desktopSync()->isDesktopLoaded());
    clickButton(question, "btnConfirm");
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

void TestCloudSync::idleSendsNothingWithoutCause()
{
    // Before the desktop is loaded: the chain is held up at its first call.
    QVERIFY(m_cloud->setFault(kNewFolder, {{"delayMs", 1500}, {"times", 1}}));
    m_window = newWindow();
    typeSignIn(m_window, kPhone, kPassword);
    QTRY_VERIFY_WITH_TIMEOUT(PublicUtils::getInstance()->isLogin(), 10000);
    QVERIFY(!m_window->desktopSync()->isDesktopLoaded());
    m_window->onAppFree();
    QVERIFY(!m_window->desktopSync()->isUploadInFlight());
    QSignalSpy loaded(m_window->desktopLoader(), &DesktopLoader::signalDesktopLoaded);
    QVERIFY(loaded.wait(10000));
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

void TestCloudSync::signOutQuestionTexts_data()
{
    QTest::addColumn<bool>("unfinishedTask");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");
    QTest::newRow("unfinished transfer") << true << true << QStringLiteral("确认退出？")
                                         << QStringLiteral("退出后正在进行的任务将会暂停");
    QTest::newRow("changed database") << false << true << QStringLiteral("有内容未完成同步，确认退出？") << QString();
    QTest::newRow("nothing pending") << false << false << QStringLiteral("确认退出登录？") << QString();
}

void TestCloudSync::signOutQuestionTexts()
{
    QFETCH(bool, unfinishedTask);
    QFETCH(bool, changed);
    QFETCH(QString, title);
    QFETCH(QString, content);
    m_window = newWindow();
    QVERIFY(signInAndLoad(m_window));
    settle();
    if (changed)
        changeDatabase();
    if (unfinishedTask) {
        TaskInfo task;
        task.setUid(PublicUtils::getInstance()->getUserInfo()->getUuid());
        task.setTaskId(QStringLiteral("/tmp/a.mp4") + m_window->desktopSync()->syncFolderId());
        task.setType(1);
        task.setFileName(QStringLiteral("a.mp4"));
        task.setStatus(QStringLiteral("stop"));
        QVERIFY(DataBase::getInstance()->insertTask(&task));
    }
    PublicDialog *first = openSignOutQuestion();
    QVERIFY(first);
    // A second press replaces the first question.
    PublicDialog *question = openSignOutQuestion();
    QVERIFY(question && question->isVisible());
    QCOMPARE(question->findChild<QLabel *>(QStringLiteral("textTittle"))->text(), title);
    auto *contentLabel = question->findChild<QLabel *>(QStringLiteral("tlContent"));
    if (!content.isEmpty())
        QCOMPARE(contentLabel->text(), content);
    clickButton(question, "btnCancel");
    QTRY_VERIFY(!m_window->desktopSession()->logoutConfirmDialog());
    QVERIFY(PublicUtils::getInstance()->isLogin());
}

void TestCloudSync::signOutUploadsChangedDatabase()
{
    m_window = newWindow();
    QVERIFY(signInAndLoad(m_window));
    changeDatabase();
    QVERIFY(openSignOutQuestion());
    clickButton(m_window->desktopSession()->logoutConfirmDialog(), "btnConfirm");
    // Waiting under the overlay, still signed in until the upload is done.
    QVERIFY(m_window->desktopSync()->exitSyncLoadingDialog() &&
            m_window->desktopSync()->exitSyncLoadingDialog()->isVisible());
    QVERIFY(PublicUtils::getInstance()->isLogin());
    QTRY_VERIFY_WITH_TIMEOUT(!PublicUtils::getInstance()->isLogin(), 20000);
    QCOMPARE(m_cloud->requests(kMerge).size(), 1);
    QVERIFY(!m_window->desktopSync()->exitSyncLoadingDialog());
    // The signed-out desktop: the login card on the first page, buttons hidden, built-in wallpaper.
    QCOMPARE(m_window->loginViewWidget()->parentWidget(), m_window->desktopPages().at(0)->viewport());
    QVERIFY(m_window->loginViewWidget()->isVisible());
    for (const char *name : {"btnLogout", "btnApps", "btnPageManager"})
        QVERIFY2(!button(name)->isVisible(), name);
    QVERIFY(!m_window->userNameWidget()->isVisible());
    QCOMPARE(m_window->currentBackground(), QStringLiteral("0"));
    QVERIFY(m_window->signedInTiles().isEmpty());
    QCOMPARE(m_window->signedOutTiles().size(), 10);
    QTRY_VERIFY(!DataBase::getInstance()->isOpen());
}

void TestCloudSync::signOutGivesUpOnSilentCloud()
{
    m_window = newWindow();
    QVERIFY(signInAndLoad(m_window));
    changeDatabase();
    // The cloud stays silent far longer than the sign-out waits.
    AppSettings::writeIniValue(QStringLiteral("Desktop"), QStringLiteral("exitSyncTimeoutMs"), QStringLiteral("1500"));
    QVERIFY(m_cloud->setFault(kDeleteFile, {{"delayMs", 60000}}));
    QVERIFY(openSignOutQuestion());
    clickButton(m_window->desktopSession()->logoutConfirmDialog(), "btnConfirm");
    QVERIFY(m_window->desktopSync()->exitSyncLoadingDialog());
    QTRY_VERIFY_WITH_TIMEOUT(!PublicUtils::getInstance()->isLogin(), 30000);
    QVERIFY(!m_window->desktopSync()->exitSyncLoadingDialog());
    QCOMPARE(m_window->desktopToast()->text(), QStringLiteral("同步超时，内容已保存在本机，下次登录后再同步"));
    QVERIFY(m_cloud->requests(kMerge).isEmpty());
    QVERIFY(storedKey().isEmpty());
    QVERIFY(QFile::exists(m_pcA->dir.filePath(QStringLiteral("13800000000_1.db"))));
}

void TestCloudSync::signOutDeleteErrorIsQuiet()
{
    m_window = newWindow();
    QVERIFY(signInAndLoad(m_window));
    changeDatabase();
    QVERIFY(m_cloud->setFault(kDeleteFile, {{"status", 500}, {"times", 1}}));
    QVERIFY(openSignOutQuestion());
    clickButton(m_window->desktopSession()->logoutConfirmDialog(), "btnConfirm");
    // The old copy could not be deleted: the upload goes all the same, and no error is shown.
    QTRY_VERIFY_WITH_TIMEOUT(!PublicUtils::getInstance()->isLogin(), 20000);
    QCOMPARE(m_cloud->requests(kMerge).size(), 1);
    QVERIFY(m_window->desktopToast()->text() != QStringLiteral("网络异常，请检查网络状态"));
}

void TestCloudSync::otherDeviceSignsOutWithoutUpload()
{
    m_window = newWindow();
    QVERIFY(signInAndLoad(m_window));
    changeDatabase();
    m_cloud->clearRequests();
    Q_EMIT m_window->desktopSession()->mqttLogin()->signalOtherDeviceLogin();
    QVERIFY(!PublicUtils::getInstance()->isLogin());
    PublicDialog *notice = m_window->desktopSession()->otherDeviceNotice();
    QVERIFY(notice && notice->isVisible());
    QCOMPARE(notice->findChild<QLabel *>(QStringLiteral("textTittle"))->text(),
             QStringLiteral("当前账号已在其他设备上登\n录，此客户端已退出。"));
    QVERIFY(m_window->loginViewWidget()->isVisible());
    clickButton(notice, "btnKnow");
    QTRY_VERIFY(!m_window->desktopSession()->otherDeviceNotice());
    QVERIFY(m_cloud->requests(kDeleteFile).isEmpty());
    QVERIFY(m_cloud->requests(kInit).isEmpty());

    // Signed out from elsewhere while a sign-out waits for its upload: the overlay goes too.
    QVERIFY(signInAndLoad(m_window));
    changeDatabase();
    QVERIFY(m_cloud->setFault(kDeleteFile, {{"delayMs", 8000}}));
    QVERIFY(openSignOutQuestion());
    clickButton(m_window->desktopSession()->logoutConfirmDialog(), "btnConfirm");
    QVERIFY(m_window->desktopSync()->exitSyncLoadingDialog());
    Q_EMIT m_window->desktopSession()->mqttLogin()->signalOtherDeviceLogin();
    QVERIFY(!PublicUtils::getInstance()->isLogin());
    QVERIFY(!m_window->desktopSync()->exitSyncLoadingDialog());
    QVERIFY(m_window->desktopSession()->otherDeviceNotice()->isVisible());
}

void TestCloudSync::quickSignInKeepsStore()
{
    AppSettings::writeIniValue(QStringLiteral("Desktop"), QStringLiteral("logoutCloseMs"), QStringLiteral("1500"));
    m_window = newWindow();
    QVERIFY(signInAndLoad(m_window));
    settle();
    QVERIFY(openSignOutQuestion());
    clickButton(m_window->desktopSession()->logoutConfirmDialog(), "btnConfirm");
    QVERIFY(!PublicUtils::getInstance()->isLogin());
    QSignalSpy settled(m_window->desktopSession(), &DesktopSession::signalLogoutSettled);
    QVERIFY(signInAndLoad(m_window));
    // The sign-out's delayed close comes after the new sign-in and leaves its store open.
    QVERIFY(settled.count() == 1 || settled.wait(5000));
    QCOMPARE(settled.first().first().toBool(), false);
    QVERIFY(DataBase::getInstance()->isOpen());
    changeDatabase();
    QCOMPARE(m_window->signedInTiles().size(), 12);
}

void TestCloudSync::trayQuitUploadsFirst_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("dataSame");
    QTest::newRow("changed database") << true << true;
    QTest::newRow("unchanged database") << false << true;
    QTest::newRow("sync off") << true << false;
}

void TestCloudSync::trayQuitUploadsFirst()
{
    QFETCH(bool, changed);
    QFETCH(bool, dataSame);
    m_quits = 0;
    m_window = newWindow();
    QVERIFY(signInAndLoad(m_window));
    settle();
    if (changed)
        changeDatabase();
    AppSettings::writeIniValue(QStringLiteral("Setting"), QStringLiteral("dataSame"),
                               dataSame ? QStringLiteral("1") : QStringLiteral("0"));
    const int merges = m_cloud->requests(kMerge).size();
    m_window->onMenuCloseAction();
    if (changed && dataSame) {
        QCOMPARE(m_quits, 0);
        QVERIFY(m_window->desktopSync()->exitSyncLoadingDialog()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(m_quits, 1, 20000);
        QCOMPARE(m_cloud->requests(kMerge).size(), merges + 1);
        QCOMPARE(storedKey(), m_window->desktopSync()->settingsFileId());
    } else {
        QCOMPARE(m_quits, 1);
        QCOMPARE(m_cloud->requests(kMerge).size(), merges);
    }
    QVERIFY(!m_window->desktopSync()->exitSyncLoadingDialog());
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
    delete m_window;
    m_window = nullptr;
    DataBase::getInstance()->closeDatabases();
    PublicUtils::getInstance()->clearUserInfo();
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

void TestCloudSync::receivedFileTravelsAsArchive_data()
{
    QTest::addColumn<bool>("withSettings");
    QTest::newRow("file archive alone") << false;
    QTest::newRow("with the desktop that holds its tile") << true;
}

void TestCloudSync::receivedFileTravelsAsArchive()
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
    m_window->askSyncToCloud(folder, false);
    const DesktopItemInfo *tile = nullptr;
    for (const BaseItemView *t : m_window->signedInTiles())
        if (t->getDesktopItemInfo()->getType() == LumoraEnum::DesktopFile)
            tile = t->getDesktopItemInfo();
    QVERIFY(tile);
    QTRY_VERIFY_WITH_TIMEOUT(!tile->getFileId().isEmpty(), 20000);
    const QJsonObject merge = m_cloud->requestBodies(kMerge).last();
    QCOMPARE(merge.value("name").toString(), QStringLiteral("2026-03-04-05-06-07.tar.gz"));
    QCOMPARE(merge.value("parentId").toString(), m_window->desktopSync()->syncFolderId());
    QVERIFY(!tile->getUrl().isEmpty());
    QVERIFY(!QFile::exists(userDir() + QStringLiteral("/2026-03-04-05-06-07.tar.gz")));
    QList<DesktopItemInfo *> rows;
    QObject owner;
    DataBase::getInstance()->selectDesktopItems(PublicUtils::getInstance()->getUserInfo()->getUuid(), &rows, &owner);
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
    delete m_window;
    m_window = nullptr;
    DataBase::getInstance()->closeDatabases();
    PublicUtils::getInstance()->clearUserInfo();
    usePc(*m_pcB);
    m_window = newWindow();
    typeSignIn(m_window, kPhone, kPassword);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->desktopSync()->restoreQuestion(), 20000);
    clickButton(m_window->desktopSync()->restoreQuestion(), "btnConfirm");
    const DesktopItemInfo *restored = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 for (const BaseItemView *t : m_window->signedInTiles())
                                     if (t->getDesktopItemInfo()->getFileId() == fileId)
                                         restored = t->getDesktopItemInfo();
                                 return restored != nullptr;
                             }()),
                             20000);
    QCOMPARE(restored->getType(), int(LumoraEnum::DesktopFile));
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
    QCOMPARE(named, QStringList{restored->getPath()});
    QFile copy(restored->getPath());
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("a lesson"));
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

void TestCloudSync::lostRestoreDownloadLoadsLocalDesktop()
{
    // Listed, but its bytes are nowhere: the download fails and never reports back.
    const QJsonObject lost{{"username", kPhone}, {"name", "settings.tar.gz"}, {"base64", ""},
                           {"accLocation", "/cloud/missing"}};
    QVERIFY(m_cloud->seed(QJsonObject{{"syncFiles", QJsonArray{lost}}}));
    AppSettings::writeIniValue(QStringLiteral("Desktop"), QStringLiteral("exitSyncTimeoutMs"), QStringLiteral("1500"));
    m_window = newWindow();
    typeSignIn(m_window, kPhone, kPassword);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->desktopSync()->restoreQuestion(), 20000);
    clickButton(m_window->desktopSync()->restoreQuestion(), "btnConfirm");
    QTRY_VERIFY(m_window->desktopSync()->syncLoadingDialog());
    QTRY_VERIFY_WITH_TIMEOUT(m_window->desktopSync()->isDesktopLoaded(), 30000);
    QVERIFY(!m_window->desktopSync()->syncLoadingDialog());
    QCOMPARE(m_window->desktopToast()->text(), QStringLiteral("同步超时，已打开本机保存的桌面"));
    QCOMPARE(m_window->signedInTiles().size(), 11);
    QVERIFY(storedKey().isEmpty());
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
    // Three failures, one retry: the reports go one at a time, every 400 ms.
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
