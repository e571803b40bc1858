/*
 * Builds and sends the REST calls of one owner. The constructor reads the addresses, TLS setup and
 * timeout once; each send method then calls prepareManager, builds its request through
 * plainRequest or apiRequest and returns without waiting. Results arrive later through the
 * manager's finished signal, which networkReplyResponse passes on unchanged, failed ones included,
 * so the owner has to check the reply's error itself.
 */
#include "core/HttpHelper.h"

#include "core/CloudSettings.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>

// m_gatewayBase is declared before m_serviceRoot and so is already set when the service root is
// derived from it; swapping the two fields in the class would break that.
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

// Each CR and each LF is replaced by one blank, so the length stays the same: "a\r\nb" becomes
// "a", two blanks, "b".
QByteArray HttpHelper::headerValue(const QByteArray &value)
{
    QByteArray out = value;
    out.replace('\r', ' ').replace('\n', ' ');
    return out;
}

void HttpHelper::getApi(const QString &path, const QString &query)
{
    prepareManager();
    manager.get(apiRequest(base() + path + query, QString()));
}

// Posts go to the gateway even after setNoGateway(true); that switch moves only getApi and
// deleteApi, which build on base().
QNetworkReply *HttpHelper::postApi(const QString &path, const QJsonObject &body, const QString &token)
{
    prepareManager();
    return manager.post(apiRequest(m_gatewayBase + path, token), QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QNetworkReply *HttpHelper::deleteApi(const QString &path, const QString &token)
{
    prepareManager();
    return manager.deleteResource(apiRequest(base() + path, token));
}

// Takes a complete address and adds none of the headers of apiRequest, so no access_token goes out
// with it.
void HttpHelper::getUrl(const QString &url)
{
    prepareManager();
    manager.get(plainRequest(url));
}

void HttpHelper::networkReplyResponse(QNetworkReply *reply)
{
    Q_EMIT signalNetworkReply(reply);
}
