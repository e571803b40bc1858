/*
 * Drives the sign-in page with sign-on tickets and checks both ends: what the page sent, read from
 * the fixture's request log, and what it did, read from signals, stored user info and toasts. One
 * server and one seeded teacher serve the whole class, while each test gets a cleared log and a
 * new page. A ticket goes through validateTgt(), the organ login, and the info and menu requests
 * before success is signalled. The page keeps holding the ticket afterwards, because ssoLogout()
 * takes no argument.
 */
#include "core/AppSettings.h"
#include "core/PublicUtils.h"
#include "core/UserInfo.h"
#include "core/ui/Toast.h"
#include "login/ui/LoginView.h"
#include "support/CloudFixture.h"
#include "support/ToastLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

namespace
{
// The seeded user and the issued tickets share this number; it is what ties a ticket to the openId
// expected in the organ login body.
const QString kOrgPhone = QStringLiteral("13900000055");
const QString kValidate = QStringLiteral("/sso-oauth/client/validateTgt");
const QString kLogout = QStringLiteral("/sso-oauth/client/logout");
const QString kOrganLogin = QStringLiteral("/gateway/user/edu/cloud/organ/login");
const QString kInfo = QStringLiteral("/gateway/user/edu/cloud/get/personal/info");
const QString kMenu = QStringLiteral("/gateway/user/edu/cloud/get/my/menu");
} // namespace

// The ticket the sign-on page hands over, checked and exchanged by the sign-in page against the
// stand-in's sign-on service and gateway.
class TestOrganLogin : public QObject
{
    Q_OBJECT

    CloudFixture m_cloud;
    QTemporaryDir m_tmp;
    std::unique_ptr<LoginView> m_view;
    std::unique_ptr<ToastLog> m_toasts;

    // The log holds the body as text, so it is parsed again here. Text that is not a JSON object
    // gives an empty object, and the comparisons then fail on missing values.
    QJsonObject body(const QString &path, int index = 0) const
    {
        return QJsonDocument::fromJson(
                   m_cloud.requests(path).at(index).toObject().value("body").toString().toUtf8())
            .object();
    }
    // An unknown ticket gives an empty object, whose "valid" also reads as false. A check for an
    // ended ticket therefore needs the "logouts" count beside it.
    QJsonObject ticket(const QString &tgt) const
    {
        for (const QJsonValue &v : m_cloud.ssoTickets())
            if (v.toObject().value("tgt").toString() == tgt)
                return v.toObject();
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // QSignalSpy can only record the argument of signalNetworkReply if its pointer type is
        // registered.
        qRegisterMetaType<QNetworkReply *>();
        QVERIFY2(m_cloud.start({QStringLiteral("--demo")}), qPrintable(m_cloud.error()));
        const QString ini = m_tmp.filePath(QStringLiteral("Lumora2.ini"));
        m_cloud.writeSettings(ini, 5000);
        AppSettings::setSettingsFilePath(ini);
        // The openId and name come back later: "open-55" in the organ login body, the name in the
        // stored user info.
        QVERIFY(m_cloud.seed(QJsonObject{{"users", QJsonArray{QJsonObject{{"username", kOrgPhone},
                                                                          {"password", "org-pass1"},
                                                                          {"name", QStringLiteral("机构老师")},
                                                                          {"nickname", QStringLiteral("机构")},
                                                                          {"openId", "open-55"}}}}}));
    }

    void init()
    {
        // The server outlives each test. organLoginRefused() sets a fault without a "times" limit,
        // and the exact request counts and first() assume an empty log.
        QVERIFY(m_cloud.clearFaults());
        QVERIFY(m_cloud.clearRequests());
        // The user info sits in a singleton, so a new page alone would still leave the previous
        // teacher signed in.
        PublicUtils::getInstance()->clearUserInfo();
        m_view.reset(new LoginView);
        // The log is bound to one page's toast widget and has to be replaced together with the
        // page.
        m_toasts = std::make_unique<ToastLog>(m_view->toastWidget());
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void cleanup() { m_view.reset(); }

    // A ticket with characters that mean something in a query arrives intact; the chain signs the
    // teacher in password-less, without the editor's text.
    void ticketSignsIn()
    {
        // Sent raw, the ampersand would start a new query item and the hash would cut off the rest
        // as a fragment.
        const QString tgt = m_cloud.issueSsoTicket(kOrgPhone, QStringLiteral("TGT 1&x=y#z+%"));
        QCOMPARE(tgt, QStringLiteral("TGT 1&x=y#z+%"));
        // Gives the empty-password check at the end something to catch: text in the editor must
        // not reach the user info.
        QTest::keyClicks(m_view->findChild<QLineEdit *>("editPwd"), QStringLiteral("typed-by-someone"));
        QSignalSpy success(m_view.get(), &LoginView::signalLoginSuccess);
        QSignalSpy failed(m_view.get(), &LoginView::signalOrganizationLoginFailed);
        m_view->validateTgt(tgt);
        QVERIFY(success.wait(10000));
        QVERIFY(failed.isEmpty());

        const QJsonObject check = m_cloud.requests(kValidate).first().toObject();
        // The query is split while still encoded, so an escaped ampersand inside the ticket does
        // not count as a separator; decoding follows per item.
        const QUrlQuery query(QUrl(check.value("target").toString()).query(QUrl::FullyEncoded));
        QCOMPARE(query.queryItemValue("tgt", QUrl::FullyDecoded), tgt);
        QCOMPARE(query.queryItemValue("appkey"), QStringLiteral("2b1b10e948360cf3a89e1787c0855e11"));
        QCOMPARE(query.queryItemValue("client"), QStringLiteral("pc"));
        QCOMPARE(query.queryItemValue("deviceId"), QStringLiteral("4C7E21B0-6F58-4D13-A2E9-3B76D05C1F84"));
        // An ampersand let through unescaped would show up here as an extra item, x=y.
        QCOMPARE(query.queryItems().size(), 4);
        QVERIFY(!check.value("headers").toObject().contains("device_type"));

        const QJsonObject organ = body(kOrganLogin);
        // Compared as QJsonValue to pin the JSON type too: loginType must be the string "1",
        // whereas platformCode must be the number 201.
        QCOMPARE(organ.value("loginType"), QJsonValue(QStringLiteral("1")));
        QCOMPARE(organ.value("openId").toString(), QStringLiteral("open-55"));
        QCOMPARE(organ.value("platformCode"), QJsonValue(201));
        // No wait is needed, since success is expected only after both requests; exactly one of
        // each rules out repeats.
        QCOMPARE(m_cloud.requests(kInfo).size(), 1);
        QCOMPARE(m_cloud.requests(kMenu).size(), 1);

        const UserInfo *user = PublicUtils::getInstance()->getUserInfo();
        QVERIFY(user->isScanLogin());
        QCOMPARE(user->getName(), QStringLiteral("机构老师"));
        QCOMPARE(user->getUsername(), kOrgPhone);
        QVERIFY(user->getPassword().isEmpty());
        QCOMPARE(m_view->heldTicket(), tgt);

        // Sign-out ends the ticket with the service.
        QSignalSpy replies(&m_view->httpHelper(), &HttpHelper::signalNetworkReply);
        m_view->ssoLogout();
        QVERIFY(replies.wait(10000));
        QCOMPARE(ticket(tgt).value("valid").toBool(), false);
        QCOMPARE(ticket(tgt).value("logouts").toInt(), 1);
    }

    // A refused ticket: the hint signal, the ticket still held, and every later sign-out sends a
    // logout for it; an error of that logout shows nothing.
    void refusedTicketStaysForLogout()
    {
        const QString tgt = m_cloud.issueSsoTicket(kOrgPhone);
        // Created before the first ssoLogout(), so the count of 1 further down covers the
        // validation reply alone and shows that the early sign-out sent nothing.
        QSignalSpy replies(&m_view->httpHelper(), &HttpHelper::signalNetworkReply);
        m_view->ssoLogout(); // nothing held yet: nothing sent
        QSignalSpy failed(m_view.get(), &LoginView::signalOrganizationLoginFailed);
        // The suffix makes a ticket the service never issued.
        m_view->validateTgt(tgt + QStringLiteral("-forged"));
        QVERIFY(failed.wait(10000));
        QCOMPARE(replies.count(), 1);
        QCOMPARE(m_cloud.requests(kOrganLogin).size(), 0);
        QCOMPARE(m_view->heldTicket(), tgt + QStringLiteral("-forged"));

        // Two calls must give two requests: a sign-out neither drops the held ticket nor is
        // skipped as a repeat.
        m_view->ssoLogout();
        m_view->ssoLogout();
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(kLogout).size(), 2, 10000);
        for (const QJsonValue &v : m_cloud.requests(kLogout))
            QCOMPARE(QUrlQuery(QUrl(v.toObject().value("target").toString()))
                         .queryItemValue("tgt", QUrl::FullyDecoded),
                     tgt + QStringLiteral("-forged"));

        QVERIFY(m_cloud.setFault(kLogout, {{"drop", true}, {"times", 1}}));
        QNetworkReply::NetworkError lastError = QNetworkReply::NoError;
        // The error is copied while the signal is delivered, so the later check does not touch the
        // reply object.
        connect(&m_view->httpHelper(), &HttpHelper::signalNetworkReply, this,
                [&lastError](QNetworkReply *reply) { lastError = reply->error(); });
        const int before = replies.count();
        m_view->ssoLogout();
        QTRY_COMPARE_WITH_TIMEOUT(replies.count(), before + 1, 10000);
        QVERIFY(lastError != QNetworkReply::NoError);
        QVERIFY(!m_view->toastWidget()->isVisible());
    }

    // The gateway refuses the openId: its message on the page, no sign-in.
    void organLoginRefused()
    {
        const QString tgt = m_cloud.issueSsoTicket(kOrgPhone);
        // Validation is left alone; only the second step of the chain answers with an error code,
        // so the message must come from the gateway's "msg".
        QVERIFY(m_cloud.setFault(kOrganLogin, {{"code", 2008}, {"msg", QStringLiteral("机构账号未开通")}}));
        QSignalSpy success(m_view.get(), &LoginView::signalLoginSuccess);
        m_view->validateTgt(tgt);
        QVERIFY(m_toasts->waitShown(QStringLiteral("机构账号未开通"), 10000));
        QVERIFY(success.isEmpty());
        // The refusal ends the chain before personal info is requested.
        QCOMPARE(m_cloud.requests(kInfo).size(), 0);
    }
};

QTEST_MAIN(TestOrganLogin)
#include "tst_organlogin.moc"
