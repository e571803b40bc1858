#include "cloud/DownloadTask.h"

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
    qRegisterMetaType<TransferReply::Error>("TransferReply::Error");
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
        TransferReply::Headers headers;
        if (rangeSent)
            headers.append({"Range", QByteArrayLiteral("bytes=") + QByteArray::number(info->position) + '-'});
        info->reply = new TransferReply(QUrl(info->url), headers, info);
        connect(info->reply, &TransferReply::finished, this, &DownloadTask::onFinished, Qt::DirectConnection);
        connect(info->reply, &TransferReply::readyRead, this, &DownloadTask::onReadReady, Qt::DirectConnection);
        connect(info->reply, &TransferReply::errorOccurred, this, &DownloadTask::onError, Qt::DirectConnection);
        exec();
    }

    // A run that ended inside one of the reply's notifications left its state here, so the
    // reply is never deleted while it is still emitting.
    if (m_ended) {
        if (m_ended->reply && m_ended->reply->isRunning())
            m_ended->reply->abort();
        delete m_ended;
        m_ended = nullptr;
    }
    if (m_info) {
        // Stopped or cancelled by the owner. A stop keeps what has arrived, so the resume
        // position is as far as the data got.
        if (m_state.load() == Stop && m_info->reply && m_info->checked)
            drain();
        m_info->file->flush();
        m_info->file->close();
        if (m_info->reply) {
            m_info->reply->disconnect(this);
            m_info->reply->abort();
        }
        if (m_state.load() == Cancel)
            QFile::remove(m_tmpPath);
        delete m_info;
        m_info = nullptr;
    }
    m_chunk = QByteArray();
}

bool DownloadTask::judgeReply()
{
    if (!m_info->checked) {
        m_info->checked = true;
        const int status = m_info->reply->statusCode();
        m_info->action = TransferRules::classifyReply(status, m_info->reply->rawHeader("Content-Range"),
                                                      m_info->position, m_info->size, m_info->file->size());
        if (m_info->action == TransferRules::ReplyAction::Restart && m_info->position > 0) {
            // The server sent the whole file: start it again rather than append it to the part.
            m_info->file->resize(0);
            m_info->position = 0;
            m_processSize = 0;
        }
    }
    return m_info->action != TransferRules::ReplyAction::Fail;
}

void DownloadTask::endRun(DownloadState state)
{
    m_info->file->flush();
    m_info->file->close();
    if (m_info->reply)
        m_info->reply->disconnect(this);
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

// Moves what the reply holds to the file.
bool DownloadTask::drain()
{
    if (m_info->action != TransferRules::ReplyAction::Append && m_info->action != TransferRules::ReplyAction::Restart) {
        m_info->reply->readAll(); // a 416 body on a whole file, or a reply judged a failure
        return m_info->action != TransferRules::ReplyAction::Fail;
    }
    if (m_chunk.size() != kWritePiece)
        m_chunk.resize(kWritePiece);
    qint64 got = 0;
    while ((got = m_info->reply->read(m_chunk.data(), kWritePiece)) > 0) {
        if ((m_info->file->pos() != m_info->position && !m_info->file->seek(m_info->position))
            || m_info->file->write(m_chunk.constData(), got) != got)
            return false;
        m_info->position += got;
        m_processSize = m_info->position;
        m_bytesSinceTick += got;
    }
    tick();
    return true; // -1 here is the end of a finished reply
}

void DownloadTask::onReadReady()
{
    if (!m_info || !m_info->reply)
        return;
    if (!judgeReply()) {
        endRun(Fail);
        return;
    }
    if (!drain())
        endRun(Fail);
}

void DownloadTask::onError(TransferReply::Error error)
{
    Q_UNUSED(error)
    if (!m_info || !m_info->reply)
        return;
    // A 416 on a ".tmp" that is already whole is an error to Qt but a finished download here.
    if (judgeReply() && m_info->action == TransferRules::ReplyAction::Complete)
        return;
    // What arrived before the connection broke is good data: keep it for the resume.
    if (m_info->checked && m_info->action != TransferRules::ReplyAction::Fail)
        drain();
    endRun(Fail);
}

void DownloadTask::onFinished()
{
    if (!m_info || !m_info->reply)
        return;
    if (!judgeReply()) {
        endRun(Fail);
        return;
    }
    const bool complete = m_info->action == TransferRules::ReplyAction::Complete;
    if (!complete && m_info->reply->error() != TransferReply::NoError) {
        endRun(Fail);
        return;
    }
    if (!complete && !drain()) {
        endRun(Fail);
        return;
    }
    m_info->file->flush();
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
