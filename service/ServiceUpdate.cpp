#include "service/ServiceUpdate.h"

#include "cloud/DownloadTask.h"
#include "core/HttpHelper.h"
#include "core/UpdateInfo.h"
#include "platform/ProgramRunner.h"
#include "service/PublicUtils.h"
#include "service/ServiceSettings.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTimer>

namespace service {

ServiceUpdate::ServiceUpdate(QObject *parent) : QObject(parent)
{
    m_http = new HttpHelper(this);
    m_http->setNoGateway(true);
    connect(m_http, &HttpHelper::signalNetworkReply, this, &ServiceUpdate::networkReplyResponse);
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
    if (!m_task || status != QLatin1String("success"))
        return;
    startInstaller(m_task->fullPath());
}

void ServiceUpdate::startInstaller(const QString &path)
{
    // Nothing runs unverified; the check is added with the signature verifier.
    Q_EMIT signalInstallerRefused(path, QStringLiteral("no signature check"));
}

} // namespace service
