#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

// Fetches the detached signature an installer is published with (its URL + ".sig", see
// UpdateVerifier), trusting the Cloud/caFile certificates like the program's other requests and
// reading at most UpdateVerifier::kMaxSignatureBytes. Headless: the service fetches with it too.
//
//   auto *fetch = new UpdateSignatureFetch(this);
//   connect(fetch, &UpdateSignatureFetch::signalFetched, ...);  // (QByteArray signature)
//   connect(fetch, &UpdateSignatureFetch::signalFailed, ...);   // (QString reason for the teacher)
//   fetch->fetch(installerUrl);
class UpdateSignatureFetch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateSignatureFetch)
public:
    explicit UpdateSignatureFetch(QObject *parent = nullptr);

    // One fetch at a time; a new one drops the one under way.
    void fetch(const QString &installerUrl);
    bool isRunning() const { return m_reply != nullptr; }

Q_SIGNALS:
    void signalFetched(QByteArray signature);
    void signalFailed(QString reason);

private:
    void onFinished(QNetworkReply *reply);

    QNetworkAccessManager m_manager;
    QPointer<QNetworkReply> m_reply;
    bool m_tooLong = false;
};
