#pragma once

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslConfiguration>
#include <QString>

class QNetworkReply;
class QNetworkRequest;

// REST client of one owner. Every finished reply is handed on through signalNetworkReply; the owner
// tells its calls apart by the reply URL and frees the reply with deleteLater().
// Nothing here logs: URLs, headers and bodies may carry tokens and passwords.
class HttpHelper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpHelper)
public:
    explicit HttpHelper(QObject *parent = nullptr);
    ~HttpHelper() override;

    void getApi(const QString &path, const QString &query);
    // Both return the reply, for an owner that tags it (setProperty) to tell two calls of one path
    // apart; it still arrives through signalNetworkReply.
    QNetworkReply *postApi(const QString &path, const QJsonObject &body, const QString &token);
    QNetworkReply *deleteApi(const QString &path, const QString &token);
    void getUrl(const QString &url);
    void setNoGateway(bool on) { noGateway = on; }
    bool isNoGateway() const { return noGateway; }

    // The addresses this client sends to; owners compare reply URLs against them.
    QString gatewayBase() const { return m_gatewayBase; }
    QString serviceRoot() const { return m_serviceRoot; }

Q_SIGNALS:
    void signalNetworkReply(QNetworkReply *reply);

public Q_SLOTS:
    void networkReplyResponse(QNetworkReply *reply);

    // A header value kept to one header line: CR and LF become blanks.
    static QByteArray headerValue(const QByteArray &value);

private:
    QString base() const { return noGateway ? m_serviceRoot : m_gatewayBase; }
    QNetworkRequest apiRequest(const QString &url, const QString &token) const;
    QNetworkRequest plainRequest(const QString &url) const;
    void prepareManager();

    QNetworkAccessManager manager;
    bool noGateway = false;
    QString m_gatewayBase;
    QString m_serviceRoot;
    QSslConfiguration m_ssl;
    int m_timeoutMs = 0;
};
