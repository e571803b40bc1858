/*
 * Clicks the about page's update button and checks the request that goes out, the toast and the
 * update dialogs that follow. CloudFixture supplies the server and is shared by the whole run, so
 * init() clears its faults and request log and seeds an empty offer before it builds a new
 * SettingDialog. A test then seeds an offer or sets a fault, and check() presses the button and
 * waits for the client's replies. The state is compared once check() has returned, because the
 * page's reaction depends on those replies.
 */
#include "cloud/ui/UpdateDialog.h"
#include "core/AppSettings.h"
#include "core/DataBase.h"
#include "core/PublicUtils.h"
#include "support/CloudFixture.h"
#include "support/ToastLog.h"
#include "tiles/SettingAboutPage.h"
#include "tiles/SettingDialog.h"

#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{

// Offers are seeded under this id and the request must carry the same one as its appid.
constexpr const char *kAppGuid = "4C7E21B0-6F58-4D13-A2E9-3B76D05C1F84";
const QString kPath = QStringLiteral("/classroom/v1/appmanager/getupdate");

void press(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

// A well-formed reply offering a newer version, padded with blanks past the page's reply limit.
QString oversizedOffer()
{
    const QJsonObject info{{"app_version", "V2.0.3"},
                           {"app_update_desc", QStringLiteral("修复了一些问题")},
                           {"app_url", "https://127.0.0.1:9/x.run"},
                           {"app_size", 2048},
                           {"app_force_update", 0}};
    const QJsonObject data{{"has_update", true}, {"update_info", info}};
    const QJsonObject reply{{"code", 200}, {"msg", "ok"}, {"data", data}};
    const QByteArray json = QJsonDocument(reply).toJson(QJsonDocument::Compact);
    // The padding alone is as long as the limit, so the body exceeds it by the length of the JSON
    // whatever that is. Blanks after a JSON value are legal, which means the body would still
    // parse as an offer and size is the one ground for refusing it.
    return QString::fromUtf8(json + QByteArray(int(SettingAboutPage::kMaxReplyBytes), ' '));
}

} // namespace

// The about page's update check against the stand-in cloud: the request it sends, what each
// kind of reply shows, and the one update dialog it keeps, all through the page's button.
class TestUpdateCheck : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void aboutPageNamesTheProgram();
    void requestOnTheServiceRoot();
    void replies_data();
    void replies();
    void twoQuickClicksOneDialog();
    void closedDialogMakesRoomForANewOne();

private:
    bool seedOffer(const QString &version, int force = 0);
    // Presses the update button count times and waits for as many replies.
    bool check(int count = 1);
    // The search goes through the whole object tree below the dialog and includes hidden widgets.
    // A count of 1 therefore also rules out a second dialog that is merely out of sight.
    QList<UpdateDialog *> updateDialogs() const { return dialog->findChildren<UpdateDialog *>(); }
    // The newest text the dialog's toast put up, or empty when it showed none.
    QString toastShown() const { return toasts->last(); }

    CloudFixture cloud;
    QTemporaryDir dir;
    QString ini;
    // Built in init() and deleted in cleanup(), so no page state or update dialog is carried from
    // one test to the next.
    SettingDialog *dialog = nullptr;
    // Listens to the toast of the current dialog and must be released before that dialog is.
    std::unique_ptr<ToastLog> toasts;
};

void TestUpdateCheck::initTestCase()
{
    // QSignalSpy stores signal arguments as variants, which needs a metatype for the reply
    // pointer.
    qRegisterMetaType<QNetworkReply *>();
    QVERIFY(dir.isValid());
    QVERIFY2(cloud.start(), qPrintable(cloud.error()));
    // The settings file and the database folder are both moved into the temporary directory before
    // a dialog is built, so the run works on its own files.
    ini = dir.filePath(QStringLiteral("Lumora2.ini"));
    AppSettings::setSettingsFilePath(ini);
    cloud.writeSettings(ini);
    DataBase::getInstance()->setFolder(dir.path());
}

void TestUpdateCheck::init()
{
    QVERIFY(cloud.clearFaults());
    QVERIFY(cloud.clearRequests());
    // The baseline is an empty version, meaning no update. The rows of replies() with an empty
    // offer rely on it because they seed nothing themselves.
    QVERIFY(cloud.seed({{"updates", QJsonArray{QJsonObject{{"appid", kAppGuid}, {"version", ""}}}}}));
    // Signed out: the about page needs no teacher.
    PublicUtils::getInstance()->clearUserInfo();
    dialog = new SettingDialog;
    toasts = std::make_unique<ToastLog>(dialog->dialogToast());
    dialog->showPage(2, false);
    QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("lbAbout")), Qt::LeftButton, Qt::NoModifier,
                      QPoint(4, 4));
    // A failure in init() makes QtTest skip the test function, so the tests can take the about
    // page as open.
    QCOMPARE(dialog->currentPage(), int(SettingDialog::AboutPage));
}

void TestUpdateCheck::cleanup()
{
    // The log goes first, while the toast it was built on still exists. Deleting the dialog then
    // takes its update dialogs along as children.
    toasts.reset();
    delete dialog;
    dialog = nullptr;
}

bool TestUpdateCheck::seedOffer(const QString &version, int force)
{
    return cloud.seed({{"updates", QJsonArray{QJsonObject{{"appid", kAppGuid},
                                                          {"version", version},
                                                          {"desc", QStringLiteral("修复了一些问题")},
                                                          {"url", cloud.gatewayBase() + "/resDir/updates/x.run"},
                                                          {"size", 2048},
                                                          {"force", force}}}}});
}

bool TestUpdateCheck::check(int count)
{
    // The spy is set up before the first press so that no reply can slip past it. It counts what
    // the client hands on, failed exchanges included, which is why check() also succeeds in the
    // rows with an HTTP error or a dropped connection.
    QSignalSpy replies(dialog->aboutPage()->updateClient(), &HttpHelper::signalNetworkReply);
    for (int i = 0; i < count; ++i)
        press(dialog->aboutPage()->updateButton());
    // One wait() ends at the next signal, so two presses may need two rounds. The ten seconds
    // apply to each round and not to the whole loop.
    while (replies.count() < count)
        if (!replies.wait(10000))
            return false;
    return true;
}

void TestUpdateCheck::aboutPageNamesTheProgram()
{
    // lbName is looked up below tabAbout, not from the dialog, so a label of that name on another
    // page could not be picked up instead.
    QWidget *about = dialog->findChild<QWidget *>(QStringLiteral("tabAbout"));
    QCOMPARE(about->findChild<QLabel *>(QStringLiteral("lbName"))->text(), QStringLiteral("禾朗学堂"));
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("lbVersion"))->text(),
             QStringLiteral("当前版本：") + PublicUtils::getVersion());
    // Month and day have no leading zero but the time does: 9 March 2026, five past eight, reads
    // 2026/3/9 08:05:00.
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("lbBuildTime"))->text(),
             PublicUtils::getBuildTime().toString(QStringLiteral("yyyy/M/d hh:mm:ss")));
    QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("textContent"))->text().startsWith(QStringLiteral("禾朗学堂是")));
}

void TestUpdateCheck::requestOnTheServiceRoot()
{
    QVERIFY(check());
    const QJsonArray log = cloud.requests();
    // The log was cleared before the dialog was built, so a single entry also proves that opening
    // the page sends nothing by itself.
    QCOMPARE(log.size(), 1);
    const QJsonObject request = log.at(0).toObject();
    QCOMPARE(request.value("method").toString(), QStringLiteral("GET"));
    // On the root, not below the gateway.
    QCOMPARE(request.value("path").toString(), kPath);
    QCOMPARE(request.value("target").toString(), kPath + QStringLiteral("?appid=") + QLatin1String(kAppGuid));
    const QJsonObject headers = request.value("headers").toObject();
    QCOMPARE(headers.value("device_type").toString(), QStringLiteral("client"));
    QVERIFY(headers.value("content-type").toString().startsWith(QStringLiteral("application/json")));
    // init() cleared the user, so there is no token to send.
    QVERIFY(!headers.contains("access_token"));
}

void TestUpdateCheck::replies_data()
{
    // The version rows are laid around 2.0.2 as the running version: V2.0.3 is newer, V2.0.2 the
    // same, V1.9.9 older. They have to move along when the program's version is raised.
    QTest::addColumn<QString>("offer");  // a version, or empty for none
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("toast");
    const QString latest = QStringLiteral("已是最新版本");
    const QString network = QStringLiteral("网络异常，请检查网络状态");
    QTest::newRow("newer") << "V2.0.3" << QJsonObject() << true << "";
    // The last part, 0, is lower than the running 2, so the minor part has to be compared first.
    // The row also shows that the leading V is optional.
    QTest::newRow("newer in the minor part") << "2.1.0" << QJsonObject() << true << "";
    QTest::newRow("the same version") << "V2.0.2" << QJsonObject() << false << latest;
    QTest::newRow("older") << "V1.9.9" << QJsonObject() << false << latest;
    // Two parts instead of three count as no update, not as an error.
    QTest::newRow("an unreadable version") << "2.0" << QJsonObject() << false << latest;
    QTest::newRow("has_update false") << "" << QJsonObject() << false << latest;
    // A refusal inside a well-formed HTTP reply stays silent, while the HTTP and connection
    // failures below put up the network toast.
    QTest::newRow("code 500 shows nothing") << "V2.0.3" << QJsonObject{{"code", 500}, {"msg", "busy"}} << false << "";
    QTest::newRow("not JSON shows nothing") << "V2.0.3" << QJsonObject{{"body", "<html>gateway</html>"}} << false
                                            << "";
    QTest::newRow("HTTP error") << "V2.0.3" << QJsonObject{{"status", 503}} << false << network;
    QTest::newRow("connection dropped") << "V2.0.3" << QJsonObject{{"drop", true}} << false << network;
    // A newer offer, but padded past what an offer can need: cut off unread.
    QTest::newRow("oversized reply") << "" << QJsonObject{{"body", oversizedOffer()}} << false << network;
}

void TestUpdateCheck::replies()
{
    QFETCH(QString, offer);
    QFETCH(QJsonObject, fault);
    QFETCH(bool, opens);
    QFETCH(QString, toast);
    if (!offer.isEmpty())
        QVERIFY(seedOffer(offer));
    if (!fault.isEmpty())
        QVERIFY(cloud.setFault(kPath, fault));
    QVERIFY(check());
    QCOMPARE(updateDialogs().size(), opens ? 1 : 0);
    if (opens) {
        UpdateDialog *update = updateDialogs().first();
        QVERIFY(update->isVisible());
        QString version = offer;
        // The label shows the version without its letter: V2.0.3 becomes 2.0.3, and 2.1.0 stays as
        // it is.
        version.remove(QLatin1Char('V'));
        QCOMPARE(update->findChild<QLabel *>(QStringLiteral("tvName"))->text(),
                 QString::fromUtf8(UpdateDialog::kNamePrefix) + version);
    }
    QCOMPARE(toastShown(), toast);
}

void TestUpdateCheck::twoQuickClicksOneDialog()
{
    // Offered as forced: from here it still opens in its normal form.
    QVERIFY(seedOffer(QStringLiteral("V2.0.3"), 1));
    QVERIFY(check(2));
    // Both clicks reach the server, so the single dialog comes from reusing it and not from
    // swallowing the second click.
    QCOMPARE(cloud.requests(kPath).size(), 2);
    QCOMPARE(updateDialogs().size(), 1);
    UpdateDialog *update = updateDialogs().first();
    QVERIFY(update->isVisible());
    QVERIFY(update->findChild<QPushButton *>(QStringLiteral("btnIgnore"))->isVisible());
    QVERIFY(!update->findChild<QGroupBox *>(QStringLiteral("gbForceUpdate"))->isVisible());

    // Ignored, it hides; the next offer shows it again with the new content.
    press(update->findChild<QPushButton *>(QStringLiteral("btnIgnore")));
    QVERIFY(!update->isVisible());
    QVERIFY(seedOffer(QStringLiteral("V2.0.4")));
    QVERIFY(check());
    // Compares pointers: the new offer must appear in the very dialog that was ignored, not in a
    // fresh one.
    QCOMPARE(updateDialogs(), QList<UpdateDialog *>{update});
    QVERIFY(update->isVisible());
    QCOMPARE(update->findChild<QLabel *>(QStringLiteral("tvName"))->text(),
             QString::fromUtf8(UpdateDialog::kNamePrefix) + QStringLiteral("2.0.4"));
}

void TestUpdateCheck::closedDialogMakesRoomForANewOne()
{
    QVERIFY(seedOffer(QStringLiteral("V2.0.3")));
    QVERIFY(check());
    // A QPointer turns null when its object is deleted, which lets the test see the deletion
    // without touching a dead dialog.
    QPointer<UpdateDialog> first = dialog->aboutPage()->updateDialog();
    QVERIFY(first && first->isVisible());
    press(first->findChild<QPushButton *>(QStringLiteral("btnClose")));
    QVERIFY(!first->isVisible());
    // The page lets go of the dialog at once, but the object itself dies later in the event loop.
    // Waiting for that matters for the last count, since updateDialogs() would still find the old
    // dialog beside the new one.
    QVERIFY(!dialog->aboutPage()->updateDialog());
    QTRY_VERIFY(!first);
    QVERIFY(check());
    UpdateDialog *second = dialog->aboutPage()->updateDialog();
    QVERIFY(second && second->isVisible());
    QCOMPARE(updateDialogs().size(), 1);
}

QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
