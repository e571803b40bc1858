#include "core/ui/TrustedWebPage.h"

#include "core/CloudSettings.h"

#include <QWebEngineCertificateError>

#include <openssl/x509.h>

#include <memory>

namespace
{
using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;

X509Ptr toX509(const QSslCertificate &cert)
{
    const QByteArray der = cert.toDer();
    const auto *data = reinterpret_cast<const unsigned char *>(der.constData());
    return X509Ptr(d2i_X509(nullptr, &data, der.size()), &X509_free);
}

// True when issuer's key verifies subject's signature.
bool signedBy(const QSslCertificate &subject, const QSslCertificate &issuer)
{
    const X509Ptr s = toX509(subject);
    const X509Ptr i = toX509(issuer);
    if (!s || !i)
        return false;
    EVP_PKEY *key = X509_get0_pubkey(i.get());
    return key && X509_verify(s.get(), key) == 1;
}
} // namespace

TrustedWebPage::TrustedWebPage(QObject *parent) : QWebEnginePage(parent), m_trusted(configuredCa()) {}

TrustedWebPage::TrustedWebPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent), m_trusted(configuredCa())
{
}

QList<QSslCertificate> TrustedWebPage::configuredCa()
{
    const QString file = CloudSettings::caFile();
    if (file.isEmpty())
        return {};
    return QSslCertificate::fromPath(file, QSsl::Pem);
}

bool TrustedWebPage::chainEndsInTrusted(const QList<QSslCertificate> &chain, const QList<QSslCertificate> &trusted)
{
    if (chain.isEmpty())
        return false;
    const QByteArray last = chain.last().toDer();
    if (last.isEmpty())
        return false;
    bool endsInTrusted = false;
    for (const QSslCertificate &ca : trusted)
        endsInTrusted = endsInTrusted || ca.toDer() == last;
    if (!endsInTrusted)
        return false;
    for (int i = 0; i + 1 < chain.size(); ++i) {
        if (!signedBy(chain.at(i), chain.at(i + 1)))
            return false;
    }
    return true;
}

bool TrustedWebPage::certificateError(const QWebEngineCertificateError &error)
{
    // An unknown authority is what the test CA causes; a wrong name, an expired or revoked
    // certificate stays an error whoever signed it.
    return error.error() == QWebEngineCertificateError::CertificateAuthorityInvalid &&
           chainEndsInTrusted(error.certificateChain(), m_trusted);
}
