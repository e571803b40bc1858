#include "TransferStand.h"

#include "cloud/UploadTask.h"
#include "cloud/UploaderHelper.h"
#include "cloud/UploaderTask.h"

#include <QPointer>
#include <QtTest>

// Chunked and single-file uploads against the stand-in cloud, which joins the parts and checks
// the MD5 itself.
class TestUpload : public QObject
{
    Q_OBJECT

private:
    TransferStand m_stand;
    TaskRowKeeper m_keeper;
    int m_serial = 0;
    static constexpr int kTimeoutMs = 30000;

    QString localFile(const QString &name, qint64 size)
    {
        const QString path = m_stand.path(QStringLiteral("up%1/").arg(++m_serial) + name);
        return TransferStand::writeRandom(path, size, quint32(m_serial)) ? path : QString();
    }

    void insertRow(const QString &path, const QString &folderId, qint64 size)
    {
        TaskInfo row;
        row.setUid(m_stand.uuid);
        row.setType(1);
        row.setTaskId(path + folderId);
        row.setFileName(QFileInfo(path).fileName());
        row.setFileSize(size);
        row.setFolderId(folderId);
        row.setLoginFlag(6);
        row.setFilePath(path);
        row.setStatus(QStringLiteral("processing"));
        QVERIFY(DataBase::getInstance()->insertTask(&row));
    }

    QJsonArray partsOf(const QString &fileName)
    {
        QJsonArray out;
        for (const QJsonValue v : m_stand.state().value("partLog").toArray()) {
            if (v.toObject().value("fileNameField").toString() == fileName)
                out.append(v);
        }
        return out;
    }

    int initsOf(const QString &fileName)
    {
        int n = 0;
        for (const QJsonValue v : m_stand.state().value("inits").toArray())
            n += v.toObject().value("fileName").toString() == fileName ? 1 : 0;
        return n;
    }

    TaskInfo *storedRow(const QString &taskId, QList<TaskInfo *> *rows)
    {
        DataBase::getInstance()->selectTasks(m_stand.uuid, 1, rows);
        for (TaskInfo *row : *rows) {
            if (row->getTaskId() == taskId)
                return row;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_stand.start(), qPrintable(m_stand.cloud().error())); }

    void init()
    {
        QVERIFY(m_stand.mode({}));
        QVERIFY(m_stand.cloud().clearFaults());
        PublicUtils::getInstance()->getUserInfo()->token = m_stand.token;
    }

    void cleanup()
    {
        UploaderHelper::getInstance()->cancelAll();
        QCOMPARE(UploaderHelper::getInstance()->taskListJson(), QString());
    }

    void partsAndMerge_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QList<qint64>>("parts");
        QTest::newRow("5000000") << qint64(5000000) << QList<qint64>{2048000, 2048000, 904000};
        QTest::newRow("exact multiple") << qint64(4096000) << QList<qint64>{2048000, 2048000};
        QTest::newRow("empty") << qint64(0) << QList<qint64>{0};
    }
    void partsAndMerge()
    {
        QFETCH(qint64, size);
        QFETCH(QList<qint64>, parts);
        const QString name = QStringLiteral("课件 %1.pdf").arg(m_serial + 1);
        const QString path = localFile(name, size);
        UploaderHelper *queue = UploaderHelper::getInstance();
        QSignalSpy finished(queue, &UploaderHelper::signalUploadFinish);
        QVERIFY(queue->addNormalTask(&m_keeper, path, QStringLiteral("77"), 6));
        QVERIFY(finished.wait(kTimeoutMs));

        const QJsonArray log = partsOf(name);
        QCOMPARE(log.size(), parts.size());
        const QString uploadId = log.at(0).toObject().value("uploadId").toString();
        for (int i = 0; i < parts.size(); ++i) {
            const QJsonObject p = log.at(i).toObject();
            QCOMPARE(p.value("part").toInt(), i + 1);
            QCOMPARE(qint64(p.value("size").toDouble()), parts.at(i));
            QCOMPARE(p.value("filename").toString(), QStringLiteral("image.png"));
            QCOMPARE(p.value("contentType").toString(), QStringLiteral("application/pdf"));
            QCOMPARE(p.value("uploadId").toString(), uploadId);
            QCOMPARE(p.value("token").toString(), m_stand.token);
        }
        const QJsonObject merge = QJsonDocument::fromJson(
            m_stand.state().value("merges").toArray().last().toObject().value("body").toString().toUtf8()).object();
        const QString md5 = QString::fromLatin1(TransferStand::md5(path));
        QCOMPARE(merge, (QJsonObject{{"name", name}, {"uniqueIdentifier", md5}, {"parentId", "77"}, {"loginFlag", 6},
                                     {"refProjectId", "1"}, {"size", double(size)}, {"uploadId", uploadId}}));
        const QJsonArray files = m_stand.state().value("files").toArray();
        const QJsonObject stored = files.last().toObject();
        QCOMPARE(stored.value("md5").toString(), md5);
        QCOMPARE(qint64(stored.value("size").toDouble()), size);
        QCOMPARE(finished.last().at(0).toString(), stored.value("accLocation").toString());
        QCOMPARE(finished.last().at(1).toString(), path);
        QCOMPARE(finished.last().at(2).toString(), stored.value("fileId").toString());
        QCOMPARE(finished.last().at(3).toBool(), false);
        // Part files go once sent.
        QCOMPARE(QDir(FileUtils::getUploadDir()).entryList(QDir::Files), QStringList());
    }

    // A part refused by the gateway: the task fails with the acknowledged size; started again it
    // resends that part under the same upload id, without a new one. The second time the program
    // "restarts" and the task comes back from its row.
    void failedPartResumes_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("same task") << false;
        QTest::newRow("restored from the task table") << true;
    }
    void failedPartResumes()
    {
        QFETCH(bool, restart);
        const QString name = QStringLiteral("resume%1.bin").arg(m_serial + 1);
        const QString path = localFile(name, 5000000);
        const QString folderId = QStringLiteral("9");
        insertRow(path, folderId, 5000000);
        UploaderHelper *queue = UploaderHelper::getInstance();
        QVERIFY(m_stand.mode({{"failPart", 2}}));
        QVERIFY(queue->addNormalTask(&m_keeper, path, folderId, 6));
        QPointer<UploaderTask> task = queue->findTask(path + folderId);
        QTRY_COMPARE_WITH_TIMEOUT(task->state(), Fail, kTimeoutMs);
        QTRY_VERIFY(!task->isRunning());
        QCOMPARE(task->processSize(), qint64(2048000));
        const QString uploadId = task->uploadId();
        QVERIFY(!uploadId.isEmpty());

        QList<TaskInfo *> rows;
        TaskInfo *row = storedRow(path + folderId, &rows);
        QVERIFY(row);
        QCOMPARE(row->getUploadId(), uploadId); // kept as soon as it came
        QCOMPARE(row->getProcessSize(), qint64(2048000));
        if (restart) {
            queue->clearTasks();
            QTRY_VERIFY(!task);
            QVERIFY(queue->addPausedTask(&m_keeper, row->getFilePath(), row->getFolderId(), row->getProcessSize(),
                                         row->getLoginFlag(), row->getUploadId()));
            task = queue->findTask(path + folderId);
            QCOMPARE(task->state(), Stop);
            QCOMPARE(m_keeper.uploadWords.last(), QStringLiteral("stop"));
        }
        qDeleteAll(rows);

        QSignalSpy finished(queue, &UploaderHelper::signalUploadFinish);
        QVERIFY(queue->startTask(path + folderId));
        QVERIFY(finished.wait(kTimeoutMs));
        QCOMPARE(initsOf(name), 1);
        const QJsonArray log = partsOf(name);
        QList<int> numbers;
        for (const QJsonValue v : log) {
            numbers << v.toObject().value("part").toInt();
            QCOMPARE(v.toObject().value("uploadId").toString(), uploadId);
        }
        QCOMPARE(numbers, (QList<int>{1, 2, 2, 3}));
        QCOMPARE(m_stand.state().value("files").toArray().last().toObject().value("md5").toString(),
                 QString::fromLatin1(TransferStand::md5(path)));
    }

    // Paused while the upload-id request is on its way (held by the stand-in until the pause is
    // made): the id is kept, no part goes out.
    void pausedBeforeTheId()
    {
        const QString name = QStringLiteral("early.bin");
        const QString path = localFile(name, 3000000);
        const QString initRoute = QStringLiteral("/gateway/basic/oss/init/uploadId/oss");
        QVERIFY(m_stand.cloud().clearRequests());
        QVERIFY(m_stand.cloud().setFault(initRoute, {{"delayMs", 600000}, {"times", 1}}));
        QSignalSpy ids(UploaderHelper::getInstance(), &UploaderHelper::signalUploadFinish);
        auto *task = new UploaderTask(this);
        QSignalSpy idSpy(task, &UploaderTask::signalUploadIdChange);
        QSignalSpy states(task, &UploaderTask::signalStateChange);
        task->setFilePath(path);
        task->setFolderId(QStringLiteral("1"));
        QVERIFY(task->startNewTask());
        QTRY_VERIFY_WITH_TIMEOUT(!m_stand.cloud().requests(initRoute).isEmpty(), kTimeoutMs);
        QVERIFY(task->pauseTask());
        QCOMPARE(states.last().at(1).toInt(), int(Stop));
        QVERIFY(m_stand.cloud().releaseDelayed());
        QTRY_VERIFY_WITH_TIMEOUT(!idSpy.isEmpty(), kTimeoutMs);
        QTRY_VERIFY(!task->isRunning());
        QCOMPARE(task->uploadId(), idSpy.last().at(1).toString());
        QCOMPARE(partsOf(name).size(), 0);
        QCOMPARE(task->state(), Stop);
        delete task;
    }

    // After the first part the teacher signs out and another signs in: later parts still carry the
    // token the task started with.
    void tokenTakenAtStart()
    {
        const QString name = QStringLiteral("token.bin");
        const QString path = localFile(name, 5000000);
        QVERIFY(m_stand.cloud().setFault(QStringLiteral("/gateway/basic/oss/continue/upload/oss"), {{"delayMs", 300}}));
        QSignalSpy finished(UploaderHelper::getInstance(), &UploaderHelper::signalUploadFinish);
        QVERIFY(UploaderHelper::getInstance()->addNormalTask(nullptr, path, QStringLiteral("2"), 6));
        UploaderTask *task = UploaderHelper::getInstance()->findTask(path + QStringLiteral("2"));
        QSignalSpy reports(task, &UploaderTask::signalTaskChange);
        QTRY_VERIFY_WITH_TIMEOUT(task->processSize() > 0, kTimeoutMs);
        PublicUtils::getInstance()->getUserInfo()->token = QStringLiteral("someone-else");
        QVERIFY(m_stand.cloud().clearFaults());
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), kTimeoutMs);
        const QJsonArray log = partsOf(name);
        QCOMPARE(log.size(), 3);
        for (const QJsonValue v : log)
            QCOMPARE(v.toObject().value("token").toString(), m_stand.token);
        // Each part reports its end (true) and, when another follows, the next start (false).
        QList<bool> flags;
        for (const QList<QVariant> &r : qAsConst(reports))
            flags << r.at(4).toBool();
        QCOMPARE(flags, (QList<bool>{true, false, true, false, true}));
    }

    void cancelCleansUp_data()
    {
        QTest::addColumn<bool>("restored");
        QTest::newRow("waiting, no upload id yet") << false;
        QTest::newRow("restored paused") << true;
    }
    void cancelCleansUp()
    {
        QFETCH(bool, restored);
        const QString name = QStringLiteral("drop%1.bin").arg(m_serial + 1);
        const QString path = localFile(name, 100000);
        auto *task = new UploaderTask(this);
        task->setFilePath(path);
        task->setFolderId(QStringLiteral("3"));
        if (restored) {
            task->setProcessSize(0);
            task->setUploadId(QStringLiteral("old-id"));
            task->pauseTask();
        }
        QSignalSpy states(task, &UploaderTask::signalStateChange);
        const int cleanupsBefore = m_stand.state().value("cleanups").toArray().size();
        QVERIFY(task->cancelTask());
        QTRY_COMPARE_WITH_TIMEOUT(states.isEmpty() ? -1 : states.last().at(1).toInt(), int(Cancel), kTimeoutMs);
        QCOMPARE(states.size(), 1);
        const QJsonArray cleanups = m_stand.state().value("cleanups").toArray();
        QCOMPARE(cleanups.size(), cleanupsBefore + 1);
        QCOMPARE(cleanups.last().toObject().value("filename").toString(), name);
        QCOMPARE(cleanups.last().toObject().value("identifier").toString(), QString::fromLatin1(TransferStand::md5(path)));
        QCOMPARE(partsOf(name).size(), 0);
        QTRY_VERIFY(!task->isRunning());
        delete task;
    }

    // Three at a time; start all over five stopped tasks; the same file into another folder is
    // another task; cancel all empties the list at once.
    void queueRules()
    {
        UploaderHelper *queue = UploaderHelper::getInstance();
        QCOMPARE(queue->taskListJson(), QString());
        QVERIFY(m_stand.cloud().setFault(QStringLiteral("/gateway/basic/oss/continue/upload/oss"), {{"delayMs", 2000}}));
        QStringList ids;
        const QString shared = localFile(QStringLiteral("q.bin"), 1000);
        for (int i = 0; i < 5; ++i) {
            QVERIFY(queue->addPausedTask(nullptr, shared, QString::number(i), 0, 6, QString()));
            ids << shared + QString::number(i);
        }
        QVERIFY(!queue->addNormalTask(nullptr, shared, QStringLiteral("0"), 6));
        QVERIFY(queue->startAll());
        QCOMPARE(queue->runningCount(), 3);
        QCOMPARE(queue->findTask(ids[3])->state(), Wait);
        QCOMPARE(queue->findTask(ids[4])->state(), Wait);
        QVERIFY(!queue->startTask(QStringLiteral("nothing")));

        const QJsonObject one = QJsonDocument::fromJson(queue->taskJson(ids[0]).toUtf8()).object();
        QCOMPARE(one.keys(), (QStringList{"fileName", "filePath", "fileSize", "folderId", "percent", "processSize",
                                          "speed", "status", "taskid", "uploadId"}));
        QCOMPARE(one.value("folderId").toString(), QStringLiteral("0"));
        QCOMPARE(one.value("status").toString(), QStringLiteral("processing"));
        QCOMPARE(QJsonDocument::fromJson(queue->taskListJson().toUtf8()).array().size(), 5);

        QVERIFY(queue->pauseTask(ids[0]));
        QCOMPARE(queue->findTask(ids[3])->state(), Processing);
        QVERIFY(queue->startTask(ids[0]));
        QCOMPARE(queue->findTask(ids[0])->state(), Wait);

        QPointer<UploaderTask> gone = queue->findTask(ids[1]);
        QVERIFY(queue->cancelAll());
        QCOMPARE(queue->taskListJson(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!gone, kTimeoutMs); // deleted once its clean-up run ended
        QVERIFY(m_stand.cloud().clearFaults());
    }

    // One courseware file in one request: the header as the gateway reads it, the reply passed on
    // whole, one report either way and no copy left behind.
    void singleFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sentName");
        QTest::addColumn<QJsonObject>("fault");
        QTest::newRow("accepted") << "Lesson 1.pptx" << "Lesson 1.pptx" << QJsonObject();
        QTest::newRow("quote in the name") << "say \"hi\".pptx" << "say hi.pptx" << QJsonObject();
        QTest::newRow("code 500") << "Lesson 2.pptx" << QString() << QJsonObject{{"code", 500}, {"msg", "no"}};
        QTest::newRow("HTTP 502") << "Lesson 3.pptx" << QString() << QJsonObject{{"status", 502}};
    }
    void singleFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, sentName);
        QFETCH(QJsonObject, fault);
        const QString path = localFile(name, 70000);
        if (!fault.isEmpty())
            QVERIFY(m_stand.cloud().setFault(QStringLiteral("/gateway/basic/upload/files/used"), fault));
        UploadTask task;
        QVERIFY(!task.startUpload()); // no path yet
        task.setFilePath(path);
        QSignalSpy ok(&task, &UploadTask::signalUploadSuccess);
        QSignalSpy failed(&task, &UploadTask::signalUploadError);
        QVERIFY(task.startUpload());
        QVERIFY(task.wait(kTimeoutMs));
        QCoreApplication::processEvents();
        QCOMPARE(ok.size() + failed.size(), 1);
        QCOMPARE(QDir(FileUtils::getUploadDir()).entryList(QDir::Files), QStringList());
        if (sentName.isEmpty()) {
            QCOMPARE(failed.size(), 1);
            QCOMPARE(task.state(), int(Fail));
            return;
        }
        QCOMPARE(ok.size(), 1);
        const QJsonObject stored = m_stand.state().value("courseware").toArray().last().toObject();
        QCOMPARE(stored.value("headers").toString(),
                 QStringLiteral("Content-Type: application/vnd.openxmlformats-officedocument.presentationml.presentation\r\n"
                                "Content-Disposition: form-data; name=\"files\"; filename=")
                     + sentName);
        QCOMPARE(qint64(stored.value("size").toDouble()), qint64(70000));
        const QJsonObject reply = ok.last().at(0).toJsonObject();
        QCOMPARE(reply.value("msg").toString(), QStringLiteral("success"));
        QCOMPARE(reply.value("data").toArray().at(0).toObject().value("accessUrl").toString(),
                 stored.value("accessUrl").toString());
    }

    // The owner goes away while the gateway still holds the request: the run reports a failure.
    void singleFileDestroyedMidUpload()
    {
        const QString path = localFile(QStringLiteral("Lesson 4.pptx"), 70000);
        const QString route = QStringLiteral("/gateway/basic/upload/files/used");
        QVERIFY(m_stand.cloud().clearRequests());
        QVERIFY(m_stand.cloud().setFault(route, {{"delayMs", 20000}, {"times", 1}}));
        auto *task = new UploadTask;
        task->setFilePath(path);
        QSignalSpy ok(task, &UploadTask::signalUploadSuccess);
        QSignalSpy failed(task, &UploadTask::signalUploadError);
        QVERIFY(task->startUpload());
        QTRY_VERIFY_WITH_TIMEOUT(!m_stand.cloud().requests(route).isEmpty(), kTimeoutMs);
        delete task;
        QCOMPARE(ok.size(), 0);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(QDir(FileUtils::getUploadDir()).entryList(QDir::Files), QStringList());
        QVERIFY(m_stand.cloud().clearFaults());
    }
};

QTEST_GUILESS_MAIN(TestUpload)
#include "tst_upload.moc"
#include "moc_TransferStand.cpp"
