#include "TransferStand.h"

#include "cloud/DownloadTask.h"
#include "cloud/DownloaderHelper.h"
#include "cloud/UploaderHelper.h"
#include "cloud/ui/CloudDiskWindow.h"
#include "core/ui/PublicDialog.h"
#include "core/ui/Toast.h"
#include "support/ToastLog.h"
#include "support/UrlRecorder.h"
#include "support/WebTestMain.h"
#include "tiles/ItemOpenRule.h"

#include <QLabel>
#include <QtTest>

#include <memory>

// The cloud-disk window while it shows no page (closed, or on a screen without web views): the
// real tasks still report to it by its name, and it keeps the task table.
class TestCloudDiskWindow : public QObject
{
    Q_OBJECT

    TransferStand m_stand;
    std::unique_ptr<CloudDiskWindow> m_window;
    qint64 m_free = qint64(1) << 40;
    std::unique_ptr<ToastLog> m_toasts;

    // Hides the toast and forgets what it showed.
    void hideToast()
    {
        m_window->toast()->hide();
        m_toasts->clear();
    }
    QString rowStatus(const QString &taskId, int type) const
    {
        QList<TaskInfo *> rows;
        DataBase::getInstance()->selectTasks(m_stand.uuid, type, &rows);
        QString status = QStringLiteral("<no row>");
        for (TaskInfo *t : qAsConst(rows))
            if (t->getTaskId() == taskId)
                status = t->getStatus();
        qDeleteAll(rows);
        return status;
    }
    static bool write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<QNetworkReply *>();
        QVERIFY2(m_stand.start(), qPrintable(m_stand.cloud().error()));
        m_window = std::make_unique<CloudDiskWindow>();
        m_window->setFreeSpaceProbe([this](const QString &) { return m_free; });
        m_toasts = std::make_unique<ToastLog>(m_window->toast());
    }

    void cleanup()
    {
        hideToast();
        m_free = qint64(1) << 40;
    }

    void cleanupTestCase()
    {
        DownloaderHelper::getInstance()->cancelAll();
        UploaderHelper::getInstance()->cancelAll();
        m_toasts.reset();
        m_window.reset();
    }

    // A real download reports through the window's name-bound slot into its row.
    void downloadRowFollowsTask()
    {
        QVERIFY(!m_window->webView());
        const QByteArray bytes(200000, 'd');
        QVERIFY(write(m_stand.served(QStringLiteral("w/one.bin")), bytes));
        const QString url = m_stand.fileUrl(QStringLiteral("w/one.bin"));
        m_window->downloadFile(url, QStringLiteral("one.bin"), bytes.size());
        QCOMPARE(rowStatus(url, 2) == QStringLiteral("<no row>"), false);
        QTRY_COMPARE_WITH_TIMEOUT(rowStatus(url, 2), QStringLiteral("success"), 20000);
        QCOMPARE(m_toasts->texts(), QStringList{QStringLiteral("已加入下载列表")});
    }

    // A name taken on disk: "name (n).ext" from 2.
    void downloadNameIsMadeUnique()
    {
        const QString dir = FileUtils::getDownloadDir();
        QVERIFY(write(dir + QStringLiteral("/report.pdf"), "old"));
        QVERIFY(write(dir + QStringLiteral("/report (2).pdf"), "older"));
        QVERIFY(write(m_stand.served(QStringLiteral("w/report.pdf")), "new report"));
        const QString url = m_stand.fileUrl(QStringLiteral("w/report.pdf"));
        m_window->downloadFile(url, QStringLiteral("report.pdf"), 10);
        QTRY_COMPARE_WITH_TIMEOUT(rowStatus(url, 2), QStringLiteral("success"), 20000);
        QFile f(dir + QStringLiteral("/report (3).pdf"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("new report"));
    }

    // A cloud name that climbs out of the folder stays one name inside it.
    void cloudNameStaysInside()
    {
        QVERIFY(write(m_stand.served(QStringLiteral("w/evil.txt")), "x"));
        const QString url = m_stand.fileUrl(QStringLiteral("w/evil.txt"));
        m_window->downloadFile(url, QStringLiteral("../../evil.txt"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(rowStatus(url, 2), QStringLiteral("success"), 20000);
        QVERIFY(QFileInfo::exists(FileUtils::getDownloadDir() + QStringLiteral("/.._.._evil.txt")));
        QVERIFY(!QFileInfo::exists(FileUtils::getUserDir() + QStringLiteral("/../evil.txt")));
    }

    // One file that would leave less than 102400 bytes is refused and said.
    void singleFileTooBig()
    {
        const QString url = m_stand.fileUrl(QStringLiteral("w/big.bin"));
        m_window->show(); // the dialog shows over the window
        m_free = 1000000 + 102399;
        m_window->downloadFile(url, QStringLiteral("big.bin"), 1000000);
        QVERIFY(!DownloaderHelper::getInstance()->findTask(url));
        QVERIFY(m_window->downloadSpaceDialog() && m_window->downloadSpaceDialog()->isVisible());
        QCOMPARE(m_window->downloadSpaceDialog()->findChild<QLabel *>(QStringLiteral("textTittle"))->text(),
                 QStringLiteral("下载失败，剩余空间不足"));
        m_window->downloadSpaceDialog()->hide();
        m_window->hide();
    }

    // Cancel drops the row; clearing drops one or all finished rows.
    void rowsGoOnCancelAndClear()
    {
        QVERIFY(write(m_stand.served(QStringLiteral("w/slow.bin")), QByteArray(400000, 's')));
        QVERIFY(m_stand.mode(QJsonObject{{"throttle", 20000}}));
        const QString slow = m_stand.fileUrl(QStringLiteral("w/slow.bin"));
        m_window->downloadFile(slow, QStringLiteral("slow.bin"), 400000);
        QTRY_COMPARE(rowStatus(slow, 2), QStringLiteral("processing"));
        DownloaderHelper::getInstance()->cancelTask(slow);
        QTRY_COMPARE(rowStatus(slow, 2), QStringLiteral("<no row>"));
        QVERIFY(m_stand.mode(QJsonObject{}));

        const QString one = m_stand.fileUrl(QStringLiteral("w/one.bin"));
        QCOMPARE(rowStatus(one, 2), QStringLiteral("success"));
        m_window->onClearFile(one);
        QCOMPARE(rowStatus(one, 2), QStringLiteral("<no row>"));
        const QString report = m_stand.fileUrl(QStringLiteral("w/report.pdf"));
        QCOMPARE(rowStatus(report, 2), QStringLiteral("success"));
        m_window->onClearAllFile();
        QCOMPARE(rowStatus(report, 2), QStringLiteral("<no row>"));
    }

    void openedDownloadNeverRuns_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("executable"); // made so after the download
        QTest::addColumn<bool>("opens");
        const QByteArray entry = "[Desktop Entry]\nType=Application\nName=owned\nExec=/bin/sh -c \"id > owned.txt\"\n";
        QTest::newRow("desktop entry") << "owned.desktop" << entry << false << false;
        QTest::newRow("script made executable")
            << "run.sh" << QByteArray("#!/bin/sh\nid > owned.txt\n") << true << false;
        QTest::newRow("document") << "notes.txt" << QByteArray("notes") << false << true;
    }
    // A finished download opened from the list: a document goes to its default program, a desktop
    // entry or program is refused with a word to the teacher and handed to nobody.
    void openedDownloadNeverRuns()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, executable);
        QFETCH(bool, opens);
        QVERIFY(write(m_stand.served(QStringLiteral("w/") + name), bytes));
        const QString url = m_stand.fileUrl(QStringLiteral("w/") + name);
        m_window->downloadFile(url, name, bytes.size());
        QTRY_COMPARE_WITH_TIMEOUT(rowStatus(url, 2), QStringLiteral("success"), 20000);
        const QString path = FileUtils::getDownloadDir() + QLatin1Char('/') + name;
        QVERIFY(QFileInfo::exists(path));
        if (executable)
            QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner));
        hideToast();
        UrlRecorder opened({QStringLiteral("file")});
        m_window->onOpenFile(url);
        if (opens) {
            QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
            QCOMPARE(m_toasts->texts(), QStringList());
        } else {
            QCOMPARE(opened.urls, QList<QUrl>());
            QCOMPARE(m_toasts->texts(), QStringList{QString::fromUtf8(ItemOpenRule::kFromPeer)});
        }
    }

    // An upload after the quota check: its row and its progress, with no page shown.
    void uploadRowFollowsTask()
    {
        const QString path = FileUtils::getUserDir() + QStringLiteral("/upload-me.txt");
        QVERIFY(write(path, QByteArray("upload me ").repeated(1000)));
        QSignalSpy joined(m_window.get(), &CloudDiskWindow::signalJoinUploadSuccess);
        m_window->onCheckMemory({path}, QStringLiteral("UPW"), 0);
        const QString id = path + QStringLiteral("UPW");
        QTRY_COMPARE_WITH_TIMEOUT(rowStatus(id, 1), QStringLiteral("success"), 20000);
        QCOMPARE(joined.size(), 1);
        QCOMPARE(m_toasts->texts(), QStringList{QStringLiteral("已加入上传列表")});
    }

    // The same file for the same folder while it is queued: no second task, but the page and the
    // teacher are told again.
    void sameUploadTwice()
    {
        const QString path = FileUtils::getUserDir() + QStringLiteral("/twice.txt");
        QVERIFY(write(path, QByteArray("twice")));
        QVERIFY(m_stand.mode(QJsonObject{{"failPart", 1}, {"failPartTimes", 100}}));
        QSignalSpy joined(m_window.get(), &CloudDiskWindow::signalJoinUploadSuccess);
        const QString id = path + QStringLiteral("UPT");
        m_window->onCheckMemory({path}, QStringLiteral("UPT"), 6);
        QTRY_COMPARE_WITH_TIMEOUT(rowStatus(id, 1), QStringLiteral("fail"), 20000);
        hideToast();
        m_window->onCheckMemory({path}, QStringLiteral("UPT"), 6);
        QTRY_COMPARE(joined.size(), 2);
        QCOMPARE(m_toasts->texts(), QStringList{QStringLiteral("已加入上传列表")});
        QCOMPARE(UploaderHelper::getInstance()->taskListJson().count(QStringLiteral("\"fileName\":\"twice.txt\"")), 1);
        UploaderHelper::getInstance()->cancelTask(id);
        QVERIFY(m_stand.mode(QJsonObject{}));
    }

    // A failed page request looks the connectivity host up once; without an answer the window
    // closes, and only the next show allows another check.
    void connectivityCheck()
    {
        AppSettings::writeIniValue(QStringLiteral("Cloud"), QStringLiteral("connectivityHost"),
                                   QStringLiteral("no such host"));
        m_window->showCloudDisk();
        QVERIFY(m_window->isVisible());
        m_window->cloudDiskTimeout();
        QVERIFY(m_window->isCheckingConnectivity());
        m_window->cloudDiskTimeout();
        QTRY_COMPARE(m_toasts->last(), QStringLiteral("网络异常，请检查网络状态"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 5000);
        QVERIFY(m_window->isCheckingConnectivity());
        m_window->showCloudDisk();
        QVERIFY(!m_window->isCheckingConnectivity());

        AppSettings::writeIniValue(QStringLiteral("Cloud"), QStringLiteral("connectivityHost"),
                                   QStringLiteral("127.0.0.1"));
        m_window->cloudDiskTimeout();
        QVERIFY(m_window->isCheckingConnectivity());
        QTRY_VERIFY(!m_window->isCheckingConnectivity());
        QVERIFY(m_window->isVisible());
        m_window->hide();
    }
};

LUMORA_WEB_TEST_MAIN(TestCloudDiskWindow)
#include "tst_clouddiskwindow.moc"
