/*
 * Runs the functions of LoginRules on plain values, with no network, window or server. They turn a
 * reply's address into a route, a code into a message and a menu into a flag, and they check the
 * input and complete picture paths. The functions are called statically, and the tests share no
 * state, so their order does not matter.
 */
#include "login/LoginRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

// The sign-in page's rules on their own: reply routing, messages by code, head pictures, menus.
class TestLoginRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Addresses are compared whole, with the query included, so a longer path or an extra query
    // gives None. The ticket check is the exception: it matches although ?tgt=1 follows the
    // configured address.
    void routes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("route");
        using R = LoginRules::Route;
        const QString g = QStringLiteral("https://127.0.0.1:18443/gateway");
        QTest::newRow("device check") << g + "/user/edu/hero/check/deviceType/login" << int(R::DeviceCheck);
        QTest::newRow("account login") << g + "/user/user/login" << int(R::AccountLogin);
        QTest::newRow("personal info") << g + "/user/edu/cloud/get/personal/info" << int(R::PersonalInfo);
        QTest::newRow("qr id") << g + "/user/user/hero/createQrCodeId" << int(R::QrCodeId);
        QTest::newRow("qr status") << g + "/user/user/hero/qrCode/loginStatus" << int(R::QrStatus);
        QTest::newRow("organisation") << g + "/user/edu/cloud/organ/login" << int(R::OrganLogin);
        QTest::newRow("ticket check") << "https://sso.local/sso-oauth/client/validateTgt?tgt=1" << int(R::TicketCheck);
        // The query is part of the configured menu path, so the same path without it, in the next
        // row, is not the menu.
        QTest::newRow("menu with its query") << g + "/user/edu/cloud/get/my/menu?pfId=101" << int(R::Menu);
        QTest::newRow("menu without the query") << g + "/user/edu/cloud/get/my/menu" << int(R::None);
        QTest::newRow("a longer path") << g + "/user/user/login/again" << int(R::None);
        QTest::newRow("a query on a plain path") << g + "/user/user/login?x=1" << int(R::None);
        QTest::newRow("another host") << "https://other.host/gateway/user/user/login" << int(R::None);
        QTest::newRow("the gateway alone") << g << int(R::None);
    }

    // Routes travel through the table as int, which spares registering the enum as a meta-type and
    // lets a failure print both numbers.
    void routes()
    {
        QFETCH(QString, url);
        QFETCH(int, route);
        QCOMPARE(int(LoginRules::routeOf(url, QStringLiteral("https://127.0.0.1:18443/gateway"),
                                         QStringLiteral("/user/edu/cloud/get/my/menu?pfId=101"),
                                         QStringLiteral("https://sso.local/sso-oauth/client/validateTgt"))),
                 route);
    }

    // Every string starts with the empty string, so a bare prefix test against an unset ticket
    // address would send unrelated replies to TicketCheck. The result has to be None.
    void noTicketAddressNeverMatches()
    {
        QCOMPARE(LoginRules::routeOf(QStringLiteral("https://sso.local/x"), QStringLiteral("https://g/gateway"),
                                     QStringLiteral("/m"), QString()),
                 LoginRules::Route::None);
    }

    // Code 200 gives an empty text, meaning no error. 1002 and 1004 share the wrong account or
    // password text, 2001 and 2008 the one for an unknown account, and the other codes here pass
    // the server's own message through.
    void accountErrors_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("200") << 200 << QString();
        QTest::newRow("1002") << 1002 << QStringLiteral("账号或密码错误");
        QTest::newRow("1004") << 1004 << QStringLiteral("账号或密码错误");
        QTest::newRow("2001") << 2001 << QStringLiteral("账号不存在");
        QTest::newRow("2008") << 2008 << QStringLiteral("账号不存在");
        QTest::newRow("500") << 500 << QStringLiteral("the msg");
        // A reply without a code reads as 0, which is not success, so the message still reaches
        // the user.
        QTest::newRow("missing code") << 0 << QStringLiteral("the msg");
    }

    void accountErrors()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(LoginRules::accountErrorText(code, QStringLiteral("the msg")), text);
    }

    // The rows sit on the limits: 11 characters for the phone, and 6 to 16 for the password with
    // both ends accepted, so 5 and 17 fail.
    void input_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("ok");
        QTest::newRow("11 and 6") << "13800000000"
                                  << "123456" << true;
        QTest::newRow("11 and 16") << "13800000000" << QString(16, 'a') << true;
        QTest::newRow("10 digits") << "1380000000"
                                   << "123456" << false;
        QTest::newRow("5 characters") << "13800000000"
                                      << "12345" << false;
        QTest::newRow("17 characters") << "13800000000" << QString(17, 'a') << false;
    }

    void input()
    {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(bool, ok);
        QCOMPARE(LoginRules::inputAcceptable(phone, password), ok);
    }

    // A path on the gateway gets the gateway address in front, and one that already has it stays
    // as it is, so applying the rule twice does no harm. An empty path stays empty; otherwise the
    // bare gateway address would be stored as a picture.
    void headPaths_data()
    {
        QTest::addColumn<QString>("headPath");
        QTest::addColumn<QString>("stored");
        const QString g = QStringLiteral("https://c/gateway");
        QTest::newRow("on the gateway") << "/files/a.png" << g + "/files/a.png";
        QTest::newRow("already full") << g + "/files/a.png" << g + "/files/a.png";
        QTest::newRow("empty") << QString() << QString();
    }

    void headPaths()
    {
        QFETCH(QString, headPath);
        QFETCH(QString, stored);
        QCOMPARE(LoginRules::fullHeadPath(headPath, QStringLiteral("https://c/gateway")), stored);
    }

    // The first entry named 课程 (courses) decides alone: the flag is set if one of its children is
    // 直播课程 (live courses).
    void liveFlag_data()
    {
        QTest::addColumn<QByteArray>("menu");
        QTest::addColumn<bool>("live");
        QTest::newRow("live child") << QByteArray(R"([{"menuName":"首页"},{"menuName":"课程","children":[)"
                                                  R"({"menuName":"常规课程"},{"menuName":"直播课程"}]}])")
                                    << true;
        QTest::newRow("no live child") << QByteArray(R"([{"menuName":"课程","children":[{"menuName":"互动课程"}]}])")
                                       << false;
        // The first course entry has no children, and the search does not go on to the second one,
        // so the result is false.
        QTest::newRow("only a later course entry has it")
            << QByteArray(
                   R"([{"menuName":"课程","children":[]},{"menuName":"课程","children":[{"menuName":"直播课程"}]}])")
            << false;
        QTest::newRow("live under another entry")
            << QByteArray(R"([{"menuName":"资源","children":[{"menuName":"直播课程"}]}])") << false;
        QTest::newRow("no course entry") << QByteArray("[]") << false;
        // A menu that is an object gives false, even though its name matches.
        QTest::newRow("not an array") << QByteArray(R"({"menuName":"课程"})") << false;
    }

    void liveFlag()
    {
        QFETCH(QByteArray, menu);
        QFETCH(bool, live);
        const QJsonDocument doc = QJsonDocument::fromJson(menu);
        // Guards the table itself: broken JSON in a row would give a null document, and the rows
        // that expect false would pass unnoticed.
        QVERIFY(!doc.isNull());
        // liveCourseFlag takes a QJsonValue, which a document does not convert to directly, so the
        // array or object is taken out first.
        const QJsonValue data = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
        QCOMPARE(LoginRules::liveCourseFlag(data), live);
    }
};

// The rules need no widgets, so a QCoreApplication is enough and the tests run without a display.
QTEST_GUILESS_MAIN(TestLoginRules)
#include "tst_loginrules.moc"
