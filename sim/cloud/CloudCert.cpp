/*
 * Makes a test CA and a server certificate signed by it with OpenSSL, keeps them as PEM files in a
 * data folder and fills a CloudCert with their paths. CloudCert::ensure is the way in: ensureFiles
 * sets the paths and creates the files if one is missing, then writeChain joins the server
 * certificate and the CA into server-chain.pem. The steps must run in that order, because the
 * chain is built from the files on disk. After success certFile names the chain, not server.pem.
 */
#include "sim/cloud/CloudCert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

// Ten years of 365 days, 315360000 seconds, which still fits a 32-bit long.
constexpr long kValidSeconds = 10L * 365 * 24 * 3600;

KeyPtr newKey()
{
    return KeyPtr(EVP_EC_gen("P-256"), &EVP_PKEY_free);
}

// Appends one v3 extension, written in OpenSSL's configuration syntax. "hash" is worked out from
// the subject's public key and "keyid" from the issuer's key identifier, so cert must already have
// its key and the CA its identifier.
bool addExt(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext stores a copy, so this one is freed whether or not adding worked.
    X509_EXTENSION_free(ext);
    return ok;
}

// With a null issuer the result is a self-signed CA, otherwise a server certificate signed by
// issuerKey. Returns null if an extension or the signature fails.
CertPtr newCert(EVP_PKEY *key, const char *commonName, X509 *issuer, EVP_PKEY *issuerKey)
{
    CertPtr cert(X509_new(), &X509_free);
    // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // With the top bit clear the serial fits in 16 bytes; a set bit would need an extra zero byte
    // in front to stay positive.
    serial[0] &= 0x7f;
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Starting a day back lets a client whose clock runs somewhat behind accept a new certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24 * 3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidSeconds);
    X509_set_pubkey(cert.get(), key);
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Lumora stand-in"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0);
    // A CA is its own issuer. The subject must be complete by now, since it is copied as the
    // issuer name.
    X509 *signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    bool ok = true;
    if (!issuer) {
        ok = ok && addExt(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        ok = ok && addExt(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        ok = ok && addExt(cert.get(), signer, NID_subject_key_identifier, "hash");
    } else {
        ok = ok && addExt(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        ok = ok && addExt(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        ok = ok && addExt(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        ok = ok && addExt(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,IP:127.0.0.2,DNS:localhost");
        ok = ok && addExt(cert.get(), signer, NID_authority_key_identifier, "keyid");
    }
    // Signing comes last because the signature covers everything set above.
    if (!ok || X509_sign(cert.get(), issuerKey, EVP_sha256()) == 0)
        return CertPtr(nullptr, &X509_free);
    return cert;
}

bool writeCert(const QString &path, X509 *cert)
{
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    const bool ok = PEM_write_X509(f, cert) == 1;
    std::fclose(f);
    return ok;
}

bool writeKey(const QString &path, EVP_PKEY *key)
{
    QFile::remove(path);
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    // The permissions are narrowed while the file is still empty, before the key goes in.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const bool ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(f);
    return ok;
}

// The server presents its certificate followed by the CA, as servers usually do, so a client that
// pins the CA (the web views) finds it at the chain's end.
bool writeChain(const QString &path, const QString &leaf, const QString &ca)
{
    QFile leafFile(leaf);
    QFile caFile(ca);
    QFile out(path);
    if (!leafFile.open(QIODevice::ReadOnly) || !caFile.open(QIODevice::ReadOnly)
        || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray chain = leafFile.readAll();
    // Without a line break the END line of one certificate and the BEGIN line of the next would
    // run together.
    if (!chain.endsWith('\n'))
        chain += '\n';
    chain += caFile.readAll();
    return out.write(chain) == chain.size();
}

bool ensureFiles(const QString &dataDir, CloudCert *cert, QString *error);

} // namespace

// Both cert and error must point to real objects. The paths in cert may be set even when this
// returns false.
bool CloudCert::ensure(const QString &dataDir, CloudCert *cert, QString *error)
{
    if (!ensureFiles(dataDir, cert, error))
        return false;
    const QString chain = QDir(dataDir).absoluteFilePath(QStringLiteral("server-chain.pem"));
    if (!writeChain(chain, cert->certFile, cert->caFile)) {
        *error = QStringLiteral("cannot write the certificate chain into ") + dataDir;
        return false;
    }
    cert->certFile = chain;
    return true;
}

namespace {

bool ensureFiles(const QString &dataDir, CloudCert *cert, QString *error)
{
    const QDir dir(dataDir);
    cert->caFile = dir.absoluteFilePath(QStringLiteral("ca.pem"));
    cert->certFile = dir.absoluteFilePath(QStringLiteral("server.pem"));
    cert->keyFile = dir.absoluteFilePath(QStringLiteral("server.key"));
    // If one of the three is missing, all are made anew, so that certificate, key and CA belong
    // together.
    if (QFileInfo::exists(cert->caFile) && QFileInfo::exists(cert->certFile) && QFileInfo::exists(cert->keyFile))
        return true;

    // The CA key is never written out and is gone when this returns, so a later run cannot sign
    // with the same CA.
    KeyPtr caKey = newKey();
    KeyPtr serverKey = newKey();
    if (!caKey || !serverKey) {
        *error = QStringLiteral("cannot make keys");
        return false;
    }
    CertPtr ca = newCert(caKey.get(), "Lumora stand-in test CA", nullptr, caKey.get());
    // Without a CA the server certificate is skipped, so one check below covers both.
    CertPtr server = ca ? newCert(serverKey.get(), "127.0.0.1", ca.get(), caKey.get()) : CertPtr(nullptr, &X509_free);
    if (!ca || !server) {
        *error = QStringLiteral("cannot make certificates");
        return false;
    }
    // The server files first: a folder with ca.pem is taken as complete.
    if (!writeKey(cert->keyFile, serverKey.get()) || !writeCert(cert->certFile, server.get())
        || !writeCert(cert->caFile, ca.get())) {
        *error = QStringLiteral("cannot write certificates into ") + dataDir;
        return false;
    }
    return true;
}

} // namespace
