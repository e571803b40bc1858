/*
 * Drives the cloud-disk page in a real CloudDiskWindow against the stand's server and checks both
 * ends of each step: the text the page shows, and the files or server replies behind it.
 * initTestCase starts the stand, seeds one file and one folder, and opens the one window that the
 * slots share. Qt Test runs the slots in the order they are declared, and later ones need what
 * earlier ones left: the screenshots expect the uploaded file to be in the list. The slots read
 * the page through texts() and click through clickFirst(), both by CSS selector.
 */
#include "TransferStand.h"

#include "cloud/DownloaderHelper.h"
#include "cloud/UploaderHelper.h"
#include "cloud/ui/CloudDiskWindow.h"
#include "core/FileUtils.h"
#include "support/FileDialogAnswer.h"
#include "support/WebPageDriver.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QScreen>
#include <QJsonDocument>
#include <QtTest>

#include <memory>

using WebPageDriver::run;
using WebPageDriver::runJson;

// The program's own cloud-disk page in the cloud-disk window, with the real bridge and queues, on
// a real display against lumora-cloud: what the teacher sees and clicks.
class TestCloudDiskPage : public QObject
{
    Q_OBJECT

    static constexpr int kTransferTimeoutMs = 30000;

    TransferStand m_stand;
    std::unique_ptr<CloudDiskWindow> m_window;
    // The seeded file's content, kept so that the downloaded copy can be compared byte for byte.
    QByteArray m_lesson;

    QWebEngineView *view() const { return m_window->webView(); }
    QStringList texts(const QString &selector) const
    {
        // The selector travels as a one-element JSON array and the script takes its element [0],
        // so JSON does the quoting: .list becomes [".list"][0]. A selector with quotes or
        // backslashes then cannot break the script.
        const QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact));
        QStringList out;
        for (const QJsonValue &v :
             runJson(view()->page(),
                     QStringLiteral("Array.from(document.querySelectorAll(%1[0])).map(function(e){return e.textContent;})")
                         .arg(quoted))
                 .array())
            out << v.toString();
        return out;
    }
    QStringList listed() const { return texts(QStringLiteral(".list .row .name-text")); }
    // A real click on the first element the selector finds, once it is on the page.
    bool clickFirst(const QString &selector)
    {
        // A negative x means that nothing matches yet. The page renders in its own time, so this
        // polls for up to 10 s; false makes the caller's QVERIFY fail at the step that went wrong.
        if (!QTest::qWaitFor([&] { return WebPageDriver::centreOfFirst(view()->page(), selector).x() >= 0; }, 10000))
            return false;
        WebPageDriver::clickFirst(view(), selector);
        return true;
    }
    // A file that is missing or cannot be opened reads as empty, so a polling comparison simply
    // goes on until the content is there.
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_stand.start(), qPrintable(m_stand.cloud().error()));
        AppSettings::writeIniValue(QStringLiteral("Cloud"), QStringLiteral("connectivityHost"),
                                   QStringLiteral("127.0.0.1"));
        // 15 bytes repeated 20000 times make 300000 bytes; 300000 / 1024 is 292.97, which the page
        // shows as 293KB in listsTheTeachersFiles().
        m_lesson = QByteArray("a lesson plan, ").repeated(20000);
        QVERIFY(m_stand.cloud().seed(
            {{"diskFiles", QJsonArray{QJsonObject{{"username", CloudFixture::kDemoPhone},
                                                  {"name", QStringLiteral("教案.pdf")},
                                                  {"base64", QString::fromLatin1(m_lesson.toBase64())}}}}}));
        QCOMPARE(m_stand.cloud()
                     .api("POST", QStringLiteral("/gateway/basic/uploader/newFileFolder"),
                          {{"folderName", QStringLiteral("单元一")}, {"folderParentidd", "0"}, {"loginFlag", 6}},
                          m_stand.token)
                     .value("code")
                     .toInt(),
                 200);
        m_window = std::make_unique<CloudDiskWindow>();
        // The window is told that there is plenty of room, so the result does not hang on the disk
        // of the machine that runs the test. The 1 is widened before the shift, since a 32-bit int
        // cannot be shifted by 40.
        m_window->setFreeSpaceProbe([](const QString &) { return qint64(1) << 40; });
        m_window->showCloudDisk();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(view() && m_window->isPageReady(), WebPageDriver::kLoadTimeoutMs);
    }

    // Qt Test also calls this when initTestCase failed, so m_window may still be null here;
    // reset() accepts that. The transfers are cancelled before the window goes.
    void cleanupTestCase()
    {
        DownloaderHelper::getInstance()->cancelAll();
        UploaderHelper::getInstance()->cancelAll();
        m_window.reset();
    }

    // The page asks the program for the token, then lists the demo teacher's disk.
    void listsTheTeachersFiles()
    {
        QTRY_COMPARE_WITH_TIMEOUT(listed(), (QStringList{QStringLiteral("单元一"), QStringLiteral("教案.pdf")}), 20000);
        QCOMPARE(run(view()->page(), QStringLiteral("localStorage.getItem('VUE_APP_HOST')")).toString(),
                 m_stand.cloud().webRoot());
        QCOMPARE(texts(QStringLiteral(".file-row .cell.size")), QStringList{QStringLiteral("293KB")});
    }

    // A click on a file's download: the queue fetches it into the download folder, the page's
    // download list shows it while it runs, and the finished list afterwards.
    void downloadLandsAndShows()
    {
        // Slowed down so that the task is still running when the queue's task list and the page's
        // download list are looked at; at full speed it could leave both before the first poll.
        QVERIFY(m_stand.mode(QJsonObject{{"throttle", 100000}}));
        QVERIFY(clickFirst(QStringLiteral(".file-row .action-download")));
        QTRY_VERIFY(DownloaderHelper::getInstance()->taskListJson().contains(QStringLiteral("教案.pdf")));
        QVERIFY(clickFirst(QStringLiteral(".menu-group[data-group=transfer]")));
        QVERIFY(clickFirst(QStringLiteral(".menu-download")));
        QTRY_COMPARE_WITH_TIMEOUT(texts(QStringLiteral(".task-row .name-text")), QStringList{QStringLiteral("教案.pdf")},
                                  10000);
        const QString target = FileUtils::getDownloadDir() + QStringLiteral("/教案.pdf");
        // The content is compared and not just the file's existence, because a file that is still
        // being written would already exist.
        QTRY_COMPARE_WITH_TIMEOUT(readAll(target), m_lesson, kTransferTimeoutMs);
        // Done: it leaves the download list for the finished one.
        QTRY_COMPARE(texts(QStringLiteral(".list-state.empty p")), QStringList{QStringLiteral("当前没有下载的文件")});
        // The slow mode belongs to the shared stand and would otherwise stay on for the upload
        // test.
        QVERIFY(m_stand.mode(QJsonObject{}));
        QVERIFY(clickFirst(QStringLiteral(".menu-finished")));
        QTRY_VERIFY(texts(QStringLiteral(".finished-row .name-text")).contains(QStringLiteral("教案.pdf")));
    }

    // "上传" opens the program's file dialog; the chosen file goes up and shows in the page's list.
    void uploadAppearsInTheList()
    {
        // The download test left the page on the finished transfers, so this goes back to the
        // personal disk, where the upload button and the file list are.
        QVERIFY(clickFirst(QStringLiteral(".menu-group[data-group=cloud]")));
        QVERIFY(clickFirst(QStringLiteral(".menu-personal")));
        QTRY_VERIFY(listed().contains(QStringLiteral("教案.pdf")));
        const QByteArray bytes = QByteArray("notes for class\n").repeated(5000);
        const QString path = FileUtils::getUserDir() + QStringLiteral("/class-notes.txt");
        QDir().mkpath(FileUtils::getUserDir());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        f.close();
        // Made before the click, so that it is already in place when the click brings up the file
        // dialog.
        FileDialogAnswer answer(QStringLiteral("class-notes.txt"));
        QVERIFY(clickFirst(QStringLiteral(".tool-upload")));
        QTRY_VERIFY(answer.answered());
        QTRY_VERIFY_WITH_TIMEOUT(listed().contains(QStringLiteral("class-notes.txt")), kTransferTimeoutMs);
        bool found = false;
        const QJsonObject reply = m_stand.cloud().api(
            "POST", QStringLiteral("/gateway/basic/uploader/cloud/selectFileList"),
            {{"orderName", 0}, {"orderType", 1}, {"parentId", "0"}, {"loginFlag", 6}, {"query", ""}}, m_stand.token);
        // The page's list shows only a name. The server's own listing gives the size, and fetching
        // accLocation gives the stored bytes, 16 * 5000 = 80000 of them.
        for (const QJsonValue &v : reply.value("data").toObject().value("file").toArray()) {
            const QJsonObject file = v.toObject();
            if (file.value("fileName").toString() == QStringLiteral("class-notes.txt")) {
                found = true;
                QCOMPARE(qint64(file.value("totalSize").toDouble()), qint64(bytes.size()));
                QCOMPARE(m_stand.cloud().send("GET", QStringLiteral("/gateway/resDir") + file.value("accLocation").toString()).body,
                         bytes);
            }
        }
        QVERIFY(found);
    }

    // With LUMORA_SHOT_DIR set: the teacher's list and the finished transfers in the window.
    void screenshot()
    {
        const QString dir = qEnvironmentVariable("LUMORA_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("LUMORA_SHOT_DIR not set");
        // Window id 0 makes grabWindow take the whole screen, so the picture holds whatever is in
        // front at that moment. The result of save() is returned, so a folder that cannot be
        // written fails the test.
        auto shoot = [&](const char *name) {
            QTest::qWait(600); // let the page paint; a picture, not a check
            return QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QLatin1String(name));
        };
        QTRY_VERIFY(listed().contains(QStringLiteral("class-notes.txt")));
        QVERIFY(shoot("/clouddisk-page-in-window.png"));
        QVERIFY(clickFirst(QStringLiteral(".menu-group[data-group=transfer]")));
        QVERIFY(clickFirst(QStringLiteral(".menu-finished")));
        QTRY_VERIFY(!texts(QStringLiteral(".finished-row .name-text")).isEmpty());
        QVERIFY(shoot("/clouddisk-page-finished-in-window.png"));
    }
};

QTEST_MAIN(TestCloudDiskPage)
#include "tstx_clouddiskpage.moc"
