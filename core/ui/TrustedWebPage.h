#pragma once

#include <QList>
#include <QSslCertificate>
#include <QWebEnginePage>

class QWebEngineProfile;

// The page of every web view of the program. Web pages trust the system store like any browser;
// beyond it, an unknown-authority error is accepted only when the presented chain ends in a
// certificate of the Cloud/caFile setting (the stand-in's test CA), compared byte for byte, and
// each certificate of the chain is signed by the next (the CA's certificate is public: anybody
// can append it). Every other certificate error is refused.
class TrustedWebPage : public QWebEnginePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrustedWebPage)
public:
    explicit TrustedWebPage(QObject *parent = nullptr);
    TrustedWebPage(QWebEngineProfile *profile, QObject *parent = nullptr);

    // The rule itself: the chain's last certificate equals one of trusted in DER form, and every
    // certificate is signed by the one after it.
    static bool chainEndsInTrusted(const QList<QSslCertificate> &chain, const QList<QSslCertificate> &trusted);
    // The certificates of the Cloud/caFile setting (none when it is empty or unreadable).
    static QList<QSslCertificate> configuredCa();

protected:
    bool certificateError(const QWebEngineCertificateError &error) override;

private:
    QList<QSslCertificate> m_trusted;
};
