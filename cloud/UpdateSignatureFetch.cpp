/*
 * Downloads an installer's signature and reports the outcome through one of two signals. fetch()
 * starts the request and onFinished() turns the reply into a result, while m_reply marks the reply
 * that still counts. Whether the signature matches the installer is not decided here.
 */
#include "cloud/UpdateSignatureFetch.h"

#include "cloud/TransferRequest.h"
#include "cloud/UpdateVerifier.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace
{
constexpr const char *kNoSignature = "安装包没有签名";
constexpr const char *kBadSignature = "安装包签名无效";
constexpr const char *kUnreachable = "无法获取安装包签名，请检查网络状态";
} // namespace

UpdateSignatureFetch::UpdateSignatureFetch(QObject *parent) : QObject(parent) {}

void UpdateSignatureFetch::fetch(const QString &installerUrl)
{
    if (m_reply) {
        // abort() emits finished, so the connection is cut first; otherwise the dropped reply
        // would reach onFinished().
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    const QString url = UpdateVerifier::signatureUrl(installerUrl);
    if (url.isEmpty()) {
        Q_EMIT signalFailed(QString::fromUtf8(kNoSignature));
        return;
    }
    // TLS against the configured CA, the cloud's time-out, and no redirect: the signature lives
    // where the installer does.
    const QNetworkRequest request = transferRequest(url);
    m_tooLong = false;
    QNetworkReply *reply = m_manager.get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        if (received > UpdateVerifier::kMaxSignatureBytes && !m_tooLong) {
            // Set before abort(), whose finished signal runs onFinished(), which reads the flag.
            m_tooLong = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
}

void UpdateSignatureFetch::onFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != m_reply)
        return;
    // Cleared before a signal goes out, so a slot finds isRunning() false and can call fetch()
    // again.
    m_reply = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Tested ahead of the network error, because the abort leaves one too and would be reported as
    // unreachable.
    if (m_tooLong) {
        Q_EMIT signalFailed(QString::fromUtf8(kBadSignature));
        return;
    }
    if (status == 404 || status == 410) {
        Q_EMIT signalFailed(QString::fromUtf8(kNoSignature));
        return;
    }
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        Q_EMIT signalFailed(QString::fromUtf8(kUnreachable));
        return;
    }
    Q_EMIT signalFetched(reply->read(UpdateVerifier::kMaxSignatureBytes + 1));
}
