// Transfer throughput against lumora-cloud over HTTPS on loopback, beside curl in the same run:
// a 1 GiB download (DownloadTask vs curl -o) and a 200 MiB chunked upload (UploaderTask vs curl
// posting the same parts and the merge on one connection), best of 3 rounds each. Peak memory is
// the process's VmHWM, reset before each transfer, for a small and a large file: flat means the
// two are alike.
//
//     bench_transfer [--download-mib 1024] [--upload-mib 200]   (--download-mib 0: upload only)
//
// Big files live under /tmp and are removed at the end.

#include "cloud/DownloadTask.h"
#include "cloud/TransferRules.h"
#include "cloud/UploaderTask.h"
#include "core/AppSettings.h"
#include "core/CloudSettings.h"
#include "core/HeapTuning.h"
#include "core/PublicUtils.h"
#include "support/ProcMemory.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// Held as qint64 so that products such as downloadMiB * kMiB are worked out in 64 bits; 4096 MiB
// would already overflow an int.
constexpr qint64 kMiB = 1024 * 1024;
// Ten minutes in milliseconds, the limit for one of our transfers in runUntilEnd() and for one
// curl process in runCurl().
constexpr int kWaitMs = 600000;
constexpr int kRounds = 3;

// Fills the file block by block from a generator with a fixed seed, so equal sizes give equal
// bytes on every run and a smaller file is a prefix of a larger one. False means the file did not
// open or a write came up short; size 0 leaves an empty file and returns true.
bool writeRandom(const QString &path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QRandomGenerator gen(7);
    // Left uninitialized because fillRange() overwrites the whole block before any of it is
    // written.
    QByteArray block(4 * int(kMiB), Qt::Uninitialized);
    for (qint64 left = size; left > 0;) {
        // fillRange() counts 32-bit words, not bytes: a block of 4 MiB is 1048576 words.
        gen.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        // Cuts the last block to what is left: 10 MiB goes out as 4, 4 and 2 MiB.
        const qint64 n = qMin<qint64>(block.size(), left);
        if (f.write(block.constData(), n) != n)
            return false;
        left -= n;
    }
    return true;
}

// Hashes straight from the open file, so memory use does not grow with its size. The result is
// upper-case hex, or empty if the file does not open.
QByteArray md5Of(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(&f);
    return h.result().toHex().toUpper();
}

// Runs until the task reports one of the end states; returns the milliseconds taken.
template<typename Task>
qint64 runUntilEnd(Task *task, std::function<void()> start, int *endState)
{
    QEventLoop loop;
    QElapsedTimer timer;
    *endState = -1;
    // The generic lambda accepts whatever state enum the task type uses. With the loop as context
    // object, a signal emitted on another thread is queued into this one, and the connection ends
    // with the loop.
    QObject::connect(task, &Task::signalStateChange, &loop, [&](const QString &, auto state) {
        const int s = int(state);
        if (s == Success || s == Fail || s == Cancel) {
            *endState = s;
            loop.quit();
        }
    });
    // When the limit passes first, the loop quits with *endState still -1, which matches no end
    // state, so callers treat it as a failure.
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    timer.start();
    start();
    loop.exec();
    return timer.elapsed();
}

struct Cloud
{
    QProcess process;
    // 0 stands for "not announced yet"; startCloud() keeps reading output while it is 0.
    int port = 0;
    QString caFile;
    QString root() const { return QStringLiteral("https://127.0.0.1:%1").arg(port); }
    QString gateway() const { return root() + QStringLiteral("/gateway"); }
};

// Starts the server from this program's own directory with port argument 0 and learns the real
// port and the CA file from its standard output. True only when both are known.
bool startCloud(Cloud *cloud, const QString &dataDir)
{
    cloud->process.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/lumora-cloud"));
    cloud->process.setArguments({QStringLiteral("--data"), dataDir, QStringLiteral("--port"), QStringLiteral("0"),
                                 QStringLiteral("--demo")});
    // The loop below parses standard output alone; standard error is kept in a log inside the data
    // directory.
    cloud->process.setStandardErrorFile(dataDir + QStringLiteral("/cloud.log"));
    cloud->process.start();
    if (!cloud->process.waitForStarted())
        return false;
    QElapsedTimer t;
    t.start();
    // Waits in slices of at most a second, so the 15 second limit is looked at again even when the
    // server stays quiet.
    while (t.elapsed() < 15000 && cloud->port == 0) {
        if (!cloud->process.canReadLine() && !cloud->process.waitForReadyRead(1000))
            continue;
        // canReadLine() is true only for a complete line, so an announcement that has arrived in
        // halves is not parsed early.
        while (cloud->process.canReadLine()) {
            const QString line = QString::fromUtf8(cloud->process.readLine()).trimmed();
            if (line.startsWith(QLatin1String("CA ")))
                cloud->caFile = line.mid(3);
            // Takes what follows the last colon: a line ending in ":40123" gives 40123. Text that
            // is no number gives 0, and the wait goes on.
            if (line.startsWith(QLatin1String("LISTENING ")))
                cloud->port = line.section(QLatin1Char(':'), -1).toInt();
        }
    }
    // The loop stops on the port, so the CA line has to arrive before the LISTENING line or in the
    // same batch of output.
    return cloud->port > 0 && !cloud->caFile.isEmpty();
}

// Sends one JSON request and blocks in a local event loop until the reply has finished. A reply
// that is not a JSON object comes back as an empty object, so lookups in it yield empty strings.
QJsonObject post(const Cloud &cloud, const QString &path, const QJsonObject &body, const QString &token)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(cloud.gateway() + path));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // Adds the server's CA to the default ones for this request only; the default configuration
    // itself stays unchanged.
    ssl.addCaCertificates(QSslCertificate::fromPath(cloud.caFile));
    request.setSslConfiguration(ssl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("device_type", "client");
    // The login goes out before there is a token, so it carries no access_token header.
    if (!token.isEmpty())
        request.setRawHeader("access_token", token.toLatin1());
    QNetworkReply *reply = manager.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QJsonObject out = QJsonDocument::fromJson(reply->readAll()).object();
    // The manager is the reply's parent and a local, so the reply is freed with it at the latest
    // when this function returns.
    reply->deleteLater();
    return out;
}

// Dirty pages of the previous run are written out first, so that no transfer pays for the
// write-back of the one before it.
void settleDisk()
{
    ::sync();
}

// Times one curl process from launch to exit; the disk sync comes before the clock starts. *ok
// needs an exit within the limit, no crash and exit code 0. The time is returned even after a
// failure, so callers have to look at *ok.
qint64 runCurl(const QStringList &args, bool *ok)
{
    settleDisk();
    QProcess curl;
    QElapsedTimer t;
    t.start();
    curl.start(QStringLiteral("curl"), args);
    *ok = curl.waitForFinished(kWaitMs) && curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
    if (!*ok)
        std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
    return t.elapsed();
}

// Counts in MiB per second: 1073741824 bytes in 2000 ms are 1024 / 2 = 512.0. A time of 0 or less,
// such as the -1 of a side without a good round, gives 0.0.
double mbps(qint64 bytes, qint64 ms)
{
    return ms > 0 ? double(bytes) / double(kMiB) / (double(ms) / 1000.0) : 0.0;
}

} // namespace

// The order matters: the server has to run before the settings can name its address, the settings
// come before the tasks that use them, and the login supplies the token for both sides. A failed
// setup or a failed transfer of ours ends with 1; a failed curl run only shows in the output.
int main(int argc, char **argv)
{
    keepLargeBuffersOutOfHeap(); // as the desktop does at start
    QCoreApplication app(argc, argv);
    qint64 downloadMiB = 1024;
    qint64 uploadMiB = 200;
    const QStringList args = app.arguments();
    // Stops one short of the end because each option needs a value after it; an option in last
    // place is ignored. Text that is no number reads as 0, which for --download-mib skips the
    // download.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--download-mib"))
            downloadMiB = args[i + 1].toLongLong();
        if (args[i] == QLatin1String("--upload-mib"))
            uploadMiB = args[i + 1].toLongLong();
    }

    // Declared before the Cloud and so destroyed after it: on an early return the server process
    // is ended by its QProcess before the directory is deleted.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/lumora-bench-XXXXXX"));
    const QString dataDir = work.filePath(QStringLiteral("cloud"));
    // Source files written to resDir are fetched below as gateway + "/resDir/" + name.
    QDir().mkpath(dataDir + QStringLiteral("/resDir"));
    Cloud cloud;
    if (!startCloud(&cloud, dataDir)) {
        std::fprintf(stderr, "lumora-cloud did not start\n");
        return 1;
    }
    const QString ini = work.filePath(QStringLiteral("Lumora2.ini"));
    {
        // The inner scope ends the QSettings object, which writes the file out before AppSettings
        // is pointed at it.
        QSettings s(ini, QSettings::IniFormat);
        s.setValue(QStringLiteral("Cloud/gatewayBase"), cloud.gateway());
        s.setValue(QStringLiteral("Cloud/caFile"), cloud.caFile);
        s.setValue(QStringLiteral("Cloud/transferTimeoutMs"), 120000);
        s.setValue(QStringLiteral("Setting/dataRoot"), work.filePath(QStringLiteral("root")));
    }
    AppSettings::setSettingsFilePath(ini);
    // The answer carries the token at data.app_token and the user's id at data.user.uuid.
    const QJsonObject login = post(cloud, QStringLiteral("/user/user/login"),
                                   {{"username", "13800000000"}, {"password", "demo1234"}, {"platformCode", 201}}, {});
    const QString token = login.value("data").toObject().value("app_token").toString();
    const QString uuid = login.value("data").toObject().value("user").toObject().value("uuid").toString();
    PublicUtils::getInstance()->setUserInfo(token, uuid, QStringLiteral("bench"), QStringLiteral("13800000000"), {}, {},
                                            {}, {}, {}, false);
    std::printf("lumora-cloud on %s\n", qPrintable(cloud.root()));

    if (downloadMiB > 0) { // --download-mib 0 times the upload alone
        // --- download ---------------------------------------------------------------------------
        std::printf("\nDownload over HTTPS (best of 3 runs each); RSS before: %lld KiB\n", procStatusKiB("VmRSS:"));
        // Downloads one file into an emptied folder and returns the saved path, or an empty string
        // for any end other than Success, the time limit included. Time and peak memory go out
        // through the pointers in either case.
        auto download = [&](const QString &name, qint64 size, qint64 *ms, qint64 *peak) {
            const QString out = work.filePath(QStringLiteral("ours"));
            QDir(out).removeRecursively();
            DownloadTask task;
            task.setUrl(cloud.gateway() + QStringLiteral("/resDir/") + name);
            task.setFileSize(size);
            task.setSaveDir(out);
            settleDisk();
            // Reset directly before the start, so the high-water mark read afterwards belongs to
            // this transfer and not to an earlier one.
            resetPeakMemory();
            int end = -1;
            *ms = runUntilEnd(&task, [&] { task.startTask(); }, &end);
            *peak = procStatusKiB("VmHWM:");
            // The task is a local and is destroyed on return, so its work has to be over by then.
            task.wait();
            return end == Success ? task.fullPath() : QString();
        };
        const qint64 smallDownload = 64 * kMiB;
        const qint64 bigDownload = downloadMiB * kMiB;
        if (!writeRandom(dataDir + QStringLiteral("/resDir/small.bin"), smallDownload)
            || !writeRandom(dataDir + QStringLiteral("/resDir/big.bin"), bigDownload)) {
            std::fprintf(stderr, "cannot write the source files\n");
            return 1;
        }
        qint64 ms = 0, smallPeak = 0, bigPeak = 0;
        // Only the peak of the small file is used; its time is overwritten by the rounds below.
        if (download(QStringLiteral("small.bin"), smallDownload, &ms, &smallPeak).isEmpty()) {
            std::fprintf(stderr, "small download failed\n");
            return 1;
        }
        qint64 oursBest = -1, curlBest = -1;
        QString oursPath;
        // curl and DownloadTask take turns, so a change in the machine's load touches both, and
        // the smallest time of each is kept.
        for (int round = 0; round < kRounds; ++round) {
            bool ok = false;
            const qint64 c = runCurl({"-sS", "--cacert", cloud.caFile, "-o", work.filePath("curl.bin"),
                                      cloud.gateway() + "/resDir/big.bin"}, &ok);
            // A failed curl round is left out. If none succeeds, curlBest stays -1.
            if (ok && (curlBest < 0 || c < curlBest))
                curlBest = c;
            // Removed outside the timed part, so each round writes a new file instead of
            // truncating an old one.
            QFile::remove(work.filePath("curl.bin"));
            qint64 peak = 0;
            oursPath = download(QStringLiteral("big.bin"), bigDownload, &ms, &peak);
            if (oursPath.isEmpty()) {
                std::fprintf(stderr, "download failed\n");
                return 1;
            }
            // Time keeps the best round, memory the worst.
            bigPeak = qMax(bigPeak, peak);
            if (oursBest < 0 || ms < oursBest)
                oursBest = ms;
        }
        // Compares the last round's file, the only one left, since download() empties the folder
        // each time.
        const bool same = md5Of(oursPath) == md5Of(dataDir + QStringLiteral("/resDir/big.bin"));
        QDir(work.filePath(QStringLiteral("ours"))).removeRecursively();
        std::printf("  DownloadTask %6lld MiB: %8.1f MB/s  (%lld ms, MD5 %s)\n", downloadMiB, mbps(bigDownload, oursBest),
                    oursBest, same ? "equal" : "DIFFERS");
        std::printf("  curl         %6lld MiB: %8.1f MB/s  (%lld ms)\n", downloadMiB, mbps(bigDownload, curlBest), curlBest);
        // Times are divided the other way round from speeds: 2000 ms for curl and 1600 ms for ours
        // give 1.25x, so above 1 ours is faster. The qMax() keeps a time of 0 out of the divisor.
        std::printf("  ratio ours/curl: %.2fx (target >= 1.00x)\n", double(curlBest) / double(qMax<qint64>(1, oursBest)));
        std::printf("  peak RSS: %lld KiB for 64 MiB, %lld KiB for %lld MiB\n", smallPeak, bigPeak, downloadMiB);
        // Frees the disk space before the upload part writes its own large files.
        QFile::remove(dataDir + QStringLiteral("/resDir/big.bin"));
        QFile::remove(dataDir + QStringLiteral("/resDir/small.bin"));

    }

    // --- upload -----------------------------------------------------------------------------
    std::printf("\nChunked upload over HTTPS, parts of %lld bytes (best of 3 runs each); RSS before: %lld KiB\n", TransferRules::kPartSize,
                procStatusKiB("VmRSS:"));
    // Uploads one file and returns the milliseconds taken, or -1 for any end other than Success,
    // the time limit included.
    auto upload = [&](const QString &path, qint64 *peak) {
        UploaderTask task;
        task.setFilePath(path);
        // Folder "0" and login flag 6 also stand in the merge body that curl sends.
        task.setFolderId(QStringLiteral("0"));
        task.setLoginFlag(6);
        settleDisk();
        resetPeakMemory();
        int end = -1;
        const qint64 t = runUntilEnd(&task, [&] { task.startNewTask(); }, &end);
        *peak = procStatusKiB("VmHWM:");
        task.wait();
        return end == Success ? t : -1;
    };
    const QString smallUp = work.filePath(QStringLiteral("small-up.bin"));
    const QString bigUp = work.filePath(QStringLiteral("big-up.bin"));
    const qint64 bigUpload = uploadMiB * kMiB;
    if (!writeRandom(smallUp, 20 * kMiB) || !writeRandom(bigUp, bigUpload))
        return 1;
    qint64 upSmallPeak = 0, upBigPeak = 0;
    if (upload(smallUp, &upSmallPeak) < 0) {
        std::fprintf(stderr, "small upload failed\n");
        return 1;
    }
    // curl: the same parts, fields and headers, then the merge, all on one connection.
    const QString curlName = QStringLiteral("curl-up.bin");
    // A copy with the same bytes, so curl's side hashes as much data as ours but from a file of
    // its own.
    const QString curlCopy = work.filePath(curlName);
    QFile::copy(bigUp, curlCopy);
    const qint64 parts = TransferRules::partCount(bigUpload);
    {
        // The parts are cut before any clock runs, so curl's time holds no splitting. The last
        // read returns only what remains, which makes the last part the short one.
        QFile source(curlCopy);
        source.open(QIODevice::ReadOnly);
        for (qint64 n = 1; n <= parts; ++n) {
            QFile part(work.filePath(QStringLiteral("part%1").arg(n)));
            part.open(QIODevice::WriteOnly);
            part.write(source.read(TransferRules::kPartSize));
        }
    }
    // Does the whole upload on curl's side and returns the MD5 pass and id request plus the curl
    // process. *merged tells whether the server confirmed the merge.
    auto curlUpload = [&](bool *merged) {
        // The MD5 pass is part of any client's upload (the merge names the file by it): time it
        // for curl's side too, with the request for the upload id.
        QElapsedTimer md5Timer;
        md5Timer.start();
        const QString md5 = QString::fromLatin1(md5Of(curlCopy));
        // The upload id is asked for on both sides: UploaderTask's time holds its request too.
        const QString uploadId = post(cloud, QStringLiteral("/basic/oss/init/uploadId/oss"),
                                      {{"fileName", curlName}, {"md5", md5}}, token).value("data").toString();
        // Taken here, so neither building the arguments nor the disk sync in runCurl() counts.
        const qint64 md5Ms = md5Timer.elapsed();
        QStringList curlArgs;
        // One multipart request per part, all given to a single curl process so that the
        // connection can be reused. "--next" starts a fresh set of options, which is why the
        // headers and the CA file are repeated each time.
        for (qint64 n = 1; n <= parts; ++n) {
            if (n > 1)
                curlArgs << "--next";
            // The empty "Expect:" stops curl from sending "Expect: 100-continue" and waiting for
            // the answer before a body.
            curlArgs << "-sS" << "-o" << "/dev/null" << "--cacert" << cloud.caFile << "-H" << "device_type: client"
                     << "-H" << "access_token: " + token << "-H" << "Expect:"
                     << "-F" << "file=@" + work.filePath(QStringLiteral("part%1").arg(n))
                            + ";filename=image.png;type=application/octet-stream"
                     << "-F" << QStringLiteral("part=%1").arg(n) << "-F" << "uploadId=" + uploadId
                     << "-F" << "fileName=" + curlName << cloud.gateway() + "/basic/oss/continue/upload/oss";
        }
        // JSON numbers are doubles in Qt; a byte count stays exact up to 2^53.
        const QByteArray mergeBody = QJsonDocument(QJsonObject{{"name", curlName}, {"uniqueIdentifier", md5},
                                                               {"parentId", "0"}, {"loginFlag", 6},
                                                               {"refProjectId", "1"}, {"size", double(bigUpload)},
                                                               {"uploadId", uploadId}})
                                         .toJson(QJsonDocument::Compact);
        // Without this, a reply left by the previous round could pass for the answer to a merge
        // that failed.
        QFile::remove(work.filePath("merge.json"));
        curlArgs << "--next" << "-sS" << "-o" << work.filePath("merge.json") << "--cacert" << cloud.caFile
                 << "-H" << "device_type: client" << "-H" << "access_token: " + token
                 << "-H" << "Content-Type: application/json" << "--data-binary" << QString::fromUtf8(mergeBody)
                 << cloud.gateway() + "/basic/oss/merge/oss";
        bool ok = false;
        const qint64 ms = runCurl(curlArgs, &ok) + md5Ms;
        // curl exits with 0 on an HTTP error too, as --fail is not given, so success is read from
        // the "code" in the reply.
        QFile mergeReply(work.filePath("merge.json"));
        mergeReply.open(QIODevice::ReadOnly);
        *merged = ok && QJsonDocument::fromJson(mergeReply.readAll()).object().value("code").toInt() == 200;
        return ms;
    };

    // Best of kRounds rounds each, taken in turn, as the machine's load comes and goes.
    qint64 oursUp = -1, curlUp = -1;
    // One round without a confirmed merge is enough to mark curl's result line as FAILED.
    bool curlOk = true;
    for (int round = 0; round < kRounds; ++round) {
        bool merged = false;
        const qint64 c = curlUpload(&merged);
        curlOk = curlOk && merged;
        if (curlUp < 0 || c < curlUp)
            curlUp = c;
        qint64 peak = 0;
        const qint64 t = upload(bigUp, &peak);
        if (t < 0) {
            std::fprintf(stderr, "upload failed\n");
            return 1;
        }
        upBigPeak = qMax(upBigPeak, peak);
        if (oursUp < 0 || t < oursUp)
            oursUp = t;
    }
    const bool curlMerged = curlOk;
    std::printf("  UploaderTask %6lld MiB: %8.1f MB/s  (%lld ms, with the MD5 pass and the merge)\n", uploadMiB,
                mbps(bigUpload, oursUp), oursUp);
    std::printf("  curl         %6lld MiB: %8.1f MB/s  (%lld ms, MD5 pass, upload id, parts and merge; %s)\n", uploadMiB,
                mbps(bigUpload, curlUp), curlUp, curlOk && curlMerged ? "merged" : "FAILED");
    std::printf("  ratio ours/curl: %.2fx (target >= 0.95x)\n", double(curlUp) / double(qMax<qint64>(1, oursUp)));
    std::printf("  peak RSS: %lld KiB for 20 MiB, %lld KiB for %lld MiB\n", upSmallPeak, upBigPeak, uploadMiB);

    // Ends the server while its data directory still exists; the directory goes when main()
    // returns.
    cloud.process.terminate();
    cloud.process.waitForFinished(5000);
    return 0;
}
