/*
 * Drives the download and upload tasks through whole transfers and checks the end state, the bytes
 * on disk and the requests the server received. Each data row pairs a scripted answer with the
 * outcome it must lead to; the matching test writes the timeout to a temporary settings file,
 * starts a server and a task, then waits for the task to finish. The rows share that one settings
 * file, so what a test writes there must come before startTask(), while a fresh numbered folder
 * per run keeps their files apart.
 */
#include "LoopbackHttp.h"

#include "support/CloudFixture.h"

#include "cloud/DownloadTask.h"
#include "cloud/TransferRules.h"
#include "cloud/UploaderTask.h"
#include "core/AppSettings.h"
#include "core/CloudSettings.h"
#include "core/PublicUtils.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Longer than kQuietTimeoutMs, so a task that runs into its own timeout still finishes within the
// wait and shows up as a wrong state.
constexpr int kWaitMs = 30000;
constexpr int kQuietTimeoutMs = 10000; // where no timeout is expected to strike

// The fixed seed gives the same bytes on each run, so a failure can be repeated. The loop
// overwrites the whole uninitialized buffer with values from 0 to 255, zero bytes and line breaks
// included.
QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray out(size, Qt::Uninitialized);
    for (char &c : out)
        c = char(gen.bounded(256));
    return out;
}

// Each header passed in must end with its own line break, because only the blank line that closes
// the head is added here.
QByteArray head(const QByteArray &statusLine, const QByteArray &headers = QByteArray())
{
    return statusLine + "\r\n" + headers + "\r\n";
}

QByteArray okJson(const QByteArray &json)
{
    return head("HTTP/1.1 200 OK", "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(json.size())
                                       + "\r\n")
        + json;
}

// Grows past the requested size by whole filler lines of at least 114 bytes, then ends as a
// well-formed head with an empty body. Size is thus the one thing a client can object to.
QByteArray bigHead(int size)
{
    QByteArray h = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; h.size() < size; ++i)
        h += "X-Filler-" + QByteArray::number(i) + ": " + QByteArray(100, 'f') + "\r\n";
    return h + "Content-Length: 0\r\n\r\n";
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The marker tells a missing file from an empty one: a row that expects an empty ".tmp" fails if
// no ".tmp" was created.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

using After = LoopbackHttp::After;
// QTest::addColumn and QFETCH carry values through QVariant, which needs the enum known as a
// metatype. The macro has to stand at global scope and before the first use.
Q_DECLARE_METATYPE(LoopbackHttp::After)

// The transfer tasks against answers written byte for byte on loopback, and over TLS against the
// stand-in cloud: what a broken, silent or hostile server does to a download or an upload part.
class TestTransferFaults : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_ini;
    // Numbers the folders f1, f2 and so on, so a ".tmp" left by one row can't be taken up as a
    // resume by the next.
    int m_serial = 0;

    void setTimeout(int ms)
    {
        AppSettings::writeIniValue(QLatin1String(CloudSettings::kGroup), QLatin1String(CloudSettings::kTimeoutKey),
                                   QString::number(ms));
    }
    QString freshFolder()
    {
        const QString folder = m_dir.filePath(QStringLiteral("f%1").arg(++m_serial));
        QDir().mkpath(folder);
        return folder;
    }

private Q_SLOTS:
    // Qt Test runs this before the first init(), which matters because setTimeout() writes to
    // whatever settings file is current.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_ini = m_dir.filePath(QStringLiteral("Lumora2.ini"));
        AppSettings::setSettingsFilePath(m_ini);
    }
    // Runs before each data row, so the short timeout of a silent row doesn't leak into the next
    // one.
    void init() { setTimeout(kQuietTimeoutMs); }
    void cleanupTestCase() { AppSettings::setSettingsFilePath(QString()); }

    void download_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<After>("after");
        QTest::addColumn<QByteArray>("tmpBefore"); // what the ".tmp" holds at the start
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("state");
        QTest::addColumn<QByteArray>("kept"); // the finished file, or the ".tmp" left for a resume

        const QByteArray file = randomBytes(100, 1);
        const QByteArray len100 = "Content-Length: 100\r\n";
        const int quiet = kQuietTimeoutMs;

        QTest::newRow("whole file") << head("HTTP/1.1 200 OK", len100) + file << After::Keep << QByteArray() << quiet
                                    << int(Success) << file;
        // The 40 bytes on disk plus the 60 bytes of range 40-99 make up the 100 of the whole file.
        QTest::newRow("resumed") << head("HTTP/1.1 206 Partial Content", "Content-Length: 60\r\nContent-Range: bytes 40-99/100\r\n")
                                        + file.mid(40)
                                 << After::Keep << file.left(40) << quiet << int(Success) << file;
        // The server ignores the range and sends all 100 bytes, so the 40 stale ones must be
        // dropped; appending would leave 140.
        QTest::newRow("whole file while resuming")
            << head("HTTP/1.1 200 OK", len100) + file << After::Keep << QByteArray(40, 'x') << quiet << int(Success) << file;
        QTest::newRow("cut body") << head("HTTP/1.1 200 OK", len100) + file.left(30) << After::Close << QByteArray()
                                  << quiet << int(Fail) << file.left(30);
        // The first chunk gives 5 bytes and the second 3 of its announced 8. The ".tmp" must hold
        // those 8 decoded bytes without the chunk sizes, and the missing final chunk makes it a
        // failure.
        QTest::newRow("chunked body that never ends")
            << head("HTTP/1.1 200 OK", "Transfer-Encoding: chunked\r\n") + "5\r\nhello\r\n8\r\nwor" << After::Close
            << QByteArray() << quiet << int(Fail) << QByteArray("hellowor");
        QTest::newRow("silent before the head") << QByteArray() << After::Silent << QByteArray() << 400 << int(Fail)
                                                << QByteArray();
        QTest::newRow("silent inside the body") << head("HTTP/1.1 200 OK", len100) + file.left(10) << After::Silent
                                                << QByteArray() << 1000 << int(Fail) << file.left(10);
        // The task asked for bytes from 40 on but is offered 0-99. Appending them would corrupt
        // the file, so the 40 bytes already there must stay untouched.
        QTest::newRow("206 for another range")
            << head("HTTP/1.1 206 Partial Content", len100 + "Content-Range: bytes 0-99/100\r\n") + file << After::Keep
            << file.left(40) << quiet << int(Fail) << file.left(40);
        // With all 100 bytes on disk the request is "bytes=100-", for which a 416 means nothing is
        // left to fetch. The ".tmp" becomes the finished file.
        QTest::newRow("416 on a whole file") << head("HTTP/1.1 416 Range Not Satisfiable", "Content-Length: 0\r\n")
                                             << After::Keep << file << quiet << int(Success) << file;
        // The same answer with 40 of 100 bytes present is a failure, and the part stays for a
        // later resume.
        QTest::newRow("416 on a part") << head("HTTP/1.1 416 Range Not Satisfiable", "Content-Length: 0\r\n")
                                       << After::Keep << file.left(40) << quiet << int(Fail) << file.left(40);
        // Bytes after a bodyless answer are no file.
        QTest::newRow("204 followed by bytes") << head("HTTP/1.1 204 No Content") + file << After::Close << QByteArray()
                                               << quiet << int(Fail) << QByteArray();
        QTest::newRow("304 followed by bytes") << head("HTTP/1.1 304 Not Modified", len100) + file << After::Close
                                               << QByteArray() << quiet << int(Fail) << QByteArray();
        // The 100 bytes sent along with the redirect must not be saved, and the check for a single
        // request in download() proves that Location wasn't fetched.
        QTest::newRow("redirect not followed")
            << head("HTTP/1.1 302 Found", "Location: /elsewhere\r\n" + len100) + file << After::Keep << QByteArray()
            << quiet << int(Fail) << QByteArray();
        // 100 * 1024 is 102400 bytes, well above the limit of 65536.
        QTest::newRow("head over 64 KiB") << bigHead(100 * 1024) << After::Keep << QByteArray() << quiet << int(Fail)
                                          << QByteArray();
    }

    void download()
    {
        QFETCH(QByteArray, answer);
        QFETCH(After, after);
        QFETCH(QByteArray, tmpBefore);
        QFETCH(int, timeoutMs);
        QFETCH(int, state);
        QFETCH(QByteArray, kept);

        setTimeout(timeoutMs);
        LoopbackHttp server([&](const LoopbackHttp::Request &) { return LoopbackHttp::Answer{answer, after}; });
        QVERIFY(server.listen());
        const QString folder = freshFolder();
        const QString target = folder + QStringLiteral("/f.bin");
        if (!tmpBefore.isEmpty())
            QVERIFY(writeFile(target + QStringLiteral(".tmp"), tmpBefore));

        DownloadTask task;
        task.setUrl(server.base() + QStringLiteral("/res/f.bin"));
        task.setFileSize(100);
        // The resume offset must match the size of the ".tmp" written above, since the expected
        // Range header is built from that size.
        task.setProcessSize(tmpBefore.size());
        task.setSaveDir(folder);
        // Connected before startTask() so that the first state change is counted too.
        QSignalSpy states(&task, &DownloadTask::signalStateChange);
        QVERIFY(task.startTask());
        QTRY_VERIFY_WITH_TIMEOUT(task.isFinished() && states.size() >= 2, kWaitMs);
        QCOMPARE(int(task.state()), state);
        // The wait accepts two or more changes; this exact check then catches a task that reports
        // its end twice.
        QCOMPARE(states.size(), 2);

        QCOMPARE(server.requests.size(), 1);
        const QByteArray range = server.requests.at(0).header("Range");
        // A fresh download sends a range as well, "bytes=0-", and a resume from 40 bytes sends
        // "bytes=40-".
        QCOMPARE(range, QByteArray("bytes=" + QByteArray::number(tmpBefore.size()) + '-'));
        if (state == Success) {
            QCOMPARE(readFile(target), kept);
            QVERIFY(!QFile::exists(target + QStringLiteral(".tmp")));
        } else {
            QVERIFY(!QFile::exists(target));
            QCOMPARE(readFile(target + QStringLiteral(".tmp")), kept);
            // Progress may lag behind the disk but not run ahead of it, or a resume from that
            // offset would leave a gap. After the cut body it may be at most 30.
            QVERIFY(task.processSize() <= kept.size());
        }
    }

    // Over TLS the stand-in's certificate is trusted only through the configured CA file.
    void httpsTrust_data()
    {
        QTest::addColumn<bool>("trustCa");
        QTest::addColumn<int>("state");
        QTest::newRow("CA configured") << true << int(Success);
        QTest::newRow("CA not configured") << false << int(Fail);
    }
    void httpsTrust()
    {
        QFETCH(bool, trustCa);
        QFETCH(int, state);
        CloudFixture cloud;
        QVERIFY2(cloud.start({QStringLiteral("--demo")}), qPrintable(cloud.error()));
        // Writes to the file AppSettings already reads, so the CA choice is in place before the
        // task starts.
        cloud.writeSettings(m_ini, kQuietTimeoutMs, trustCa);
        const QByteArray data = randomBytes(300 * 1024 + 7, 9);
        QDir().mkpath(cloud.dataDir() + QStringLiteral("/resDir"));
        QVERIFY(writeFile(cloud.dataDir() + QStringLiteral("/resDir/tls.bin"), data));

        const QString folder = freshFolder();
        DownloadTask task;
        task.setUrl(cloud.gatewayBase() + QStringLiteral("/resDir/tls.bin"));
        task.setFileSize(data.size());
        task.setSaveDir(folder);
        QVERIFY(task.startTask());
        QTRY_VERIFY_WITH_TIMEOUT(task.isFinished() && task.state() != Processing, kWaitMs);
        QCOMPARE(int(task.state()), state);
        // QFileInfo reports size 0 for a missing file too, so the untrusted case passes with an
        // empty ".tmp" or none, as long as no byte of the body was stored.
        if (state == Success)
            QCOMPARE(readFile(folder + QStringLiteral("/tls.bin")), data);
        else
            QCOMPARE(QFileInfo(folder + QStringLiteral("/tls.bin.tmp")).size(), qint64(0));
    }

    // The parts of one upload go on one kept connection; when the server closes it after an
    // answer, the next part goes on a fresh one. Only a 200 with the gateway's JSON counts as
    // an acknowledged part.
    void uploadParts_data()
    {
        QTest::addColumn<After>("afterPart");
        QTest::addColumn<QByteArray>("partAnswer"); // null: a success
        QTest::addColumn<qint64>("shrinkTo");       // the file is cut to this after the task took its size
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("partConnections");

        // A default-constructed QByteArray is null, which the handler in uploadParts() tells apart
        // from one that is merely empty and replaces with the success JSON.
        const QByteArray ok;
        QTest::newRow("kept connection") << After::Keep << ok << qint64(-1) << int(Success) << 1;
        // The file makes three parts, hence three connections. The merge request isn't counted.
        QTest::newRow("closed by the server after each part") << After::Close << ok << qint64(-1) << int(Success) << 3;
        QTest::newRow("204 with bytes") << After::Keep << head("HTTP/1.1 204 No Content") + "{\"code\":200}"
                                        << qint64(-1) << int(Fail) << 1;
        // The body is complete at its announced 12 bytes and reports success, so the status alone
        // must make the part fail.
        QTest::newRow("202 with the success JSON")
            << After::Keep << head("HTTP/1.1 202 Accepted", "Content-Length: 12\r\n") + "{\"code\":200}" << qint64(-1)
            << int(Fail) << 1;
        // The padding alone equals the limit and the JSON around it adds 21 bytes. Length and code
        // are both right, which leaves the size as the reason to fail.
        QTest::newRow("answer over 1 MiB")
            << After::Keep << okJson("{\"code\":200,\"pad\":\"" + QByteArray(UploaderTask::kMaxAnswer, 'p') + "\"}")
            << qint64(-1) << int(Fail) << 1;
        QTest::newRow("silent after the part") << After::Silent << QByteArray("") << qint64(-1) << int(Fail) << 1;
        // The part ends before its announced length: no whole request ever reaches the server.
        QTest::newRow("file cut short under the task") << After::Keep << ok << qint64(1000) << int(Fail) << 0;
    }
    void uploadParts()
    {
        QFETCH(After, afterPart);
        const After after = afterPart;
        QFETCH(QByteArray, partAnswer);
        QFETCH(qint64, shrinkTo);
        QFETCH(int, state);
        QFETCH(int, partConnections);

        int merges = 0;
        // The merge request gets a success in each row, so a failed upload can only stem from the
        // part answers. The handler counts merges by reference for the check further down.
        LoopbackHttp server([&](const LoopbackHttp::Request &r) {
            if (r.target.endsWith(UploaderTask::kMergePath)) {
                ++merges;
                return LoopbackHttp::Answer{okJson("{\"code\":200,\"data\":{\"id\":\"f9\",\"accLocation\":\"/x\"}}"),
                                            After::Close};
            }
            const QByteArray answer = partAnswer.isNull() ? okJson("{\"code\":200,\"data\":null}") : partAnswer;
            return LoopbackHttp::Answer{answer, afterPart};
        });
        QVERIFY(server.listen());
        AppSettings::writeIniValue(QLatin1String(CloudSettings::kGroup), QLatin1String(CloudSettings::kGatewayKey),
                                   server.base() + QStringLiteral("/gateway"));
        // A token with a line break must not add a header line of its own.
        PublicUtils::getInstance()->getUserInfo()->token = QStringLiteral("tok\r\nX-Injected: 1");

        // Two full parts and a short last one of 1234 bytes, so both part sizes are covered.
        const qint64 size = 2 * TransferRules::kPartSize + 1234;
        const QByteArray data = randomBytes(int(size), 5);
        const QString path = freshFolder() + QStringLiteral("/up.bin");
        QVERIFY(writeFile(path, data));
        UploaderTask task;
        task.setFilePath(path);
        task.setFolderId(QStringLiteral("7"));
        task.setUploadId(QStringLiteral("u1"));
        if (shrinkTo >= 0)
            QVERIFY(QFile::resize(path, shrinkTo));
        if (after == After::Silent)
            setTimeout(1000);
        QVERIFY(task.startTask());
        QTRY_VERIFY_WITH_TIMEOUT(task.isFinished() && (task.state() == Success || task.state() == Fail), kWaitMs);
        QCOMPARE(int(task.state()), state);
        // The merge must be asked for once after all parts are acknowledged, and not at all when a
        // part failed.
        QCOMPARE(merges, state == Success ? 1 : 0);

        QSet<int> connections;
        QByteArray sent;
        for (const LoopbackHttp::Request &r : server.requests) {
            QVERIFY2(!r.head.contains("\r\nX-Injected"), r.head.constData());
            if (!r.target.endsWith(UploaderTask::kPartPath))
                continue;
            connections << r.connection;
            // The file field of the multipart body, between its blank line and the next boundary.
            const QByteArray boundary = "--" + r.header("Content-Type").split('"').value(1);
            // Takes the first blank line of the body as the end of the file field's own headers,
            // which holds as long as that field comes first. The 4 skips the two line breaks.
            const int start = r.body.indexOf("\r\n\r\n") + 4;
            // Searching from start passes over the opening boundary, and the line break before the
            // closing one belongs to the multipart framing, not to the file.
            sent += r.body.mid(start, r.body.indexOf("\r\n" + boundary, start) - start);
        }
        QCOMPARE(connections.size(), partConnections);
        // Joining the parts in order of arrival must give back the file, which rules out gaps,
        // overlaps and a wrong order. In the failing rows the first part already goes
        // unacknowledged, so progress must still be 0.
        if (state == Success)
            QVERIFY(sent == data);
        else
            QCOMPARE(task.processSize(), qint64(0));
    }
};

// Creates a QCoreApplication, enough for the event loop behind the sockets and waits, so no
// display is needed.
QTEST_GUILESS_MAIN(TestTransferFaults)

#include "tst_transferfaults.moc"
