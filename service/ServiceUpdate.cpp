#include "service/ServiceUpdate.h"

#include "cloud/DownloadTask.h"
#include "cloud/TransferRequest.h"
#include "cloud/UpdateVerifier.h"
#include "core/AppSettings.h"
#include "core/HttpHelper.h"
#include "core/UpdateInfo.h"
#include "platform/ProgramRunner.h"
#include "service/PublicUtils.h"
#include "service/ServiceSettings.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTimer>

namespace service {

ServiceUpdate::ServiceUpdate(QObject *parent) : QObject(parent)
{
    m_http = new HttpHelper(this);
    m_http->setNoGateway(true);
    connect(m_http, &HttpHelper::signalNetworkReply, this, &ServiceUpdate::networkReplyResponse);
    m_signatures = new QNetworkAccessManager(this);
    m_retryMs = ServiceSettings::intValue(ServiceSettings::kGroup, ServiceSettings::kUpdateRetryKey,
                                          ServiceSettings::kDefaultUpdateRetryMs, 1, 86400000);
}

ServiceUpdate::~ServiceUpdate()
{
    if (m_task) {
        m_task->disconnect(this);
        m_task->cancelTask();
        m_task->wait();
        delete m_task;
        m_task = nullptr;
    }
}

QString ServiceUpdate::installerFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/HmMessageCenter/updates");
}

QStringList ServiceUpdate::installerArguments()
{
    return {QStringLiteral("/sp-"), QStringLiteral("/verysilent"), QStringLiteral("/norestart")};
}

void ServiceUpdate::checkUpdate()
{
    m_http->setNoGateway(true);
    m_http->getApi(QLatin1String(kPath), QStringLiteral("?appid=") + QLatin1String(PublicUtils::kAppId));
}

void ServiceUpdate::checkUpdateLater()
{
    QTimer::singleShot(m_retryMs, this, &ServiceUpdate::checkUpdate);
}

void ServiceUpdate::networkReplyResponse(QNetworkReply *reply)
{
    if (!reply)
        return;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        Q_EMIT signalChecked(-1);
        checkUpdateLater();
        return;
    }
    parseUpdateReply(reply->readAll());
}

void ServiceUpdate::parseUpdateReply(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    const QJsonValue code = doc.object().value(QStringLiteral("code"));
    if (error.error != QJsonParseError::NoError || !doc.isObject() || !code.isDouble() || code.toInt() != 200) {
        Q_EMIT signalChecked(-1);
        checkUpdateLater();
        return;
    }
    Q_EMIT signalChecked(200);
    const QJsonObject data = doc.object().value(QStringLiteral("data")).toObject();
    if (!data.value(QStringLiteral("has_update")).toBool() || m_task)
        return;
    UpdateInfo *info = PublicUtils::parseUpdateInfo(data.value(QStringLiteral("update_info")).toObject());
    if (!info)
        return;
    const QString url = info->getUrl();
    m_installerUrl = url;
    const qint64 size = info->getSize();
    info->deleteLater();
    const QString folder = installerFolder();
    if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return;
    m_task = new DownloadTask(this);
    m_task->setUrl(url);
    m_task->setFileSize(size);
    m_task->setSaveDir(folder);
    connect(m_task, &DownloadTask::signalTaskChange, this, &ServiceUpdate::onTaskChange);
    m_task->startTask();
}

void ServiceUpdate::onTaskChange(const QString &url, qlonglong downloadSize, const QString &status,
                                 const QString &speed, bool isUpdateProgress)
{
    Q_UNUSED(url)
    Q_UNUSED(downloadSize)
    Q_UNUSED(speed)
    Q_UNUSED(isUpdateProgress)
    // Other states change nothing; a failed download is not tried again in this run.
    if (!m_task || status != QLatin1String("success"))
        return;
    fetchSignature(m_task->fullPath(), m_installerUrl);
}

void ServiceUpdate::fetchSignature(const QString &path, const QString &installerUrl)
{
    const QString url = UpdateVerifier::signatureUrl(installerUrl);
    if (url.isEmpty()) {
        startInstaller(path, QByteArray());
        return;
    }
    // The same trust as every download: the system store plus the configured CA, no redirect.
    const QNetworkRequest request = transferRequest(url);
    QNetworkReply *reply = m_signatures->get(request);
    // A signature is small; a larger answer is cut off before it fills memory, and the part
    // that came is handed on, which the verifier refuses as too large.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > UpdateVerifier::kMaxSignatureBytes && reply->isRunning()) {
            reply->setProperty("tooLarge", true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, path] {
        reply->deleteLater();
        QByteArray signature = reply->read(UpdateVerifier::kMaxSignatureBytes + 1);
        const bool ok = reply->error() == QNetworkReply::NoError
                        && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
        if (reply->property("tooLarge").toBool())
            signature.resize(int(UpdateVerifier::kMaxSignatureBytes) + 1);
        else if (!ok)
            signature.clear();
        startInstaller(path, signature);
    });
}

void ServiceUpdate::startInstaller(const QString &path, const QByteArray &signature)
{
    // Only a file the publisher signed runs, and it is the file that was checked: it lies in a
    // folder only this user can write.
    QString why;
    const UpdateVerifier verifier = UpdateVerifier::fromSettings(AppSettings::settingsFilePath());
    if (!verifier.verifyFile(path, signature, &why)) {
        qInfo("HmMsgCenterService: the update %s is not started: %s", qPrintable(path), qPrintable(why));
        Q_EMIT signalInstallerRefused(path, why);
        return;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!ProgramRunner::startDetached(path, installerArguments())) {
        Q_EMIT signalInstallerRefused(path, QStringLiteral("the installer does not start"));
        return;
    }
    qInfo("HmMsgCenterService: update installer %s started", qPrintable(path));
    Q_EMIT signalInstallerStarted(path);
}
} // namespace service
