/*
 * Uploads one file in parts and then asks the gateway to merge them. The work is a chain of short
 * thread runs: one for the file's MD5, one for each part and, after a cancel, one for clean-up;
 * the upload id is requested between them in the owner's thread. Each time a run ends,
 * onThreadFinished, back in the owner's thread, looks at m_runKind, m_state and the marks left
 * behind and starts the next step or reports. m_state is atomic because pause and cancel change it
 * while the worker runs, so the worker moves it on from Processing alone.
 */
#include "cloud/UploaderTask.h"

#include "cloud/TransferRequest.h"
#include "cloud/CurlTransfer.h"
#include "cloud/TransferRules.h"
#include "cloud/UploadTaskInfo.h"
#include "core/ApiReply.h"
#include "core/CloudSettings.h"
#include "core/FileUtils.h"
#include "core/PublicUtils.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QUrl>

namespace {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Runs once during static initialisation; the names let these types travel through queued
// connections.
const int kMetaTypes = [] {
    qRegisterMetaType<QNetworkReply::NetworkError>("QNetworkReply::NetworkError");
    qRegisterMetaType<QNetworkReply *>("QNetworkReply*");
    return 0;
}();

QHttpPart textField(const QByteArray &name, const QByteArray &value)
{
    QHttpPart part;
    part.setRawHeader("Content-Disposition", "form-data; name=\"" + name + "\"");
    part.setBody(value);
    return part;
}

// The form of one part, laid out byte for byte as QHttpMultiPart does: the part's bytes are
// streamed from the file between a prefix and a suffix, so neither memory nor a temporary file
// holds them.
struct PartForm
{
    QByteArray boundary;
    QByteArray prefix;
    QByteArray suffix;

    PartForm()
    {
        // 24 random bytes, 32 characters in Base64: the boundary form QHttpMultiPart uses
        quint32 random[6];
        QRandomGenerator::global()->fillRange(random);
        boundary = "boundary_.oOo._" + QByteArray(reinterpret_cast<const char *>(random), int(sizeof(random))).toBase64();
    }

    // Each header line already ends with a line break, so the one added here makes the blank line
    // that separates headers from content.
    QByteArray fieldHead(const QByteArray &headers) const { return "--" + boundary + "\r\n" + headers + "\r\n"; }

    void addText(const QByteArray &name, const QByteArray &value)
    {
        // Text fields gather in the suffix, so they follow the file's bytes in the body. The
        // closing line break belongs to the delimiter that comes next.
        suffix += fieldHead("Content-Disposition: form-data; name=\"" + name + "\"\r\n") + value + "\r\n";
    }

    // The boundary is quoted because Base64 may contain a slash, which a bare parameter value must
    // not.
    QByteArray contentType() const { return "multipart/form-data; boundary=\"" + boundary + '"'; }
};

} // namespace

UploaderTask::UploaderTask(QObject *parent)
    : QThread(parent)
{
    Q_UNUSED(kMetaTypes)
    connect(this, &QThread::started, this, &UploaderTask::onThreadStarted);
    // finished is emitted by the worker thread, but the task lives in its owner's thread, so this
    // slot is queued there and may start the thread again.
    connect(this, &QThread::finished, this, &UploaderTask::onThreadFinished);
}

UploaderTask::~UploaderTask()
{
    quit();
    wait();
    // The upload-id request belongs to the owner's thread, not to a run, so waiting for the thread
    // does not free it.
    delete m_initHolder;
}

void UploaderTask::setFilePath(const QString &path)
{
    m_filePath = path;
    m_taskId = m_filePath + m_folderId;
    const QFileInfo fi(path);
    m_fileName = fi.fileName();
    m_fileSize = fi.size();
    // The sum belongs to the previous path; left in place, it would go out with the new file's
    // name.
    setMd5(QString());
}

QString UploaderTask::md5() const
{
    // The worker writes the sum while the owner's thread may read it, and a QString is not atomic.
    QMutexLocker lock(&m_md5Lock);
    return m_md5;
}

void UploaderTask::setMd5(const QString &md5)
{
    QMutexLocker lock(&m_md5Lock);
    m_md5 = md5;
}

void UploaderTask::setFolderId(const QString &id)
{
    m_folderId = id;
    m_taskId = m_filePath + m_folderId;
}

void UploaderTask::setReceiver(QObject *receiver)
{
    static const char *const kWindow = "CloudDiskWindow";
    if (m_receiver && m_receiver->objectName() == QLatin1String(kWindow)) {
        disconnect(this, SIGNAL(signalTaskChange(QString, qlonglong, QString, QString, bool, QString)),
                   m_receiver.data(), SLOT(updateUploadState(QString, qlonglong, QString, QString, bool, QString)));
    }
    m_receiver = receiver;
    // Connected by name, as the receiver is known here just as a QObject. The signatures must
    // match the window's slot exactly, or the connection fails at run time.
    if (m_receiver && m_receiver->objectName() == QLatin1String(kWindow)) {
        connect(this, SIGNAL(signalTaskChange(QString, qlonglong, QString, QString, bool, QString)),
                m_receiver.data(), SLOT(updateUploadState(QString, qlonglong, QString, QString, bool, QString)),
                Qt::DirectConnection);
    }
}

QString UploaderTask::speedText() const
{
    return QStringLiteral("%1/s").arg(FileUtils::formatSize(m_speed.load()));
}

void UploaderTask::reportPair(bool progress)
{
    Q_EMIT signalTaskChange(m_taskId, m_processSize.load(), stateText(), speedText(), progress, m_folderId);
    // Comes second because UploaderHelper may drop the task on this signal.
    Q_EMIT signalStateChange(m_taskId, m_state.load());
}

bool UploaderTask::failIfProcessing()
{
    int expected = Processing;
    // Changes nothing if the task was paused or cancelled meanwhile, so a request that broke
    // because of that does not show as a failure.
    return m_state.compare_exchange_strong(expected, Fail);
}

void UploaderTask::captureStart()
{
    m_token = PublicUtils::getInstance()->getUserInfo()->getToken();
    m_gateway = CloudSettings::gatewayBase();
}

void UploaderTask::startRun(RunKind kind)
{
    // Set before start() and left alone while the thread runs: run chooses its work by it, and
    // onThreadFinished uses it to tell which run has ended.
    m_runKind = kind;
    start();
}

bool UploaderTask::startNewTask()
{
    if (isRunning() || m_initHolder)
        return true;
    captureStart();
    m_uploadId.clear();
    m_state = Processing;
    reportPair(false);
    initUploadId();
    return true;
}

bool UploaderTask::startTask()
{
    // Already on its way: a second start must not ask for a second upload id.
    if (m_state.load() == Processing && (isRunning() || m_initHolder))
        return true;
    // Both states are final; a start request is accepted but has no effect.
    if (m_state.load() == Cancel || m_state.load() == Success)
        return true;
    captureStart();
    m_state = Processing;
    reportPair(false);
    if (m_initHolder)
        return true; // the upload-id reply carries on now that the state is processing again
    if (isRunning()) {
        // A paused run is still ending: go on once it has.
        m_restartPending = true;
        return true;
    }
    continueUpload();
    return true;
}

void UploaderTask::continueUpload()
{
    // Picks the first step still missing. A new task comes through here with an MD5 but no id and
    // asks for the id; a restored one has an id but no MD5 and hashes the file first, then goes
    // straight to its parts.
    if (md5().isEmpty())
        startRun(RunKind::Md5); // a restored task: the merge names the file by it
    else if (m_uploadId.isEmpty())
        initUploadId();
    else
        startRun(RunKind::Part);
}

bool UploaderTask::pauseTask()
{
    // The old state tells who reports. If a run is active, onThreadFinished reports once it has
    // ended; a task that was already stopped is not reported again.
    const int previous = m_state.exchange(Stop);
    m_restartPending = false;
    requestInterruption();
    quit();
    // A task waiting for its upload id has no run that would report the pause.
    if (previous == Wait || previous == Fail || (previous == Processing && !isRunning()))
        reportPair(false);
    return true;
}

bool UploaderTask::cancelTask()
{
    const int previous = m_state.exchange(Cancel);
    // A finished or already cancelled task gets its state back, since there is nothing left to
    // cancel.
    if (previous == Cancel || previous == Success) {
        m_state = previous;
        return true;
    }
    m_restartPending = false;
    // If a run is still active, this mark makes onThreadFinished start the clean-up after it; a
    // thread cannot be started twice at once.
    m_cleanupMark = true;
    requestInterruption();
    quit();
    if (!isRunning()) {
        // A restored task that was never started has neither token nor gateway address, and the
        // clean-up request needs both.
        if (m_token.isEmpty())
            captureStart();
        startRun(RunKind::Cleanup);
    }
    return true;
}

bool UploaderTask::resetToWait()
{
    m_state = Wait;
    reportPair(false);
    return true;
}

void UploaderTask::initUploadId()
{
    const QString sum = md5();
    // The gateway is asked with the file's sum, so the MD5 run goes first; when it ends,
    // continueUpload comes back here.
    if (sum.isEmpty()) {
        startRun(RunKind::Md5);
        return;
    }
    // While this is set, a request is on its way although no thread runs; startNewTask and
    // startTask check it to avoid asking twice.
    m_initHolder = new UploadTaskInfo;
    connect(&m_initHolder->http(), &HttpHelper::signalNetworkReply, this, &UploaderTask::onNetworkReplyResponse,
            Qt::DirectConnection);
    m_initHolder->http().postApi(QLatin1String(kInitPath), QJsonObject{{"fileName", m_fileName}, {"md5", sum}},
                               m_token);
}

QNetworkRequest UploaderTask::multipartRequest(const char *path) const
{
    QNetworkRequest request = transferRequest(m_gateway + QLatin1String(path));
    request.setRawHeader("device_type", "client");
    // Sent also when empty, as the gateway expects it on every multipart call.
    QByteArray token = m_token.toLatin1();
    // A null value would make Qt leave the header out; an empty one keeps it.
    if (token.isNull())
        token = QByteArray("");
    request.setRawHeader("access_token", HttpHelper::headerValue(token));
    return request;
}

void UploaderTask::dropPartLink()
{
    m_partLink.close();
}

void UploaderTask::run()
{
    // Each part is a run of its own, so the connection is held by the task and passed from one
    // part run to the next. The other kinds of run do not use it.
    if (m_runKind != RunKind::Part)
        dropPartLink();
    if (m_runKind == RunKind::Md5) {
        setMd5(FileUtils::getFileMd5(m_filePath));
        return;
    }
    if (m_runKind == RunKind::Cleanup) {
        cleanupRun();
        return;
    }
    partRun();
}

void UploaderTask::partRun()
{
    m_nextPart = false;
    // Start of the time measured for this part's speed.
    m_lastTick = nowMs();
    auto *holder = new UploadTaskInfo;
    m_holder = holder;

    const qint64 processed = m_processSize.load();
    // The first test matters for an empty file: 0 >= 0 would otherwise go to the merge before its
    // single part was sent.
    if (m_fileSize > 0 && processed >= m_fileSize) {
        // Every part is acknowledged already (a failed merge): ask for the merge again.
        sendMerge();
    } else {
        m_partCounted = TransferRules::partLength(m_fileSize, processed);
        // A pause or cancel can arrive between start() and this line. Returning before exec() is
        // enough, since onThreadFinished then sees the state and reports.
        if (!QFileInfo(m_filePath).isReadable() || m_state.load() != Processing) {
            delete holder;
            m_holder = nullptr;
            dropPartLink();
            failIfProcessing();
            return;
        }
        const QString mime = QMimeDatabase().mimeTypeForFile(m_fileName, QMimeDatabase::MatchExtension).name();
        PartForm form;
        CurlTransfer::Body body;
        // The file field carries a fixed name; the real file name goes in the fileName text field
        // below.
        body.prefix = form.fieldHead(QByteArray("Content-Disposition: form-data; name=\"file\"; filename=\"")
                                     + kPartFileName + "\"\r\nContent-Type: " + mime.toLatin1() + "\r\n");
        body.filePath = m_filePath;
        // The acknowledged size is also the read position, so a resumed upload goes on at the
        // first byte the gateway has not confirmed.
        body.fileOffset = processed;
        body.fileLength = m_partCounted;
        form.suffix = "\r\n"; // ends the file field; the text fields follow
        form.addText("part", QByteArray::number(TransferRules::partNumber(processed)));
        form.addText("uploadId", m_uploadId.toUtf8());
        form.addText("fileName", m_fileName.toUtf8());
        // Two dashes after the boundary mark the end of the whole form.
        body.suffix = form.suffix + "--" + form.boundary + "--\r\n";
        // Sent also when empty, as the gateway expects it on every multipart call.
        const CurlTransfer::Headers headers{{"device_type", "client"},
                                             {"access_token", m_token.toLatin1()},
                                             {"Content-Type", form.contentType()},
                                             {"MIME-Version", "1.0"}};
        holder->transfer = new CurlTransfer(holder);
        // Direct, so the pieces are gathered in this worker thread, where the holder was made and
        // will be deleted.
        connect(holder->transfer, &CurlTransfer::readyRead, this, [this] {
            CurlTransfer *transfer = m_holder ? m_holder->transfer : nullptr;
            if (!transfer)
                return;
            const QByteArray piece = transfer->piece();
            if (m_holder->answer.size() + piece.size() > kMaxAnswer)
                transfer->refuse(); // no answer of the gateway is this large
            else
                m_holder->answer.append(piece);
        }, Qt::DirectConnection);
        connect(holder->transfer, &CurlTransfer::finished, this, &UploaderTask::onFinished, Qt::DirectConnection);
        holder->transfer->send("POST", QUrl(m_gateway + QLatin1String(kPartPath)), headers, body, &m_partLink);
    }
    // Serves the part and then the merge, which onFinished sends from inside this same loop. If
    // pause or cancel has already called quit(), exec() returns at once.
    exec();

    if (m_holder) {
        if (m_holder->hasHttp())
            disconnect(&m_holder->http(), nullptr, this, nullptr);
        if (m_holder->reply) {
            m_holder->reply->disconnect(this);
            m_holder->reply->abort();
        }
        if (m_holder->transfer) {
            // Disconnected before abort(), so that an aborted transfer cannot reach onFinished and
            // be taken for a failed part.
            m_holder->transfer->disconnect(this);
            m_holder->transfer->abort();
        }
        delete m_holder;
        m_holder = nullptr;
    }
    // Kept only while a next part follows; a paused, failed or finished task holds no connection.
    if (!m_nextPart.load() || m_state.load() != Processing)
        dropPartLink();
}

void UploaderTask::cleanupRun()
{
    // The gateway identifies the upload by this sum; a task cancelled before its MD5 run, such as
    // a restored one, has to compute it here.
    if (md5().isEmpty())
        setMd5(FileUtils::getFileMd5(m_filePath));
    const QString sum = md5();
    auto *holder = new UploadTaskInfo;
    m_holder = holder;
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    form->append(textField("filename", m_fileName.toUtf8()));
    form->append(textField("identifier", sum.toLatin1()));
    holder->reply = holder->manager().post(multipartRequest(kCleanupPath), form);
    form->setParent(holder->reply);
    // Success and error alike just end the loop: onThreadFinished reports Cancel whatever the
    // gateway answered.
    connect(holder->reply, &QNetworkReply::finished, this, &UploaderTask::onFinished, Qt::DirectConnection);
    connect(holder->reply, &QNetworkReply::errorOccurred, this, &UploaderTask::onError, Qt::DirectConnection);
    // The cancel that asked for this run also quit the loop of the thread; start it afresh.
    exec();
    if (holder->reply) {
        holder->reply->disconnect(this);
        holder->reply->abort();
    }
    delete holder;
    m_holder = nullptr;
    m_cleanupMark = false;
}

void UploaderTask::sendMerge()
{
    // Called in the worker with m_holder set; the helper is made there on first use, and its
    // answer needs the loop in partRun to arrive.
    connect(&m_holder->http(), &HttpHelper::signalNetworkReply, this, &UploaderTask::onNetworkReplyResponse,
            Qt::DirectConnection);
    m_holder->http().postApi(QLatin1String(kMergePath),
                           QJsonObject{{"name", m_fileName},
                                       {"uniqueIdentifier", md5()},
                                       {"parentId", m_folderId},
                                       {"loginFlag", m_loginFlag},
                                       {"refProjectId", QStringLiteral("1")},
                                       {"size", double(m_fileSize)},
                                       {"uploadId", m_uploadId}},
                           m_token);
}

void UploaderTask::onProgress(qlonglong bytesSent, qlonglong bytesTotal)
{
    Q_UNUSED(bytesSent)
    Q_UNUSED(bytesTotal)
}

void UploaderTask::onError(QNetworkReply::NetworkError error)
{
    Q_UNUSED(error)
    if (m_runKind == RunKind::Part)
        failIfProcessing();
    quit();
}

void UploaderTask::onFinished()
{
    if (m_runKind == RunKind::Cleanup) {
        quit();
        return;
    }
    CurlTransfer *reply = m_holder ? m_holder->transfer : nullptr;
    if (!reply) {
        failIfProcessing();
        quit();
        return;
    }
    // Only a 200 carries the gateway's answer: a 204 has no body, a 206 or 202 is none of its.
    const bool transportOk = reply->error() == CurlTransfer::NoError && reply->statusCode() == 200;
    const ApiReply api = transportOk ? ApiReply::parse(m_holder->answer) : ApiReply();
    // All of these must hold before the part counts. Otherwise m_processSize stays as it was, and
    // a later start sends the same part again.
    if (!transportOk || !api.isObject() || !api.isSuccess()) {
        failIfProcessing();
        quit();
        return;
    }
    // The gateway has the part, also when the task was paused meanwhile.
    m_processSize += m_partCounted;
    const qint64 now = nowMs();
    m_speed = TransferRules::speed(m_partCounted, now - m_lastTick);
    m_lastTick = now;
    // If a file of 25 bytes went in parts of 10, 10 and 5, the size after each would be 10, 20 and
    // 25: the first two ask for a next part, the third goes on to the merge.
    if (m_processSize.load() < m_fileSize) {
        m_nextPart = true;
        quit();
        return;
    }
    // Paused or cancelled just as the last part arrived. The size is already complete, so a later
    // start finds that in partRun and sends just the merge.
    if (m_state.load() != Processing) {
        quit();
        return;
    }
    sendMerge();
}

void UploaderTask::onNetworkReplyResponse(QNetworkReply *reply)
{
    // Both API calls answer here: the upload id through m_initHolder, the merge through m_holder.
    // hasHttp() keeps the comparison from creating a helper as a side effect.
    if (m_initHolder && m_initHolder->hasHttp() && sender() == &m_initHolder->http()) {
        onInitReply(reply);
        return;
    }
    onMergeReply(reply);
}

void UploaderTask::onInitReply(QNetworkReply *reply)
{
    const bool transportOk = reply->error() == QNetworkReply::NoError;
    const ApiReply api = ApiReply::parse(reply->readAll());
    reply->deleteLater();
    // Not deleted directly, because this slot was called by a signal of the holder's own helper.
    // The pointer is cleared now, so that the task no longer looks busy.
    m_initHolder->deleteLater();
    m_initHolder = nullptr;

    const QString id = api.data().toString();
    // An answer that claims success but brings no id counts as a failure, since no part could name
    // its upload.
    const bool ok = transportOk && api.isObject() && api.isSuccess() && !id.isEmpty();
    const int state = m_state.load();
    if (state == Cancel)
        return; // the clean-up run is on its way
    if (ok) {
        m_uploadId = id;
        Q_EMIT signalUploadIdChange(m_taskId, m_uploadId);
    }
    if (state != Processing)
        return; // paused meanwhile: the id is kept, no part goes out
    if (!ok) {
        m_state = Fail;
        reportPair(true);
        return;
    }
    startRun(RunKind::Part);
}

void UploaderTask::onMergeReply(QNetworkReply *reply)
{
    if (!reply || reply->error() != QNetworkReply::NoError) {
        failIfProcessing();
    } else {
        const ApiReply api = ApiReply::parse(reply->readAll());
        if (api.isObject() && api.isSuccess()) {
            // Stored before the state becomes Success, because UploaderHelper reads both when that
            // state is reported.
            m_fileId = api.dataObject().value(QStringLiteral("id")).toString();
            m_fileUrl = api.dataObject().value(QStringLiteral("accLocation")).toString();
            int expected = Processing;
            // A pause or cancel that came during the merge keeps its state; the file id and
            // address remain stored.
            m_state.compare_exchange_strong(expected, Success);
        } else {
            failIfProcessing();
        }
    }
    if (reply)
        reply->deleteLater();
    quit();
}

void UploaderTask::onThreadFinished()
{
    const RunKind kind = m_runKind;
    if (kind == RunKind::Md5) {
        // Tested first: a task cancelled while hashing must go to its clean-up, whether or not the
        // sum was found.
        if (m_cleanupMark) {
            startRun(RunKind::Cleanup);
        } else if (md5().isEmpty()) {
            // The file cannot be read.
            failIfProcessing();
            m_restartPending = false;
            reportPair(true);
        } else if (m_state.load() == Processing) {
            m_restartPending = false;
            continueUpload();
        } else {
            reportPair(true);
        }
        return;
    }
    if (kind == RunKind::Part && m_cleanupMark) {
        startRun(RunKind::Cleanup);
        return;
    }
    if (kind == RunKind::Cleanup) {
        // The final report of a cancel; on it the queue drops the task.
        m_state = Cancel;
        reportPair(true);
        return;
    }
    if (m_restartPending && m_state.load() == Processing) {
        // Paused and started again while the part was on its way: go on without a second report.
        m_restartPending = false;
        m_nextPart = false;
        continueUpload();
        return;
    }
    m_restartPending = false;
    reportPair(true);
    // The state is read again because a receiver of the report above may have paused or cancelled
    // the task. If so, no further part starts.
    if (m_nextPart && m_state.load() == Processing) {
        m_nextPart = false;
        // Two reports between parts: the one above with the progress flag set, this one without
        // it, before the next part begins.
        reportPair(false);
        continueUpload();
    }
    // Cleared also for a paused or failed task, so that an old mark does not outlive its run.
    m_nextPart = false;
}
