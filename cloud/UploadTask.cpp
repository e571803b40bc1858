/*
 * Sends one file to the gateway as a multipart form from a worker thread and reports one success
 * or failure. startUpload takes what the run needs (token, address, upload folder) in the caller's
 * thread; run then copies the file, posts the copy and waits in its own event loop until a reply
 * slot calls quit(). The slots leave their verdict in m_state and m_result, which run reads after
 * the loop to choose the signal. setFilePath must come before startUpload.
 */
#include "cloud/UploadTask.h"

#include "cloud/DownloadState.h"
#include "cloud/TransferRequest.h"
#include "cloud/TransferRules.h"
#include "cloud/UploadTaskInfo.h"
#include "core/ApiReply.h"
#include "core/CloudSettings.h"
#include "core/FileUtils.h"
#include "core/PublicUtils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QMimeDatabase>

UploadTask::UploadTask(QObject *parent)
    : QThread(parent)
{
    // An enum carried by a queued signal must be known to the meta-object system.
    qRegisterMetaType<QNetworkReply::NetworkError>("QNetworkReply::NetworkError");
}

UploadTask::~UploadTask()
{
    quit();
    // Destroying a QThread that still runs is fatal, so the destructor blocks until run has
    // returned.
    wait();
}

void UploadTask::setFilePath(const QString &path)
{
    m_filePath = path;
    if (!path.isEmpty()) {
        const QFileInfo fi(path);
        m_fileName = fi.fileName();
        m_fileSize = fi.size();
    }
}

QByteArray UploadTask::contentDisposition(const QString &fileName)
{
    return "form-data; name=\"files\"; filename=" + TransferRules::headerFileName(fileName).toUtf8();
}

bool UploadTask::startUpload()
{
    if (m_filePath.isEmpty() || isRunning())
        return false;
    // Taken now, in the owner's thread: the run must not read the signed-in user meanwhile.
    m_token = PublicUtils::getInstance()->getUserInfo()->getToken();
    m_gateway = CloudSettings::gatewayBase();
    m_uploadDir = FileUtils::getUploadDir();
    // Set before start(): onFinished moves to Success from Processing alone, so the Success of an
    // earlier run must not remain.
    m_state = Processing;
    start();
    return true;
}

void UploadTask::run()
{
    m_result = QJsonObject();
    auto *holder = new UploadTaskInfo;
    m_holder = holder;

    QFile source(m_filePath);
    QByteArray bytes;
    bool ok = source.open(QIODevice::ReadOnly);
    if (ok)
        bytes = source.readAll();
    source.close();
    QDir().mkpath(m_uploadDir);
    const QString copyPath = m_uploadDir + QStringLiteral("/upload_%1.tmp").arg(QDateTime::currentMSecsSinceEpoch());
    auto *copy = new QFile(copyPath);
    ok = ok && copy->open(QIODevice::ReadWrite) && copy->write(bytes) == bytes.size() && copy->flush() && copy->seek(0);
    bytes.clear();

    if (ok) {
        auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart part;
        part.setRawHeader("Content-Type",
                          QMimeDatabase().mimeTypeForFile(m_fileName, QMimeDatabase::MatchExtension).name().toLatin1());
        part.setRawHeader("Content-Disposition", contentDisposition(m_fileName));
        part.setBodyDevice(copy);
        // Ownership is a chain: the copy belongs to the form, the form to the reply and the reply
        // to the holder's manager, so deleting the holder frees them all.
        copy->setParent(form);
        form->append(part);

        QNetworkRequest request = transferRequest(m_gateway + QLatin1String(kPath));
        request.setRawHeader("device_type", "client");
        QByteArray token = m_token.toLatin1();
        if (token.isNull())
            token = QByteArray("");
        request.setRawHeader("access_token", HttpHelper::headerValue(token));
        holder->reply = holder->manager().post(request, form);
        form->setParent(holder->reply);
        // The task object lives in its owner's thread; direct connections keep the slots in this
        // worker thread, where the reply lives.
        connect(holder->reply, &QNetworkReply::finished, this, &UploadTask::onFinished, Qt::DirectConnection);
        connect(holder->reply, &QNetworkReply::errorOccurred, this, &UploadTask::onError, Qt::DirectConnection);
        connect(holder->reply, &QNetworkReply::uploadProgress, this, &UploadTask::onProgress, Qt::DirectConnection);
        exec();
    } else {
        delete copy;
        m_state = Fail;
    }

    if (holder->reply) {
        // Disconnected first, so that abort() cannot call the slots again.
        holder->reply->disconnect(this);
        holder->reply->abort();
    }
    delete holder;
    m_holder = nullptr;
    // Comes after the holder is deleted: that closes the copy, and Windows does not remove an open
    // file.
    QFile::remove(copyPath);

    // One report per run: a failure seen by both the error and the finish notification is one.
    // A run ended before the gateway answered (the task destroyed meanwhile) failed too.
    if (m_state.load() != Success) {
        m_state = Fail;
        Q_EMIT signalUploadError();
    } else {
        Q_EMIT signalUploadSuccess(m_result);
    }
}

void UploadTask::onFinished()
{
    QNetworkReply *reply = m_holder ? m_holder->reply : nullptr;
    if (!reply || reply->error() != QNetworkReply::NoError) {
        m_state = Fail;
        quit();
        return;
    }
    const ApiReply api = ApiReply::parse(reply->readAll());
    if (api.isObject() && api.isSuccess()) {
        m_result = api.object();
        int expected = Processing;
        // If onError has already stored Fail, the exchange does not happen and the failure stands.
        m_state.compare_exchange_strong(expected, Success);
    } else {
        m_state = Fail;
    }
    quit();
}

void UploadTask::onProgress(qlonglong bytesSent, qlonglong bytesTotal)
{
    Q_UNUSED(bytesSent)
    Q_UNUSED(bytesTotal)
}

void UploadTask::onError(QNetworkReply::NetworkError error)
{
    Q_UNUSED(error)
    m_state = Fail;
    quit();
}
