/*
 * Tests the organisation sign-in from its web page to a signed-in and signed-out teacher, with
 * real mouse clicks, a real browser engine and local servers. One cloud fixture serves most of the
 * tests: its address and CA go into a temporary settings file before a dialog is built, because
 * the dialog takes its page from there. A ticket travels from the page's script through the
 * dialog's signal to a separate login view, which checks it with the service. The fixture's
 * request log and tickets carry over between tests, so a test that counts requests depends on what
 * ran before it or clears the log first.
 */
#include "core/AppSettings.h"
#include "core/PublicUtils.h"
#include "core/UserInfo.h"
#include "core/ui/TrustedWebPage.h"
#include "login/ui/ForgetPasswordDialog.h"
#include "login/ui/HintLoginCloudDialog.h"
#include "login/ui/LoginView.h"
#include "login/ui/OrganizationLoginDialog.h"
#include "support/CloudFixture.h"
#include "support/TlsServerFixture.h"
#include "support/WebPageDriver.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

using WebPageDriver::centreOf;
using WebPageDriver::run;
using WebPageDriver::typeInto;
using WebPageDriver::waitLoaded;

namespace
{
// The same phone number is seeded in the service, typed into the page and expected as the user
// name after sign-in, so it has to stay one constant.
const QString kOrgPhone = QStringLiteral("13900000066");
const QString kOrgPassword = QStringLiteral("org-pass66");
} // namespace

// The organisation dialog's real web view on the stand-in's sign-on page, on a real display.
class TestOrganizationDialog : public QObject
{
    Q_OBJECT

    CloudFixture m_cloud;
    // Holds the settings file for the whole run; the directory goes away with the test object,
    // after the last test.
    QTemporaryDir m_tmp;

    // Gives a shown dialog whose page has loaded, or null on failure. QVERIFY leaves a function
    // with a plain return and cannot be used where a value is returned, so the caller has to check
    // the pointer.
    std::unique_ptr<OrganizationLoginDialog> openDialog()
    {
        auto dialog = std::make_unique<OrganizationLoginDialog>();
        // The spy is attached before show() lets events run, so the load's outcome is recorded
        // from the start.
        QSignalSpy loaded(dialog->webView(), &QWebEngineView::loadFinished);
        dialog->show();
        // The order matters: last() may be called only once wait() has seen a report. The report's
        // argument is false when the page failed to load, and that counts as a failure here too.
        if (!QTest::qWaitForWindowExposed(dialog.get()) || !loaded.wait(20000) || !loaded.last().at(0).toBool())
            return nullptr;
        return dialog;
    }

private Q_SLOTS:
    // Runs once before the tests. The fixture has to be up before its settings are written, and
    // AppSettings has to point at them before a view asks for an address.
    void initTestCase()
    {
        qRegisterMetaType<QNetworkReply *>();
        QVERIFY2(m_cloud.start({QStringLiteral("--demo")}), qPrintable(m_cloud.error()));
        const QString ini = m_tmp.filePath(QStringLiteral("Lumora2.ini"));
        m_cloud.writeSettings(ini, 5000);
        AppSettings::setSettingsFilePath(ini);
        // The display name given here comes back as the first argument of the dialog's sign-in
        // signal, which is how the test tells this teacher from another account.
        QVERIFY(m_cloud.seed(QJsonObject{{"users", QJsonArray{QJsonObject{{"username", kOrgPhone},
                                                                          {"password", kOrgPassword},
                                                                          {"name", QStringLiteral("机构老师")},
                                                                          {"openId", "open-66"}}}}}));
        // The program ships the web channel's script beside itself.
        const QString js = QCoreApplication::applicationDirPath() + QStringLiteral("/qwebchannel.js");
        // QFile::copy does not overwrite, so a script left by an earlier run would make the copy
        // fail. The result of remove() is ignored because on a first run there is nothing to
        // remove.
        QFile::remove(js);
        QVERIFY(QFile::copy(QStringLiteral(":/qtwebchannel/qwebchannel.js"), js));
    }

    // Runs before each test and each data row, so a user signed in by one does not show up in the
    // next.
    void init() { PublicUtils::getInstance()->clearUserInfo(); }

    // Signing in on the page reaches the dialog, the ticket signs the teacher in, the sign-out
    // ends the ticket.
    void signInThroughThePage()
    {
        auto dialog = openDialog();
        QVERIFY(dialog);
        QWebEngineView *view = dialog->webView();
        QCOMPARE(view->url().path(), QStringLiteral("/sso-oauth/client/login"));
        QCOMPARE(QUrlQuery(view->url()).queryItemValue("deviceId"), QStringLiteral("4C7E21B0-6F58-4D13-A2E9-3B76D05C1F84"));
        QCOMPARE(QUrlQuery(view->url()).queryItemValue("themeType"), QStringLiteral("2"));
        // The channel's objects appear in the page only after an exchange with the program, which
        // may end later than the page load, so the script is asked again until the type is
        // "object".
        QTRY_COMPARE_WITH_TIMEOUT(run(view->page(), QStringLiteral("typeof window.oauthCall")).toString(),
                                  QStringLiteral("object"), 10000);
        // The page gets the sign-in report and nothing else of the program.
        QCOMPARE(run(view->page(), QStringLiteral("typeof window.WkJsBridge.getUserInfo")).toString(),
                 QStringLiteral("undefined"));
        QCOMPARE(run(view->page(), QStringLiteral("typeof window.WkJsBridge.loginSuccess")).toString(),
                 QStringLiteral("function"));
        QCOMPARE(run(view->page(), QStringLiteral("document.getElementById('scrollbarStyle') !== null")).toBool(), true);

        QSignalSpy organLogin(dialog.get(), &OrganizationLoginDialog::signalOrganLogin);
        typeInto(view, QStringLiteral("username"), kOrgPhone);
        typeInto(view, QStringLiteral("password"), kOrgPassword);
        // A web engine view takes its input through a child widget, its focus proxy; a click sent
        // to the view itself would not reach the page. The point is the centre of the submit
        // button as the page reports it.
        QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, centreOf(view->page(), QStringLiteral("submit")));
        QVERIFY(organLogin.wait(10000));
        QCOMPARE(organLogin.first().at(0).toString(), QStringLiteral("机构老师"));
        const QString tgt = organLogin.first().at(1).toString();
        QVERIFY(tgt.startsWith(QStringLiteral("TGT-")));

        // What the desktop does with it.
        LoginView page;
        // The login view has no link to the dialog here; the test passes the ticket on by hand, as
        // the receiver of signalOrganLogin.
        QSignalSpy success(&page, &LoginView::signalLoginSuccess);
        page.validateTgt(tgt);
        QVERIFY(success.wait(10000));
        // A sign-in by ticket is recorded as a scan login, even though the teacher typed a
        // password on the page.
        QVERIFY(PublicUtils::getInstance()->getUserInfo()->isScanLogin());
        QCOMPARE(PublicUtils::getInstance()->getUserInfo()->getUsername(), kOrgPhone);
        page.ssoLogout();
        // Exactly one request is expected, so a second sign-out, here or in a test that runs
        // earlier, would fail this line.
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(QStringLiteral("/sso-oauth/client/logout")).size(), 1, 10000);
        // The emptiness check comes first because last() needs an element. The last ticket is the
        // one this test was given.
        QTRY_VERIFY_WITH_TIMEOUT(!m_cloud.ssoTickets().isEmpty() &&
                                     !m_cloud.ssoTickets().last().toObject().value("valid").toBool(),
                                 5000);
    }

    // A refused ticket opens the hint the way the desktop does; its button hides it.
    void refusedTicketShowsHint()
    {
        LoginView page;
        std::unique_ptr<HintLoginCloudDialog> hint;
        // The slot runs inside the signal's emission, so the hint already exists when the spy's
        // wait below returns.
        connect(&page, &LoginView::signalOrganizationLoginFailed, this,
                [&] { hint = std::make_unique<HintLoginCloudDialog>(); hint->show(); });
        QSignalSpy failed(&page, &LoginView::signalOrganizationLoginFailed);
        page.validateTgt(QStringLiteral("TGT-unknown"));
        QVERIFY(failed.wait(10000));
        QVERIFY(hint);
        QVERIFY(QTest::qWaitForWindowExposed(hint.get()));
        // The address in the text is the fixture's own, which shows that the hint builds it from
        // the settings and not from a fixed host.
        QCOMPARE(hint->findChild<QLabel *>("lbHint")->text(),
                 QStringLiteral("请前往禾朗云平台登录网址：\n") + m_cloud.webRoot() + QStringLiteral("/tutornest"));
        // The click is delivered synchronously, so visibility can be checked at once without
        // waiting.
        QTest::mouseClick(hint->findChild<QPushButton *>("btnClose"), Qt::LeftButton);
        QVERIFY(!hint->isVisible());
    }

    // Closing the dialog sends nothing to the service.
    void closeSendsNothing()
    {
        auto dialog = openDialog();
        QVERIFY(dialog);
        // openDialog() returns only after the page has loaded, so the page's own requests are
        // dropped here and whatever is logged later comes from closing.
        QVERIFY(m_cloud.clearRequests());
        QSignalSpy closed(dialog.get(), &OrganizationLoginDialog::signalClose);
        QTest::mouseClick(dialog->findChild<QPushButton *>("btnClose"), Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
        // Destroying the dialog before the log is read includes its teardown in the check.
        dialog.reset();
        // The page names its icon inline, so the browser fetches nothing of its own either.
        QStringList sent;
        // The targets are collected instead of counted so that a failure names the first
        // unexpected request.
        for (const QJsonValue &r : m_cloud.requests())
            sent << r.toObject().value(QStringLiteral("target")).toString();
        QCOMPARE(sent, QStringList());
    }

    // A page of another origin in the same view gets no channel; a server whose certificate does
    // not end in the configured CA is refused.
    void otherPagesAreNotTrusted()
    {
        auto dialog = openDialog();
        QVERIFY(dialog);
        QWebEngineView *view = dialog->webView();
        bool ok = false;
        // The port is the same but the host is localhost, which makes it another origin for the
        // browser although the same server answers.
        view->load(QUrl(QStringLiteral("https://localhost:%1/sso-oauth/client/login").arg(m_cloud.port())));
        QVERIFY(waitLoaded(view, &ok));
        QVERIFY(ok); // the same server under another name: its certificate ends in the CA too
        // A page of another origin may reach the bridge, but a ticket it hands over is not heard.
        QSignalSpy organLogin(dialog.get(), &OrganizationLoginDialog::signalOrganLogin);
        QTRY_COMPARE_WITH_TIMEOUT(run(view->page(), QStringLiteral("typeof window.oauthCall")).toString(),
                                  QStringLiteral("object"), 10000);
        // The trailing 1 gives the script a plain value to return instead of the result of the
        // channel call.
        run(view->page(), QStringLiteral("window.oauthCall.loginSuccess('x', 'TGT-forged'); 1"));
        // The same call on the service's own page is heard; calls arrive in order, so the forged
        // one was delivered and dropped by then.
        view->load(OrganizationLoginDialog::loginPageUrl());
        QVERIFY(waitLoaded(view, &ok));
        QVERIFY(ok);
        QTRY_COMPARE_WITH_TIMEOUT(run(view->page(), QStringLiteral("typeof window.oauthCall")).toString(),
                                  QStringLiteral("object"), 10000);
        run(view->page(), QStringLiteral("window.oauthCall.loginSuccess('y', 'TGT-real'); 1"));
        // Both calls would raise this signal, so a count of 1 with the ticket TGT-real means that
        // the forged ticket raised none.
        QTRY_COMPARE_WITH_TIMEOUT(organLogin.count(), 1, 10000);
        QCOMPARE(organLogin.first().at(1).toString(), QStringLiteral("TGT-real"));

        CloudFixture stranger; // its own CA, which nobody configured
        QVERIFY2(stranger.start(), qPrintable(stranger.error()));
        view->load(QUrl(stranger.webRoot() + QStringLiteral("/sso-oauth/client/login")));
        QVERIFY(waitLoaded(view, &ok));
        // ok was true after the previous load, so false has to come from this one. waitLoaded()
        // itself still succeeds, because a refused load also finishes.
        QVERIFY(!ok);
        // An empty log shows that the connection ended at the certificate, before a request was
        // sent.
        QVERIFY(stranger.requests().isEmpty());
    }

    // A real browser against openssl's server, whose leaf is signed by the configured CA: the
    // browser reports the unknown authority first, and a leaf for another host is still refused.
    void certificateNamesTheHost_data()
    {
        // The rows cross the two leaves with sending the CA or not. The expected result follows
        // the leaf alone: "ip" loads and "wrong" does not, whatever the server sends along.
        QTest::addColumn<QString>("leaf");
        QTest::addColumn<bool>("withCa");
        QTest::addColumn<bool>("loads");
        QTest::newRow("leaf for this address, CA sent") << "ip" << true << true;
        QTest::newRow("leaf for this address alone") << "ip" << false << true;
        QTest::newRow("leaf for another host, CA sent") << "wrong" << true << false;
        QTest::newRow("leaf for another host alone") << "wrong" << false << false;
    }
    void certificateNamesTheHost()
    {
        QFETCH(QString, leaf);
        QFETCH(bool, withCa);
        QFETCH(bool, loads);
        TlsServerFixture tls;
        QVERIFY2(tls.makeCa(), qPrintable(tls.error()));
        // Both leaves are made for each row, and serve() picks one by name.
        QVERIFY2(tls.makeLeaf(QStringLiteral("ip"), {QStringLiteral("IP:127.0.0.1")}), qPrintable(tls.error()));
        QVERIFY2(tls.makeLeaf(QStringLiteral("wrong"), {QStringLiteral("DNS:wrong.example")}), qPrintable(tls.error()));
        QVERIFY2(tls.serve(leaf, withCa), qPrintable(tls.error()));
        const QString ini = m_tmp.filePath(QStringLiteral("Lumora2.ini"));
        // The guard also runs when a failed check returns early. Without it the later tests would
        // keep this row's CA and refuse the shared fixture.
        const auto restore = qScopeGuard([&] { m_cloud.writeSettings(ini, 5000); });
        AppSettings::writeIniValue(QStringLiteral("Cloud"), QStringLiteral("caFile"), tls.caFile());
        // Each row its own profile: the browser remembers a certificate decision per host.
        QWebEngineProfile profile;
        // Declared after the profile so that it is destroyed first: the view owns the page, and a
        // page must not outlive its profile.
        QWebEngineView view;
        view.setPage(new TrustedWebPage(&profile, &view));
        view.resize(400, 300);
        view.show();
        // Starts as the opposite of the expected result, so an outcome that was never written
        // fails the comparison. For a row that should load, ok begins as false.
        bool ok = !loads;
        view.load(QUrl(tls.url()));
        QVERIFY(waitLoaded(&view, &ok));
        QCOMPARE(ok, loads);
        // A refused page has no text from the server to look for. After a good load the text is
        // polled, since it may be rendered a little later.
        if (loads)
            QTRY_VERIFY_WITH_TIMEOUT(run(view.page(), QStringLiteral("document.body.innerText")).toString().contains(
                                         QStringLiteral("s_server")),
                                     10000);
    }

    void startAddress_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        // Data functions run after initTestCase(), so this address already comes from the
        // fixture's settings.
        const QString page = OrganizationLoginDialog::loginPageUrl().toString();
        QTest::newRow("no arguments") << QStringList{"Lumora"} << page;
        QTest::newRow("switches only") << QStringList{"Lumora", "-platform", "-x"} << page;
        // The program name and the switch -v are passed over, example.org/a is taken and given the
        // http scheme, and "other" is ignored.
        QTest::newRow("first plain argument") << QStringList{"Lumora", "-v", "example.org/a", "other"}
                                              << "http://example.org/a";
    }
    void startAddress()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        QCOMPARE(OrganizationLoginDialog::startUrl(arguments).toString(), expected);
    }

    // With LUMORA_SHOT_DIR set: the QR tab, the organisation dialog, the hint and the reset dialog.
    void screenshot()
    {
        const QString dir = qEnvironmentVariable("LUMORA_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("LUMORA_SHOT_DIR not set");
        // Grabs the whole screen, so each block below closes its windows before the next picture.
        // The names start with a slash because they are appended directly to the directory.
        auto shoot = [&](const char *name) {
            QTest::qWait(400); // let the compositor paint; a picture, not a check
            return QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QLatin1String(name));
        };
        {
            QWidget backdrop;
            // The name limits the style rule to this widget; a plain QWidget rule would also
            // colour the login view inside it.
            backdrop.setObjectName(QStringLiteral("backdrop"));
            backdrop.setStyleSheet(QStringLiteral("QWidget#backdrop{background: #3A5A7A;}"));
            backdrop.setGeometry(QGuiApplication::primaryScreen()->geometry());
            auto *view = new LoginView(&backdrop);
            view->setGeometry(0, 135, 1200, 765);
            backdrop.show();
            QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
            QTabBar *bar = view->findChild<QTabWidget *>("tabLogin")->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
            QTRY_VERIFY_WITH_TIMEOUT(!view->currentQrId().isEmpty(), 10000);
            QVERIFY(shoot("/login-qr-tab.png"));
            // Set only after the first code has arrived, so that the single failure (times is 1)
            // hits the next request.
            QVERIFY(m_cloud.setFault(QStringLiteral("/gateway/user/user/hero/createQrCodeId"),
                                     {{"code", 500}, {"msg", "busy"}, {"times", 1}}));
            // Clicking the tab that is already open changes nothing, so the test goes to the first
            // tab and back to make the page ask for a new code.
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
            QTRY_VERIFY_WITH_TIMEOUT(view->findChild<QPushButton *>("btnRefresh")->isVisible(), 10000);
            QVERIFY(shoot("/login-qr-error.png"));
        }
        {
            auto dialog = openDialog();
            QVERIFY(dialog);
            QVERIFY(shoot("/organization-dialog.png"));
        }
        {
            HintLoginCloudDialog hint;
            hint.show();
            QVERIFY(QTest::qWaitForWindowExposed(&hint));
            QVERIFY(shoot("/hint-dialog.png"));
        }
        {
            ForgetPasswordDialog reset;
            reset.show();
            QVERIFY(QTest::qWaitForWindowExposed(&reset));
            // Seven digits leave the phone number unfinished, which is how the picture shows the
            // field.
            QTest::keyClicks(reset.findChild<QLineEdit *>("editPhone"), QStringLiteral("1390000"));
            QVERIFY(shoot("/reset-dialog.png"));
        }
    }
};

QTEST_MAIN(TestOrganizationDialog)
#include "tstx_organizationdialog.moc"
