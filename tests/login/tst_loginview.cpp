/*
 * Signs teachers in by typing and clicking in a shown LoginView, then judges the outcome from the
 * signals it emits, the toasts it shows and the requests that reached the cloud server. The server
 * and the settings file are set up once for the class; init() then gives each test a new view, an
 * empty request log, no armed faults and no signed-in user. A test usually arms a fault, creates
 * its signal spies, types, clicks and waits for a signal or toast before it reads the log, because
 * the calls of a sign-in run one after another through the event loop. The user data lives in the
 * PublicUtils singleton, outside the view, so it has to be cleared separately.
 */
#include "core/AppSettings.h"
#include "core/PublicUtils.h"
#include "core/UserInfo.h"
#include "core/ui/LoadingDialog.h"
#include "core/ui/Toast.h"
#include "login/AccountSignIn.h"
#include "login/DevCamera.h"
#include "login/ui/LoginView.h"
#include "support/CloudFixture.h"
#include "support/ToastLog.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPushButton>
#include <QPointer>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace
{
const QString kDemoPhone = QString::fromLatin1(CloudFixture::kDemoPhone);
const QString kDemoPassword = QString::fromLatin1(CloudFixture::kDemoPassword);
// The account that initTestCase() seeds. It differs from the demo account in having a head picture
// path, a nickname unlike its name and no live-course menu.
const QString kPlainPhone = QStringLiteral("13900000001");
const QString kPlainPassword = QStringLiteral("plain-pass");
// These four paths are written as the server logs them, with the /gateway prefix that postApi()
// callers leave out. They serve both as fault keys and as the expected log entries, in the order
// check, login, info, menu.
const QString kCheck = QStringLiteral("/gateway/user/edu/hero/check/deviceType/login");
const QString kLogin = QStringLiteral("/gateway/user/user/login");
const QString kInfo = QStringLiteral("/gateway/user/edu/cloud/get/personal/info");
const QString kMenu = QStringLiteral("/gateway/user/edu/cloud/get/my/menu");
} // namespace

// Receives the addresses the page hands to the desktop's browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Kept in order of arrival with duplicates, so two links to one address give two entries.
    QList<QUrl> urls;
public Q_SLOTS:
    // QDesktopServices calls this by the name "open", so it has to stay a slot with that name and
    // a QUrl argument.
    void open(const QUrl &url) { urls << url; }
};

// The sign-in page driven through its widgets against a real lumora-cloud.
class TestLoginView : public QObject
{
    Q_OBJECT

private:
    CloudFixture m_cloud;
    QTemporaryDir m_tmp;
    // Belongs to one test: init() makes it and cleanup() destroys it, so it is null between tests.
    std::unique_ptr<LoginView> m_view;
    // Tied to the toast widget of the current view, so it has to be replaced whenever the view is.
    std::unique_ptr<ToastLog> m_toasts;

    // Searches the whole widget tree by object name, so a widget inside a tab page is found too. A
    // missing name ends the run through qFatal(), which lets callers use the result without a null
    // check.
    template <typename T> T *child(const char *name) const
    {
        T *w = m_view->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no child %s", name);
        return w;
    }
    QLineEdit *phone() const { return child<QLineEdit>("editPhone"); }
    QLineEdit *password() const { return child<QLineEdit>("editPwd"); }
    QPushButton *loginButton() const { return child<QPushButton>("btnLogin"); }

    // Sends single key presses instead of calling setText(), so the editors' own input rules apply
    // to every character. Clearing both first lets a test call this again for a second attempt.
    void type(const QString &phoneText, const QString &passwordText)
    {
        phone()->clear();
        password()->clear();
        QTest::keyClicks(phone(), phoneText);
        QTest::keyClicks(password(), passwordText);
    }
    void clickLogin() { QTest::mouseClick(loginButton(), Qt::LeftButton); }
    // Gives the paths in the order the server logged them, without the query string: the menu call
    // appears as kMenu although its target ends in ?pfId=101.
    QStringList loggedPaths() const
    {
        QStringList paths;
        for (const QJsonValue &v : m_cloud.requests())
            paths << v.toObject().value(QStringLiteral("path")).toString();
        return paths;
    }
    // Waits until the page has given up its overlay and shown its verdict.
    bool waitForToast(const QString &text) { return m_toasts->waitShown(text, 10000); }

    // Posts each path through the page's client and waits for every answer; the page's own slot has
    // seen each reply by then. Returns the gateway paths the stand-in logged.
    QStringList sendMarkers(const QStringList &paths)
    {
        // The spy has to exist before the first post. It counts every reply of the shared client,
        // whatever its address, so no sign-in chain may be running when this is called.
        QSignalSpy replies(&m_view->httpHelper(), &HttpHelper::signalNetworkReply);
        for (const QString &path : paths)
            m_view->httpHelper().postApi(path, {}, QString());
        // The test macros leave with a plain return, which a function with a result cannot use. A
        // timeout therefore gives a text that matches no gateway path, and the caller's comparison
        // fails.
        if (!QTest::qWaitFor([&] { return replies.count() >= paths.size(); }, 10000))
            return {QStringLiteral("no answer")};
        // Other gateway calls stay in the list, so a request the page sent by itself shows up as
        // an extra entry beside the markers.
        return loggedPaths().filter(QStringLiteral("/gateway/"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // QSignalSpy can store an argument only if its type is known to the meta-object system, so
        // this comes before any spy on the client's replies.
        qRegisterMetaType<QNetworkReply *>();
        QVERIFY2(m_cloud.start({QStringLiteral("--demo")}), qPrintable(m_cloud.error()));
        const QString ini = m_tmp.filePath(QStringLiteral("Lumora2.ini"));
        m_cloud.writeSettings(ini, 5000);
        // Has to happen before init() builds the first view, so that the page finds the address of
        // this server in its settings.
        AppSettings::setSettingsFilePath(ini);
        // Name and nickname differ here so that a mix-up of the two would show; the demo teacher
        // has the same text for both. The head path is relative, which lets personalInfoIsStored()
        // see the gateway address put in front.
        QVERIFY(
            m_cloud.seed(QJsonObject{{"users", QJsonArray{QJsonObject{{"username", kPlainPhone},
                                                                      {"password", kPlainPassword},
                                                                      {"name", QStringLiteral("普通老师")},
                                                                      {"nickname", QStringLiteral("小普")},
                                                                      {"email", QStringLiteral("p@example.org")},
                                                                      {"sex", QStringLiteral("1")},
                                                                      {"headPath", QStringLiteral("/files/head/p.png")},
                                                                      {"hasLiveMenu", false}}}}}));
    }

    void init()
    {
        QVERIFY(m_cloud.clearFaults());
        QVERIFY(m_cloud.clearRequests());
        // The singleton outlives the view, so without this a test would start with the user of the
        // previous one still signed in.
        PublicUtils::getInstance()->clearUserInfo();
        m_view.reset(new LoginView);
        m_toasts = std::make_unique<ToastLog>(m_view->toastWidget());
        m_view->resize(1200, 810);
        // Many checks use isVisible(), which is true for a child only when its top-level window is
        // shown as well.
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    // Runs after a failed test too, so the page and its camera thread do not reach into the next
    // one. A test that has already reset the view leaves nothing to do here.
    void cleanup() { m_view.reset(); }

    void demoTeacherSignsIn()
    {
        QSignalSpy success(m_view.get(), &LoginView::signalLoginSuccess);
        type(kDemoPhone, kDemoPassword);
        QVERIFY(loginButton()->isEnabled());
        clickLogin();
        // The overlay appears within the click itself. No reply can have been handled yet, because
        // the event loop runs again only in the wait below.
        QVERIFY(m_view->loadingDialog()->isVisible());
        QVERIFY(success.wait(10000));
        QCOMPARE(success.count(), 1);
        QVERIFY(!m_view->loadingDialog()->isVisible());

        const UserInfo *user = PublicUtils::getInstance()->getUserInfo();
        QVERIFY(PublicUtils::getInstance()->isLogin());
        QCOMPARE(user->getUsername(), kDemoPhone);
        QCOMPARE(user->getPassword(), kDemoPassword);
        QCOMPARE(user->getName(), QStringLiteral("演示老师"));
        QCOMPARE(user->getNickname(), QStringLiteral("演示老师"));
        QVERIFY(!user->getUuid().isEmpty());
        QVERIFY(!user->isScanLogin());
        QVERIFY(user->hasLiveCourseMenu());

        // Four calls in order; only the two after the login carry the token.
        const QJsonArray log = m_cloud.requests();
        // The extra parentheses keep the commas of the list from splitting the macro's arguments.
        // A wrong number of calls ends the test here, so indexes 0 to 3 exist in the checks that
        // follow.
        QCOMPARE(loggedPaths(), (QStringList{kCheck, kLogin, kInfo, kMenu}));
        const auto entry = [&](int i) { return log.at(i).toObject(); };
        // The log holds each body as text, so it is parsed again. Text that is empty or no JSON
        // object gives an empty object, so the comparison of body(3) accepts both {} and no body.
        const auto body = [&](int i) {
            return QJsonDocument::fromJson(entry(i).value(QStringLiteral("body")).toString().toUtf8()).object();
        };
        // A header that was not sent gives an undefined value, which tells "no token" apart from
        // an empty one.
        const auto token = [&](int i) {
            return entry(i).value(QStringLiteral("headers")).toObject().value(QStringLiteral("access_token"));
        };
        QCOMPARE(body(0), (QJsonObject{{"loginType", 1}, {"username", kDemoPhone}}));
        QVERIFY(token(0).isUndefined());
        // The password is masked in the log; every other member keeps its type.
        QCOMPARE(body(1), (QJsonObject{{"username", kDemoPhone}, {"password", "***"}, {"platformCode", 201}}));
        QVERIFY(token(1).isUndefined());
        // The uuid was not typed anywhere: it comes from an earlier reply, so this ties the info
        // call to the login before it.
        QCOMPARE(body(2), (QJsonObject{{"userId", user->getUuid()}}));
        QCOMPARE(token(2).toString(), user->getToken());
        QCOMPARE(entry(3).value(QStringLiteral("target")).toString(), kMenu + QStringLiteral("?pfId=101"));
        QCOMPARE(body(3), QJsonObject());
        QCOMPARE(token(3).toString(), user->getToken());
        for (int i = 0; i < 4; ++i)
            QCOMPARE(
                entry(i).value(QStringLiteral("headers")).toObject().value(QStringLiteral("device_type")).toString(),
                QStringLiteral("client"));
    }

    // A head picture on the gateway is stored as a full address; a teacher without live courses.
    void personalInfoIsStored()
    {
        QSignalSpy success(m_view.get(), &LoginView::signalLoginSuccess);
        type(kPlainPhone, kPlainPassword);
        clickLogin();
        QVERIFY(success.wait(10000));
        const UserInfo *user = PublicUtils::getInstance()->getUserInfo();
        // The seeded "/files/head/p.png" comes back with the gateway base in front of it.
        QCOMPARE(user->getHeadPath(), m_cloud.gatewayBase() + QStringLiteral("/files/head/p.png"));
        QCOMPARE(user->getEmail(), QStringLiteral("p@example.org"));
        QCOMPARE(user->getSex(), QStringLiteral("1"));
        QCOMPARE(user->getNickname(), QStringLiteral("小普"));
        QVERIFY(!user->hasLiveCourseMenu());
    }

    // What the editors hold after the click does not reach the running chain.
    void textsAreTakenAtTheClick()
    {
        QSignalSpy success(m_view.get(), &LoginView::signalLoginSuccess);
        // Holds back the first check reply for 300 ms, so the editors change while the login
        // request is still to be sent. A page that read them at that step would send the plain
        // phone with "other-pass" and never reach success.
        QVERIFY(m_cloud.setFault(kCheck, {{"delayMs", 300}, {"times", 1}}));
        type(kDemoPhone, kDemoPassword);
        clickLogin();
        // The keys go straight to the editors, past the modal overlay that would stop a user from
        // typing here.
        type(kPlainPhone, QStringLiteral("other-pass"));
        QVERIFY(success.wait(10000));
        QCOMPARE(PublicUtils::getInstance()->getUserInfo()->getUsername(), kDemoPhone);
        QCOMPARE(PublicUtils::getInstance()->getUserInfo()->getPassword(), kDemoPassword);
    }

    // A chain stops at the call that fails, so each paths list ends with that call. An empty
    // faultPath means the server refuses the typed values by itself.
    void failuresShowTheirText_data()
    {
        QTest::addColumn<QString>("typedPhone");
        QTest::addColumn<QString>("typedPassword");
        QTest::addColumn<QString>("faultPath");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("paths");

        // At the check and login steps codes 1002 and 1004 show the first text and 2001 and 2008
        // the second. The third stands for a reply that is missing, has an error status or cannot
        // be read.
        const QString wrong = QStringLiteral("账号或密码错误");
        const QString unknown = QStringLiteral("账号不存在");
        const QString network = QStringLiteral("网络异常，请检查网络状态");
        QTest::newRow("wrong password 1004")
            << kDemoPhone << "wrong-pass" << QString() << QJsonObject() << wrong << QStringList{kCheck, kLogin};
        // This phone is not seeded, so the check already refuses it and no login is sent. A wrong
        // password passes the check and fails one call later.
        QTest::newRow("unknown account 2008")
            << "13712345678" << kDemoPassword << QString() << QJsonObject() << unknown << QStringList{kCheck};
        // The message "x" differs from the expected text, which proves that the toast is chosen by
        // the code and not copied from the reply.
        QTest::newRow("check 1002") << kDemoPhone << kDemoPassword << kCheck
                                    << QJsonObject{{"code", 1002}, {"msg", "x"}} << wrong << QStringList{kCheck};
        QTest::newRow("login 2001") << kDemoPhone << kDemoPassword << kLogin
                                    << QJsonObject{{"code", 2001}, {"msg", "x"}} << unknown
                                    << QStringList{kCheck, kLogin};
        // A code without a text of its own shows the server's message. Here 500 is a member of the
        // reply body; in the next row it is the HTTP status, and the page shows the network text
        // instead.
        QTest::newRow("server error code") << kDemoPhone << kDemoPassword << kLogin
                                           << QJsonObject{{"code", 500}, {"msg", QStringLiteral("服务器繁忙")}}
                                           << QStringLiteral("服务器繁忙") << QStringList{kCheck, kLogin};
        QTest::newRow("server error status")
            << kDemoPhone << kDemoPassword << kCheck << QJsonObject{{"status", 500}} << network << QStringList{kCheck};
        QTest::newRow("connection dropped")
            << kDemoPhone << kDemoPassword << kCheck << QJsonObject{{"drop", true}} << network << QStringList{kCheck};
        // A reply that is no envelope fails like a lost connection, at any step.
        QTest::newRow("body not JSON") << kDemoPhone << kDemoPassword << kCheck
                                       << QJsonObject{{"body", "<html>gateway</html>"}} << network << QStringList{kCheck};
        QTest::newRow("body cut short") << kDemoPhone << kDemoPassword << kLogin
                                        << QJsonObject{{"body", R"({"code":200,"data":{"user")"}} << network
                                        << QStringList{kCheck, kLogin};
        // This is valid JSON, but not an object, so it counts as unreadable too.
        QTest::newRow("body an array") << kDemoPhone << kDemoPassword << kInfo << QJsonObject{{"body", "[1,2,3]"}}
                                       << network << QStringList{kCheck, kLogin, kInfo};
        // At this step 1004 shows the server's message, while the same code at the login step
        // shows the wrong-password text. The menu row does the same with 2008.
        QTest::newRow("personal info refused") << kDemoPhone << kDemoPassword << kInfo
                                               << QJsonObject{{"code", 1004}, {"msg", QStringLiteral("资料不可用")}}
                                               << QStringLiteral("资料不可用") << QStringList{kCheck, kLogin, kInfo};
        QTest::newRow("menu refused") << kDemoPhone << kDemoPassword << kMenu
                                      << QJsonObject{{"code", 2008}, {"msg", QStringLiteral("菜单不可用")}}
                                      << QStringLiteral("菜单不可用") << QStringList{kCheck, kLogin, kInfo, kMenu};
    }

    void failuresShowTheirText()
    {
        QFETCH(QString, typedPhone);
        QFETCH(QString, typedPassword);
        QFETCH(QString, faultPath);
        QFETCH(QJsonObject, fault);
        QFETCH(QString, text);
        QFETCH(QStringList, paths);
        if (!faultPath.isEmpty())
            QVERIFY(m_cloud.setFault(faultPath, fault));
        QSignalSpy success(m_view.get(), &LoginView::signalLoginSuccess);
        type(typedPhone, typedPassword);
        clickLogin();
        // On a timeout the failure message lists the toasts that did appear.
        QVERIFY2(waitForToast(text), qPrintable(m_toasts->texts().join(QLatin1Char('|'))));
        QVERIFY(!m_view->loadingDialog()->isVisible());
        QCOMPARE(success.count(), 0);
        // Read after the toast, when the chain has given up, so a call sent beyond the failing one
        // would be in the list.
        QCOMPARE(loggedPaths(), paths);
    }

    void shortInputSendsNothing_data()
    {
        QTest::addColumn<QString>("typedPhone");
        QTest::addColumn<QString>("typedPassword");
        QTest::newRow("10-digit phone") << "1380000000" << kDemoPassword;
        QTest::newRow("5-character password") << kDemoPhone << "12345";
        // Eleven characters are typed but the four letters are dropped, so the editor holds
        // 1380000, seven digits, and the phone is too short.
        QTest::newRow("letters refused by the phone editor") << "1380000abcd" << kDemoPassword;
    }

    void shortInputSendsNothing()
    {
        QFETCH(QString, typedPhone);
        QFETCH(QString, typedPassword);
        type(typedPhone, typedPassword);
        // The button needs only some text in both editors; the lengths are judged at the click.
        QVERIFY(loginButton()->isEnabled());
        clickLogin();
        QVERIFY(waitForToast(QStringLiteral("账号或密码错误")));
        QVERIFY(!m_view->loadingDialog()->isVisible());
        // A marker sent after the click through the page's own client: once it is answered, a call the
        // click had sent would be in the log before it.
        QCOMPARE(sendMarkers({QStringLiteral("/user/user/marker")}),
                 QStringList{QStringLiteral("/gateway/user/user/marker")});
    }

    // The values held from a signed-in chain are gone as soon as the next chain starts.
    void heldValuesClearedAtEachChain()
    {
        QSignalSpy success(m_view.get(), &LoginView::signalLoginSuccess);
        type(kDemoPhone, kDemoPassword);
        clickLogin();
        QVERIFY(success.wait(10000));
        QVERIFY(!m_view->signIn()->token().isEmpty());
        QVERIFY(!m_view->signIn()->nickname().isEmpty());

        // Delays the first reply of the second chain, so the empty values below come from its
        // start and not from its failure.
        QVERIFY(m_cloud.setFault(kCheck, {{"delayMs", 500}, {"times", 1}}));
        type(kDemoPhone, QStringLiteral("wrong-pass"));
        clickLogin();
        QVERIFY(m_view->signIn()->token().isEmpty());
        QVERIFY(m_view->signIn()->uuid().isEmpty());
        QVERIFY(m_view->signIn()->name().isEmpty());
        QVERIFY(m_view->signIn()->nickname().isEmpty());
        // Lets the second chain end before the view is destroyed. The success count then still
        // holds just the one from the first chain.
        QVERIFY(waitForToast(QStringLiteral("账号或密码错误")));
        QCOMPARE(success.count(), 1);
    }

    // While a chain runs the overlay swallows presses: a second click on the login button sends nothing.
    void overlaySwallowsPresses()
    {
        // The delay has to outlast the presses below, so that they arrive while the first chain
        // still runs.
        QVERIFY(m_cloud.setFault(kCheck, {{"delayMs", 1500}, {"times", 1}}));
        QSignalSpy success(m_view.get(), &LoginView::signalLoginSuccess);
        type(kDemoPhone, kDemoPassword);
        clickLogin();
        LoadingDialog *overlay = m_view->loadingDialog();
        QVERIFY(overlay->isVisible());
        QVERIFY(!overlay->closesOnOutsidePress());
        QCOMPARE(overlay->windowModality(), Qt::ApplicationModal);

        // Through the window system, the way a real press arrives.
        const QPoint onButton = loginButton()->mapTo(m_view.get(), loginButton()->rect().center());
        // Goes to the window and so passes Qt's modality check, which a click sent straight to the
        // button, as in clickLogin(), would skip. The position must be in the coordinates of the
        // view, the top-level window.
        QTest::mouseClick(m_view->windowHandle(), Qt::LeftButton, Qt::NoModifier, onButton);
        // Negative coordinates lie outside the overlay, so this is the outside press that must not
        // close it.
        QTest::mouseClick(overlay->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
        QVERIFY(overlay->isVisible());
        QVERIFY(success.wait(10000));
        // A second chain would have started with a second check call.
        QCOMPARE(loggedPaths().count(kCheck), 1);
    }

    // Replies for addresses the page never sends, even close ones, are dropped without a word.
    void unknownReplyIsDropped()
    {
        QSignalSpy success(m_view.get(), &LoginView::signalLoginSuccess);
        // The first marker has the menu path without its ?pfId=101, the second only begins like
        // the login path. A page matching by path alone or by prefix would take one of them for
        // its own.
        const QStringList sent =
            sendMarkers({QStringLiteral("/user/edu/cloud/get/my/menu"), QStringLiteral("/user/user/loginAgain")});
        // Two entries mean that both markers were answered; the timeout result has one and fails
        // here.
        QCOMPARE(sent.size(), 2);
        QVERIFY(!m_view->toastWidget()->isVisible());
        QCOMPARE(success.count(), 0);
    }

    void editorControls()
    {
        auto *phoneClear = child<QPushButton>("btnPhoneClear");
        auto *pwdClear = child<QPushButton>("btnPwdClear");
        auto *eye = child<QPushButton>("btnEye");
        QVERIFY(!loginButton()->isEnabled());
        // isHidden() tells whether the button itself was hidden, whatever the state of its
        // parents.
        QVERIFY(phoneClear->isHidden() && pwdClear->isHidden() && eye->isHidden());
        QCOMPARE(phone()->maxLength(), 11);
        QCOMPARE(password()->maxLength(), 16);
        QCOMPARE(phone()->placeholderText(), QStringLiteral("请输入手机号码"));
        QCOMPARE(password()->placeholderText(), QStringLiteral("请输入密码"));

        QTest::keyClicks(phone(), QStringLiteral("13a8"));
        QCOMPARE(phone()->text(), QStringLiteral("138"));
        QVERIFY(!phoneClear->isHidden());
        QVERIFY(!loginButton()->isEnabled());
        QTest::keyClicks(password(), QStringLiteral("pw"));
        QVERIFY(!pwdClear->isHidden() && !eye->isHidden());
        // Three digits and two characters are enough to enable the button, far below what a click
        // accepts.
        QVERIFY(loginButton()->isEnabled());
        // Without focus of their own, these buttons leave the cursor in the editor when they are
        // clicked.
        for (QPushButton *b : {phoneClear, pwdClear, eye})
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);

        QCOMPARE(password()->echoMode(), QLineEdit::Password);
        // The closed eye stands for masked text and the open eye for readable text, so icon and
        // echo mode have to change together.
        QVERIFY(eye->styleSheet().contains(QStringLiteral("btn_phone_eye_close")));
        QTest::mouseClick(eye, Qt::LeftButton);
        QCOMPARE(password()->echoMode(), QLineEdit::Normal);
        QVERIFY(eye->styleSheet().contains(QStringLiteral("btn_phone_eye_open")));
        QTest::mouseClick(eye, Qt::LeftButton);
        QCOMPARE(password()->echoMode(), QLineEdit::Password);

        QTest::mouseClick(pwdClear, Qt::LeftButton);
        QVERIFY(password()->text().isEmpty());
        QVERIFY(pwdClear->isHidden() && eye->isHidden());
        // The phone still holds 138: one empty editor is enough to disable the button.
        QVERIFY(!loginButton()->isEnabled());
        QTest::mouseClick(phoneClear, Qt::LeftButton);
        QVERIFY(phone()->text().isEmpty());
        QVERIFY(phoneClear->isHidden());

        QTest::keyClicks(phone(), kDemoPhone);
        QTest::keyClicks(password(), kDemoPassword);
        m_view->clearLoginInputs();
        QVERIFY(phone()->text().isEmpty() && password()->text().isEmpty());
        QVERIFY(!loginButton()->isEnabled());
    }

    void tabsAndLinks()
    {
        auto *tabs = child<QTabWidget>("tabLogin");
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), QStringLiteral("账号登录"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("扫码登录"));
        QCOMPARE(tabs->tabText(2), QStringLiteral(" 第三方登录"));
        QCOMPARE(tabs->currentIndex(), 0);
        QTabBar *bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
        QCOMPARE(tabs->currentIndex(), 1);
        QTRY_VERIFY(child<QWidget>("gbCode")->isVisible());
        QVERIFY(child<QLabel>("lbQrCodeLine")->isVisible());
        QCOMPARE(child<QLabel>("lbQrCodeLine")->parentWidget(), tabs->widget(1));
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(2).center());
        QCOMPARE(tabs->currentIndex(), 2);

        QSignalSpy organization(m_view.get(), &LoginView::signalOrganizationLogin);
        auto *link = child<QLabel>("btnMechanism");
        QTRY_VERIFY(link->isVisible());
        // Only a left click on the link counts, and a click on the label lbMechanism adds nothing
        // either.
        QTest::mouseClick(link, Qt::RightButton);
        QCOMPARE(organization.count(), 0);
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(organization.count(), 1);
        QTest::mouseClick(child<QLabel>("lbMechanism"), Qt::LeftButton);
        QCOMPARE(organization.count(), 1);

        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
        QCOMPARE(tabs->currentIndex(), 0);
        QSignalSpy forget(m_view.get(), &LoginView::signalForgetPassword);
        QTRY_VERIFY(child<QPushButton>("btnForget")->isVisible());
        QTest::mouseClick(child<QPushButton>("btnForget"), Qt::LeftButton);
        QCOMPARE(forget.count(), 1);

        UrlCatcher catcher;
        // The handler is process-wide and keeps the clicks from opening a real browser. It is
        // removed before the comparison, because a failed QCOMPARE returns at once and would leave
        // it installed.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        QTest::mouseClick(child<QPushButton>("btnRegisterWeb"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>("btnRegisterWebArrow"), Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        const QUrl expected(m_cloud.webRoot() + QStringLiteral("/tutornest/#/register?source=1"));
        QCOMPARE(catcher.urls, (QList<QUrl>{expected, expected}));
    }

    // The form follows the page's size; style pixel sizes follow the width.
    void cameraThreadIdlesWithThePage()
    {
        DevCamera *camera = m_view->cameraThread();
        QVERIFY(camera);
        QTRY_VERIFY(camera->isRunning());
        QVERIFY(!m_view->isCapturing());
        // Becomes null when the thread object is deleted, which a plain pointer could not show
        // after the view is gone.
        QPointer<DevCamera> alive(camera);
        // This part depends on the machine: with a camera attached it is skipped and the rest of
        // the test still runs.
        if (LoginView::availableCameras().isEmpty()) {
            // Without a camera, asking for one tells the teacher and hands nothing to the thread.
            QVERIFY(!m_view->hasCamera());
            QVERIFY(waitForToast(QStringLiteral("未检测到摄像头")));
            QVERIFY(!m_view->isCapturing());
        }
        m_view.reset();
        // The page stops and waits for its thread, which goes with it.
        QVERIFY(alive.isNull());
    }

    void scalesWithThePage()
    {
        m_view->resize(2400, 1530);
        // At 2400 x 1530 both scales are 1, so these are the unscaled design numbers.
        QCOMPARE(child<QWidget>("tabLogin")->geometry(), QRect(700, 0, 1000, 1300));
        QCOMPARE(child<QWidget>("lbQrCodeLine")->geometry(), QRect(376, 10, 270, 13));
        m_view->resize(1200, 810);
        const QRect scaled = child<QWidget>("tabLogin")->geometry();
        // The width halves, 1200 / 2400, so x 700 becomes 350 and the width 1000 becomes 500.
        // Heights use 810 / 1530: 1300 gives 688.2, which is rounded up to 689.
        QCOMPARE(scaled, QRect(350, 0, 500, int(std::ceil(1300 * (810.0f / 1530.0f)))));
        QVERIFY(loginButton()->styleSheet().contains(QStringLiteral("font-size: 20px")));
        const QRect area = m_view->toastArea();
        QCOMPARE(area.width(), child<QWidget>("groupBox")->width());
        QCOMPARE(area.y(), m_view->y() + 60);
        // The offset is added to the toast position with its sign: 30 to the right and 10 up.
        m_view->setWindowOffset(30, -10);
        QCOMPARE(m_view->toastArea().topLeft(), area.topLeft() + QPoint(30, -10));
    }
};

// The generated main() runs the private slots in order of declaration. The .moc file is included
// because the Q_OBJECT classes are defined in this source file.
QTEST_MAIN(TestLoginView)
#include "tst_loginview.moc"
