/*
 * Starts one CloudFixture for the whole run and checks it through its own replies: a request goes
 * out, its code is compared, and a later listing or download shows what changed. The start-up step
 * adds two accounts beside the demo one and stores a token for each, and the helpers at the end of
 * the class turn those tokens, names and folder ids into requests. Nothing is cleared between
 * tests, so folders, files and shares made by one are still there for the next. Functions ending
 * in _data supply the rows for the test of the same name.
 */
#include "support/CloudFixture.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>
#include <QJsonDocument>
#include <QtTest>

// The stand-in cloud's routes behind the cloud-disk page, as the gateway answers them: member
// types, owners, recursive deletes and moves, shares that copy real bytes, CORS and the plain-HTTP
// side of the port.
class TestCloudDisk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before the other slots and skips them all if a check here fails. The order
    // matters: the server has to be up before accounts can be seeded, and the two added accounts
    // must exist before they sign in.
    void initTestCase()
    {
        QVERIFY2(cloud.start({QStringLiteral("--demo")}), qPrintable(cloud.error()));
        QVERIFY(cloud.seed({{"users", QJsonArray{QJsonObject{{"username", kOther}, {"password", "other-pass"}, {"name", "李老师"}},
                                                 QJsonObject{{"username", kThird}, {"password", "third-pass"}, {"name", "张老师"}}}}}));
        token = signIn(QString::fromLatin1(CloudFixture::kDemoPhone), QString::fromLatin1(CloudFixture::kDemoPassword));
        otherToken = signIn(kOther, QStringLiteral("other-pass"));
        thirdToken = signIn(kThird, QStringLiteral("third-pass"));
        // signIn() gives an empty string when the login reply holds no token, so a refused login
        // shows up here. It must not pass unnoticed, because call() reads an empty token as the
        // demo account and the tests about other teachers would then run as the owner.
        QVERIFY(!token.isEmpty() && !otherToken.isEmpty() && !thirdToken.isEmpty());
    }

    // Rows for the test below, with a member of the wrong type or left out. The ids are
    // placeholders such as "x" for which no entry is made, so expecting 400 and not 404 also means
    // that types are checked before anything is looked up.
    void membersOfTheWrongTypeAreRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        // A listing body with its expected types; the two copies below change a single member
        // each, so a refusal can only come from that member.
        const QJsonObject list{{"orderName", 0}, {"orderType", 0}, {"parentId", "0"}, {"loginFlag", 6}, {"query", ""}};
        QJsonObject textOrder = list;
        textOrder["orderName"] = "0";
        QTest::newRow("list orderName text") << "cloud/selectFileList" << textOrder;
        QJsonObject textQuery = list;
        textQuery["query"] = 1;
        QTest::newRow("list query number") << "cloud/selectFileList" << textQuery;
        QTest::newRow("rename filename number") << "fileRename" << QJsonObject{{"id", "x"}, {"filename", 5}};
        QTest::newRow("folder ids not an array") << "delFileFolder" << QJsonObject{{"folderIds", "x"}};
        // The digits are those of kOther, but sent as a JSON number and not as a text.
        QTest::newRow("phone not a text")
            << "shareFile" << QJsonObject{{"sharePersons", QJsonArray{13900000002.0}}, {"shareValidity", 99}, {"shareForm", 0},
                                          {"loginFlag", 6}, {"shareType", 1}, {"shareFileid", "x"}};
        QTest::newRow("move ids not an array") << "moveFile" << QJsonObject{{"fileIds", "x"}, {"folderId", "0"}};
        // The expected types depend on the kind of share. With sharePersons, shareForm and
        // shareValidity are numbers, so the text "0" is wrong here; without it both are texts,
        // which is why the next row fails on the number 3.
        QTest::newRow("phone share form text with persons")
            << "shareFile" << QJsonObject{{"sharePersons", QJsonArray{kOther}}, {"shareValidity", 99}, {"shareForm", "0"},
                                          {"loginFlag", 6}, {"shareType", 1}, {"shareFileid", "x"}};
        QTest::newRow("link validity number")
            << "shareFile" << QJsonObject{{"shareValidity", 3}, {"shareForm", "2"}, {"loginFlag", 6}, {"shareType", 1},
                                          {"shareFileid", "x"}};
        QTest::newRow("share type text") << "shareFile" << QJsonObject{{"shareForm", "2"}, {"shareValidity", "3"},
                                                                       {"loginFlag", 6}, {"shareType", "1"}, {"shareFileid", "x"}};
        QTest::newRow("accept id not an array") << "acceptFile" << QJsonObject{{"fileId", "x"}, {"shareId", "s"}};
        QTest::newRow("ignore without shareId") << "ignoreFile" << QJsonObject{};
        QTest::newRow("persons loginFlag text") << "selectSharePerson" << QJsonObject{{"loginFlag", "6"}};
    }

    // Runs once per row as the demo account. A reply without a code reads as 0 through toInt(), so
    // it fails the comparison as well.
    void membersOfTheWrongTypeAreRefused()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QCOMPARE(call(path, body).value("code").toInt(), 400);
    }

    // Covers folders first, then files. In these replies 2004 means the name is taken in that
    // folder, 400 a name that is not allowed, and 404 an id the caller does not own.
    void renamesKeepNamesUniqueInTheirFolder()
    {
        const QString a = makeFolder(token, QStringLiteral("甲"));
        const QString b = makeFolder(token, QStringLiteral("乙"));
        const QString inner = makeFolder(token, QStringLiteral("丙"), a);
        // Both folders lie in the root, so giving the second one the first one's name collides.
        QCOMPARE(call("changeFileFolder", {{"folderId", b}, {"folderName", "甲"}}).value("code").toInt(), 2004);
        // The same name in another folder, or a folder keeping its own name, is fine.
        QCOMPARE(call("changeFileFolder", {{"folderId", inner}, {"folderName", "乙"}}).value("code").toInt(), 200);
        QCOMPARE(call("changeFileFolder", {{"folderId", b}, {"folderName", "乙"}}).value("code").toInt(), 200);
        QCOMPARE(call("changeFileFolder", {{"folderId", b}, {"folderName", "a/b"}}).value("code").toInt(), 400);
        // Another teacher's folder is not found.
        QCOMPARE(call("changeFileFolder", {{"folderId", b}, {"folderName", "丁"}}, otherToken).value("code").toInt(), 404);

        // Both files go into the same folder, because a clash needs a sibling. Seeding hands back
        // no ids, so the one needed is looked up by name.
        seedFile(CloudFixture::kDemoPhone, "x.txt", "x", a);
        seedFile(CloudFixture::kDemoPhone, "y.txt", "y", a);
        const QString x = fileId(token, a, QStringLiteral("x.txt"));
        QCOMPARE(call("fileRename", {{"id", x}, {"filename", "y.txt"}}).value("code").toInt(), 2004);
        // A rename keeps the id: x now stands for z.txt, and the last check uses it again. That id
        // is valid, so its 404 comes from the other teacher's token alone.
        QCOMPARE(call("fileRename", {{"id", x}, {"filename", "z.txt"}}).value("code").toInt(), 200);
        QVERIFY(!fileId(token, a, QStringLiteral("z.txt")).isEmpty());
        QCOMPARE(call("fileRename", {{"id", x}, {"filename", "w.txt"}}, otherToken).value("code").toInt(), 404);
    }

    // Builds root, top, mid and a file, then deletes only top. The checks look two levels down, at
    // the listing of mid and at the stored bytes, to show that the delete went all the way.
    void deletingAFolderTakesEverythingBelowIt()
    {
        const QString top = makeFolder(token, QStringLiteral("要删除"));
        const QString mid = makeFolder(token, QStringLiteral("中"), top);
        seedFile(CloudFixture::kDemoPhone, "deep.txt", "deep bytes", mid);
        const QJsonObject deep = list(token, mid).value("file").toArray().first().toObject();
        // accLocation is a path below /gateway/resDir. Fetching it before the delete proves that
        // the address works, so the 404 afterwards can be put down to the delete.
        const QString address = QStringLiteral("/gateway/resDir") + deep.value("accLocation").toString();
        QCOMPARE(cloud.send("GET", address).body, QByteArray("deep bytes"));

        // Another teacher's delete passes over it.
        QCOMPARE(call("delFileFolder", {{"folderIds", QJsonArray{top}}}, otherToken).value("code").toInt(), 200);
        // The other teacher's request was answered with 200 too, so the code says nothing about
        // the outcome; only the owner's listing shows that the file is still there.
        QCOMPARE(list(token, mid).value("file").toArray().size(), 1);
        // An unknown id in the list is passed over: the request still succeeds, and top is
        // deleted.
        QCOMPARE(call("delFileFolder", {{"folderIds", QJsonArray{top, "no-such"}}}).value("code").toInt(), 200);
        // list() returns the full reply when it is refused, which is why a code can be read from
        // it here.
        QCOMPARE(list(token, mid).value("code").toInt(), 404);
        QVERIFY(cloud.send("GET", address).httpStatus == 404);
        // The root also holds folders left by other tests, so this looks for the one id instead of
        // comparing the whole listing.
        const QJsonArray rootFolders = list(token, QStringLiteral("0")).value("fileFolder").toArray();
        for (const QJsonValue &f : rootFolders)
            QVERIFY(f.toObject().value("folderId").toString() != top);
    }

    // Starts with b inside a, and c beside a. The refused moves come first and must leave the tree
    // as it was, since the later steps build on it.
    void foldersMoveAnywhereButIntoThemselves()
    {
        const QString a = makeFolder(token, QStringLiteral("移A"));
        const QString b = makeFolder(token, QStringLiteral("移B"), a);
        const QString c = makeFolder(token, QStringLiteral("移C"));
        QCOMPARE(call("moveFileFolder", {{"sourceIds", QJsonArray{a}}, {"destId", a}}).value("code").toInt(), 400);
        // b is a child of a, so this move would close a loop and cut both off from the root.
        QCOMPARE(call("moveFileFolder", {{"sourceIds", QJsonArray{a}}, {"destId", b}}).value("code").toInt(), 400);
        QCOMPARE(call("moveFileFolder", {{"sourceIds", QJsonArray{a}}, {"destId", "elsewhere"}}).value("code").toInt(), 404);
        QCOMPARE(call("moveFileFolder", {{"sourceIds", QJsonArray{a}}, {"destId", c}}).value("code").toInt(), 200);
        QCOMPARE(names(list(token, c).value("fileFolder").toArray(), "folderName"), QStringList{"移A"});
        // A name taken in the target gets a free one instead of two folders of one name.
        makeFolder(token, QStringLiteral("移B"), c);
        // At this point a lies in c and b still lies in a. Moving b up into c meets the new folder
        // of the same name, so b becomes "移B (1)" while the one already there keeps its name.
        QCOMPARE(call("moveFileFolder", {{"sourceIds", QJsonArray{b}}, {"destId", c}}).value("code").toInt(), 200);
        QCOMPARE(names(list(token, c).value("fileFolder").toArray(), "folderName"),
                 (QStringList{"移A", "移B", "移B (1)"}));
        // Files move into folders of their own area only.
        seedFile(CloudFixture::kDemoPhone, "m.txt", "m", QStringLiteral("0"));
        const QString m = fileId(token, QStringLiteral("0"), QStringLiteral("m.txt"));
        // The last argument is loginFlag 0, while the file was found with the default 6. The
        // folder therefore exists but belongs to another area, and moving the file there gives
        // 404.
        const QString lesson = makeFolder(token, QStringLiteral("微课"), QStringLiteral("0"), 0);
        QCOMPARE(call("moveFile", {{"fileIds", QJsonArray{m}}, {"folderId", lesson}}).value("code").toInt(), 404);
        QCOMPARE(call("moveFile", {{"fileIds", QJsonArray{m}}, {"folderId", c}}).value("code").toInt(), 200);
        QCOMPARE(names(list(token, c).value("file").toArray(), "fileName"), QStringList{"m.txt"});
    }

    // Follows one share from sending to acceptance: refused numbers, the receiver's list, the
    // sender's list of people, then the copy in the receiver's disk.
    void sharesByPhoneReachTheTeacherOfThatNumber()
    {
        seedFile(CloudFixture::kDemoPhone, "share-me.pptx", "slides", QStringLiteral("0"));
        const QString id = fileId(token, QStringLiteral("0"), QStringLiteral("share-me.pptx"));
        QJsonObject body{{"sharePersons", QJsonArray{kOther}}, {"shareValidity", 99}, {"shareForm", 0}, {"loginFlag", 6},
                         {"shareType", 1}, {"shareFileid", id}};
        // Ten digits are refused as malformed with 400, eleven digits without an account give
        // 2008, and kOther succeeds. The valid number comes last so that body still holds it for
        // the call after the loop, where only the caller differs.
        const QList<QPair<QString, int>> phones = {{"1390000000", 400}, {"13999999999", 2008}, {kOther, 200}};
        for (const auto &p : phones) {
            body["sharePersons"] = QJsonArray{p.first};
            QCOMPARE(call("shareFile", body).value("code").toInt(), p.second);
        }
        // Only one's own entries can be shared.
        QCOMPARE(call("shareFile", body, otherToken).value("code").toInt(), 404);
        // Exactly one entry: the refused attempts above must not have left a share behind.
        const QJsonArray received = shares(otherToken, 6);
        QCOMPARE(received.size(), 1);
        const QJsonObject share = received.first().toObject();
        QCOMPARE(share.value("shareFilename").toString(), QStringLiteral("share-me.pptx"));
        QCOMPARE(share.value("shareName").toString(), QStringLiteral("演示老师"));
        // shareType was sent as the number 1 and comes back as a text, while the size stays a JSON
        // number: 6, the length of "slides".
        QCOMPARE(share.value("shareType").toString(), QStringLiteral("1"));
        QCOMPARE(share.value("shareFileid").toString(), id);
        QVERIFY(share.value("shareFilesize").isDouble());
        QCOMPARE(share.value("shareFilesize").toInt(), 6);
        // Asked as the demo account, the sender. Only the number whose share went through is
        // listed, not the two that were refused.
        const QJsonArray people = call("selectSharePerson", {{"loginFlag", 6}}).value("data").toArray();
        QCOMPARE(people.size(), 1);
        QCOMPARE(people.first().toObject(), (QJsonObject{{"mobile", kOther}, {"name", "李老师"}}));

        // Accepting copies the bytes into the receiver's disk; the share is then gone, once.
        const QJsonObject accept{{"fileId", QJsonArray{id}}, {"shareId", share.value("shareId").toString()}};
        // The refusals run before the acceptance and must not use up the share: a teacher it was
        // not sent to gets 404, and its receiver naming a different file gets 400. After the one
        // success, the same request finds nothing and gives 404.
        QCOMPARE(call("acceptFile", accept, thirdToken).value("code").toInt(), 404);
        QCOMPARE(call("acceptFile", QJsonObject{{"fileId", QJsonArray{"other"}}, {"shareId", share.value("shareId")}}, otherToken)
                     .value("code").toInt(), 400);
        QCOMPARE(call("acceptFile", accept, otherToken).value("code").toInt(), 200);
        QCOMPARE(call("acceptFile", accept, otherToken).value("code").toInt(), 404);
        QCOMPARE(shares(otherToken, 6).size(), 0);
        // Takes the first file in the receiver's root, which works only while no other file there
        // sorts before the copy. A new file seeded into that root by an earlier test could break
        // this.
        const QJsonObject copy = list(otherToken, QStringLiteral("0")).value("file").toArray().first().toObject();
        QCOMPARE(copy.value("fileName").toString(), QStringLiteral("share-me.pptx"));
        QVERIFY(copy.value("fileId").toString() != id);
        QCOMPARE(cloud.send("GET", QStringLiteral("/gateway/resDir") + copy.value("accLocation").toString()).body,
                 QByteArray("slides"));
    }

    // The same acceptance for a folder share, then ignoring a share. It uses the third account
    // with loginFlag 0 and 1, so each list holds just the share seeded for it and first() is
    // enough.
    void acceptingAFolderCopiesItsTree()
    {
        const QString phone = QString::fromLatin1(CloudFixture::kDemoPhone);
        QVERIFY(cloud.seed({{"shares", QJsonArray{QJsonObject{
                                {"username", kThird}, {"from", phone}, {"loginFlag", 0}, {"shareFilename", "单元"},
                                {"shareType", "2"},
                                {"files", QJsonArray{QJsonObject{{"name", "1.mp4"}, {"base64", QString::fromLatin1(QByteArray("one").toBase64())}},
                                                     QJsonObject{{"name", "2.mp4"}, {"base64", QString::fromLatin1(QByteArray("two").toBase64())}}}}}}}}));
        const QJsonObject share = shares(thirdToken, 0).first().toObject();
        // A folder share is accepted through folderId with its shareFolderid, where a file share
        // uses fileId with shareFileid.
        QCOMPARE(call("acceptFile", {{"folderId", QJsonArray{share.value("shareFolderid")}}, {"shareId", share.value("shareId")}},
                      thirdToken).value("code").toInt(), 200);
        const QJsonObject folder = list(thirdToken, QStringLiteral("0"), 0).value("fileFolder").toArray().first().toObject();
        QCOMPARE(folder.value("folderName").toString(), QStringLiteral("单元"));
        QCOMPARE(names(list(thirdToken, folder.value("folderId").toString(), 0).value("file").toArray(), "fileName"),
                 (QStringList{"1.mp4", "2.mp4"}));

        // Ignoring is the receiver's: another teacher's ignore leaves the share.
        QVERIFY(cloud.seedShare(kThird, 1, QStringLiteral("ignored.docx")));
        const QString shareId = shares(thirdToken, 1).first().toObject().value("shareId").toString();
        QCOMPARE(call("ignoreFile", {{"shareId", shareId}}, otherToken).value("code").toInt(), 200);
        // Ignoring someone else's share is answered with 200 as well, so only the receiver's list
        // tells whether it is still there.
        QCOMPARE(shares(thirdToken, 1).size(), 1);
        QCOMPARE(call("ignoreFile", {{"shareId", shareId}}, thirdToken).value("code").toInt(), 200);
        QCOMPARE(shares(thirdToken, 1).size(), 0);
    }

    // Each row adds its members to a common body and gives the expected code. For the private form
    // "1", a password is required: "ab19" passes, while a 0, an o or a fifth character is refused.
    void linkSharesCarryTheirFormAsTexts_data()
    {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<int>("code");
        QTest::newRow("public") << QJsonObject{{"shareForm", "2"}, {"shareValidity", "99"}} << 200;
        QTest::newRow("private") << QJsonObject{{"shareForm", "1"}, {"shareValidity", "3"}, {"sharePassword", "ab19"}} << 200;
        QTest::newRow("private without password") << QJsonObject{{"shareForm", "1"}, {"shareValidity", "2"}} << 400;
        QTest::newRow("password with o") << QJsonObject{{"shareForm", "1"}, {"shareValidity", "1"}, {"sharePassword", "ab1o"}} << 400;
        QTest::newRow("password with 0") << QJsonObject{{"shareForm", "1"}, {"shareValidity", "1"}, {"sharePassword", "ab10"}} << 400;
        QTest::newRow("password too long") << QJsonObject{{"shareForm", "1"}, {"shareValidity", "1"}, {"sharePassword", "ab123"}} << 400;
        QTest::newRow("unknown validity") << QJsonObject{{"shareForm", "2"}, {"shareValidity", "4"}} << 400;
        QTest::newRow("unknown form") << QJsonObject{{"shareForm", "3"}, {"shareValidity", "99"}} << 400;
    }

    void linkSharesCarryTheirFormAsTexts()
    {
        QFETCH(QJsonObject, extra);
        QFETCH(int, code);
        // Qt Test calls this slot once per row on the same object, so the folder id is kept in a
        // member: the first row creates the folder and the other seven share it.
        const QString folder = linkFolder.isEmpty() ? (linkFolder = makeFolder(token, QStringLiteral("链接"))) : linkFolder;
        QJsonObject body{{"loginFlag", 6}, {"shareType", 2}, {"shareFolderid", folder}};
        // The body holds no shareForm or shareValidity of its own, so a row decides entirely which
        // of them are sent.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            body.insert(it.key(), it.value());
        const QJsonObject reply = call("shareFile", body);
        QCOMPARE(reply.value("code").toInt(), code);
        // The link must use https and the fixture's own port, which is known only at run time and
        // is put in for %1. The anchors keep anything from following the share's word characters.
        if (code == 200)
            QVERIFY(QRegularExpression(QStringLiteral("^https://127\\.0\\.0\\.1:%1/share/\\w+$").arg(cloud.port()))
                        .match(reply.value("data").toString())
                        .hasMatch());
    }

    // Uses the second account and a folder of its own, so files from other tests cannot get into
    // the compared orders.
    void sortsAndSearches()
    {
        const QString phone = kOther;
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QString folder = makeFolder(otherToken, QStringLiteral("排序"));
        const QString sub = makeFolder(otherToken, QStringLiteral("下层"), folder);
        // Names, times and sizes are set apart on purpose. By updatedAt, b.txt is newest and a.txt
        // oldest; by base64 padding, b.txt holds one byte, c.txt two and a.txt three.
        QVERIFY(cloud.seed({{"diskFiles", QJsonArray{
            QJsonObject{{"username", phone}, {"parentId", folder}, {"name", "b.txt"}, {"base64", "YQ=="}, {"updatedAt", double(now - 10)}},
            QJsonObject{{"username", phone}, {"parentId", folder}, {"name", "a.txt"}, {"base64", "YWFh"}, {"updatedAt", double(now - 30)}},
            QJsonObject{{"username", phone}, {"parentId", folder}, {"name", "c.txt"}, {"base64", "YWE="}, {"updatedAt", double(now - 20)}},
            QJsonObject{{"username", phone}, {"parentId", sub}, {"name", "a-below.txt"}, {"base64", ""}}}}}));
        // orderName picks the key: 0 name, 1 time, 2 size. orderType 1 is ascending and 0
        // descending, so {1, 0} puts the newest first (b, c, a) and {2, 0} the largest first (a,
        // c, b).
        const struct {
            int orderName, orderType;
            QStringList files;
        } cases[] = {{0, 1, {"a.txt", "b.txt", "c.txt"}}, {0, 0, {"c.txt", "b.txt", "a.txt"}},
                     {1, 0, {"b.txt", "c.txt", "a.txt"}}, {1, 1, {"a.txt", "c.txt", "b.txt"}},
                     {2, 0, {"a.txt", "c.txt", "b.txt"}}, {2, 1, {"b.txt", "c.txt", "a.txt"}}};
        for (const auto &c : cases) {
            const QJsonObject r = call("cloud/selectFileList", {{"orderName", c.orderName}, {"orderType", c.orderType},
                                                                 {"parentId", folder}, {"loginFlag", 6}, {"query", ""}}, otherToken);
            QCOMPARE(names(r.value("data").toObject().value("file").toArray(), "fileName"), c.files);
        }
        // The capital "A" finds lower-case names, and a-below.txt lies one folder down, so the
        // search ignores case and goes below parentId. The hyphen sorts before the dot, which puts
        // a-below.txt first.
        const QJsonObject found = call("cloud/selectFileList", {{"orderName", 0}, {"orderType", 1}, {"parentId", folder},
                                                                {"loginFlag", 6}, {"query", "A"}}, otherToken);
        QCOMPARE(names(found.value("data").toObject().value("file").toArray(), "fileName"), (QStringList{"a-below.txt", "a.txt"}));
        // The move dialog's tree: every folder with its children.
        const QJsonArray tree = call("selectFileList", {{"orderType", 0}, {"parentId", "0"}, {"loginFlag", 6}}, otherToken)
                                    .value("data").toObject().value("fileFolder").toArray();
        // Stays empty if the folder is missing from the tree; names() then returns an empty list
        // and the comparison fails. The child folders are under fileVoList.
        QJsonObject top;
        for (const QJsonValue &v : tree)
            if (v.toObject().value("folderId").toString() == folder)
                top = v.toObject();
        QCOMPARE(names(top.value("fileVoList").toArray(), "folderName"), QStringList{"下层"});
    }

    // Origins a browser may send and whether the gateway should accept them. The last row starts
    // with the full loopback address, so a check of the prefix alone would let it through.
    void browsersOfThePageMayCall_data()
    {
        QTest::addColumn<QByteArray>("origin");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("resource page") << QByteArray("qrc://") << true;
        QTest::newRow("opaque origin") << QByteArray("null") << true;
        QTest::newRow("loopback page") << QByteArray("http://127.0.0.1:8080") << true;
        QTest::newRow("another site") << QByteArray("https://example.invalid") << false;
        QTest::newRow("lookalike") << QByteArray("http://127.0.0.1.example.invalid") << false;
    }

    // Sends what a browser would: a preflight, then the real request. A refused origin still gets
    // 204 and a normal answer; the refusal is that access-control-allow-origin is absent, which
    // makes the browser withhold the reply from the page.
    void browsersOfThePageMayCall()
    {
        QFETCH(QByteArray, origin);
        QFETCH(bool, allowed);
        const CloudFixture::Reply preflight = cloud.send("OPTIONS", QStringLiteral("/gateway/basic/uploader/cloud/selectFileList"), {},
                                                         {{"Origin", origin}, {"Access-Control-Request-Method", "POST"},
                                                          {"Access-Control-Request-Headers", "access_token,device_type,content-type"}});
        QCOMPARE(preflight.httpStatus, 204);
        // An accepted origin is echoed exactly. For a refused one the missing header reads as an
        // empty QByteArray, which is what the comparison expects.
        QCOMPARE(preflight.headers.value("access-control-allow-origin"), allowed ? origin : QByteArray());
        if (allowed) {
            const QByteArray headers = preflight.headers.value("access-control-allow-headers");
            for (const char *h : {"access_token", "device_type", "content-type"})
                QVERIFY2(headers.contains(h), h);
            QVERIFY(preflight.headers.value("access-control-allow-methods").contains("POST"));
        }
        // Built with send() and not call(), because the Origin header has to be set and the reply
        // headers read.
        const CloudFixture::Reply post = cloud.send("POST", QStringLiteral("/gateway/basic/uploader/selectFileList"), R"({"loginFlag":6})",
                                                    {{"Origin", origin}, {"device_type", "client"}, {"access_token", token.toLatin1()},
                                                     {"Content-Type", "application/json"}});
        QCOMPARE(post.envelope().value("code").toInt(), 200);
        QCOMPARE(post.headers.value("access-control-allow-origin"), allowed ? origin : QByteArray());
    }

    // Checks one file over plain HTTP, whole and in part, then that an API call is refused there,
    // then its preview. The markup in the file's name is there for the preview checks.
    void plainHttpServesFilesAndPreviewsOnly()
    {
        seedFile(CloudFixture::kDemoPhone, "<b>plain</b>.txt", "0123456789", QStringLiteral("0"));
        QString accLocation;
        // Other tests leave files in the root too, so the entry is picked by name. fileId() would
        // not do, as the address is needed and not the id.
        for (const QJsonValue &v : list(token, QStringLiteral("0")).value("file").toArray())
            if (v.toObject().value("fileName").toString() == QStringLiteral("<b>plain</b>.txt"))
                accLocation = v.toObject().value("accLocation").toString();
        QVERIFY(!accLocation.isEmpty());
        const QString path = QStringLiteral("/gateway/resDir") + accLocation;
        const CloudFixture::Reply whole = cloud.sendPlain("GET", path);
        QCOMPARE(whole.httpStatus, 200);
        QCOMPARE(whole.body, QByteArray("0123456789"));
        // An open range runs from offset 4 to the end: "456789" of the ten bytes, with status 206
        // for a partial reply.
        const CloudFixture::Reply part = cloud.sendPlain("GET", path, {}, {{"Range", "bytes=4-"}});
        QCOMPARE(part.httpStatus, 206);
        QCOMPARE(part.body, QByteArray("456789"));
        // The gateway's calls carry tokens: never over plain HTTP.
        const CloudFixture::Reply api = cloud.sendPlain("POST", QStringLiteral("/gateway/basic/uploader/selectFileList"),
                                                        R"({"loginFlag":6})",
                                                        {{"device_type", "client"}, {"access_token", token.toLatin1()},
                                                         {"Content-Type", "application/json"}});
        // The CORS test gets 200 for this same body and token through send(), so the 404 here is
        // due to the plain connection.
        QCOMPARE(api.envelope().value("code").toInt(), 404);

        // The preview names the file as text and shows a text file's start.
        const QByteArray address = QByteArray("http://127.0.0.1:") + QByteArray::number(cloud.port()) + path.toUtf8();
        // The file's address travels as base64. That alphabet contains +, / and =, which have
        // meanings of their own in a query, so the result is percent-encoded as well.
        const QString query = QStringLiteral("/preview/onlinePreview?url=") + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(address.toBase64())));
        for (const CloudFixture::Reply &preview : {cloud.sendPlain("GET", query), cloud.send("GET", query)}) {
            QCOMPARE(preview.httpStatus, 200);
            QVERIFY(preview.body.contains("&lt;b&gt;plain&lt;/b&gt;.txt"));
            // Finding the escaped name is not enough, since the raw one could appear elsewhere in
            // the page; this rules that out.
            QVERIFY(!preview.body.contains("<b>plain"));
            QVERIFY(preview.body.contains("0123456789"));
        }
        QCOMPARE(cloud.send("GET", QStringLiteral("/preview/onlinePreview?url=bm8=")).httpStatus, 404);
    }

private:
    // Returns the token, or an empty string if the login is refused, since looking up missing JSON
    // members yields empty values instead of an error.
    QString signIn(const QString &phone, const QString &password)
    {
        const QJsonObject r = cloud.api("POST", QStringLiteral("/gateway/user/user/login"),
                                        {{"username", phone}, {"password", password}, {"platformCode", 201}});
        return r.value("data").toObject().value("app_token").toString();
    }
    // Posts a JSON body below the uploader path and returns the reply with its code. An empty
    // token selects the demo account, so this helper cannot send a request without one. Note that
    // "selectFileList" and "cloud/selectFileList" are different routes.
    QJsonObject call(const QString &path, const QJsonObject &body, const QString &as = {})
    {
        return cloud.api("POST", QStringLiteral("/gateway/basic/uploader/") + path, body, as.isEmpty() ? token : as);
    }
    // Returns the new folder's id, or an empty string if creation is refused; nothing is checked
    // here. Parent "0" is the root.
    QString makeFolder(const QString &as, const QString &name, const QString &parent = QStringLiteral("0"), int loginFlag = 6)
    {
        return call("newFileFolder", {{"folderName", name}, {"folderParentidd", parent}, {"loginFlag", loginFlag}}, as)
            .value("data").toObject().value("folderId").toString();
    }
    // Puts a file straight into the disk, without an upload. A failed QVERIFY returns only from
    // this helper: the test is marked as failed, but the calling slot carries on.
    void seedFile(const char *phone, const char *name, const QByteArray &bytes, const QString &parent)
    {
        QVERIFY(cloud.seed({{"diskFiles", QJsonArray{QJsonObject{{"username", QString::fromLatin1(phone)},
                                                                 {"parentId", parent},
                                                                 {"name", QString::fromUtf8(name)},
                                                                 {"base64", QString::fromLatin1(bytes.toBase64())}}}}}));
    }
    // Lists a folder by ascending name, the order the name comparisons rely on. Success gives the
    // data object directly; a refusal gives the whole reply, so callers can read its code.
    QJsonObject list(const QString &as, const QString &folder, int loginFlag = 6)
    {
        const QJsonObject r = call("cloud/selectFileList", {{"orderName", 0}, {"orderType", 1}, {"parentId", folder},
                                                            {"loginFlag", loginFlag}, {"query", ""}}, as);
        return r.value("code").toInt() == 200 ? r.value("data").toObject() : r;
    }
    // Returns the id of the first entry with that name directly in the folder, or an empty string
    // if there is none.
    QString fileId(const QString &as, const QString &folder, const QString &name)
    {
        for (const QJsonValue &v : list(as, folder).value("file").toArray())
            if (v.toObject().value("fileName").toString() == name)
                return v.toObject().value("fileId").toString();
        return QString();
    }
    // Shares waiting for the given account in one area. A refused call also yields an empty array,
    // so a size of 0 alone does not tell the two apart.
    QJsonArray shares(const QString &as, int loginFlag)
    {
        return call("selectFileList", {{"loginFlag", loginFlag}}, as).value("data").toObject().value("shareList").toArray();
    }
    // Keeps the listing's order, so callers can check sorting. An entry without the key adds an
    // empty string and still counts.
    static QStringList names(const QJsonArray &entries, const char *key)
    {
        QStringList out;
        for (const QJsonValue &v : entries)
            out << v.toObject().value(QLatin1String(key)).toString();
        return out;
    }

    // These numbers serve both as login names and as the phone numbers that shares are sent to.
    const QString kOther = QStringLiteral("13900000002");
    const QString kThird = QStringLiteral("13900000003");
    CloudFixture cloud;
    QString token;
    QString otherToken;
    QString thirdToken;
    QString linkFolder;
};

// Supplies main() for the test program. The class with Q_OBJECT is defined in a source file and
// not a header, so the generated moc code has to be included here, after the class.
QTEST_MAIN(TestCloudDisk)
#include "tst_clouddisk.moc"
