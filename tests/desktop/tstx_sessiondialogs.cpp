/*
 * Drives the dialogs around sign-in with real clicks and keystrokes against a local cloud. The
 * suite starts that cloud, seeds one organisation account and writes the settings before the first
 * window is built; each case then gets its own window. Sign-in runs from the card's link to a web
 * page, whose ticket closes the dialog and goes to the service for checking. The outcome is read
 * from the cloud's request log and the shared user info. The cloud and the singletons outlive each
 * window, so faults and login state are cleared between cases.
 */
#include "core/AppSettings.h"
#include "core/DataBase.h"
#include "core/PublicUtils.h"
#include "core/UserInfo.h"
#include "desktop/DesktopWindow.h"
#include "login/ui/ForgetPasswordDialog.h"
#include "login/ui/HintLoginCloudDialog.h"
#include "login/ui/LoginView.h"
#include "login/ui/OrganizationLoginDialog.h"
#include "support/CloudFixture.h"
#include "support/LinkFixture.h"
#include "support/WebPageDriver.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWebEngineView>
#include <QtTest>

using WebPageDriver::centreOf;
using WebPageDriver::run;
using WebPageDriver::typeInto;

namespace
{
const QString kOrgPhone = QStringLiteral("13900000077");
const QString kOrgPassword = QStringLiteral("org-pass77");
// Used both to arm the refusal and to look up logged requests, so the two must name the same path.
const QString kTicketCheck = QStringLiteral("/sso-oauth/client/validateTgt");

// Returns the first match among the application's top-level widgets, or null when there is none.
template <typename T> T *topLevel()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w))
            return t;
    return nullptr;
}
} // namespace

// The window's dialogs around sign-in, opened from the login card by the teacher's clicks: the
// password reset, the organisation's sign-on page on the stand-in cloud whose ticket signs the
// teacher in through the login card, a refused ticket's hint, and the password a phone sends
// after a QR-code sign-in.
class TestSessionDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        qRegisterMetaType<QNetworkReply *>();
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("xdg")).toUtf8());
        writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), refusingTcpPort()},
                           {QStringLiteral("Setting/dataRoot"), dir.filePath(QStringLiteral("data"))}});
        QVERIFY2(cloud.start({QStringLiteral("--demo")}), qPrintable(cloud.error()));
        cloud.writeSettings(AppSettings::settingsFilePath(), 5000);
        // The page is filled in with these same credentials, and the user name must come back as
        // the signed-in user's name.
        QVERIFY(cloud.seed(QJsonObject{{"users", QJsonArray{QJsonObject{{"username", kOrgPhone},
                                                                       {"password", kOrgPassword},
                                                                       {"name", QStringLiteral("机构老师")},
                                                                       {"openId", "open-77"}}}}}));
        DataBase::getInstance()->setFolder(dir.path());
        // The program ships the web channel's script beside itself.
        const QString js = QCoreApplication::applicationDirPath() + QStringLiteral("/qwebchannel.js");
        // QFile::copy refuses to overwrite, so a script left by an earlier run has to go first.
        // The result is ignored because there may be nothing to remove.
        QFile::remove(js);
        QVERIFY(QFile::copy(QStringLiteral(":/qtwebchannel/qwebchannel.js"), js));
    }
    void init()
    {
        // Undoes the refusal armed by refusedTicketShowsHint, which would otherwise hold for the
        // cases after it.
        QVERIFY(cloud.clearFaults());
        window = new DesktopWindow;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    void cleanup()
    {
        // The window goes before the databases are closed and the user cleared. Both of those are
        // singletons, so a login left in them would show up in the next case.
        delete window;
        window = nullptr;
        DataBase::getInstance()->closeDatabases();
        PublicUtils::getInstance()->clearUserInfo();
    }

    void forgetPasswordDialogComesAndGoes()
    {
        QTest::mouseClick(child<QPushButton>("btnForget"), Qt::LeftButton);
        // A QPointer turns null when its object is destroyed, so the check after the close click
        // proves the dialog was deleted and not just hidden.
        QPointer<ForgetPasswordDialog> dialog = window->findChild<ForgetPasswordDialog *>();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        // A second click makes a new one.
        QTest::mouseClick(child<QPushButton>("btnForget"), Qt::LeftButton);
        QVERIFY(window->findChild<ForgetPasswordDialog *>());
    }

    // The ticket the sign-on page hands over reaches the login card, which checks it with the
    // service and signs the teacher in; the dialog goes.
    void organisationTicketSignsIn()
    {
        QPointer<OrganizationLoginDialog> dialog = openOrganisationDialog();
        QVERIFY(dialog);
        // Cleared once the dialog is open, so the single ticket check counted below can only come
        // from this sign-in.
        QVERIFY(cloud.clearRequests());
        QSignalSpy signedIn(window->loginViewWidget(), &LoginView::signalLoginSuccess);
        signInOnPage(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 10000);
        QVERIFY(signedIn.wait(10000));

        const QJsonArray tickets = cloud.ssoTickets();
        QVERIFY(!tickets.isEmpty());
        // The cloud serves the whole run, so the newest ticket is taken from the end of the list.
        const QString issued = tickets.last().toObject().value("tgt").toString();
        QVERIFY(issued.startsWith(QStringLiteral("TGT-")));
        const QJsonArray checks = cloud.requests(kTicketCheck);
        QCOMPARE(checks.size(), 1);
        // The logged target is a path with its query. Full decoding undoes percent-encoding, so
        // the value compares with the ticket as it was issued.
        QCOMPARE(QUrlQuery(QUrl(checks.first().toObject().value("target").toString()))
                     .queryItemValue(QStringLiteral("tgt"), QUrl::FullyDecoded),
                 issued);
        QVERIFY(PublicUtils::getInstance()->isLogin());
        QCOMPARE(PublicUtils::getInstance()->getUserInfo()->getUsername(), kOrgPhone);
        // An organisation sign-in is marked as a scan login too, although no QR code was involved.
        QVERIFY(PublicUtils::getInstance()->getUserInfo()->isScanLogin());
    }

    // A ticket the service refuses: the dialog goes and the hint shows where to sign in.
    void refusedTicketShowsHint()
    {
        // Only the answer to the ticket check is replaced; the page still signs in and hands over
        // a ticket as usual.
        QVERIFY(cloud.setFault(kTicketCheck, {{"body", "{\"success\":false,\"msg\":\"ticket expired\"}"}}));
        QPointer<OrganizationLoginDialog> dialog = openOrganisationDialog();
        QVERIFY(dialog);
        // A spy records only what is emitted after it is made, so it has to exist before the page
        // is submitted.
        QSignalSpy failed(window->loginViewWidget(), &LoginView::signalOrganizationLoginFailed);
        signInOnPage(dialog);
        QVERIFY(failed.wait(10000));
        QTRY_VERIFY(!dialog);
        auto *hint = window->findChild<HintLoginCloudDialog *>();
        QVERIFY(hint);
        QVERIFY(QTest::qWaitForWindowExposed(hint));
        QVERIFY(!PublicUtils::getInstance()->isLogin());
    }

    // Closed by its own button, the dialog goes and sends nothing.
    void organisationDialogClosed()
    {
        QPointer<OrganizationLoginDialog> dialog = openOrganisationDialog();
        QVERIFY(dialog);
        QVERIFY(cloud.clearRequests());
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        QVERIFY(cloud.requests(kTicketCheck).isEmpty());
        // The next click opens a new one.
        QVERIFY(openOrganisationDialog());
    }

    // Each row pairs the Base64 of a password's UTF-8 bytes with its plain text. The second row
    // holds Chinese characters, which would come out garbled if the bytes were read as Latin-1.
    void scanPasswordDecoded_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("stored");
        QTest::newRow("ascii") << QStringLiteral("cGFzc3dvcmQx") << QStringLiteral("password1");
        QTest::newRow("utf-8") << QString::fromLatin1(QStringLiteral("密码12").toUtf8().toBase64())
                               << QStringLiteral("密码12");
    }

    // Calls the window's slot directly, so neither a phone nor a broker takes part.
    void scanPasswordDecoded()
    {
        QFETCH(QString, sent);
        QFETCH(QString, stored);
        window->onScancodePassword(sent);
        QCOMPARE(PublicUtils::getInstance()->getUserInfo()->getPassword(), stored);
    }

private:
    // Searches the login card at any depth by object name and type; gives null when either does
    // not match.
    template <typename T> T *child(const char *name) const
    {
        return window->loginViewWidget()->findChild<T *>(QLatin1String(name));
    }

    // The third-party tab of the login card, then its link; the dialog with its page loaded.
    OrganizationLoginDialog *openOrganisationDialog()
    {
        QTabBar *bar = child<QTabWidget>("tabLogin")->tabBar();
        // Tab indexes start at 0, so 2 is the third tab. The rectangle is in the bar's own
        // coordinates, which is what a click on the bar expects.
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(2).center());
        QWidget *link = child<QWidget>("btnMechanism");
        if (!link || !link->isVisible())
            return nullptr;
        QTest::mouseClick(link, Qt::LeftButton);
        OrganizationLoginDialog *dialog = topLevel<OrganizationLoginDialog>();
        if (!dialog || !QTest::qWaitForWindowExposed(dialog))
            return nullptr;
        QWebEngineView *view = dialog->webView();
        // An exposed dialog says nothing about its page. The expression gives "undefined" until
        // the page's script has set the object, so it is polled for up to 20 seconds.
        const bool ready = QTest::qWaitFor(
            [view] { return run(view->page(), QStringLiteral("typeof window.oauthCall")).toString() == "object"; },
            20000);
        return ready ? dialog : nullptr;
    }

    // Needs a dialog from openOrganisationDialog, whose page has already loaded. It returns after
    // the click, so the caller waits for the outcome.
    void signInOnPage(OrganizationLoginDialog *dialog)
    {
        QWebEngineView *view = dialog->webView();
        typeInto(view, QStringLiteral("username"), kOrgPhone);
        typeInto(view, QStringLiteral("password"), kOrgPassword);
        // Input for a web view is handled by its focus proxy, an inner widget; a click sent to the
        // view itself would not reach the page.
        QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, centreOf(view->page(), QStringLiteral("submit")));
    }

    // Declared before the cloud, so the folder is removed only after the cloud has been destroyed.
    QTemporaryDir dir;
    CloudFixture cloud;
    DesktopWindow *window = nullptr;
};

QTEST_MAIN(TestSessionDialogs)
#include "tstx_sessiondialogs.moc"
