/*
 * Feeds literal inputs to functions that need no window and compares what comes back, so a failing
 * row points straight at one rule. Most checks come in pairs: a slot ending in "_data" builds a
 * table of named rows, and Qt Test runs the slot of the same name once for each row, where QFETCH
 * reads the columns back. Column names and types must therefore agree in both halves of a pair.
 * The slots without a table hold their inputs inline. No state passes from one slot to another, so
 * a single slot can be run alone.
 */
#include "cloud/CloudDiskRules.h"
#include "cloud/PageScript.h"
#include "core/TaskInfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QUrl>
#include <QtTest>

using namespace CloudDiskRules;

// The cloud-disk window's rules without a window: escaping of page calls, names, addresses,
// space and quota, the page's and the cloud's lists, and the task rows.
class TestCloudDiskRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void literal_data()
    {
        // Expected texts carry two layers of escaping, C++ over script: "'it\\'s'" is the seven
        // characters 'it\'s', outer quotes included.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "report.pdf"
                               << "'report.pdf'";
        QTest::newRow("quote") << "it's"
                               << "'it\\'s'";
        QTest::newRow("double quote") << "a\"b"
                                      << "'a\\\"b'";
        QTest::newRow("backslash") << "C:\\a"
                                   << "'C:\\\\a'";
        QTest::newRow("line feed and return") << "a\nb\rc"
                                              << "'a\\nb\\rc'";
        // U+2028 and U+2029 count as line ends in script source, where older engines end a string
        // literal at them, so they must leave as escapes.
        QTest::newRow("line separators") << QString("a") + QChar(0x2028) + QChar(0x2029) << "'a\\u2028\\u2029'";
        QTest::newRow("controls") << QString("t\tz") + QChar(0x01) + QChar(0x7f) + QChar(0x85)
                                  << "'t\\u0009z\\u0001\\u007f\\u0085'";
        QTest::newRow("chinese") << "第一课.pptx"
                                 << "'第一课.pptx'";
        QTest::newRow("empty") << ""
                               << "''";
        QTest::newRow("closing tag") << "</script>"
                                     << "'</script>'";
    }
    void literal()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(PageScript::literal(text), expected);
    }

    void callText()
    {
        QCOMPARE(PageScript::call("getInitTaskList"), QStringLiteral("getInitTaskList()"));
        // Numbers are passed as text too: 4096 arrives in the page as '4096'. Arguments are joined
        // by a comma without a space.
        QCOMPARE(PageScript::call("updateDownloadStatus", {"https://h/a'b", "4096", "processing", "2.00KB/s"}),
                 QStringLiteral("updateDownloadStatus('https://h/a\\'b','4096','processing','2.00KB/s')"));
    }

    // The token goes to documents of the page's own origin only, escaped like every argument.
    void tokenScript()
    {
        const QString qrc = PageScript::tokenScript("t'1", QUrl("qrc:/res/js/online/index.html#/v1/resource/6"));
        // A qrc address has an empty host, so the guard compares with ''. The path and the
        // fragment after "#" take no part in it.
        QVERIFY(qrc.contains(QStringLiteral("location.protocol==='qrc:'&&location.host===''")));
        QVERIFY(qrc.contains(QStringLiteral("localStorage.access_token='t\\'1'")));
        const QString web = PageScript::tokenScript("t", QUrl("https://127.0.0.1:8443/disk/"));
        // The port belongs to location.host, so it has to appear in the guard; without ":8443" the
        // comparison would fail on the right page.
        QVERIFY(web.contains(QStringLiteral("location.protocol==='https:'&&location.host==='127.0.0.1:8443'")));
    }

    void uniqueName_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << QStringList{} << "report.pdf"
                              << "report.pdf";
        QTest::newRow("taken") << QStringList{"report.pdf"} << "report.pdf"
                               << "report (2).pdf";
        QTest::newRow("taken twice") << QStringList{"report.pdf", "report (2).pdf"} << "report.pdf"
                                     << "report (3).pdf";
        // The first free number from 2 is taken, not the one after the highest: with (3) present
        // and (2) free the answer is (2).
        QTest::newRow("gap kept") << QStringList{"report.pdf", "report (3).pdf"} << "report.pdf"
                                  << "report (2).pdf";
        // The number goes before the last dot only, so "a.tar.gz" splits into "a.tar" and "gz".
        QTest::newRow("last dot") << QStringList{"a.tar.gz"} << "a.tar.gz"
                                  << "a.tar (2).gz";
        QTest::newRow("no dot") << QStringList{"README"} << "README"
                                << "README (2)";
        // An empty name comes back empty although the set reports it as taken; no " (2)" is made
        // from nothing.
        QTest::newRow("empty") << QStringList{""} << ""
                               << "";
    }
    void uniqueName()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const QSet<QString> taken(present.begin(), present.end());
        // The rule asks about full paths. mid(3) cuts the leading "/d/", so the set plays the part
        // of the folder's contents.
        QCOMPARE(uniqueDownloadName("/d", name, [&](const QString &path) { return taken.contains(path.mid(3)); }),
                 expected);
    }

    void space_data()
    {
        QTest::addColumn<qint64>("free");
        QTest::addColumn<qint64>("needed");
        QTest::addColumn<bool>("fits");
        // The reserve is inclusive: 1102400 - 1000000 leaves exactly 102400 and fits, while one
        // byte less in the next row does not.
        QTest::newRow("102400 left") << qint64(1102400) << qint64(1000000) << true;
        QTest::newRow("102399 left") << qint64(1102399) << qint64(1000000) << false;
        // The reserve holds even for a file of zero bytes, so a nearly full drive refuses
        // everything.
        QTest::newRow("nothing needed, little free") << qint64(102399) << qint64(0) << false;
        QTest::newRow("empty drive") << qint64(0) << qint64(0) << false;
    }
    void space()
    {
        QFETCH(qint64, free);
        QFETCH(qint64, needed);
        QFETCH(bool, fits);
        QCOMPARE(fitsOnDisk(free, needed), fits);
    }

    void quota_data()
    {
        QTest::addColumn<qint64>("used");
        QTest::addColumn<qint64>("max");
        QTest::addColumn<qint64>("pending");
        QTest::addColumn<bool>("refused");
        // 100 used + 100 pending = 200, one more than 199, so it is refused; with a maximum of 200
        // the sum may equal the limit.
        QTest::newRow("one byte short") << qint64(100) << qint64(199) << qint64(100) << true;
        QTest::newRow("exactly full") << qint64(100) << qint64(200) << qint64(100) << false;
        // With nothing pending the answer is still a refusal, because 300 is already above 200.
        QTest::newRow("already over") << qint64(300) << qint64(200) << qint64(0) << true;
    }
    void quota()
    {
        QFETCH(qint64, used);
        QFETCH(qint64, max);
        QFETCH(qint64, pending);
        QFETCH(bool, refused);
        QCOMPARE(exceedsQuota(used, max, pending), refused);
    }

    void webAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("ok");
        QTest::newRow("https") << "https://127.0.0.1:8443/gateway/resDir/a.pdf" << true;
        QTest::newRow("http") << "http://cloud.example/a.mp4" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("ftp") << "ftp://h/a" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        // The third slash leaves the host empty, so a web scheme alone is not enough.
        QTest::newRow("no host") << "https:///a" << false;
        QTest::newRow("relative") << "/gateway/resDir/a.pdf" << false;
        QTest::newRow("empty") << "" << false;
    }
    void webAddress()
    {
        QFETCH(QString, url);
        QFETCH(bool, ok);
        QCOMPARE(isWebAddress(url), ok);
    }

    void folderUrl_data()
    {
        QTest::addColumn<QString>("accLocation");
        QTest::addColumn<QString>("url");
        const QString g = "https://127.0.0.1:8443/gateway";
        QTest::newRow("bare path") << "/cloud/abc" << g + "/resDir/cloud/abc";
        QTest::newRow("cloud domain") << "https://files.halomar.cn/a.pdf"
                                      << "https://files.halomar.cn/a.pdf";
        // A location on a foreign host is treated like a path: the whole text is put behind
        // "/resDir" of the gateway, with no separator added.
        QTest::newRow("other host") << "https://elsewhere.example/a.pdf"
                                    << g + "/resDir" + "https://elsewhere.example/a.pdf";
        // The domain word alone does not let a location through unchanged; it must be a web
        // address as well.
        QTest::newRow("domain word, not web") << "file:///etc/halomar.x" << g + "/resDir" + "file:///etc/halomar.x";
    }
    void folderUrl()
    {
        QFETCH(QString, accLocation);
        QFETCH(QString, url);
        QCOMPARE(folderFileUrl(accLocation, "https://127.0.0.1:8443/gateway"), url);
    }

    // Entries of another shape are skipped; negative sizes cannot make room.
    void folderFiles()
    {
        // Two of the five entries survive and their sizes add up to 100: the text "100" is not
        // counted, and -5000 takes nothing off the sum.
        const QJsonArray data{
            QJsonObject{{"fileName", "a.pdf"}, {"accLocation", "/cloud/a"}, {"totalSize", 100}},
            QJsonObject{{"fileName", "b.pdf"}, {"accLocation", "/cloud/b"}, {"totalSize", "100"}},
            QJsonObject{{"fileName", "c.pdf"}, {"accLocation", "/cloud/c"}, {"totalSize", -5000}},
            QJsonObject{{"accLocation", "/cloud/d"}, {"totalSize", 1}},
            QJsonValue("not an object"),
        };
        const QList<FileEntry> files = parseFolderFiles(data, "https://g/gateway");
        QCOMPARE(files.size(), 2);
        QCOMPARE(files.at(0).url, QStringLiteral("https://g/gateway/resDir/cloud/a"));
        QCOMPARE(files.at(0).name, QStringLiteral("a.pdf"));
        QCOMPARE(files.at(1).size, qint64(0));
        QCOMPARE(totalSize(files), qint64(100));
        // An object where the array should be gives an empty list, not an error the caller has to
        // handle.
        QVERIFY(parseFolderFiles(QJsonValue(QJsonObject()), "https://g/gateway").isEmpty());

        QJsonArray many;
        // Ten entries more than the limit: the list is cut at kMaxFolderFiles and not refused as a
        // whole.
        for (int i = 0; i < kMaxFolderFiles + 10; ++i)
            many.append(QJsonObject{{"fileName", "f"}, {"accLocation", "/f"}, {"totalSize", 1}});
        QCOMPARE(parseFolderFiles(many, "g").size(), kMaxFolderFiles);
    }

    void selection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("files");
        QTest::addColumn<QStringList>("folders");
        QTest::newRow("both") << R"({"files":[{"url":"https://h/a","name":"a","size":3}],"folders":["F1","F2"]})" << 1
                              << QStringList{"F1", "F2"};
        QTest::newRow("not json") << "files: a" << 0 << QStringList{};
        // Bad ids are dropped one by one: 12 is a number and "" is empty, so only "F3" remains.
        QTest::newRow("folder ids must be text") << R"({"folders":[12, "F3", ""]})" << 0 << QStringList{"F3"};
        QTest::newRow("duplicate keys refused") << R"({"files":[],"files":[]})" << 0 << QStringList{};
    }
    void selection()
    {
        QFETCH(QString, text);
        QFETCH(int, files);
        QFETCH(QStringList, folders);
        const Selection s = parseSelection(text);
        QCOMPARE(s.files.size(), files);
        QCOMPARE(s.folders, folders);
    }

    void rows()
    {
        // 5000000000 does not fit into 32 bits, so a size narrowed on its way into the row would
        // show here. The path key is "filepath" for downloads but "filePath" for uploads.
        const QJsonObject download =
            QJsonDocument::fromJson(
                R"({"taskid":"https://h/a.pdf","fileName":"a.pdf","fileSize":5000000000,"processSize":10,)"
                R"("speed":"0B/s","status":"processing","percent":"","filepath":"/d/a.pdf"})")
                .object();
        TaskInfo d;
        fillDownloadRow(&d, download, "u1", "2024-03-01 08:00:00");
        QCOMPARE(d.getType(), 2);
        QCOMPARE(d.getUid(), QStringLiteral("u1"));
        QCOMPARE(d.getTaskId(), QStringLiteral("https://h/a.pdf"));
        // A download's id is its URL, so one value fills both columns.
        QCOMPARE(d.getFileUrl(), QStringLiteral("https://h/a.pdf"));
        QCOMPARE(d.getFilePath(), QStringLiteral("/d/a.pdf"));
        QCOMPARE(d.getFileSize(), qint64(5000000000));
        QCOMPARE(d.getFolderId(), QString());
        QCOMPARE(d.getLoginFlag(), 0);
        QCOMPARE(d.getCurrentPartCount(), qint64(1));
        QCOMPARE(d.getUpdateTime(), QStringLiteral("2024-03-01 08:00:00"));

        const QJsonObject upload =
            QJsonDocument::fromJson(
                R"({"taskid":"/u/b.txtF9","fileName":"b.txt","fileSize":42,"filePath":"/u/b.txt","folderId":"F9",)"
                R"("processSize":0,"speed":"","status":"wait","uploadId":"up-1"})")
                .object();
        TaskInfo u;
        // The 6 ends up as the row's login flag; a download row has 0 there.
        fillUploadRow(&u, upload, "u1", 6, "2024-03-01 08:00:00");
        QCOMPARE(u.getType(), 1);
        // The id is the local path and the folder id run together, "/u/b.txt" + "F9", so one file
        // sent to two folders has two ids.
        QCOMPARE(u.getTaskId(), QStringLiteral("/u/b.txtF9"));
        // For an upload the local path is stored as the file URL, and the file path column stays
        // empty.
        QCOMPARE(u.getFileUrl(), QStringLiteral("/u/b.txt"));
        QCOMPARE(u.getFilePath(), QString());
        QCOMPARE(u.getFolderId(), QStringLiteral("F9"));
        QCOMPARE(u.getLoginFlag(), 6);
        QCOMPARE(u.getUploadId(), QStringLiteral("up-1"));
        QCOMPARE(u.getFileSize(), qint64(42));
    }
};

// Starts a core application only, so the test runs on a machine without a display.
QTEST_GUILESS_MAIN(TestCloudDiskRules)
#include "tst_clouddiskrules.moc"
