/*
 * Builds a network request whose TLS, time-out and redirect settings are already applied.
 */
#include "cloud/TransferRequest.h"

#include "core/CloudSettings.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>

QNetworkRequest transferRequest(const QString &url)
{
    QNetworkRequest request{QUrl(url)};
    // This is a copy, so the certificates added below count for this request and leave the default
    // configuration as it is.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    const QString caFile = CloudSettings::caFile();
    if (!caFile.isEmpty())
        ssl.addCaCertificates(QSslCertificate::fromPath(caFile, QSsl::Pem));
    request.setSslConfiguration(ssl);
    request.setTransferTimeout(CloudSettings::transferTimeoutMs());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}
