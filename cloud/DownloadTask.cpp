#include "cloud/DownloadTask.h"

#include "cloud/CurlTransfer.h"
#include "cloud/DownloadTaskInfo.h"
#include "cloud/TransferRules.h"
#include "core/FileUtils.h"
#include "core/SafeName.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

const int kMetaTypes = [] {
    qRegisterMetaType<DownloadState>("DownloadState");
    qRegisterMetaType<CurlTransfer::Error>("CurlTransfer::Error");
    return 0;
}();

} // namespace

DownloadTask::DownloadTask(QObject *parent)
    : QThread(parent)
{
    Q_UNUSED(kMetaTypes)
    connect(this, &QThread::started, this, &DownloadTask::onThreadStarted);
    connect(this, &QThread::finished, this, &DownloadTask::onThreadFinished);
}

DownloadTask::~DownloadTask()
{
    // The owner deletes a task only once its thread is done; a forced end still must not crash.
    quit();
    wait();
}

void DownloadTask::setUrl(const QString &url)
{
    m_url = url;
    m_taskId = url;
    m_resolvedName.clear();
}

void DownloadTask::setFileName(const QString &name)
{
    m_fileName = name;
    m_resolvedName.clear();
}

void DownloadTask::setSaveDir(const QString &dir)
{
    m_saveDir = dir;
    m_resolvedName.clear();
}

void DownloadTask::setReceiver(QObject *receiver)
{
    static const char *const kWindow = "CloudDiskWindow";
    if (m_receiver && m_receiver->objectName() == QLatin1String(kWindow)) {
        disconnect(this, SIGNAL(signalTaskChange(QString, qlonglong, QString, QString, bool)), m_receiver.data(),
                   SLOT(updateDownloadStatus(QString, qlonglong, QString, QString, bool)));
    }
    m_receiver = receiver;
    if (m_receiver && m_receiver->objectName() == QLatin1String(kWindow)) {
        connect(this, SIGNAL(signalTaskChange(QString, qlonglong, QString, QString, bool)), m_receiver.data(),
                SLOT(updateDownloadStatus(QString, qlonglong, QString, QString, bool)));
    }
}

QString DownloadTask::targetFolder() const
{
    return m_saveDir.isEmpty() ? FileUtils::getDownloadDir() : m_saveDir;
}

QString DownloadTask::fileName()
{
    if (!m_resolvedName.isEmpty())
        return m_resolvedName;
    if (!m_fileName.isEmpty()) {
        m_resolvedName = safeName(m_fileName);
    } else {
        const QString urlName = safeName(QUrl(m_url).fileName(QUrl::FullyDecoded));
        const QStringList taken =
            QDir(targetFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        m_resolvedName = TransferRules::uniqueFileName(urlName, taken);
    }
    return m_resolvedName;
}

QString DownloadTask::fullPath()
{
    // After a successful run it is the file really written; before, the planned target.
    if (!m_stored)
        m_fullPath = targetFolder() + QLatin1Char('/') + fileName();
    return m_fullPath;
}

QString DownloadTask::speedText() const
{
    return QStringLiteral("%1/s").arg(FileUtils::formatSize(m_speed.load()));
}

void DownloadTask::reportPair(bool progress)
{
    Q_EMIT signalTaskChange(m_taskId, m_processSize.load(), stateText(), speedText(), progress);
    Q_EMIT signalStateChange(m_taskId, state());
}

bool DownloadTask::startTask()
{
    if (isRunning()) {
        // A run that was stopped or cancelled is still ending: start again once it has.
        if (m_state.load() == Processing && !m_restartPending && !isInterruptionRequested())
            return true;
        m_restartPending = true;
        m_state = Processing;
        reportPair(false);
        return true;
    }
    // The paths are settled here, in the owner's thread, so the worker only reads them.
    m_stored = false;
    m_runPath = fullPath();
    m_runName = fileName();
    m_state = Processing;
    reportPair(false);
    start();
    return true;
}

bool DownloadTask::stopTask()
{
    const int previous = m_state.exchange(Stop);
    m_restartPending = false;
    requestInterruption();
    quit();
    if (previous == Wait || previous == Fail)
        reportPair(false);
    return true;
}

bool DownloadTask::cancelTask()
{
    const int previous = m_state.exchange(Cancel);
    m_restartPending = false;
    if (isRunning()) {
        requestInterruption();
        quit();
        return true;
    }
    QFile::remove(fullPath() + QStringLiteral(".tmp"));
    if (previous == Wait || previous == Stop || previous == Fail)
        reportPair(false);
    return true;
}

bool DownloadTask::setWaiting()
{
    m_state = Wait;
    reportPair(false);
    return true;
}

void DownloadTask::run()
{
    m_lastTick = nowMs();
    m_speed = 0;
    m_bytesSinceTick = 0;

    auto *info = new DownloadTaskInfo;
    m_info = info;
    info->url = m_url;
    info->size = m_fileSize;
    info->name = m_runName;
    info->folder = QFileInfo(m_runPath).path();
    info->path = m_runPath;
    QDir().mkpath(info->folder);
    m_tmpPath = info->path + QStringLiteral(".tmp");

    // Read/write without append: append mode ignores seeks here, and a longer stale ".tmp"
    // would get the new bytes after its old ones. Unbuffered: each read goes to the file once,
    // so the bytes are copied once on their way from the socket to the disk.
    info->file = new QFile(m_tmpPath, info);
    const bool rangeSent = info->size > 0;
    bool ok = info->file->open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    if (ok) {
        info->position = TransferRules::resumePosition(m_processSize.load(), info->file->size(), rangeSent);
        // Truncated only when a stale tail must go: ext4 flushes a file truncated to 0 when it
        // is closed, which would make the end of every fresh download wait for the disk.
        ok = (info->file->size() == info->position || info->file->resize(info->position))
            && info->file->seek(info->position);
    }
    if (!ok) {
        info->file->close();
        delete info;
        m_info = nullptr;
        m_state = Fail;
        return;
    }
    m_processSize = info->position;

    if (m_state.load() == Processing && !isInterruptionRequested()) {
        CurlTransfer::Headers headers;
        if (rangeSent)
            headers.append({"Range", QByteArrayLiteral("bytes=") + QByteArray::number(info->position) + '-'});
        info->transfer = new CurlTransfer(info);
        connect(info->transfer, &CurlTransfer::finished, this, &DownloadTask::onFinished, Qt::DirectConnection);
        connect(info->transfer, &CurlTransfer::readyRead, this, &DownloadTask::onReadReady, Qt::DirectConnection);
        connect(info->transfer, &CurlTransfer::errorOccurred, this, &DownloadTask::onError, Qt::DirectConnection);
        info->transfer->get(QUrl(info->url), headers);
        exec();
    }

    // The state of a run that ended is freed only here, after the loop.
    delete m_ended;
    m_ended = nullptr;
    if (m_info) {
        // Stopped or cancelled by the owner: what has arrived is in the file already, so the
        // resume position is as far as the data got.
        if (m_info->transfer)
            m_info->transfer->abort();
        m_info->file->close();
        if (m_state.load() == Cancel)
            QFile::remove(m_tmpPath);
        delete m_info;
        m_info = nullptr;
    }
}

bool DownloadTask::judgeReply()
{
    if (!m_info)
        return false;
    if (!m_info->checked) {
        m_info->checked = true;
        const int status = m_info->transfer->statusCode();
        m_info->action = TransferRules::classifyReply(status, m_info->transfer->rawHeader("Content-Range"),
                                                      m_info->position, m_info->size, m_info->file->size());
        if (m_info->action == TransferRules::ReplyAction::Restart && m_info->position > 0) {
            // The server sent the whole file: start it again rather than append it to the part.
            if (!m_info->file->resize(0) || !m_info->file->seek(0))
                m_info->action = TransferRules::ReplyAction::Fail;
            m_info->position = 0;
            m_processSize = 0;
        }
    }
    return m_info->action != TransferRules::ReplyAction::Fail;
}

void DownloadTask::endRun(DownloadState state)
{
    m_info->file->close();
    m_ended = m_info;
    m_info = nullptr;
    m_state = state;
    quit();
}

void DownloadTask::tick()
{
    const qint64 now = nowMs();
    const qint64 elapsed = now - m_lastTick;
    if (elapsed < kProgressIntervalMs)
        return;
    m_speed = TransferRules::speed(m_bytesSinceTick, elapsed);
    m_lastTick = now;
    m_bytesSinceTick = 0;
    Q_EMIT signalTaskChange(m_taskId, m_processSize.load(), stateText(), speedText(), true);
}

// One piece of the body, straight to the file, from inside the transfer: while the disk is busy
// the socket is not read, so a slow disk slows the sender instead of filling memory.
void DownloadTask::onReadReady()
{
    if (!m_info || !m_info->transfer)
        return;
    CurlTransfer *transfer = m_info->transfer;
    if (!judgeReply()) {
        transfer->refuse(); // a 3xx, 4xx or 5xx body, or a 206 for another range
        endRun(Fail);
        return;
    }
    if (m_info->action == TransferRules::ReplyAction::Complete)
        return; // the body of a 416 on a whole file
    const QByteArray piece = transfer->piece();
    if (m_info->file->write(piece.constData(), piece.size()) != piece.size()) {
        transfer->refuse();
        endRun(Fail);
        return;
    }
    m_info->position += piece.size();
    m_processSize = m_info->position;
    m_bytesSinceTick += piece.size();
    tick();
}

void DownloadTask::onError(CurlTransfer::Error error)
{
    Q_UNUSED(error)
    if (!m_info || !m_info->transfer)
        return;
    // What arrived before the connection broke is in the file: it stays for the resume.
    endRun(Fail);
}

void DownloadTask::onFinished()
{
    if (!m_info || !m_info->transfer)
        return;
    // A bodyless answer (a 204, a 304, a 416) is judged here.
    if (!judgeReply() || m_info->transfer->error() != CurlTransfer::NoError) {
        endRun(Fail);
        return;
    }
    const qint64 written = m_info->file->size();
    m_info->file->close();
    // A body shorter or longer than the announced size is no finished file.
    if (m_info->size > 0 && written != m_info->size) {
        endRun(Fail);
        return;
    }
    QString target = m_info->path;
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        target = m_info->folder + QLatin1Char('/') + TransferRules::takenTargetName(m_info->name, nowMs());
    if (!QFile::rename(m_tmpPath, target)) {
        endRun(Fail);
        return;
    }
    m_finalPath = target;
    endRun(Success);
}

void DownloadTask::onThreadFinished()
{
    if (m_restartPending) {
        m_restartPending = false;
        if (m_state.load() != Success) {
            m_state = Processing;
            m_runPath = fullPath();
            m_runName = fileName();
            start();
            return;
        }
    }
    if (m_state.load() == Success) {
        m_fullPath = m_finalPath;
        m_stored = true;
    }
    reportPair(false);
}
