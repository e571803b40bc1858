#include "support/CloudFixture.h"

#include <QJsonArray>
#include <QtTest>

// The cloud stand-in's folders, folder listing, file deletion, shares and usage reports, as the
// desktop's sync chain calls them.
class TestSyncFolders : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(cloud.start({QStringLiteral("--demo")}), qPrintable(cloud.error()));
        const QJsonObject seeded = cloud.api("POST", QStringLiteral("/__standin/seed"),
                                             {{"users", QJsonArray{QJsonObject{{"username", "13900000002"},
                                                                               {"password", "other-pass"},
                                                                               {"name", "李老师"}}}}});
        QCOMPARE(seeded.value("code").toInt(), 200);
        // Both sign-ins need the server running, and the second also needs the seed above, which
        // creates that account.
        token = signIn(QString::fromLatin1(CloudFixture::kDemoPhone), QString::fromLatin1(CloudFixture::kDemoPassword));
        otherToken = signIn(QStringLiteral("13900000002"), QStringLiteral("other-pass"));
        QVERIFY(!token.isEmpty() && !otherToken.isEmpty());
    }

    // Expects the folder name to be free at the start, so it has to run before anything else makes
    // that folder for the demo teacher.
    void folderNamesUniquePerParent()
    {
        // A parent of 0 is the top level. It is sent as a number here, while a real folder is
        // named further down by its text id; the route takes both.
        const QJsonObject body{{"folderName", "禾朗学堂"}, {"folderParentidd", 0}, {"loginFlag", 6}};
        const QJsonObject first = cloud.api("POST", kNewFolder, body, token);
        QCOMPARE(first.value("code").toInt(), 200);
        const QString id = first.value("data").toObject().value("folderId").toString();
        QVERIFY(!id.isEmpty());
        QCOMPARE(cloud.api("POST", kNewFolder, body, token).value("code").toInt(), 2004);
        // Another area, another parent or another teacher may use the name.
        QJsonObject area = body;
        // Each variation starts from the same body and changes one thing, so the name is shown to
        // be bound to area, parent and teacher together.
        area["loginFlag"] = 0;
        QCOMPARE(cloud.api("POST", kNewFolder, area, token).value("code").toInt(), 200);
        QJsonObject inside = body;
        inside["folderParentidd"] = id;
        QCOMPARE(cloud.api("POST", kNewFolder, inside, token).value("code").toInt(), 200);
        QCOMPARE(cloud.api("POST", kNewFolder, body, otherToken).value("code").toInt(), 200);
        // Without a token the answer is 401, although the body is well formed.
        QCOMPARE(cloud.api("POST", kNewFolder, body).value("code").toInt(), 401);

        const QJsonObject exist =
            cloud.api("POST", QStringLiteral("/gateway/basic/uploader/select/file/list/son/isExit"),
                      {{"folderId", 0}, {"loginFlag", 6}}, token);
        const QJsonArray folders = exist.value("data").toObject().value("tFileInfos").toArray();
        // Four folders of this name exist by now, but only one belongs to this teacher, at the top
        // level, in area 6. A count of 1 also shows that the repeat answered with 2004 stored
        // nothing.
        QCOMPARE(folders.size(), 1);
        QCOMPARE(folders.first().toObject().value("folderId").toString(), id);
    }

    void listAndDeleteOwnFiles()
    {
        const QString phone = QString::fromLatin1(CloudFixture::kDemoPhone);
        // The size of 1234 bytes comes back twice below, as the listed totalSize and as the body
        // of the download.
        QVERIFY(cloud.seedSyncFile(phone, QStringLiteral("settings.tar.gz"), QByteArray(1234, 'x')));
        // The file is reached the way the desktop reaches it, by looking up the folder's id first
        // and then listing that folder.
        const QString folder = syncFolder(token);
        const QJsonArray files = list(token, folder);
        QCOMPARE(files.size(), 1);
        const QJsonObject f = files.first().toObject();
        QCOMPARE(f.value("fileName").toString(), QStringLiteral("settings.tar.gz"));
        // The size must be a JSON number. Text would read as 0 in the next check, and this line
        // tells a wrong type from a wrong size.
        QVERIFY(f.value("totalSize").isDouble());
        QCOMPARE(f.value("totalSize").toInt(), 1234);
        const QString fileId = f.value("fileId").toString();
        // The bytes are served where the listing says.
        const CloudFixture::Reply file = cloud.send("GET", QStringLiteral("/gateway/resDir") + f.value("accLocation").toString());
        QCOMPARE(file.body, QByteArray(1234, 'x'));

        // Another teacher's delete passes over the file; the owner's removes it.
        QCOMPARE(cloud.api("POST", kDelete, {{"fileIds", QJsonArray{fileId}}}, otherToken).value("code").toInt(), 200);
        // The stranger's delete was answered with 200 as well, so the code alone proves nothing;
        // only the listing shows that the file is still there.
        QCOMPARE(list(token, folder).size(), 1);
        // The empty id in front must be passed over without stopping the real one behind it.
        QCOMPARE(cloud.api("POST", kDelete, {{"fileIds", QJsonArray{"", fileId}}}, token).value("code").toInt(), 200);
        QCOMPARE(list(token, folder).size(), 0);
    }

    void sharesByArea()
    {
        const QString phone = QString::fromLatin1(CloudFixture::kDemoPhone);
        QVERIFY(cloud.seedShare(phone, 0, QStringLiteral("a.pptx")));
        QVERIFY(cloud.seedShare(phone, 0, QStringLiteral("b.pptx")));
        QVERIFY(cloud.seedShare(phone, 1, QStringLiteral("c.docx")));
        // Each pair is a loginFlag and the number of shares it must list: two were seeded in area
        // 0, one in area 1 and none in area 6.
        const QList<QPair<int, int>> expected = {{6, 0}, {0, 2}, {1, 1}};
        for (const auto &e : expected) {
            const QJsonObject r = cloud.api("POST", QStringLiteral("/gateway/basic/uploader/selectFileList"),
                                            {{"loginFlag", e.first}}, token);
            QCOMPARE(r.value("code").toInt(), 200);
            QCOMPARE(r.value("data").toObject().value("shareList").toArray().size(), e.second);
        }
        // Area 0 holds two shares for the demo teacher, so an empty list here shows that shares
        // are kept apart by teacher too.
        const QJsonObject other = cloud.api("POST", QStringLiteral("/gateway/basic/uploader/selectFileList"),
                                            {{"loginFlag", 0}}, otherToken);
        QCOMPARE(other.value("data").toObject().value("shareList").toArray().size(), 0);
    }

    void usageReportForm_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("code");
        // An empty userId is accepted, since a start can be reported before anyone has signed in.
        QTest::newRow("start") << QJsonObject{{"pfId", "201"}, {"type", 200200004}, {"userId", ""}} << 200;
        QTest::newRow("sign-in") << QJsonObject{{"pfId", "201"}, {"type", 200200005}, {"userId", "u-1"}} << 200;
        // pfId has to be text and type a number; this row and the next swap one of them each. The
        // sign-in below sends the same 201 as a number under another name.
        QTest::newRow("pfId as number") << QJsonObject{{"pfId", 201}, {"type", 200200004}, {"userId", ""}} << 400;
        QTest::newRow("type as text") << QJsonObject{{"pfId", "201"}, {"type", "200200004"}, {"userId", ""}} << 400;
    }

    void usageReportForm()
    {
        QFETCH(QJsonObject, body);
        QFETCH(int, code);
        // No token is passed, and the good rows must still get 200: a usage report needs no
        // sign-in.
        QCOMPARE(cloud.api("POST", QStringLiteral("/gateway/basic/appUse/hero/save/soft/data"), body).value("code").toInt(),
                 code);
    }

private:
    // A refused sign-in has no token to unpack and gives an empty text, which initTestCase()
    // checks for.
    QString signIn(const QString &phone, const QString &password)
    {
        const QJsonObject r = cloud.api("POST", QStringLiteral("/gateway/user/user/login"),
                                        {{"username", phone}, {"password", password}, {"platformCode", 201}});
        return r.value("data").toObject().value("app_token").toString();
    }
    // Finds the sync folder by name among the top-level folders of area 6 and returns its id, or
    // an empty text when the teacher has none.
    QString syncFolder(const QString &t)
    {
        const QJsonObject r = cloud.api("POST", QStringLiteral("/gateway/basic/uploader/select/file/list/son/isExit"),
                                        {{"folderId", 0}, {"loginFlag", 6}}, t);
        for (const QJsonValue &v : r.value("data").toObject().value("tFileInfos").toArray())
            if (v.toObject().value("folderName").toString() == QStringLiteral("禾朗学堂"))
                return v.toObject().value("folderId").toString();
        return QString();
    }
    // Lists the files of one folder as the teacher the token belongs to; an answer without a file
    // member reads as an empty array.
    QJsonArray list(const QString &t, const QString &folder)
    {
        const QJsonObject r = cloud.api("POST", QStringLiteral("/gateway/basic/uploader/select/file/list"),
                                        {{"folderId", folder}, {"loginFlag", 6}}, t);
        return r.value("data").toObject().value("file").toArray();
    }

    const QString kNewFolder = QStringLiteral("/gateway/basic/uploader/newFileFolder");
    const QString kDelete = QStringLiteral("/gateway/basic/uploader/deleteFile");
    // One server for the whole test object: it is started once and keeps its data from one test
    // function to the next.
    CloudFixture cloud;
    QString token;
    QString otherToken;
};

QTEST_MAIN(TestSyncFolders)
#include "tst_syncfolders.moc"
