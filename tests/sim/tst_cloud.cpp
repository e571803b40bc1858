/*
 * Runs one cloud server through CloudFixture and checks its HTTP routes by the code and data in
 * the JSON envelope, using the fixture's control calls to seed accounts, confirm QR codes and
 * inject faults. The slots share that server and its accounts, so their order matters:
 * passwordReset changes the password that accountSignIn uses, and the restart test at the end
 * signs in with the changed one. Tests that need a token sign in for themselves, because a newer
 * sign-in ends the older token. init() clears faults between tests, while accounts and passwords
 * carry over.
 */
#include "support/CloudFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QSet>
#include <QtTest>

// The stand-in cloud on its own: envelope rules, accounts, QR sign-in, password reset, update offer.
class TestCloud : public QObject
{
    Q_OBJECT

private:
    CloudFixture m_cloud;
    const QString m_phone = QString::fromLatin1(CloudFixture::kDemoPhone);
    const QString m_password = QString::fromLatin1(CloudFixture::kDemoPassword);

    // Returns the whole envelope, so callers can check a refusal as well. On a refusal the chained
    // value() calls give an empty token and do not crash. platformCode has to be there as a
    // number, or the sign-in is answered with 400.
    QJsonObject signIn(const QString &phone, const QString &password)
    {
        return m_cloud.api("POST", "/gateway/user/user/login",
                           {{"username", phone}, {"password", password}, {"platformCode", 201}});
    }

    // A missing or non-numeric code becomes -1, which matches no code expected in these tests.
    static int code(const QJsonObject &envelope) { return envelope.value("code").toInt(-1); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_cloud.start({QStringLiteral("--demo")}), qPrintable(m_cloud.error()));
        // This account is added to the running server beside the demo one. Its hasLiveMenu flag is
        // what the menu check in accountSignIn reads back, and passwordReset later changes its
        // password.
        QVERIFY(m_cloud.seed({{"users", QJsonArray{QJsonObject{{"username", "13900000001"},
                                                               {"password", "secret-1"},
                                                               {"name", QStringLiteral("李老师")},
                                                               {"nickname", "li"},
                                                               {"hasLiveMenu", false}}}}}));
    }

    // Qt runs this before each test function and each data row, so a fault left by a failed test
    // does not reach the next one.
    void init() { QVERIFY(m_cloud.clearFaults()); }

    void envelopeRules_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        // Says whether the device_type header is sent at all. An empty token column likewise means
        // that no access_token header goes out.
        QTest::addColumn<bool>("deviceType");
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<int>("code");

        QTest::newRow("unknown call") << QByteArray("POST") << "/gateway/no/such" << QByteArray("{}") << true << QByteArray() << 404;
        // The body is the one that wrongTypesAreRefused sees accepted with 200, so the missing
        // header alone causes the 401.
        QTest::newRow("no device_type") << QByteArray("POST") << "/gateway/user/edu/hero/check/deviceType/login"
                                        << QByteArray(R"({"loginType":1,"username":"13800000000"})") << false << QByteArray() << 401;
        QTest::newRow("body not json") << QByteArray("POST") << "/gateway/user/edu/hero/check/deviceType/login"
                                       << QByteArray("username=1") << true << QByteArray() << 400;
        // Valid JSON is not enough: the body must be an object, and an array gets the same 400 as
        // text that doesn't parse.
        QTest::newRow("body an array") << QByteArray("POST") << "/gateway/user/edu/hero/check/deviceType/login"
                                       << QByteArray("[1]") << true << QByteArray() << 400;
        QTest::newRow("no token") << QByteArray("POST") << "/gateway/user/edu/cloud/get/my/menu?pfId=101"
                                  << QByteArray("{}") << true << QByteArray() << 401;
        // A token the server has not issued counts as no token, 401. One that was issued and then
        // replaced gives 403, as newerSignInSupersedesToken shows.
        QTest::newRow("unknown token") << QByteArray("POST") << "/gateway/user/edu/cloud/get/personal/info"
                                       << QByteArray("{}") << true << QByteArray("nobody") << 401;
    }

    void envelopeRules()
    {
        QFETCH(QByteArray, verb);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, deviceType);
        QFETCH(QByteArray, token);
        QFETCH(int, code);
        QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"}};
        if (deviceType)
            headers.append(qMakePair(QByteArray("device_type"), QByteArray("client")));
        if (!token.isEmpty())
            headers.append(qMakePair(QByteArray("access_token"), token));
        // send() is used instead of api() because the rows need control over the raw body and over
        // which headers go out.
        const CloudFixture::Reply reply = m_cloud.send(verb, path, body, headers);
        QCOMPARE(reply.error, QNetworkReply::NoError);
        // Refusals travel in the envelope while HTTP itself stays at 200. The unknown call, for
        // example, is HTTP 200 with code 404 inside.
        QCOMPARE(reply.httpStatus, 200);
        QCOMPARE(reply.envelope().value("code").toInt(), code);
        QVERIFY(reply.envelope().value("msg").isString());
    }

    void accountSignIn_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("checkCode");
        QTest::addColumn<int>("loginCode");
        QTest::addColumn<bool>("liveMenu");

        QTest::newRow("demo teacher") << m_phone << m_password << 200 << 200 << true;
        QTest::newRow("seeded teacher without live menu") << "13900000001" << "secret-1" << 200 << 200 << false;
        // The first step asks about the account alone and passes with 200. The password is judged
        // at sign-in, which gives 1004.
        QTest::newRow("wrong password") << m_phone << "wrong-pw" << 200 << 1004 << false;
        // An unknown account is refused at both steps with the same code, unlike a wrong password.
        QTest::newRow("unknown account") << "13999999999" << "whatever" << 2008 << 2008 << false;
    }

    void accountSignIn()
    {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(int, checkCode);
        QFETCH(int, loginCode);
        QFETCH(bool, liveMenu);

        QCOMPARE(code(m_cloud.api("POST", "/gateway/user/edu/hero/check/deviceType/login",
                                  {{"loginType", 1}, {"username", phone}})),
                 checkCode);
        const QJsonObject login = signIn(phone, password);
        QCOMPARE(code(login), loginCode);
        // A refused sign-in must carry a message, and there is no token or user to look at
        // further.
        if (loginCode != 200) {
            QVERIFY(!login.value("msg").toString().isEmpty());
            return;
        }
        const QJsonObject data = login.value("data").toObject();
        const QString token = data.value("app_token").toString();
        const QString uuid = data.value("user").toObject().value("uuid").toString();
        QVERIFY(!token.isEmpty());
        QVERIFY(!uuid.isEmpty());
        // Each field where the program reads it, and only there: the nickname beside the user.
        const QStringList dataKeys = data.keys();
        // Comparing sets ignores the order of the keys and fails on an extra key as well as on a
        // missing one.
        QCOMPARE(QSet<QString>(dataKeys.begin(), dataKeys.end()), (QSet<QString>{"app_token", "nickname", "user"}));
        QVERIFY(data.value("nickname").isString());
        const QStringList userKeys = data.value("user").toObject().keys();
        QCOMPARE(QSet<QString>(userKeys.begin(), userKeys.end()), (QSet<QString>{"uuid", "name"}));

        // This call takes both the user's uuid in the body and the token from the same sign-in.
        const QJsonObject info = m_cloud.api("POST", "/gateway/user/edu/cloud/get/personal/info", {{"userId", uuid}}, token);
        QCOMPARE(code(info), 200);
        const QJsonObject infoData = info.value("data").toObject();
        QCOMPARE(infoData.value("username").toString(), phone);
        // The fields may be empty, but they must be present as strings; a missing member is
        // undefined and fails isString().
        for (const char *key : {"email", "sex", "headPath"})
            QVERIFY2(infoData.value(key).isString(), key);
        QVERIFY(!infoData.contains("nickname"));

        const QJsonObject menu = m_cloud.api("POST", "/gateway/user/edu/cloud/get/my/menu?pfId=101", {}, token);
        QCOMPARE(code(menu), 200);
        // The live menu is a child of the 课程 entry. Without that entry, or without the 直播课程 child
        // in it, this stays false, which is what the account seeded with hasLiveMenu false
        // expects.
        bool hasLive = false;
        for (const QJsonValue &entry : menu.value("data").toArray()) {
            if (entry.toObject().value("menuName").toString() != QStringLiteral("课程"))
                continue;
            for (const QJsonValue &child : entry.toObject().value("children").toArray())
                hasLive = hasLive || child.toObject().value("menuName").toString() == QStringLiteral("直播课程");
            break;
        }
        QCOMPARE(hasLive, liveMenu);
    }

    void newerSignInSupersedesToken()
    {
        const QString first = signIn(m_phone, m_password).value("data").toObject().value("app_token").toString();
        const QString second = signIn(m_phone, m_password).value("data").toObject().value("app_token").toString();
        // The tokens must differ, or the 403 and 200 expected below could not both hold for the
        // same call.
        QVERIFY(!first.isEmpty() && first != second);
        QCOMPARE(code(m_cloud.api("POST", "/gateway/user/edu/cloud/get/my/menu?pfId=101", {}, first)), 403);
        QCOMPARE(code(m_cloud.api("POST", "/gateway/user/edu/cloud/get/my/menu?pfId=101", {}, second)), 200);
        // Ends the account's current token without a new sign-in. The call then gives 403, the
        // same as for a superseded token.
        QVERIFY(m_cloud.invalidateTokens(m_phone));
        QCOMPARE(code(m_cloud.api("POST", "/gateway/user/edu/cloud/get/my/menu?pfId=101", {}, second)), 403);
    }

    // The log keeps every body, every field readable but the passwords.
    void passwordsMaskedInTheLog_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("logged"); // empty: the body as sent

        // A masked body is written out again from the parsed object, so its keys come sorted and
        // without spaces: "password" now stands before "platformCode" and "username" last.
        QTest::newRow("sign-in") << "/gateway/user/user/login"
                                 << QByteArray(R"({"username":"13800000000","password":"not-logged-1","platformCode":201})")
                                 << QByteArray(R"({"password":"***","platformCode":201,"username":"13800000000"})");
        QTest::newRow("reset") << "/gateway/user/user/app/forgetPassUpdate"
                               << QByteArray(R"({"username":"13800000000","password":"not-logged-2","code":"123456"})")
                               << QByteArray(R"({"code":"123456","password":"***","username":"13800000000"})");
        // Masking reaches into lists and nested objects and covers names such as sharePassword.
        // passwordFlag keeps its 1, so a name that merely starts with "password" is not enough.
        // The route is an unknown one, and its body is logged all the same.
        QTest::newRow("nested and in lists, flags kept")
            << "/gateway/basic/no/such"
            << QByteArray(R"({"a":[{"sharePassword":"not-logged-3"}],"coursePassword":"not-logged-4","passwordFlag":1})")
            << QByteArray(R"({"a":[{"sharePassword":"***"}],"coursePassword":"***","passwordFlag":1})");
        // The space after the colon must survive: a body with nothing to mask is logged byte for
        // byte and not rewritten.
        QTest::newRow("no password: kept as sent")
            << "/gateway/user/user/hero/phone/isUse" << QByteArray(R"({"username": "13800000000"})") << QByteArray();
        // Text that doesn't parse has no members to mask, so on this route the whole body is
        // replaced.
        QTest::newRow("not JSON on a sign-in route: kept out")
            << "/gateway/user/user/login" << QByteArray("username=1&password=not-logged-5") << QByteArray("<hidden>");
    }

    void passwordsMaskedInTheLog()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, logged);
        // Earlier tests and rows used some of these routes. Clearing first makes the single entry
        // below the one sent here.
        QVERIFY(m_cloud.clearRequests());
        // The reply is not looked at, since what gets logged must hold for accepted and refused
        // calls alike.
        m_cloud.send("POST", path, body, {{"Content-Type", "application/json"}, {"device_type", "client"}});
        const QJsonArray log = m_cloud.requests(path);
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.at(0).toObject().value("body").toString().toUtf8(), logged.isEmpty() ? body : logged);
        QFile stderrLog(m_cloud.dataDir() + "/cloud.log");
        QVERIFY(stderrLog.open(QIODevice::ReadOnly));
        // The test passwords share the prefix "not-logged-", so one search of the server's own log
        // file covers this row and the rows before it.
        QVERIFY(!stderrLog.readAll().contains("not-logged-"));
    }

    // A member of another JSON type than the gateway takes is refused, naming it; ids come both ways.
    void wrongTypesAreRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("code");
        // Empty for rows that are accepted, which skips the check of the message.
        QTest::addColumn<QString>("member"); // named in the refusal

        const QString check = "/gateway/user/edu/hero/check/deviceType/login";
        const QString login = "/gateway/user/user/login";
        const QString organ = "/gateway/user/edu/cloud/organ/login";
        const QString folder = "/gateway/basic/uploader/newFileFolder";
        QTest::newRow("check: loginType 1") << check << QByteArray(R"({"loginType":1,"username":"13800000000"})") << 200
                                            << "";
        // The check route takes loginType as a number, while the organisation route below takes it
        // as text. The same value is right on one and refused on the other.
        QTest::newRow("check: loginType as text")
            << check << QByteArray(R"({"loginType":"1","username":"13800000000"})") << 400 << "loginType";
        QTest::newRow("check: phone as a number") << check << QByteArray(R"({"loginType":1,"username":13800000000})")
                                                  << 400 << "username";
        QTest::newRow("sign-in: platformCode as text")
            << login << QByteArray(R"({"username":"13800000000","password":"demo1234","platformCode":"201"})") << 400
            << "platformCode";
        // A missing member is refused in the same way as one of the wrong type, with its name in
        // the message.
        QTest::newRow("sign-in: platformCode missing")
            << login << QByteArray(R"({"username":"13800000000","password":"demo1234"})") << 400 << "platformCode";
        QTest::newRow("sign-in: password as a number")
            << login << QByteArray(R"({"username":"13800000000","password":12345678,"platformCode":201})") << 400
            << "password";
        QTest::newRow("organisation: loginType as a number")
            << organ << QByteArray(R"({"loginType":1,"openId":"demo-openid","platformCode":201})") << 400 << "loginType";
        QTest::newRow("organisation: platformCode as text")
            << organ << QByteArray(R"({"loginType":"1","openId":"demo-openid","platformCode":"201"})") << 400
            << "platformCode";
        // The accepted form mixes the types: loginType as text and platformCode as a number. The
        // two rows above each change one of them.
        QTest::newRow("organisation: as sent") << organ
                                               << QByteArray(R"({"loginType":"1","openId":"demo-openid","platformCode":201})")
                                               << 200 << "";
        QTest::newRow("QR status: id missing") << "/gateway/user/user/hero/qrCode/loginStatus" << QByteArray("{}") << 400
                                               << "qrCodeId";
        QTest::newRow("folder: area as text")
            << folder << QByteArray(R"({"folderName":"typed-a","folderParentidd":0,"loginFlag":"6"})") << 400 << "loginFlag";
        // Together with the next row this shows a parent id accepted both as 0 and as "0", while
        // loginFlag has to be a number. The folder names differ so that the rows do not create the
        // same folder twice.
        QTest::newRow("folder: parent id as a number")
            << folder << QByteArray(R"({"folderName":"typed-b","folderParentidd":0,"loginFlag":6})") << 200 << "";
        QTest::newRow("folder: parent id as text")
            << folder << QByteArray(R"({"folderName":"typed-c","folderParentidd":"0","loginFlag":6})") << 200 << "";
        // fileIds has to be a list even for one file.
        QTest::newRow("delete: ids given as one text") << "/gateway/basic/uploader/deleteFile"
                                                       << QByteArray(R"({"fileIds":"f1"})") << 400 << "fileIds";
        // pfId stands as text here and the refusal names type, so the two members of one body
        // follow different rules.
        QTest::newRow("usage: type as text") << "/gateway/basic/appUse/hero/save/soft/data"
                                             << QByteArray(R"({"pfId":"201","type":"200200004","userId":""})") << 400
                                             << "type";
    }

    void wrongTypesAreRefused()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, code);
        QFETCH(QString, member);
        // A fresh sign-in gives each row a current token, since one kept from an earlier row may
        // have been superseded. Sending it on these routes rules out a missing token as the reason
        // for a refusal.
        const QString token = signIn(m_phone, m_password).value("data").toObject().value("app_token").toString();
        QVERIFY(!token.isEmpty());
        const CloudFixture::Reply reply =
            m_cloud.send("POST", path, body,
                         {{"Content-Type", "application/json"}, {"device_type", "client"}, {"access_token", token.toLatin1()}});
        QCOMPARE(reply.httpStatus, 200);
        const QJsonObject envelope = reply.envelope();
        QCOMPARE(envelope.value("code").toInt(), code);
        // The message must name the member at fault, so a 400 given for some other reason does not
        // pass.
        if (!member.isEmpty())
            QVERIFY2(envelope.value("msg").toString().contains(member), qPrintable(envelope.value("msg").toString()));
    }

    void qrSignIn()
    {
        const QJsonObject created = m_cloud.api("GET", "/gateway/user/user/hero/createQrCodeId");
        QCOMPARE(code(created), 200);
        const QString id = created.value("data").toString();
        QVERIFY(!id.isEmpty());
        // The id must be non-empty and made of ASCII letters, digits and hyphens alone.
        QVERIFY(QRegularExpression("^[A-Za-z0-9-]+$").match(id).hasMatch());

        const QJsonObject waiting = m_cloud.api("POST", "/gateway/user/user/hero/qrCode/loginStatus", {{"qrCodeId", id}});
        QCOMPARE(code(waiting), 200);
        // Waiting is not an error: the call succeeds with code 200, and the empty token tells that
        // no phone has confirmed yet.
        QCOMPARE(waiting.value("data").toObject().value("token").toString(), QString());

        // An unknown id and a wrong password both fail. The confirmation that follows must still
        // work, so a failed attempt does not use up the id.
        QVERIFY(!m_cloud.confirmQr("no-such-id", m_phone, m_password));
        QVERIFY(!m_cloud.confirmQr(id, m_phone, "wrong-pw"));
        QVERIFY(m_cloud.confirmQr(id, m_phone, m_password));
        // This is the same question as before the confirmation; the token and the user now come in
        // its answer, and asking again later no longer gives 200.
        const QJsonObject done = m_cloud.api("POST", "/gateway/user/user/hero/qrCode/loginStatus", {{"qrCodeId", id}});
        QCOMPARE(code(done), 200);
        const QJsonObject data = done.value("data").toObject();
        const QString token = data.value("token").toString();
        QVERIFY(!token.isEmpty());
        // The whole user record, with the password the phone signed in with.
        const QJsonObject user = data.value("user").toObject();
        const QStringList keys = user.keys();
        // The record is wider than the one from a password sign-in, which holds just uuid and name
        // under "user" and puts the nickname beside it.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()),
                 (QSet<QString>{"uuid", "name", "username", "nickname", "password", "email", "sex", "headPath"}));
        for (const QString &key : keys)
            QVERIFY2(user.value(key).isString(), qPrintable(key));
        QCOMPARE(user.value("username").toString(), m_phone);
        QCOMPARE(user.value("nickname").toString(), QStringLiteral("演示老师"));
        QCOMPARE(user.value("password").toString(), m_password);
        // The token from the QR sign-in must work on other routes just as one from a password
        // sign-in does.
        QCOMPARE(code(m_cloud.api("POST", "/gateway/user/edu/cloud/get/my/menu?pfId=101", {}, token)), 200);

        // An id signs in once.
        QVERIFY(code(m_cloud.api("POST", "/gateway/user/user/hero/qrCode/loginStatus", {{"qrCodeId", id}})) != 200);
    }

    void passwordReset()
    {
        const QString phone = "13900000001";
        // The answer is text, "1" for a registered phone and "0" for one that is not. Both come
        // with the data member, not as an error code.
        QCOMPARE(m_cloud.api("POST", "/gateway/user/user/hero/phone/isUse", {{"username", phone}}).value("data").toString(),
                 QStringLiteral("1"));
        QCOMPARE(m_cloud.api("POST", "/gateway/user/user/hero/phone/isUse", {{"username", "13911112222"}})
                     .value("data").toString(),
                 QStringLiteral("0"));
        // No code can be requested for a phone without an account; it gets the same 2008 as a
        // sign-in with an unknown account.
        QCOMPARE(code(m_cloud.api("GET", "/gateway/user/user/getForgetPassCode/13911112222")), 2008);
        QCOMPARE(code(m_cloud.api("GET", "/gateway/user/user/getForgetPassCode/" + phone)), 200);
        // The code is read back through the fixture, in place of a text message on a phone.
        const QString sms = m_cloud.lastSmsCode(phone);
        QCOMPARE(sms.size(), 6);
        // Picks a code that is sure to differ from the real one: "111111", or "222222" should the
        // real one happen to be "111111".
        const QString wrong = sms == "111111" ? "222222" : "111111";

        // A wrong guess is refused but does not spend the real code, which has to pass in the next
        // call.
        QCOMPARE(code(m_cloud.api("POST", "/gateway/user/user/check/forgetPasswordCode", {{"username", phone}, {"code", wrong}})),
                 3001);
        // Checking the code does not spend it either, because the reset below needs it again.
        QCOMPARE(code(m_cloud.api("POST", "/gateway/user/user/check/forgetPasswordCode", {{"username", phone}, {"code", sms}})),
                 200);
        // The reset checks the code for itself. Having passed the check just before does not let a
        // wrong one through.
        QCOMPARE(code(m_cloud.api("POST", "/gateway/user/user/app/forgetPassUpdate",
                                  {{"username", phone}, {"password", "new-pass-2"}, {"code", wrong}})),
                 3001);
        QCOMPARE(code(m_cloud.api("POST", "/gateway/user/user/app/forgetPassUpdate",
                                  {{"username", phone}, {"password", "new-pass-2"}, {"code", sms}})),
                 200);
        // The old password ends with the reset. accountSignIn relies on "secret-1", so it has to
        // run before this test.
        QCOMPARE(code(signIn(phone, "secret-1")), 1004);
        QCOMPARE(code(signIn(phone, "new-pass-2")), 200);
        // The code is spent.
        QCOMPARE(code(m_cloud.api("POST", "/gateway/user/user/app/forgetPassUpdate",
                                  {{"username", phone}, {"password", "third-pw-3"}, {"code", sms}})),
                 3001);
    }

    void updateOffer()
    {
        const QString appid = "5D2A90C3-18E7-4B6F-9D40-C2A8E1F7B635";
        const QString path = "/classroom/v1/appmanager/getupdate?appid=" + appid;
        // Without an appid the call is refused with 400. An appid that has no update is a normal
        // answer with has_update false.
        QCOMPARE(code(m_cloud.api("GET", "/classroom/v1/appmanager/getupdate")), 400);
        QJsonObject reply = m_cloud.api("GET", path);
        QCOMPARE(code(reply), 200);
        // The default of true makes a missing has_update fail here, where a plain toBool() would
        // read it as false.
        QCOMPARE(reply.value("data").toObject().value("has_update").toBool(true), false);

        // 5000000000 is beyond the 32-bit limit of 4294967295, so a size cut to 32 bits would show
        // below. A double holds it exactly.
        QVERIFY(m_cloud.seed({{"updates", QJsonArray{QJsonObject{{"appid", appid},
                                                                 {"version", "V1.0.1"},
                                                                 {"desc", "fixes"},
                                                                 {"url", "/resDir/setup.bin"},
                                                                 {"size", 5000000000.0}}}}}));
        reply = m_cloud.api("GET", path);
        const QJsonObject data = reply.value("data").toObject();
        QCOMPARE(data.value("has_update").toBool(), true);
        const QJsonObject info = data.value("update_info").toObject();
        QCOMPARE(info.value("app_version").toString(), QStringLiteral("V1.0.1"));
        QCOMPARE(info.value("app_url").toString(), QStringLiteral("/resDir/setup.bin"));
        QVERIFY(info.value("app_size").isDouble());
        QCOMPARE(qint64(info.value("app_size").toDouble()), Q_INT64_C(5000000000));
        // The seed names no such field, and the reply must still give it as 0. A missing one would
        // read as -1.
        QCOMPARE(info.value("app_force_update").toInt(-1), 0);
        // Seeding refuses an area whose value is not a list, and an area it doesn't know, by
        // returning false.
        QVERIFY(!m_cloud.seed({{"updates", "V2"}}));
        QVERIFY(!m_cloud.seed({{"no-such-area", QJsonArray()}}));
    }

    void injectedFaults_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QByteArray>("body");
        // A status fault changes the HTTP status itself and answers with the plain text "fault",
        // not with an envelope.
        QTest::newRow("status") << QJsonObject{{"status", 502}} << 502 << QByteArray("fault");
        // A code fault keeps HTTP 200 and builds an ordinary envelope around the given code and
        // message, with data null.
        QTest::newRow("code") << QJsonObject{{"code", 3000}, {"msg", "m"}} << 200
                              << QByteArray(R"({"code":3000,"data":null,"msg":"m"})");
        // The given text goes out as it stands, which lets a test return something that is no
        // envelope at all.
        QTest::newRow("raw body") << QJsonObject{{"body", "[]"}} << 200 << QByteArray("[]");
    }

    void injectedFaults()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(int, httpStatus);
        QFETCH(QByteArray, body);
        // The limit is added here for the three rows, so each fault serves one request and is then
        // used up.
        fault.insert("times", 1);
        QVERIFY(m_cloud.setFault("/gateway/user/user/hero/phone/isUse", fault));
        // send() returns the HTTP status and the raw body, which are what the faults change. The
        // same call is made twice, so the two replies can differ only through the fault.
        const auto call = [this] {
            return m_cloud.send("POST", "/gateway/user/user/hero/phone/isUse", R"({"username":"13800000000"})",
                                {{"device_type", "client"}});
        };
        const CloudFixture::Reply hit = call();
        QCOMPARE(hit.httpStatus, httpStatus);
        QCOMPARE(hit.body, body);
        // "times": 1 leaves the next request alone.
        const CloudFixture::Reply next = call();
        QCOMPARE(next.httpStatus, 200);
        QCOMPARE(next.envelope().value("data").toString(), QStringLiteral("1"));
    }

    void badSeedFileRefusesToStart()
    {
        QTemporaryDir seedDir;
        QFile seedFile(seedDir.filePath("seed.json"));
        QVERIFY(seedFile.open(QIODevice::WriteOnly));
        seedFile.write(R"({"users": [{"username": "13700000008"}]})"); // no password
        // Closing writes the buffered text to disk before the server process reads the file.
        seedFile.close();
        // A second fixture is used, so the shared server keeps running for the next test.
        CloudFixture other;
        QVERIFY(!other.start({"--seed", seedFile.fileName()}));
    }

    void stateAndCertificateSurviveRestart()
    {
        QFile ca(m_cloud.caFile());
        QVERIFY(ca.open(QIODevice::ReadOnly));
        // The certificate is read before the stop, to be compared with what the next start leaves
        // at the same path.
        const QByteArray before = ca.readAll();
        ca.close();
        m_cloud.stop();

        QTemporaryDir seedDir;
        QFile seedFile(seedDir.filePath("seed.json"));
        QVERIFY(seedFile.open(QIODevice::WriteOnly));
        seedFile.write(R"({"users": [{"username": "13700000007", "password": "from-file-7", "name": "王老师"}]})");
        seedFile.close();
        // The restart goes without --demo and with a seed file, so the older account tried below
        // has to come from the stored state.
        QVERIFY2(m_cloud.start({"--seed", seedFile.fileName()}), qPrintable(m_cloud.error()));
        // The same QFile is opened again and reads from the start, which gives the file's present
        // content.
        QVERIFY(ca.open(QIODevice::ReadOnly));
        QCOMPARE(ca.readAll(), before);
        // This account was seeded while the server ran, and its password was changed in
        // passwordReset. Both have to survive the restart, so this test depends on that one having
        // run.
        QCOMPARE(code(signIn("13900000001", "new-pass-2")), 200);
        // The seed file adds its user to the stored ones and does not replace them.
        QCOMPARE(code(signIn("13700000007", "from-file-7")), 200);
    }
};

// Nothing here draws a window, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestCloud)
#include "tst_cloud.moc"
