#include "TransferStand.h"
#include "cloud/DownloadTask.h"
#include "cloud/DownloaderHelper.h"
#include "cloud/UploaderHelper.h"
#include "cloud/UploaderTask.h"

#include <QCoreApplication>
#include <QtTest>

#include <memory>

// The program ends while an upload and a download are on their way, held up by the cloud: the
// application object goes, and with it every transfer thread, before the globals those threads
// read are destroyed. The process makes its own application object, so it can end it.
class TestTransfersAtExit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void threadsEndWithTheApplication()
    {
        int argc = 1;
        char name[] = "tst_transfersatexit";
        char *argv[] = {name, nullptr};
        auto app = std::make_unique<QCoreApplication>(argc, argv);
        auto stand = std::make_unique<TransferStand>();
        QVERIFY2(stand->start(), qPrintable(stand->cloud().error()));
        const QString part = QStringLiteral("/gateway/basic/oss/continue/upload/oss");
        QVERIFY(stand->cloud().setFault(part, {{"delayMs", 60000}}));
        QVERIFY(TransferStand::writeRandom(stand->served(QStringLiteral("held.bin")), 3000000, 7));
        QVERIFY(stand->mode({{"throttle", 20000}}));

        const QString upload = stand->path(QStringLiteral("lesson.bin"));
        QVERIFY(TransferStand::writeRandom(upload, 3000000, 8));
        QVERIFY(UploaderHelper::getInstance()->addNormalTask(nullptr, upload, QStringLiteral("0"), 6));
        const QString url = stand->fileUrl(QStringLiteral("held.bin"));
        QVERIFY(DownloaderHelper::getInstance()->addNormalTask(nullptr, url, 3000000, QString(),
                                                                stand->path(QStringLiteral("down")), QString()));
        UploaderTask *up = UploaderHelper::getInstance()->findTask(upload + QStringLiteral("0"));
        DownloadTask *down = DownloaderHelper::getInstance()->findTask(url);
        QVERIFY(up && down);
        // Both threads are inside their transfers: the part is with the cloud, bytes are coming.
        QTRY_VERIFY_WITH_TIMEOUT(!stand->cloud().requests(part).isEmpty() && up->isRunning(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(down->processSize() > 0 && down->isRunning(), 20000);

        app.reset();
        QVERIFY(!up->isRunning());
        QVERIFY(!down->isRunning());
        // The stand-in goes last, once nothing talks to it.
        stand.reset();
    }
};

QTEST_APPLESS_MAIN(TestTransfersAtExit)
#include "tst_transfersatexit.moc"
