#include "core/HttpHelper.h"

#include "core/CloudSettings.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>

HttpHelper::HttpHelper(QObject *parent)
    : QObject(parent)
    , m_gatewayBase(CloudSettings::gatewayBase())
    , m_serviceRoot(CloudSettings::serviceRoot(m_gatewayBase))
    , m_ssl(QSslConfiguration::defaultConfiguration())
    , m_timeoutMs(CloudSettings::transferTimeoutMs())
{
    // The system store stays trusted; the configured file adds the stand-in's CA on top of it.
    const QString caFile = CloudSettings::caFile();
    if (!caFile.isEmpty())
        m_ssl.addCaCertificates(QSslCertificate::fromPath(caFile, QSsl::Pem));
    connect(&manager, &QNetworkAccessManager::finished, this, &HttpHelper::networkReplyResponse);
}

HttpHelper::~HttpHelper()
{
    // Replies aborted by the manager's destruction must not reach an owner that is going away.
    disconnect(&manager, nullptr, this, nullptr);
}

void HttpHelper::prepareManager()
{
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
    if (manager.networkAccessible() == QNetworkAccessManager::NotAccessible)
        manager.setNetworkAccessible(QNetworkAccessManager::Accessible);
QT_WARNING_POP
}

QNetworkRequest HttpHelper::plainRequest(const QString &url) const
{
    QNetworkRequest request{QUrl(url)};
    request.setSslConfiguration(m_ssl);
    // A server that never answers ends in the usual network error instead of hanging its owner.
    request.setTransferTimeout(m_timeoutMs);
    return request;
}

QNetworkRequest HttpHelper::apiRequest(const QString &url, const QString &token) const
{
    QNetworkRequest request = plainRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("device_type", "client");
    if (!token.isEmpty())
        request.setRawHeader("access_token", headerValue(token.toLatin1()));
    return request;
}

QByteArray HttpHelper::headerValue(const QByteArray &value)
{
    QByteArray out = value;
    out.replace('\r', ' ').replace('\n', ' ');
    return out;
}

void HttpHelper::getApi(const QString &path, const QString &query)
{
    prepareManager();
    watch(manager.get(apiRequest(base() + path + query, QString())));
}

QNetworkReply *HttpHelper::postApi(const QString &path, const QJsonObject &body, const QString &token)
{
    prepareManager();
    return watch(
        manager.post(apiRequest(m_gatewayBase + path, token), QJsonDocument(body).toJson(QJsonDocument::Compact)));
}

QNetworkReply *HttpHelper::deleteApi(const QString &path, const QString &token)
{
    prepareManager();
    return watch(manager.deleteResource(apiRequest(base() + path, token)));
}

void HttpHelper::getUrl(const QString &url)
{
    prepareManager();
    watch(manager.get(plainRequest(url)));
}

QNetworkReply *HttpHelper::watch(QNetworkReply *reply) const
{
    if (m_replyLimit <= 0)
        return reply;
    // The network thread holds back what does not fit, so that a long reply stops after one
    // byte more than the limit instead of being read whole; that byte ends it.
    const qint64 limit = m_replyLimit;
    reply->setReadBufferSize(limit + 1);
    connect(reply, &QNetworkReply::readyRead, reply, [reply, limit] {
        if (reply->bytesAvailable() > limit)
            reply->abort();
    });
    return reply;
}

void HttpHelper::networkReplyResponse(QNetworkReply *reply)
{
    Q_EMIT signalNetworkReply(reply);
}
