// Sign-out and quit of a signed-in desktop against a real lumora-cloud.
#include "CloudSyncCase.h"

// The signed-in desktop against a real lumora-cloud: the sign-out questions, sign-out and the
// tray's quit waiting for the settings upload or giving up on it, the other-device notice and a
// quick sign-in after a sign-out.
class TestCloudSignOut : public CloudSyncCase
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { startProgram(); }
    void init() { startCase(); }
    void cleanup() { endCase(); }
    void signOutQuestionTexts_data();
    void signOutQuestionTexts();
    void signOutUploadsChangedDatabase();
    void signOutGivesUpOnSilentCloud();
    void signOutDeleteErrorIsQuiet();
    void otherDeviceSignsOutWithoutUpload();
    void quickSignInKeepsStore();
    void trayQuitUploadsFirst_data();
    void trayQuitUploadsFirst();
};

// An empty content means that the second label is not checked. The first row has both conditions
// set and so fixes the order: an unfinished transfer wins over a changed database.
void TestCloudSignOut::signOutQuestionTexts_data()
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

void TestCloudSignOut::signOutQuestionTexts()
{
    QFETCH(bool, unfinishedTask);
    QFETCH(bool, changed);
    QFETCH(QString, title);
    QFETCH(QString, content);
    m_window = newWindow();
    QVERIFY(signInAndLoad(m_window));
    // The last row depends on this: a change still pending from the sign-in would bring up the
    // question for a changed database.
    settle();
    if (changed)
        changeDatabase();
    if (unfinishedTask) {
        // The task is put straight into the database, so no transfer has to run. Its status "stop"
        // still counts as unfinished.
        TaskInfo task;
        task.setUid(PublicUtils::getInstance()->getUserInfo()->getUuid());
        task.setTaskId(QStringLiteral("/tmp/a.mp4") + m_window->desktopSync()->syncFolderId());
        task.setType(1);
        task.setFileName(QStringLiteral("a.mp4"));
        task.setStatus(QStringLiteral("stop"));
        QVERIFY(DataBase::getInstance()->insertTask(&task));
    }
    // Only tested for null and not used again, since the second press may delete this dialog.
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
    // Cancelling must close the question and leave the teacher signed in.
    QTRY_VERIFY(!m_window->desktopSession()->logoutConfirmDialog());
    QVERIFY(PublicUtils::getInstance()->isLogin());
}

// Confirms a sign-out with a change pending and follows it through the upload to the signed-out
// desktop.
void TestCloudSignOut::signOutUploadsChangedDatabase()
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
    // The database closes some time after the sign-out itself, so this is polled while the checks
    // above are not.
    QTRY_VERIFY(!DataBase::getInstance()->isOpen());
}

void TestCloudSignOut::signOutGivesUpOnSilentCloud()
{
    m_window = newWindow();
    QVERIFY(signInAndLoad(m_window));
    changeDatabase();
    // The cloud stays silent far longer than the sign-out waits.
    AppSettings::writeIniValue(QStringLiteral("Desktop"), QStringLiteral("exitSyncTimeoutMs"), QStringLiteral("300"));
    // The delay of 60 seconds is longer than the 30 the test waits, so a sign-out that held on for
    // the cloud's answer would fail the test. With the limit of 300 ms it ends long before.
    QVERIFY(m_cloud->setFault(kDeleteFile, {{"delayMs", 60000}}));
    QVERIFY(openSignOutQuestion());
    clickButton(m_window->desktopSession()->logoutConfirmDialog(), "btnConfirm");
    QVERIFY(m_window->desktopSync()->exitSyncLoadingDialog());
    QTRY_VERIFY_WITH_TIMEOUT(!PublicUtils::getInstance()->isLogin(), 30000);
    QVERIFY(!m_window->desktopSync()->exitSyncLoadingDialog());
    QCOMPARE(m_window->desktopToast()->text(), QStringLiteral("同步超时，内容已保存在本机，下次登录后再同步"));
    // The local file must survive and no key may be stored, so that the change can still be
    // uploaded after the next sign-in.
    QVERIFY(m_cloud->requests(kMerge).isEmpty());
    QVERIFY(storedKey().isEmpty());
    QVERIFY(QFile::exists(m_pcA->dir.filePath(QStringLiteral("13800000000_1.db"))));
}

void TestCloudSignOut::signOutDeleteErrorIsQuiet()
{
    m_window = newWindow();
    QVERIFY(signInAndLoad(m_window));
    changeDatabase();
    // Only the first delete request fails; a repeated one would go through.
    QVERIFY(m_cloud->setFault(kDeleteFile, {{"status", 500}, {"times", 1}}));
    QVERIFY(openSignOutQuestion());
    clickButton(m_window->desktopSession()->logoutConfirmDialog(), "btnConfirm");
    // The old copy could not be deleted: the upload goes all the same, and no error is shown.
    QTRY_VERIFY_WITH_TIMEOUT(!PublicUtils::getInstance()->isLogin(), 20000);
    QCOMPARE(m_cloud->requests(kMerge).size(), 1);
    QVERIFY(m_window->desktopToast()->text() != QStringLiteral("网络异常，请检查网络状态"));
}

// Covers the notice in two states: with a change pending but no upload begun, and in the middle of
// a sign-out that is waiting for its upload.
void TestCloudSignOut::otherDeviceSignsOutWithoutUpload()
{
    m_window = newWindow();
    QVERIFY(signInAndLoad(m_window));
    changeDatabase();
    m_cloud->clearRequests();
    // Emitting the signal stands in for the message from the broker. The checks that follow don't
    // wait, so the sign-out has to happen within the emit.
    Q_EMIT m_window->desktopSession()->mqttLogin()->signalOtherDeviceLogin();
    QVERIFY(!PublicUtils::getInstance()->isLogin());
    PublicDialog *notice = m_window->desktopSession()->otherDeviceNotice();
    QVERIFY(notice && notice->isVisible());
    QCOMPARE(notice->findChild<QLabel *>(QStringLiteral("textTittle"))->text(),
             QStringLiteral("当前账号已在其他设备上登\n录，此客户端已退出。"));
    QVERIFY(m_window->loginViewWidget()->isVisible());
    clickButton(notice, "btnKnow");
    QTRY_VERIFY(!m_window->desktopSession()->otherDeviceNotice());
    // Deleting the old copy is the first step of an upload and init the next, so neither request
    // means that none was begun. The record was cleared after the sign-in.
    QVERIFY(m_cloud->requests(kDeleteFile).isEmpty());
    QVERIFY(m_cloud->requests(kInit).isEmpty());

    // Signed out from elsewhere while a sign-out waits for its upload: the overlay goes too.
    QVERIFY(signInAndLoad(m_window));
    changeDatabase();
    // Eight seconds of silence keep the sign-out waiting while the second notice comes in.
    QVERIFY(m_cloud->setFault(kDeleteFile, {{"delayMs", 8000}}));
    QVERIFY(openSignOutQuestion());
    clickButton(m_window->desktopSession()->logoutConfirmDialog(), "btnConfirm");
    QVERIFY(m_window->desktopSync()->exitSyncLoadingDialog());
    Q_EMIT m_window->desktopSession()->mqttLogin()->signalOtherDeviceLogin();
    QVERIFY(!PublicUtils::getInstance()->isLogin());
    // Left open, the overlay would cover the login card and the notice with no upload left to
    // close it.
    QVERIFY(!m_window->desktopSync()->exitSyncLoadingDialog());
    QVERIFY(m_window->desktopSession()->otherDeviceNotice()->isVisible());
}

// Signs out and straight in again, so that the delayed closing of the database falls into the new
// session.
void TestCloudSignOut::quickSignInKeepsStore()
{
    AppSettings::writeIniValue(QStringLiteral("Desktop"), QStringLiteral("logoutCloseMs"), QStringLiteral("1500"));
    m_window = newWindow();
    QVERIFY(signInAndLoad(m_window));
    settle();
    QVERIFY(openSignOutQuestion());
    clickButton(m_window->desktopSession()->logoutConfirmDialog(), "btnConfirm");
    // Nothing was changed, so the sign-out is complete at once and waits for no upload.
    QVERIFY(!PublicUtils::getInstance()->isLogin());
    // Attached before events are processed again, so the delayed signal can't slip by.
    QSignalSpy settled(m_window->desktopSession(), &DesktopSession::signalLogoutSettled);
    QVERIFY(signInAndLoad(m_window));
    // The sign-out's delayed close comes after the new sign-in and leaves its store open.
    QVERIFY(settled.count() == 1 || settled.wait(5000));
    // The argument is false when the database was left open, which the next check confirms.
    QCOMPARE(settled.first().first().toBool(), false);
    QVERIFY(DataBase::getInstance()->isOpen());
    // Adding a tile, 11 + 1 = 12, shows that the open store also belongs to the new session and
    // takes writes.
    changeDatabase();
    QCOMPARE(m_window->signedInTiles().size(), 12);
}

void TestCloudSignOut::trayQuitUploadsFirst_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("dataSame");
    QTest::newRow("changed database") << true << true;
    QTest::newRow("unchanged database") << false << true;
    QTest::newRow("sync off") << true << false;
}

// Closes from the tray menu and counts the quits. Only a changed database with syncing switched on
// delays the quit; the other rows must quit at once and upload nothing.
void TestCloudSignOut::trayQuitUploadsFirst()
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
    // Taken as a base line, so that the checks hold even if an upload was made earlier.
    const int merges = m_cloud->requests(kMerge).size();
    m_window->onMenuCloseAction();
    if (changed && dataSame) {
        // The quit has to be held back until the upload is done, so the count is still 0 when the
        // call returns.
        QCOMPARE(m_quits, 0);
        QVERIFY(m_window->desktopSync()->exitSyncLoadingDialog()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(m_quits, 1, 20000);
        QCOMPARE(m_cloud->requests(kMerge).size(), merges + 1);
        QCOMPARE(storedKey(), m_window->desktopSync()->settingsFileId());
    } else {
        // No waiting here: the quit has to be asked for within onMenuCloseAction() itself.
        QCOMPARE(m_quits, 1);
        QCOMPARE(m_cloud->requests(kMerge).size(), merges);
    }
    QVERIFY(!m_window->desktopSync()->exitSyncLoadingDialog());
}

LUMORA_WEB_TEST_MAIN(TestCloudSignOut)
#include "tst_cloudsignout.moc"
