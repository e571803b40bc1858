/*
 * Drives HttpHelper against a local cloud server and checks both ends of a call: the reply handed
 * out by signalNetworkReply, and the request as the server logged it. The server is started once;
 * before a test, init() rewrites the settings file and clears the server's faults and request log.
 * Tests that need a bad answer set a fault on a path first, then create a helper, spy on its
 * signal and send. Whoever receives a reply has to delete it. The envelope parser ApiReply and the
 * CloudSettings readers are also tested directly, without a request.
 */
#include "core/ApiReply.h"
#include "core/AppSettings.h"
#include "core/CloudSettings.h"
#include "core/HttpHelper.h"
#include "support/CloudFixture.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The reply pointer passes through QSignalSpy as a QVariant, and replyAt() takes it out again by
// this type.
Q_DECLARE_METATYPE(QNetworkReply *)

// HttpHelper against a real lumora-cloud over HTTPS.
class TestHttpHelper : public QObject
{
    Q_OBJECT

private:
    // Stored in the data table as an int and cast back in requestForms(), so the enum itself needs
    // no metatype.
    enum Form { Get, Post, Delete, Url };

    CloudFixture m_cloud;
    QTemporaryDir m_tmp;
    // One path for the whole run: AppSettings is pointed at it once, and later only the file's
    // contents change.
    QString m_ini;

    // Settings for the helpers made after this call.
    void useSettings(int timeoutMs = 0, bool trustCa = true)
    {
        // Starting from no file keeps keys written by an earlier test, such as the "soon" timeout
        // in settingsDefaults(), out of the next one.
        QFile::remove(m_ini);
        m_cloud.writeSettings(m_ini, timeoutMs, trustCa);
    }

    // The index must be below spy.count(), so wait for the signal first. The pointer is not owned
    // here: after deleteLater() and a turn of the event loop it dangles, though the spy still
    // holds it.
    static QNetworkReply *replyAt(const QSignalSpy &spy, int i) { return spy.at(i).at(0).value<QNetworkReply *>(); }

private Q_SLOTS:
    void initTestCase()
    {
        // QSignalSpy can record an argument only if its type is known to the metatype system, so
        // this comes before the first spy.
        qRegisterMetaType<QNetworkReply *>();
        QVERIFY2(m_cloud.start({QStringLiteral("--demo")}), qPrintable(m_cloud.error()));
        m_ini = m_tmp.filePath(QStringLiteral("Lumora2.ini"));
        AppSettings::setSettingsFilePath(m_ini);
    }

    // Qt Test runs this before each data row as well as each plain test, which is why
    // requestForms() can expect exactly one logged request per row.
    void init()
    {
        useSettings();
        QVERIFY(m_cloud.clearFaults());
        QVERIFY(m_cloud.clearRequests());
    }

    void requestForms_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<bool>("noGateway");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query"); // getApi's query, or postApi's body as JSON text
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("apiHeaders"); // Content-Type and device_type
        QTest::addColumn<QString>("body");

        // Path and query are joined as they stand behind the gateway prefix: "/gateway" + "/t/get"
        // + "?a=1&b=x".
        QTest::newRow("get with query") << int(Get) << false << "/t/get" << "?a=1&b=x" << "" << "GET"
                                        << "/gateway/t/get?a=1&b=x" << true << "";
        // No "?" is inserted for the caller, so a query without one simply extends the path as its
        // last segment.
        QTest::newRow("get with a path segment") << int(Get) << false << "/user/user/getForgetPassCode/" << "13800000000"
                                                 << "" << "GET" << "/gateway/user/user/getForgetPassCode/13800000000"
                                                 << true << "";
        // With noGateway set the "/gateway" prefix is gone and the path hangs directly on the
        // server root.
        QTest::newRow("get on the service root") << int(Get) << true << "/classroom/v1/appmanager/getupdate"
                                                 << "?appid=4C7E21B0" << "" << "GET"
                                                 << "/classroom/v1/appmanager/getupdate?appid=4C7E21B0" << true << "";
        QTest::newRow("post with token") << int(Post) << false << "/t/post" << R"({"k":"v","n":1})" << "tok-123"
                                         << "POST" << "/gateway/t/post" << true << R"({"k":"v","n":1})";
        QTest::newRow("post empty body without token") << int(Post) << false << "/t/post" << "{}" << "" << "POST"
                                                       << "/gateway/t/post" << true << "{}";
        // The flag changes the target of getApi() and deleteApi() but not of postApi(), which
        // keeps the prefix.
        QTest::newRow("post ignores noGateway") << int(Post) << true << "/t/post" << "{}" << "tok" << "POST"
                                                << "/gateway/t/post" << true << "{}";
        QTest::newRow("delete with token") << int(Delete) << false << "/t/del?liveId=5" << "" << "tok-9" << "DELETE"
                                           << "/gateway/t/del?liveId=5" << true << "";
        QTest::newRow("delete on the service root") << int(Delete) << true << "/t/del" << "" << "" << "DELETE"
                                                    << "/t/del" << true << "";
        // getUrl() is given a complete address, so neither the gateway prefix nor the API headers
        // are expected.
        QTest::newRow("plain url") << int(Url) << false << "/sso-oauth/client/validateTgt?tgt=abc" << "" << ""
                                   << "GET" << "/sso-oauth/client/validateTgt?tgt=abc" << false << "";
    }

    void requestForms()
    {
        QFETCH(int, form);
        QFETCH(bool, noGateway);
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QString, token);
        QFETCH(QString, method);
        QFETCH(QString, target);
        QFETCH(bool, apiHeaders);
        QFETCH(QString, body);

        HttpHelper http;
        http.setNoGateway(noGateway);
        QSignalSpy spy(&http, &HttpHelper::signalNetworkReply);
        switch (Form(form)) {
        case Get:
            http.getApi(path, query);
            break;
        case Post:
            // Text that is not a JSON object would turn into an empty object here, so a typing
            // error in a row shows up only in the body comparison at the end.
            http.postApi(path, QJsonDocument::fromJson(query.toUtf8()).object(), token);
            break;
        case Delete:
            http.deleteApi(path, token);
            break;
        case Url:
            http.getUrl(m_cloud.webRoot() + path);
            break;
        }
        QVERIFY(spy.wait(10000));
        QCOMPARE(spy.count(), 1);
        QNetworkReply *reply = replyAt(spy, 0);
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        // This is the address as the client built it; the target compared further down is what the
        // server received.
        QCOMPARE(reply->url().toString(), m_cloud.webRoot() + target);
        reply->deleteLater();

        const QJsonArray log = m_cloud.requests();
        QCOMPARE(log.size(), 1);
        const QJsonObject seen = log.at(0).toObject();
        const QJsonObject headers = seen.value("headers").toObject();
        QCOMPARE(seen.value("method").toString(), method);
        QCOMPARE(seen.value("target").toString(), target);
        // Compared with the flag rather than just required, so the plain URL row fails if either
        // header is sent.
        QCOMPARE(headers.contains("device_type"), apiHeaders);
        QCOMPARE(headers.contains("content-type"), apiHeaders);
        if (apiHeaders) {
            QCOMPARE(headers.value("device_type").toString(), QStringLiteral("client"));
            QCOMPARE(headers.value("content-type").toString(), QStringLiteral("application/json"));
        }
        // An empty token must leave the header out altogether; a header with an empty value would
        // fail here.
        QCOMPARE(headers.contains("access_token"), !token.isEmpty());
        if (!token.isEmpty())
            QCOMPARE(headers.value("access_token").toString(), token);
        QCOMPARE(seen.value("body").toString(), body);
    }

    void serviceRootOfGateway_data()
    {
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QString>("root");
        QTest::newRow("plain") << "https://cloud.example/gateway" << "https://cloud.example";
        QTest::newRow("every occurrence") << "https://h:1/gateway/x/gateway" << "https://h:1/x";
        QTest::newRow("case-sensitive") << "https://h/Gateway" << "https://h/Gateway";
    }

    void serviceRootOfGateway()
    {
        QFETCH(QString, gateway);
        QFETCH(QString, root);
        QCOMPARE(CloudSettings::serviceRoot(gateway), root);
    }

    void settingsDefaults()
    {
        // init() has just written this file; without it the readers have to fall back to their
        // defaults.
        QFile::remove(m_ini);
        QCOMPARE(CloudSettings::gatewayBase(), QString::fromLatin1(CloudSettings::kDefaultGateway));
        QCOMPARE(CloudSettings::transferTimeoutMs(), CloudSettings::kDefaultTimeoutMs);
        QVERIFY(CloudSettings::caFile().isEmpty());
        QSettings ini(m_ini, QSettings::IniFormat);
        // The trailing slash is dropped on reading, so that paths beginning with "/" can be
        // appended without doubling it.
        ini.setValue("Cloud/gatewayBase", "https://127.0.0.1:9/gateway/");
        // Text that is not a number counts as no setting, and the default timeout applies.
        ini.setValue("Cloud/transferTimeoutMs", "soon");
        // Puts the values into the file before CloudSettings is asked for them.
        ini.sync();
        QCOMPARE(CloudSettings::gatewayBase(), QStringLiteral("https://127.0.0.1:9/gateway"));
        QCOMPARE(CloudSettings::transferTimeoutMs(), CloudSettings::kDefaultTimeoutMs);
    }

    void ownersGetOnlyTheirReplies()
    {
        // The same call from two owners; the first answers late so both are outstanding together.
        QVERIFY(m_cloud.setFault("/gateway/t/same", {{"delayMs", 300}, {"times", 1}}));
        HttpHelper first;
        HttpHelper second;
        QSignalSpy firstSpy(&first, &HttpHelper::signalNetworkReply);
        QSignalSpy secondSpy(&second, &HttpHelper::signalNetworkReply);
        first.getApi("/t/same", "?q=1");
        second.getApi("/t/same", "?q=1");
        // The second owner's reply is awaited first, since the first one is held back by 300 ms.
        QTRY_COMPARE_WITH_TIMEOUT(secondSpy.count(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(firstSpy.count(), 1, 10000);
        QCOMPARE(m_cloud.requests("/gateway/t/same").size(), 2);
        QVERIFY(replyAt(firstSpy, 0) != replyAt(secondSpy, 0));
        // Counted again after the first reply has arrived: had that reply gone to both owners,
        // this would now be 2.
        QCOMPARE(secondSpy.count(), 1);
        replyAt(firstSpy, 0)->deleteLater();
        replyAt(secondSpy, 0)->deleteLater();
    }

    void untrustedCertificateFails()
    {
        // Must come before the helper is made, as the settings apply to helpers created
        // afterwards. No timeout is given, so the failure comes from the missing CA.
        useSettings(0, false);
        HttpHelper http;
        QSignalSpy spy(&http, &HttpHelper::signalNetworkReply);
        http.postApi("/t/post", {}, "tok");
        QVERIFY(spy.wait(10000));
        QNetworkReply *reply = replyAt(spy, 0);
        QCOMPARE(reply->error(), QNetworkReply::SslHandshakeFailedError);
        // The TLS handshake ends before any HTTP is written, so neither the request nor its token
        // may show up in the server's log.
        QVERIFY(m_cloud.requests("/gateway/t/post").isEmpty());
        reply->deleteLater();
    }

    void silentServerTimesOut()
    {
        constexpr int timeoutMs = 300;
        constexpr int serverDelayMs = 5000;
        useSettings(timeoutMs);
        // The server answers after 5000 ms while the client gives up after 300 ms; the wide gap
        // keeps a slow machine from confusing the two.
        QVERIFY(m_cloud.setFault("/gateway/t/silent", {{"delayMs", serverDelayMs}}));
        HttpHelper http;
        QSignalSpy spy(&http, &HttpHelper::signalNetworkReply);
        QElapsedTimer clock;
        clock.start();
        http.postApi("/t/silent", {}, QString());
        QVERIFY(spy.wait(serverDelayMs));
        QNetworkReply *reply = replyAt(spy, 0);
        // Qt reports an expired transfer timeout as a cancelled operation, the same error that
        // replyLimit() expects for an oversized body.
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        // Ending before the server's delay is over shows that the client's own timeout ended the
        // call.
        QVERIFY(clock.elapsed() < serverDelayMs);
        reply->deleteLater();
    }

    void failuresReachTheOwner_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<bool>("networkError");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<bool>("isObject");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("msg");

        // The HTTP exchange succeeds here and the failure is only in the envelope, so the owner
        // has to parse the body to notice it.
        QTest::newRow("envelope code") << QJsonObject{{"code", 1004}, {"msg", QStringLiteral("账号或密码错误")}} << false
                                       << 200 << true << 1004 << QStringLiteral("账号或密码错误");
        QTest::newRow("http 500") << QJsonObject{{"status", 500}} << true << 500 << false << 0 << "";
        QTest::newRow("http 404") << QJsonObject{{"status", 404}} << true << 404 << false << 0 << "";
        // The connection ends without a usable status; 200 in this column makes the test skip the
        // status comparison.
        QTest::newRow("dropped connection") << QJsonObject{{"drop", true}} << true << 200 << false << 0 << "";
        QTest::newRow("not json") << QJsonObject{{"body", "<html>busy</html>"}} << false << 200 << false << 0 << "";
        // The 200 sits inside an array, not in a top-level object, so the code reads as 0 and the
        // reply is no success.
        QTest::newRow("array") << QJsonObject{{"body", R"([{"code":200}])"}} << false << 200 << false << 0 << "";
        // An object without a code is still an object: the code reads 0 while the message is kept.
        QTest::newRow("no code") << QJsonObject{{"body", R"({"msg":"later","data":{}})"}} << false << 200 << true << 0
                                 << "later";
        QTest::newRow("empty body") << QJsonObject{{"body", ""}} << false << 200 << false << 0 << "";
    }

    void failuresReachTheOwner()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(bool, networkError);
        QFETCH(int, httpStatus);
        QFETCH(bool, isObject);
        QFETCH(int, code);
        QFETCH(QString, msg);

        QVERIFY(m_cloud.setFault("/gateway/t/fail", fault));
        HttpHelper http;
        QSignalSpy spy(&http, &HttpHelper::signalNetworkReply);
        http.postApi("/t/fail", {{"x", 1}}, "tok");
        QVERIFY(spy.wait(10000));
        QCOMPARE(spy.count(), 1);
        QNetworkReply *reply = replyAt(spy, 0);
        QCOMPARE(reply->error() != QNetworkReply::NoError, networkError);
        QCOMPARE(reply->url().toString(), m_cloud.gatewayBase() + "/t/fail");
        // Of the network errors, just the rows with a status other than 200 (500 and 404) have an
        // HTTP status to compare.
        if (networkError && httpStatus != 200)
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), httpStatus);
        // The parsed columns are filled with false, 0 and "" for network errors and are not
        // compared there.
        if (!networkError) {
            const ApiReply parsed = ApiReply::parse(reply->readAll());
            QCOMPARE(parsed.isObject(), isObject);
            QCOMPARE(parsed.code(), code);
            QCOMPARE(parsed.msg(), msg);
            // No row may pass as success, including those where HTTP itself went well and the body
            // is empty, HTML or an array.
            QVERIFY(!parsed.isSuccess());
        }
        reply->deleteLater();
    }

    void replyLimit_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("bodyBytes");
        QTest::addColumn<bool>("cut");
        constexpr qint64 limit = 64 * 1024;
        // A limit of 0 switches the check off: a body of 1 << 20 = 1048576 bytes arrives whole.
        QTest::newRow("no limit") << qint64(0) << (1 << 20) << false;
        // The limit is inclusive: 65536 bytes pass with a limit of 65536, and the next row, well
        // above it, is cut.
        QTest::newRow("at the limit") << limit << int(limit) << false;
        QTest::newRow("past the limit") << limit << (1 << 20) << true;
    }

    void replyLimit()
    {
        QFETCH(qint64, limit);
        QFETCH(int, bodyBytes);
        QFETCH(bool, cut);
        const QByteArray body(bodyBytes, 'x');
        QVERIFY(m_cloud.setFault("/gateway/t/long", {{"body", QString::fromLatin1(body)}}));
        HttpHelper http;
        // Set before the call is sent, so that it covers this reply.
        http.setReplyLimit(limit);
        QSignalSpy spy(&http, &HttpHelper::signalNetworkReply);
        http.getApi("/t/long", "");
        QVERIFY(spy.wait(10000));
        QNetworkReply *reply = replyAt(spy, 0);
        QCOMPARE(reply->error(), cut ? QNetworkReply::OperationCanceledError : QNetworkReply::NoError);
        // Only an uncut reply has its contents compared; after a cut, nothing is promised about
        // the bytes already received.
        if (!cut)
            QCOMPARE(reply->readAll(), body);
        reply->deleteLater();
    }

    void replyAfterOwnerIsGone()
    {
        // Both delays run in the server, and the later request is sent second, so the first answer
        // is due at least 500 ms before the second.
        QVERIFY(m_cloud.setFault("/gateway/t/late", {{"delayMs", 500}}));
        QVERIFY(m_cloud.setFault("/gateway/t/later", {{"delayMs", 1000}}));
        int reached = 0;
        auto gone = std::make_unique<HttpHelper>();
        // The counter is a local captured by reference, which holds because this function waits
        // for the later reply before it returns.
        connect(gone.get(), &HttpHelper::signalNetworkReply, this, [&reached](QNetworkReply *) { ++reached; });
        gone->getApi("/t/late", "");
        // Waits until the server has logged the request; destroying the helper sooner might cancel
        // it before it was sent, and the test would prove nothing.
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests("/gateway/t/late").size(), 1, 10000);
        gone.reset();

        // Sent after, answered after: by its reply the late one would have arrived.
        HttpHelper still;
        QSignalSpy spy(&still, &HttpHelper::signalNetworkReply);
        still.getApi("/t/later", "");
        QVERIFY(spy.wait(10000));
        QCOMPARE(replyAt(spy, 0)->error(), QNetworkReply::NoError);
        // Still 0: no signal came from the destroyed helper, neither while it was going away nor
        // when its answer was due.
        QCOMPARE(reached, 0);
        replyAt(spy, 0)->deleteLater();
    }

    void parseEnvelope_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("isObject");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("dataText");

        // The last column is the data member as compact JSON text, so "null" stands for a missing
        // one.
        QTest::newRow("success") << QByteArray(R"({"code":200,"msg":"ok","data":{"a":"1"}})") << true << 200 << "ok"
                                 << R"({"a":"1"})";
        QTest::newRow("data text") << QByteArray(R"({"code":200,"data":"qr-1"})") << true << 200 << "" << "\"qr-1\"";
        // The code must be a JSON number; the text "200" is not converted and so does not count as
        // success.
        QTest::newRow("code as text reads 0") << QByteArray(R"({"code":"200"})") << true << 0 << "" << "null";
        // message() takes errorMsg when it has text and msg otherwise, as this row and the next
        // show.
        QTest::newRow("errorMsg preferred") << QByteArray(R"({"code":2005,"msg":"m","errorMsg":"e"})") << true << 2005
                                            << "e" << "null";
        QTest::newRow("empty errorMsg falls back") << QByteArray(R"({"code":1,"msg":"m","errorMsg":""})") << true << 1
                                                   << "m" << "null";
        QTest::newRow("utf-8 message") << QByteArray(R"({"code":2008,"msg":"账号不存在"})") << true << 2008
                                       << QStringLiteral("账号不存在") << "null";
        // Broken JSON gives the same empty result as a valid document that is not an object: code
        // 0, no message, null data.
        QTest::newRow("truncated") << QByteArray(R"({"code":200,"msg")") << false << 0 << "" << "null";
        QTest::newRow("number document") << QByteArray("200") << false << 0 << "" << "null";
    }

    void parseEnvelope()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, isObject);
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(QString, dataText);
        const ApiReply reply = ApiReply::parse(body);
        QCOMPARE(reply.isObject(), isObject);
        QCOMPARE(reply.code(), code);
        QCOMPARE(reply.message(), message);
        // The data may be a bare string or null, so it is wrapped in an array to be written out.
        // ["qr-1"] is 8 bytes; mid(1, 6) drops the brackets and leaves "qr-1" with its quotes.
        QJsonArray wrap{reply.data()};
        QByteArray text = QJsonDocument(wrap).toJson(QJsonDocument::Compact);
        QCOMPARE(QString::fromUtf8(text.mid(1, text.size() - 2)), dataText);
    }

    void cleanupTestCase() { m_cloud.stop(); }
};

// No GUI is needed, but the application object is: spy.wait() and the network replies run on its
// event loop.
QTEST_GUILESS_MAIN(TestHttpHelper)
#include "tst_httphelper.moc"
