/*
 * Decides whether a page may load although the browser does not know the certificate's issuer.
 * Each page reads the configured CA certificates once, at construction, so a later change of the
 * setting reaches only new pages. certificateError passes the presented chain to chainTrusted,
 * which repeats the verification in OpenSSL against those certificates alone and answers false on
 * any failure along the way.
 */
#include "core/ui/TrustedWebPage.h"

#include "core/CloudSettings.h"

#include <QHostAddress>
#include <QWebEngineCertificateError>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>

namespace
{
using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;

X509Ptr toX509(const QSslCertificate &cert)
{
    const QByteArray der = cert.toDer();
    // d2i_X509 advances the pointer it is given, so it gets a separate variable; undecodable data
    // yields a null result.
    const auto *data = reinterpret_cast<const unsigned char *>(der.constData());
    return X509Ptr(d2i_X509(nullptr, &data, der.size()), &X509_free);
}

struct StackFree {
    void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};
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

bool TrustedWebPage::chainTrusted(const QList<QSslCertificate> &chain, const QList<QSslCertificate> &trusted,
                                  const QString &host)
{
    // With no CA configured nothing can verify, so every unknown-authority error stands.
    if (chain.isEmpty() || trusted.isEmpty() || host.isEmpty())
        return false;
    const X509Ptr leaf = toX509(chain.first());
    if (!leaf)
        return false;
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), &X509_STORE_free);
    std::unique_ptr<STACK_OF(X509), StackFree> untrusted(sk_X509_new_null());
    // Declared last so that it is destroyed first: the context uses the store and the untrusted
    // stack without owning them.
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(), &X509_STORE_CTX_free);
    if (!store || !untrusted || !ctx)
        return false;
    for (const QSslCertificate &ca : trusted) {
        // The store takes its own reference, so x may be freed at the end of each round. One
        // unusable CA certificate refuses the whole check.
        const X509Ptr x = toX509(ca);
        if (!x || X509_STORE_add_cert(store.get(), x.get()) != 1)
            return false;
    }
    // What the server sent beside its leaf may only link the leaf to the store, never be trusted.
    for (int i = 1; i < chain.size(); ++i) {
        X509Ptr x = toX509(chain.at(i));
        if (!x || !sk_X509_push(untrusted.get(), x.get()))
            return false;
        // The stack takes over the bare pointer without adding a reference. Releasing only after a
        // successful push avoids both a double free and a leak.
        x.release();
    }
    if (X509_STORE_CTX_init(ctx.get(), store.get(), leaf.get(), untrusted.get()) != 1)
        return false;
    X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_param(ctx.get());
    X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
    // A wildcard must fill a whole label: a pattern like w* is not matched, while a lone * is.
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    const QByteArray name = host.toUtf8();
    // An IP address is compared with the certificate's address entries, anything else with its DNS
    // names.
    const bool named = QHostAddress(host).isNull()
                           ? X509_VERIFY_PARAM_set1_host(param, name.constData(), size_t(name.size())) == 1
                           : X509_VERIFY_PARAM_set1_ip_asc(param, name.constData()) == 1;
    // If the name could not be set, verification would run without a name check, so that case is
    // refused first.
    return named && X509_verify_cert(ctx.get()) == 1;
}

// Returning true loads the page in spite of the error; false refuses it.
bool TrustedWebPage::certificateError(const QWebEngineCertificateError &error)
{
    // An unknown authority is what the test CA causes; a wrong name, an expired or revoked
    // certificate stays an error whoever signed it.
    return error.error() == QWebEngineCertificateError::CertificateAuthorityInvalid &&
           chainTrusted(error.certificateChain(), m_trusted, error.url().host());
}
