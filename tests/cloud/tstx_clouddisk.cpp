/*
 * Drives the cloud-disk window from the outside: a test puts arguments into the page as
 * window.next, clicks a page button, then polls for the outcome in the calls recorded by the page,
 * the toast log, the task table and the files on disk. The tests share one stand, one window and,
 * until something rebuilds it, one page, and Qt Test runs the slots in declaration order. Later
 * tests therefore see the calls and files of earlier ones, which is why many counts are compared
 * with a value taken at the start. Between tests cleanup resets only the toasts, the free space
 * and the stand's faults and mode. signedInElsewhere invalidates the tokens for good, so it has to
 * stay behind the tests that need a signed-in user.
 */
#include "TransferStand.h"

#include "cloud/DownloaderHelper.h"
#include "cloud/UploaderHelper.h"
#include "cloud/ui/CloudDiskWindow.h"
#include "cloud/ui/PlayVideoWindow.h"
#include "core/SafeName.h"
#include "core/ui/PublicDialog.h"
#include "core/ui/Toast.h"
#include "platform/OnScreenKeyboard.h"
#include "support/FileDialogAnswer.h"
#include "support/ToastLog.h"
#include "support/WebPageDriver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QtTest>

#include <memory>

using WebPageDriver::run;
using WebPageDriver::runJson;

namespace
{
const QString kTestPage = QStringLiteral("qrc:/clouddisk-test/clouddisk_page/index.html");
// The two gateway paths serve as keys into the stand's request log, so a test can count what the
// window sent and look at the bodies.
const QString kFolderPath = QStringLiteral("/gateway/basic/uploader/get/files/byfolderId");
const QString kQuotaPath = QStringLiteral("/gateway/basic/uploader/countCloudDiskSize");
// A name that needs every escape of a page call: quote, backslash, line feed, U+2028.
const QString kOddName = QStringLiteral("it's\\\n") + QChar(0x2028) + QStringLiteral(".pdf");
} // namespace

// The cloud-disk window on a real display with the test page, against lumora-cloud: the page
// calls the bridge through real clicks, and real transfers report back into the page.
class TestCloudDisk : public QObject
{
    Q_OBJECT

    TransferStand m_stand;
    // The toast log is built on this window's toast, so cleanupTestCase drops the log first and
    // the window after it.
    std::unique_ptr<CloudDiskWindow> m_window;
    // The number of free bytes the window is told, 2^40 unless a test lowers it. The probe set in
    // initTestCase reads the member at each call, so assigning it is enough.
    qint64 m_free = qint64(1) << 40;
    std::unique_ptr<ToastLog> m_toasts;

    // Fetched anew each time because the view is replaced when the page is rebuilt. There is no
    // view before the first show or after a close, so a caller needs a live page.
    QWebEnginePage *page() const { return m_window->webView()->page(); }
    // Whether the toast put text up since the test last hid it.
    bool toastShown(const QString &text) const { return m_toasts->contains(text); }
    // Clearing the log matters as much as hiding the toast: toastShown looks at the log, so an old
    // entry with the same text would satisfy the next wait at once.
    void hideToast()
    {
        m_window->toast()->hide();
        m_toasts->clear();
    }
    // What the program called in the page, as [name, arguments...] lists.
    QJsonArray calls() const { return runJson(page(), QStringLiteral("window.calls")).array(); }
    // Keeps the order of the page's log, so the last match is the latest call, and gives an empty
    // array when there is none. The log is a variable of the page and starts again when the page
    // is rebuilt.
    QJsonArray callsOf(const QString &name) const
    {
        QJsonArray out;
        for (const QJsonValue &v : calls())
            if (v.toArray().at(0).toString() == name)
                out.append(v);
        return out;
    }
    // The last status the page was given for a task.
    QString lastState(const QString &function, const QString &taskId) const
    {
        // A status call is [function, task id, bytes, status], hence indexes 1 and 3. Later
        // matches overwrite earlier ones; with no report yet the result is an empty string, which
        // a QTRY_COMPARE on "success" simply keeps polling past.
        QString state;
        for (const QJsonValue &v : callsOf(function))
            if (v.toArray().at(1).toString() == taskId)
                state = v.toArray().at(3).toString();
        return state;
    }
    // A real click on a button of the page, done once the page has run its handler (the next
    // script of the test must not overtake it).
    void click(QWebEngineView *view, const QString &id)
    {
        // Read before the click so that the wait is for exactly one more: with 4 clicks counted so
        // far, the helper returns once the page says 5.
        const int before = run(view->page(), QStringLiteral("window.clicks")).toInt();
        WebPageDriver::click(view, id);
        QTRY_COMPARE(run(view->page(), QStringLiteral("window.clicks")).toInt(), before + 1);
    }
    void setNext(const QJsonObject &next)
    {
        // Compact JSON is also a valid JavaScript object literal, so it goes into the script
        // without further quoting. The whole object is replaced, and nothing of an earlier setNext
        // remains; it then stays in place for every click until the next call.
        run(page(), QStringLiteral("window.next = %1; true")
                        .arg(QString::fromUtf8(QJsonDocument(next).toJson(QJsonDocument::Compact))));
    }
    bool waitPage()
    {
        return QTest::qWaitFor(
            [this] {
                // The order counts: the view must exist before page() dereferences it, and the
                // script is only run once the window reports its page ready.
                return m_window->webView() && m_window->isPageReady() &&
                       run(page(), QStringLiteral("window.bridgeReady === true")).toBool();
            },
            WebPageDriver::kLoadTimeoutMs);
    }
    // A file that cannot be opened reads as empty, which lets a test poll for a download before
    // its file exists. Missing and empty files look the same here.
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Creates the parent folders first and replaces earlier content. A short write counts as
    // failure.
    static bool write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
    // The result is one of the objects in keep, not a copy, so the caller reads it first and then
    // frees the list with qDeleteAll. The tests pass type 2 for downloads and 1 for uploads. Null
    // means that no row has this task id.
    TaskInfo *row(const QString &taskId, int type, QList<TaskInfo *> *keep) const
    {
        DataBase::getInstance()->selectTasks(m_stand.uuid, type, keep);
        for (TaskInfo *t : qAsConst(*keep))
            if (t->getTaskId() == taskId)
                return t;
        return nullptr;
    }
    // Posts to the same path as the window's own upload check, so quotaEdge calls it before
    // clearRequests and then counts the window's request alone. JSON numbers are doubles, exact up
    // to 2^53, so sizes around 2^40 survive the conversion; an absent field gives 0.
    qint64 usedBytes()
    {
        return qint64(m_stand.cloud()
                          .api("POST", kQuotaPath, {}, m_stand.token)
                          .value(QStringLiteral("data"))
                          .toObject()
                          .value(QStringLiteral("usedSize"))
                          .toDouble());
    }

private Q_SLOTS:
    // The stand comes up first because the window talks to it, and the connectivity host and the
    // test page address are set before the window is made and shown.
    void initTestCase()
    {
        // Lets QNetworkReply pointers travel as signal arguments through queued connections and
        // signal spies.
        qRegisterMetaType<QNetworkReply *>();
        QVERIFY2(m_stand.start(), qPrintable(m_stand.cloud().error()));
        AppSettings::writeIniValue(QStringLiteral("Cloud"), QStringLiteral("connectivityHost"),
                                   QStringLiteral("127.0.0.1"));
        CloudDiskWindow::setTestPageUrl(QUrl(kTestPage));
        m_window = std::make_unique<CloudDiskWindow>();
        m_window->setFreeSpaceProbe([this](const QString &) { return m_free; });
        m_toasts = std::make_unique<ToastLog>(m_window->toast());
        QVERIFY(!m_window->webView()); // no page before the first show
        m_window->showCloudDisk();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(waitPage());
    }

    // Transfers are cancelled while the window still exists, so they are stopped before the object
    // they report to is destroyed. The page address is static state and is reset last.
    void cleanupTestCase()
    {
        DownloaderHelper::getInstance()->cancelAll();
        UploaderHelper::getInstance()->cancelAll();
        m_toasts.reset();
        m_window.reset();
        CloudDiskWindow::setTestPageUrl(QUrl());
    }

    // Qt Test runs this after a failed test too, so a throttle or a lowered free space does not
    // leak into the next one.
    void cleanup()
    {
        hideToast();
        m_free = qint64(1) << 40;
        m_stand.cloud().clearFaults();
        m_stand.mode(QJsonObject{});
    }

    // The page got the token before its own scripts ran, reads the token and the host, and is
    // asked for its task lists once it has loaded.
    void pageGetsUserInfo()
    {
        // The page fills this in on its own time. Parsing before it is a string would give an
        // empty object and fail the comparisons below.
        QTRY_VERIFY(run(page(), QStringLiteral("typeof window.userInfo === 'string'")).toBool());
        const QJsonObject info =
            QJsonDocument::fromJson(run(page(), QStringLiteral("window.userInfo")).toString().toUtf8()).object();
        QCOMPARE(info.value(QStringLiteral("access_token")).toString(), m_stand.token);
        QCOMPARE(info.value(QStringLiteral("host")).toString(), m_stand.cloud().webRoot());
        QCOMPARE(run(page(), QStringLiteral("window.storedToken")).toString(), m_stand.token);
        QVERIFY(!callsOf(QStringLiteral("getInitTaskList")).isEmpty());
        QCOMPARE(run(page(), QStringLiteral("typeof window.WkJsBridge.getUserInfo")).toString(),
                 QStringLiteral("function"));
    }

    // A file the page asks for is fetched by a real task, whose progress reaches the page and the
    // task table; its cloud name becomes one safe local name.
    void downloadFromPage()
    {
        // 12 bytes times 30000, 360000 bytes in all.
        const QByteArray bytes = QByteArray("lesson plan ").repeated(30000);
        QVERIFY(write(m_stand.served(QStringLiteral("dl/lesson.pdf")), bytes));
        const QString url = m_stand.fileUrl(QStringLiteral("dl/lesson.pdf"));
        // An address of another scheme goes nowhere; the page's next call still does.
        setNext({{"url", QStringLiteral("file:///etc/hostname")}, {"name", QStringLiteral("x")}, {"size", 10}});
        click(m_window->webView(), QStringLiteral("download"));
        // kOddName is sent raw; the comparisons below expect safeName of it both in the task shown
        // to the page and in the name on disk.
        setNext({{"url", url}, {"name", kOddName}, {"size", double(bytes.size())}});
        click(m_window->webView(), QStringLiteral("download"));

        QTRY_COMPARE_WITH_TIMEOUT(lastState(QStringLiteral("updateDownloadStatus"), url), QStringLiteral("success"),
                                  20000);
        // Looked at only after the later request has finished, so a task for the refused address
        // would have had time to appear.
        QVERIFY(!DownloaderHelper::getInstance()->findTask(QStringLiteral("file:///etc/hostname")));
        // An absolute count of one works because no earlier test adds a download to this page.
        const QJsonArray added = callsOf(QStringLiteral("addDownloadTask"));
        QCOMPARE(added.size(), 1);
        const QJsonObject task = QJsonDocument::fromJson(added.at(0).toArray().at(1).toString().toUtf8()).object();
        // A download task is identified by its address, which is why url is the key for lastState,
        // row and findTask.
        QCOMPARE(task.value(QStringLiteral("taskid")).toString(), url);
        QCOMPARE(task.value(QStringLiteral("fileName")).toString(), safeName(kOddName));
        const QString target = FileUtils::getDownloadDir() + QLatin1Char('/') + safeName(kOddName);
        QCOMPARE(task.value(QStringLiteral("filepath")).toString(), target);
        QCOMPARE(readAll(target), bytes);
        // The last report carries every byte.
        QJsonArray last;
        // Each match replaces the one before, leaving the final report in last.
        for (const QJsonValue &v : callsOf(QStringLiteral("updateDownloadStatus")))
            if (v.toArray().at(1).toString() == url)
                last = v.toArray();
        // The byte count is expected as text, here "360000"; for a JSON number toString would
        // return an empty string.
        QCOMPARE(last.at(2).toString(), QString::number(bytes.size()));

        QList<TaskInfo *> rows;
        // The table is read separately from the page, so this shows that the same result was also
        // stored.
        const TaskInfo *r = row(url, 2, &rows);
        QVERIFY(r);
        QCOMPARE(r->getStatus(), QStringLiteral("success"));
        QCOMPARE(r->getFileUrl(), url);
        QCOMPARE(r->getFilePath(), target);
        QCOMPARE(r->getProcessSize(), qint64(bytes.size()));
        qDeleteAll(rows);
        QTRY_VERIFY(toastShown(QStringLiteral("已加入下载列表")));
    }

    // The same address while it is still queued: told, not queued twice; a cancel from the page
    // removes its row.
    void downloadTwiceThenCancel()
    {
        const QByteArray bytes(600000, 'q');
        QVERIFY(write(m_stand.served(QStringLiteral("dl/slow.bin")), bytes));
        const QString url = m_stand.fileUrl(QStringLiteral("dl/slow.bin"));
        // Slows the transfer so that the 600000 bytes are still under way when the second click
        // and the cancel arrive. cleanup lifts it again.
        QVERIFY(m_stand.mode(QJsonObject{{"throttle", 20000}}));
        // One object serves the three clicks of this test: the two downloads and the cancel, for
        // which taskId repeats the address.
        setNext({{"url", url}, {"name", QStringLiteral("slow.bin")}, {"size", double(bytes.size())}, {"taskId", url}});
        click(m_window->webView(), QStringLiteral("download"));
        QTRY_VERIFY(toastShown(QStringLiteral("已加入下载列表")));
        hideToast();
        click(m_window->webView(), QStringLiteral("download"));
        QTRY_VERIFY(toastShown(QStringLiteral("下载列表已存在")));
        QList<TaskInfo *> rows;
        QVERIFY(row(url, 2, &rows));
        qDeleteAll(rows);
        // The deleted pointers must leave the list, because it is passed to row again and then
        // freed a second time.
        rows.clear();

        click(m_window->webView(), QStringLiteral("cancelDownload"));
        QTRY_COMPARE(lastState(QStringLiteral("updateDownloadStatus"), url), QStringLiteral("cancel"));
        // Checked without waiting, so the row has to be gone by the time the page hears "cancel".
        QVERIFY(!row(url, 2, &rows));
        qDeleteAll(rows);
        // One from downloadFromPage and one from here: the repeated click added none.
        QCOMPARE(callsOf(QStringLiteral("addDownloadTask")).size(), 2);
    }

    // Files chosen in the file dialog go up after the quota check; the page follows each part
    // and hears which folder has a new file.
    void uploadThroughDialog()
    {
        // The dialog is answered with bare names and the ids below are built from this folder, so
        // the files have to lie in it.
        const QString dir = FileUtils::getUserDir();
        const QByteArray a(3000000, 'a');
        const QByteArray b = QByteArray("notes\n").repeated(100);
        QVERIFY(write(dir + QStringLiteral("/lesson 1.pdf"), a));
        QVERIFY(write(dir + QStringLiteral("/notes.txt"), b));
        // Empties the request log so that the count of quota requests below covers this upload
        // alone.
        m_stand.cloud().clearRequests();
        setNext({{"folderId", QStringLiteral("UP1")}, {"filter", QStringLiteral("*.pdf *.txt")}, {"loginFlag", 6}});
        // Has to exist before the click that brings up the dialog. The quotes keep the space
        // inside "lesson 1.pdf" and separate the two names.
        FileDialogAnswer answer(QStringLiteral("\"lesson 1.pdf\" \"notes.txt\""));
        click(m_window->webView(), QStringLiteral("upload"));
        QTRY_VERIFY(answer.answered());
        // An upload's id is the local path with the folder id appended directly, with no
        // separator, so the same file sent to two folders gives two ids.
        const QString idA = dir + QStringLiteral("/lesson 1.pdfUP1");
        const QString idB = dir + QStringLiteral("/notes.txtUP1");
        QTRY_COMPARE_WITH_TIMEOUT(lastState(QStringLiteral("updateUploadStatus"), idA), QStringLiteral("success"),
                                  30000);
        QTRY_COMPARE_WITH_TIMEOUT(lastState(QStringLiteral("updateUploadStatus"), idB), QStringLiteral("success"),
                                  30000);
        // Two files, one request: the quota is asked once for the whole choice, with an empty JSON
        // object as the body.
        QCOMPARE(m_stand.cloud().requests(kQuotaPath).size(), 1);
        QCOMPARE(m_stand.cloud().requestBodies(kQuotaPath).at(0), QJsonObject());
        QCOMPARE(callsOf(QStringLiteral("addUploadTask")).size(), 2);
        // Waited for apart from the status, since the two are separate calls. The loop can demand
        // UP1 of every entry because no earlier test uploads anything.
        QTRY_VERIFY(callsOf(QStringLiteral("uploadSuccess")).size() >= 2);
        for (const QJsonValue &v : callsOf(QStringLiteral("uploadSuccess")))
            QCOMPARE(v.toArray().at(1).toString(), QStringLiteral("UP1"));
        QList<TaskInfo *> rows;
        const TaskInfo *r = row(idA, 1, &rows);
        QVERIFY(r);
        // In an upload row the url field holds the local path; in a download row it holds the
        // remote address, and the path field holds the target.
        QCOMPARE(r->getFileUrl(), dir + QStringLiteral("/lesson 1.pdf"));
        QCOMPARE(r->getFolderId(), QStringLiteral("UP1"));
        QCOMPARE(r->getLoginFlag(), 6);
        QCOMPARE(r->getFileSize(), qint64(a.size()));
        QCOMPARE(r->getStatus(), QStringLiteral("success"));
        qDeleteAll(rows);
    }

    // A local file whose name needs every escape: the page gets its task id and name unchanged.
    void oddNameReachesPageUnchanged()
    {
        // The local file keeps its raw name, line feed included, unlike a download, where the name
        // goes through safeName.
        const QString path = FileUtils::getUserDir() + QLatin1Char('/') + kOddName;
        QVERIFY(write(path, QByteArray("odd")));
        // The dialog cannot type a line feed: these paths come as a caller's (the same check).
        QSignalSpy joined(m_window.get(), &CloudDiskWindow::signalJoinUploadSuccess);
        // The folder id and login flag are handed over as arguments here, where the dialog route
        // takes them from window.next.
        m_window->onCheckMemory({path}, QStringLiteral("UP2"), 6);
        const QString id = path + QStringLiteral("UP2");
        QTRY_COMPARE_WITH_TIMEOUT(lastState(QStringLiteral("updateUploadStatus"), id), QStringLiteral("success"),
                                  20000);
        QJsonObject task;
        // The log also holds the tasks of earlier uploads, so the right one is picked by its id.
        // If none matches, task stays empty and the name comparison fails.
        for (const QJsonValue &v : callsOf(QStringLiteral("addUploadTask"))) {
            const QJsonObject t = QJsonDocument::fromJson(v.toArray().at(1).toString().toUtf8()).object();
            if (t.value(QStringLiteral("taskid")).toString() == id)
                task = t;
        }
        QCOMPARE(task.value(QStringLiteral("fileName")).toString(), kOddName);
        QCOMPARE(task.value(QStringLiteral("filePath")).toString(), path);
        // Joined once, with the local path as the signal's first argument.
        QCOMPARE(joined.size(), 1);
        QCOMPARE(joined.at(0).at(0).toString(), path);
    }

    // The cloud's quota one byte short refuses the upload; exactly enough lets it go.
    void quotaEdge_data()
    {
        QTest::addColumn<qint64>("spare");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("one byte short") << qint64(-1) << false;
        QTest::newRow("exactly enough") << qint64(0) << true;
    }
    void quotaEdge()
    {
        QFETCH(qint64, spare);
        QFETCH(bool, accepted);
        // Each row gets its own file name and so its own task id; neither can be mistaken for the
        // other's task.
        const QString name = QStringLiteral("quota-%1.txt").arg(accepted ? "fits" : "short");
        const QByteArray bytes(5000, 'z');
        QVERIFY(write(FileUtils::getUserDir() + QLatin1Char('/') + name, bytes));
        // The limit is what is used now, plus the file, plus spare. With U bytes used and a
        // 5000-byte file, U + 4999 must refuse and U + 5000 must accept.
        QVERIFY(m_stand.cloud().seedQuota(CloudFixture::kDemoPhone, usedBytes() + bytes.size() + spare));
        const int added = callsOf(QStringLiteral("addUploadTask")).size();
        setNext({{"folderId", QStringLiteral("UPQ")}, {"filter", QStringLiteral("*.txt")}, {"loginFlag", 6}});
        FileDialogAnswer answer(name);
        m_stand.cloud().clearRequests();
        click(m_window->webView(), QStringLiteral("upload"));
        QTRY_VERIFY(answer.answered());
        QTRY_COMPARE(m_stand.cloud().requests(kQuotaPath).size(), 1);
        const QString id = FileUtils::getUserDir() + QLatin1Char('/') + name + QStringLiteral("UPQ");
        if (accepted) {
            QTRY_VERIFY(toastShown(QStringLiteral("已加入上传列表")));
            QTRY_COMPARE(callsOf(QStringLiteral("addUploadTask")).size(), added + 1);
            QTRY_COMPARE_WITH_TIMEOUT(lastState(QStringLiteral("updateUploadStatus"), id), QStringLiteral("success"),
                                      20000);
        } else {
            // The dialog pointer may still be null at first, so it is tested before isVisible.
            QTRY_VERIFY(m_window->uploadDialog() && m_window->uploadDialog()->isVisible());
            QCOMPARE(m_window->uploadDialog()->findChild<QLabel *>(QStringLiteral("textTittle"))->text(),
                     QStringLiteral("上传失败，剩余空间不足"));
            // Once the dialog is up the decision has been made, so the absence of a task can be
            // checked without waiting.
            QVERIFY(!UploaderHelper::getInstance()->findTask(id));
            QCOMPARE(callsOf(QStringLiteral("addUploadTask")).size(), added);
            QTest::mouseClick(m_window->uploadDialog()->findChild<QPushButton *>(QStringLiteral("btnKnow")),
                              Qt::LeftButton);
            QTRY_VERIFY(!m_window->uploadDialog()->isVisible());
        }
        // Back to 2^40 bytes for the uploads that follow; cleanup does not touch the quota.
        QVERIFY(m_stand.cloud().seedQuota(CloudFixture::kDemoPhone, qint64(1) << 40));
    }

    // A folder download needs its files' bytes and 102400 more free on the drive.
    void folderDownloadSpaceEdge_data()
    {
        QTest::addColumn<qint64>("spare");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("102399 left") << qint64(102399) << false;
        QTest::newRow("102400 left") << qint64(102400) << true;
    }
    void folderDownloadSpaceEdge()
    {
        QFETCH(qint64, spare);
        QFETCH(bool, accepted);
        // The folder id and the file prefix both differ per row, so the accepted row cannot find
        // files or requests belonging to the refused one.
        const QString folderId = QStringLiteral("FOLDER-%1").arg(spare);
        const QByteArray one = QByteArray("first file ").repeated(1000);
        const QByteArray two = QByteArray("second ").repeated(2000);
        const QString prefix = accepted ? QStringLiteral("fits-") : QStringLiteral("short-");
        QVERIFY(m_stand.cloud().seedFolderFiles(
            CloudFixture::kDemoPhone, 6, folderId,
            {{prefix + QStringLiteral("one.txt"), one}, {prefix + QStringLiteral("two.txt"), two}}));
        // The files are 11 * 1000 and 7 * 2000 bytes, 25000 together. With spare 102399 the drive
        // has 127399 bytes free and the download is refused; with 102400 it has 127400 and goes
        // ahead.
        m_free = one.size() + two.size() + spare;
        const int added = callsOf(QStringLiteral("addDownloadTask")).size();
        m_stand.cloud().clearRequests();
        setNext({{"folderId", folderId}});
        click(m_window->webView(), QStringLiteral("folder"));
        // The request has to have arrived before its body can be read at index 0.
        QTRY_COMPARE(m_stand.cloud().requests(kFolderPath).size(), 1);
        QCOMPARE(m_stand.cloud().requestBodies(kFolderPath).at(0), QJsonObject({{"folderId", folderId}}));
        if (!accepted) {
            QTRY_VERIFY(m_window->downloadSpaceDialog() && m_window->downloadSpaceDialog()->isVisible());
            QCOMPARE(m_window->downloadSpaceDialog()->findChild<QLabel *>(QStringLiteral("textTittle"))->text(),
                     QStringLiteral("下载失败，剩余空间不足"));
            QCOMPARE(m_window->downloadSpaceDialog()->findChild<QPushButton *>(QStringLiteral("btnKnow"))->text(),
                     QStringLiteral("我知道了"));
            QCOMPARE(callsOf(QStringLiteral("addDownloadTask")).size(), added);
            // Hidden by the test so that it is not left open over the window; the rest of the test
            // applies to the accepted row only.
            m_window->downloadSpaceDialog()->hide();
            return;
        }
        QTRY_VERIFY(toastShown(QStringLiteral("已加入下载列表")));
        // The folder turns into one task per file, hence two more calls than before.
        QTRY_COMPARE(callsOf(QStringLiteral("addDownloadTask")).size(), added + 2);
        const QString dir = FileUtils::getDownloadDir();
        // Polls the whole content, so a missing or half-written file just means another try.
        QTRY_COMPARE_WITH_TIMEOUT(readAll(dir + QLatin1Char('/') + prefix + QStringLiteral("one.txt")), one, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(readAll(dir + QLatin1Char('/') + prefix + QStringLiteral("two.txt")), two, 20000);
        // Bare paths of the listing are fetched below the gateway's file root.
        const QJsonArray addedCalls = callsOf(QStringLiteral("addDownloadTask"));
        // With added calls in the log beforehand, index added is the first one made by this test.
        const QJsonObject first =
            QJsonDocument::fromJson(addedCalls.at(added).toArray().at(1).toString().toUtf8()).object();
        QVERIFY(first.value(QStringLiteral("taskid"))
                    .toString()
                    .startsWith(m_stand.cloud().gatewayBase() + QStringLiteral("/resDir/cloud/")));
    }

    // A listing without files ends in a toast and adds no task. The count is compared after the
    // toast, when the listing's answer has been dealt with.
    void emptyFolderIsSaid()
    {
        QVERIFY(m_stand.cloud().seedFolderFiles(CloudFixture::kDemoPhone, 6, QStringLiteral("EMPTY"), {}));
        const int added = callsOf(QStringLiteral("addDownloadTask")).size();
        setNext({{"folderId", QStringLiteral("EMPTY")}});
        click(m_window->webView(), QStringLiteral("folder"));
        QTRY_VERIFY(toastShown(QStringLiteral("文件夹为空")));
        QCOMPARE(callsOf(QStringLiteral("addDownloadTask")).size(), added);
    }

    // The page's mixed selection: each file, then each folder.
    void selectionFromPage()
    {
        const QByteArray bytes("picked file");
        QVERIFY(write(m_stand.served(QStringLiteral("dl/picked.txt")), bytes));
        // This folder is asked for again in signedInElsewhere, after the tokens have become
        // invalid.
        QVERIFY(m_stand.cloud().seedFolderFiles(CloudFixture::kDemoPhone, 6, QStringLiteral("PICKED"),
                                                {{QStringLiteral("in-folder.txt"), QByteArray("in the folder")}}));
        const QString url = m_stand.fileUrl(QStringLiteral("dl/picked.txt"));
        const QJsonObject selection{
            {"files", QJsonArray{QJsonObject{{"url", url}, {"name", "picked.txt"}, {"size", double(bytes.size())}}}},
            {"folders", QJsonArray{QStringLiteral("PICKED")}}};
        setNext({{"selection", selection}});
        click(m_window->webView(), QStringLiteral("selection"));
        const QString dir = FileUtils::getDownloadDir();
        // The contents on disk are the proof for both halves of the selection; no other test
        // downloads files of these names.
        QTRY_COMPARE_WITH_TIMEOUT(readAll(dir + QStringLiteral("/picked.txt")), bytes, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(readAll(dir + QStringLiteral("/in-folder.txt")), QByteArray("in the folder"), 20000);
    }

    // The page's own message, in the upload dialog.
    void pageMessage()
    {
        // The text differs from the quota refusal shown in the same label, so a dialog still
        // holding quotaEdge's wording would fail here.
        setNext({{"message", QStringLiteral("接收失败，剩余空间不足")}});
        click(m_window->webView(), QStringLiteral("noDisk"));
        QTRY_VERIFY(m_window->uploadDialog() && m_window->uploadDialog()->isVisible());
        QCOMPARE(m_window->uploadDialog()->findChild<QLabel *>(QStringLiteral("textTittle"))->text(),
                 QStringLiteral("接收失败，剩余空间不足"));
        m_window->uploadDialog()->hide();
    }

    // The keyboard program starts at the page's request and ends at the next.
    void keyboardFromPage()
    {
        // Holds the script for the length of this test and is deleted with it.
        QTemporaryDir tmp;
        const QString script = tmp.filePath(QStringLiteral("keyboard.sh"));
        // The keyboard keeps its own path as its program name, the way a real one would show.
        QVERIFY(write(script, QByteArray("#!/bin/bash\nexec -a \"$0\" sleep 600\n")));
        // A newly created file has no execute permission, and without it the script could not be
        // started as a program.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        OnScreenKeyboard::setProgram(script);
        click(m_window->webView(), QStringLiteral("keyboardOn"));
        QTRY_VERIFY(OnScreenKeyboard::isOpen());
        click(m_window->webView(), QStringLiteral("keyboardOff"));
        QTRY_VERIFY(!OnScreenKeyboard::isOpen());
        // The program path is static and outlives this test, so the default is put back.
        OnScreenKeyboard::setProgram(QString::fromLatin1(OnScreenKeyboard::kDefaultProgram));
    }

    // A video asked for by the page opens in its own window; the same one again keeps it, another
    // replaces it, and its close button ends it.
    void videoFromPage()
    {
        // The test writes no media file for these addresses; it compares addresses, titles and
        // window lifetimes, not playback.
        const QString a = m_stand.fileUrl(QStringLiteral("media/a.mp4"));
        const QString b = m_stand.fileUrl(QStringLiteral("media/b.mp4"));
        setNext({{"url", a}, {"name", QStringLiteral("第一课")}});
        click(m_window->webView(), QStringLiteral("video"));
        QTRY_VERIFY(m_window->videoWindow() && m_window->videoWindow()->isVisible());
        // A QPointer becomes null when its window is deleted, which is how the test later sees
        // that the window was really replaced and not just hidden.
        QPointer<PlayVideoWindow> first = m_window->videoWindow();
        QCOMPARE(first->videoUrl(), a);
        QCOMPARE(first->windowTitle(), QStringLiteral("第一课"));
        QCOMPARE(first->findChild<QLabel *>(QStringLiteral("tlVideoName"))->text(), QStringLiteral("第一课"));
        QVERIFY(first->webView());
        QTRY_COMPARE(first->webView()->url().toString(), a);

        click(m_window->webView(), QStringLiteral("video"));
        setNext({{"url", b}, {"name", QStringLiteral("第二课")}});
        click(m_window->webView(), QStringLiteral("video"));
        QTRY_VERIFY(m_window->videoWindow() && m_window->videoWindow()->videoUrl() == b);
        // The old window may be deleted a little after the new one is up, so this is waited for
        // separately.
        QTRY_VERIFY(!first);
        QPointer<PlayVideoWindow> second = m_window->videoWindow();
        // A simulated click needs the window on screen, so exposure comes first.
        QVERIFY(QTest::qWaitForWindowExposed(second.data()));
        QTest::mouseClick(second->findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
        QTRY_VERIFY(!second);
        QVERIFY(!m_window->videoWindow());
    }

    // A failed page request with the cloud reachable rebuilds the page, which reads its lists again.
    void failedRequestReloadsPage()
    {
        QWebEngineView *before = m_window->webView();
        // Becomes null when the view is deleted. Waiting for that first keeps waitPage from being
        // satisfied by the old page, which is ready as well.
        QPointer<QWebEngineView> old(before);
        WebPageDriver::click(before, QStringLiteral("timeout")); // the page goes: nothing to wait for in it
        QTRY_VERIFY(!old);
        QVERIFY(waitPage());
        QVERIFY(m_window->webView() != before);
        QVERIFY(!m_window->isCheckingConnectivity());
        // The rebuilt page has a fresh log, so an entry here can only come from the new load.
        QTRY_VERIFY(!callsOf(QStringLiteral("getInitTaskList")).isEmpty());
        QCOMPARE(run(page(), QStringLiteral("window.storedToken")).toString(), m_stand.token);
    }

    // With LUMORA_SHOT_DIR set: the window with the test page, and a video window above it.
    void screenshot()
    {
        const QString dir = qEnvironmentVariable("LUMORA_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("LUMORA_SHOT_DIR not set");
        // The names begin with a slash because they are appended directly to the directory. The
        // result is false when the picture could not be saved.
        auto shoot = [&](const char *name) {
            QTest::qWait(600); // let the page paint; a picture, not a check
            // Window id 0 stands for the whole screen, so a video window above the main one is in
            // the picture too.
            return QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QLatin1String(name));
        };
        m_window->showCloudDisk();
        QVERIFY(waitPage());
        QVERIFY(shoot("/clouddisk-window.png"));
        QVERIFY(write(m_stand.served(QStringLiteral("media/shot.html")),
                      QByteArray("<html><body><video controls></video></body></html>")));
        setNext({{"url", m_stand.fileUrl(QStringLiteral("media/shot.html"))}, {"name", QStringLiteral("第三课 视频")}});
        click(m_window->webView(), QStringLiteral("video"));
        QTRY_VERIFY(m_window->videoWindow() && m_window->videoWindow()->isVisible());
        QVERIFY(shoot("/clouddisk-video.png"));
        // Closed and waited for, so that it does not cover the next picture.
        m_window->videoWindow()->close();
        QTRY_VERIFY(!m_window->videoWindow());

        // The program's own page in the same window, against the same stand-in.
        CloudDiskWindow::setTestPageUrl(QUrl());
        // Setting the address alone does not change a page already loaded; closing drops the view
        // and the next show builds one from the new address.
        m_window->on_btnClose_clicked();
        m_window->showCloudDisk();
        // waitPage will not do here, since it also asks for bridgeReady, a variable the test page
        // sets for the tests.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isPageReady(), WebPageDriver::kLoadTimeoutMs);
        QTest::qWait(2500); // the page lists the folder after its own start-up delay
        QVERIFY(shoot("/clouddisk-program-page.png"));
        // The tests below click buttons of the test page, so it has to be back before this one
        // ends.
        CloudDiskWindow::setTestPageUrl(QUrl(kTestPage));
        m_window->on_btnClose_clicked();
        m_window->showCloudDisk();
        QVERIFY(waitPage());
    }

    // Signed in elsewhere: the cloud answers 403 to the window's calls.
    void signedInElsewhere()
    {
        // Not undone afterwards. closeAndReopen can still follow because it needs only a page that
        // loads, not a valid token.
        QVERIFY(m_stand.cloud().invalidateTokens(CloudFixture::kDemoPhone));
        setNext({{"folderId", QStringLiteral("PICKED")}});
        click(m_window->webView(), QStringLiteral("folder"));
        QTRY_VERIFY(toastShown(QStringLiteral("您的账号已在别处登录")));
        // The same text is expected again, so without this the next wait would be met by the first
        // toast.
        hideToast();
        const QString path = FileUtils::getUserDir() + QStringLiteral("/notes.txt");
        // The second way to the cloud: the folder click fails on the listing, this one on the
        // check before an upload. The file is left over from uploadThroughDialog.
        m_window->onCheckMemory({path}, QStringLiteral("UP3"), 6);
        QTRY_VERIFY(toastShown(QStringLiteral("您的账号已在别处登录")));
        QVERIFY(!UploaderHelper::getInstance()->findTask(path + QStringLiteral("UP3")));
    }

    // Closing drops the page; progress reports still reach the task table; the next show builds a
    // new page.
    void closeAndReopen()
    {
        // Tells a deleted view from one that is only hidden; the window itself stays alive and
        // merely becomes invisible.
        QPointer<QWebEngineView> old(m_window->webView());
        QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
        QTRY_VERIFY(!m_window->isVisible());
        QTRY_VERIFY(!old);
        QVERIFY(!m_window->webView());
        m_window->showCloudDisk();
        QVERIFY(waitPage());
    }
};

// Creates the QApplication that widgets need and runs the slots. The moc output is included below
// because a class with Q_OBJECT is defined in this source file itself.
QTEST_MAIN(TestCloudDisk)
#include "tstx_clouddisk.moc"
