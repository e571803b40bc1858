#include "cloud/DownloadTask.h"
#include "cloud/DownloaderHelper.h"
#include "cloud/UploaderHelper.h"
#include "cloud/WkJsBridge.h"
#include "core/AppSettings.h"
#include "core/CloudSettings.h"
#include "core/PublicUtils.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

// The bridge as a page sees it: what its slots answer and which request each one hands on.
class TestWkJsBridge : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    WkJsBridge *b = WkJsBridge::getInstance();

    void signIn(const QString &token)
    {
        PublicUtils::getInstance()->setUserInfo(token, QStringLiteral("uuid-1"), QStringLiteral("王老师"),
                                                QStringLiteral("13800000000"), QString(), QString(), QString(),
                                                QString(), QString(), false);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString ini = m_dir.filePath(QStringLiteral("Lumora2.ini"));
        QSettings s(ini, QSettings::IniFormat);
        s.setValue(QStringLiteral("Cloud/gatewayBase"), QStringLiteral("https://127.0.0.1:18999/gateway"));
        s.setValue(QStringLiteral("Setting/dataRoot"), m_dir.filePath(QStringLiteral("root")));
        s.sync();
        AppSettings::setSettingsFilePath(ini);
    }

    void loginAndUserInfo()
    {
        PublicUtils::getInstance()->clearUserInfo();
        QCOMPARE(b->isLogin(), QStringLiteral("0"));
        const QString out = b->getUserInfo();
        QVERIFY(!out.contains(QLatin1Char('\n')));
        QJsonObject o = QJsonDocument::fromJson(out.toUtf8()).object();
        QCOMPARE(o.value(QStringLiteral("access_token")).toString(), QString());
        QCOMPARE(o.value(QStringLiteral("host")).toString(), QStringLiteral("https://127.0.0.1:18999"));

        signIn(QStringLiteral("tok-9"));
        QCOMPARE(b->isLogin(), QStringLiteral("1"));
        o = QJsonDocument::fromJson(b->getUserInfo().toUtf8()).object();
        QCOMPARE(o.value(QStringLiteral("access_token")).toString(), QStringLiteral("tok-9"));
        QCOMPARE(o.keys(), (QStringList{"access_token", "host"}));

        PublicUtils::getInstance()->clearUserInfo();
        QCOMPARE(b->isLogin(), QStringLiteral("0"));
    }

    void testText()
    {
        const QString text = b->jsCallQt(QStringLiteral("anything"));
        QCOMPARE(text.size(), 17);
        for (QChar c : text)
            QVERIFY(c.isLetterOrNumber() && c.unicode() < 128);
        QCOMPARE(b->jsCallQt(QString()), text);
    }

    // Only web addresses reach the window as downloads or videos.
    void webAddressesOnly_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("passed");
        QTest::newRow("https") << "https://127.0.0.1:18999/gateway/resDir/a.mp4" << true;
        QTest::newRow("http") << "http://127.0.0.1:18999/a.mp4" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("qrc") << "qrc:/res/js/online/index.html" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
        QTest::newRow("empty") << "" << false;
    }
    void webAddressesOnly()
    {
        QFETCH(QString, url);
        QFETCH(bool, passed);
        QSignalSpy downloads(b, &WkJsBridge::downloadFile);
        QSignalSpy videos(b, &WkJsBridge::signalPlayVideo);
        b->download(url, QStringLiteral("a.mp4"), 12);
        b->playVideo(url, 1, QStringLiteral("第一课"));
        QCOMPARE(downloads.size(), passed ? 1 : 0);
        QCOMPARE(videos.size(), passed ? 1 : 0);
        if (passed) {
            QCOMPARE(downloads.at(0), (QVariantList{url, QStringLiteral("a.mp4"), qlonglong(12)}));
            QCOMPARE(videos.at(0), (QVariantList{url, 1, QStringLiteral("第一课")}));
        }
    }

    // Each request of the page leaves as its own signal with the page's arguments.
    void requestsLeaveAsSignals_data()
    {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("downloadFolder") << QByteArray("downloadFolder") << QVariantList{"F1"}
                                        << QByteArray("signalDownloadFolder");
        QTest::newRow("downloadFileFolder")
            << QByteArray("downloadFileFolder") << QVariantList{"{\"files\":[]}"} << QByteArray("signalDownFileFolder");
        QTest::newRow("noDiskDialog") << QByteArray("noDiskDialog") << QVariantList{"接收失败，剩余空间不足"}
                                      << QByteArray("signalNoDiskDialog");
        QTest::newRow("openFile") << QByteArray("openFile") << QVariantList{"id1"} << QByteArray("signalOpenFile");
        QTest::newRow("openFolder") << QByteArray("openFolder") << QVariantList{"id2"}
                                    << QByteArray("signalOpenFolder");
        QTest::newRow("clearFile") << QByteArray("clearFile") << QVariantList{"id3"} << QByteArray("signalClearFile");
        QTest::newRow("clearAllFinishFile")
            << QByteArray("clearAllFinishFile") << QVariantList{} << QByteArray("signalClearAllFile");
        QTest::newRow("uploadFiles") << QByteArray("uploadFiles") << QVariantList{"F2", "*.mp4", 0}
                                     << QByteArray("signalUploadFiles");
        QTest::newRow("showKeyBoard") << QByteArray("showKeyBoard") << QVariantList{true}
                                      << QByteArray("signalShowKeyBoard");
        QTest::newRow("loginSuccess") << QByteArray("loginSuccess") << QVariantList{"t", "TGT-1"}
                                      << QByteArray("signalLoginSuccess");
        QTest::newRow("timeout") << QByteArray("timeout") << QVariantList{} << QByteArray("signalCloudDiskTimeout");
        QTest::newRow("showMsgBox") << QByteArray("showMsgBox") << QVariantList{"标题"}
                                    << QByteArray("signalShowMsgBox");
    }
    void requestsLeaveAsSignals()
    {
        QFETCH(QByteArray, slot);
        QFETCH(QVariantList, args);
        QFETCH(QByteArray, signal);
        const QMetaObject *mo = b->metaObject();
        QMetaMethod sig;
        for (int i = 0; i < mo->methodCount(); ++i)
            if (mo->method(i).name() == signal)
                sig = mo->method(i);
        QVERIFY(sig.isValid());
        QSignalSpy spy(b, sig);
        QList<QGenericArgument> generic;
        QVariantList held = args; // the arguments live as long as the call
        for (QVariant &v : held)
            generic << QGenericArgument(v.typeName(), v.data());
        while (generic.size() < 3)
            generic << QGenericArgument();
        QVERIFY(
            QMetaObject::invokeMethod(b, slot.constData(), Qt::DirectConnection, generic[0], generic[1], generic[2]));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0), args);
    }

    void emptyQueuesAnswerEmptyText()
    {
        QCOMPARE(b->getDownloadTaskList(), QString());
        QCOMPARE(b->getUploadTaskList(), QString());
        QCOMPARE(b->getFinishList(), QStringLiteral("[]"));
    }

    // Start and continue are one request; pause stops, cancel drops the task.
    void startIsContinue_data()
    {
        QTest::addColumn<bool>("viaContinue");
        QTest::newRow("startDownload") << false;
        QTest::newRow("continueDownload") << true;
    }
    void startIsContinue()
    {
        QFETCH(bool, viaContinue);
        // A loopback port that refuses: the started download ends in fail, not in stop.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString url = QStringLiteral("http://127.0.0.1:%1/a.bin").arg(closed.serverPort());
        closed.close();
        DownloaderHelper *q = DownloaderHelper::getInstance();
        QVERIFY(q->addPausedTask(nullptr, url, 100, QStringLiteral("a.bin"), 0));
        DownloadTask *task = q->findTask(url);
        QVERIFY(task);
        QSignalSpy states(task, &DownloadTask::signalStateChange);
        if (viaContinue)
            b->continueDownload(url);
        else
            b->startDownload(url);
        QVERIFY(states.size() >= 1);
        QCOMPARE(states.at(0).at(1).value<DownloadState>(), Processing);
        QTRY_COMPARE(task->state(), Fail);
        b->pauseDownload(url);
        QCOMPARE(task->state(), Stop);
        b->cancelDownload(url);
        QVERIFY(!q->findTask(url));
        QCOMPARE(b->getDownloadTaskList(), QString());
    }
};

QTEST_MAIN(TestWkJsBridge)
#include "tst_wkjsbridge.moc"
