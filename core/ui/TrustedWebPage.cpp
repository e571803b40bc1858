#include "core/ui/TrustedWebPage.h"

#include "core/CloudSettings.h"

#include <QWebEngineCertificateError>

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
    for (const QSslCertificate &ca : trusted) {
        if (ca.toDer() == last)
            return true;
    }
    return false;
}

bool TrustedWebPage::certificateError(const QWebEngineCertificateError &error)
{
    return chainEndsInTrusted(error.certificateChain(), m_trusted);
}
