#pragma once

#include <QList>
#include <QSslCertificate>
#include <QWebEnginePage>

class QWebEngineProfile;

// The page of every web view of the program. Web pages trust the system store like any browser;
// beyond it, an unknown-authority error is accepted only when the presented chain verifies
// against a store that holds the certificates of the Cloud/caFile setting (the stand-in's test
// CA) alone, as a server certificate (validity dates, key usage) for the requested host. The
// browser reports the unknown authority before a wrong name, so the name is checked here too.
// Every other certificate error is refused.
class TrustedWebPage : public QWebEnginePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrustedWebPage)
public:
    explicit TrustedWebPage(QObject *parent = nullptr);
    TrustedWebPage(QWebEngineProfile *profile, QObject *parent = nullptr);

    // The rule itself: chain (leaf first) verifies against trusted alone and its leaf is a
    // server certificate that names host (a DNS name or an IP address).
    static bool chainTrusted(const QList<QSslCertificate> &chain, const QList<QSslCertificate> &trusted,
                             const QString &host);
    // The certificates of the Cloud/caFile setting (none when it is empty or unreadable).
    static QList<QSslCertificate> configuredCa();

protected:
    bool certificateError(const QWebEngineCertificateError &error) override;

private:
    QList<QSslCertificate> m_trusted;
};
