/*
 * Checks a file against a detached signature with a configured public key, using OpenSSL's SHA-256
 * digest verification. verifyFiles() loads the signature from disk and hands over to verifyFile(),
 * which parses the key anew on each call, streams the file through the digest and compares at the
 * end. Each refusal passes through fail(), which sets the reason text if the caller wants one.
 * signatureUrl() is separate and only derives where the signature is found.
 */
#include "cloud/UpdateVerifier.h"

#include <QFile>
#include <QSettings>
#include <QUrl>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace
{
constexpr const char *kNoKey = "未配置更新签名公钥";
constexpr const char *kBadKey = "更新签名公钥无效";
constexpr const char *kNoSignature = "安装包没有签名";
constexpr const char *kBadSignature = "安装包签名无效";
constexpr const char *kUnreadable = "无法读取安装包";
constexpr const char *kMismatch = "安装包签名与文件不符";
constexpr qint64 kBlock = 1 << 16;

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CtxPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;

bool fail(QString *reason, const char *text)
{
    // Nothing of a refused key or signature may linger for the TLS code of this thread.
    ERR_clear_error();
    if (reason)
        *reason = QString::fromUtf8(text);
    return false;
}

// PEM text, or the base64 of the DER body on one line.
KeyPtr readKey(const QByteArray &text)
{
    const QByteArray trimmed = text.trimmed();
    if (trimmed.contains("-----BEGIN")) {
        // The BIO reads from the memory of trimmed without copying it, so trimmed must outlive it.
        BioPtr bio(BIO_new_mem_buf(trimmed.constData(), int(trimmed.size())), &BIO_free);
        return KeyPtr(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    }
    // Malformed base64 yields an empty array, which ends as a null key below instead of a partly
    // decoded one.
    const QByteArray der = QByteArray::fromBase64(trimmed, QByteArray::AbortOnBase64DecodingErrors);
    // d2i_PUBKEY moves the pointer it is given forward, so it gets a separate variable.
    const auto *data = reinterpret_cast<const unsigned char *>(der.constData());
    return KeyPtr(der.isEmpty() ? nullptr : d2i_PUBKEY(nullptr, &data, long(der.size())), &EVP_PKEY_free);
}
} // namespace

UpdateVerifier::UpdateVerifier(const QByteArray &publicKey) : m_publicKey(publicKey) {}

UpdateVerifier UpdateVerifier::fromSettings(const QString &iniPath)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(QLatin1String(kGroup));
    return UpdateVerifier(ini.value(QLatin1String(kPublicKeyKey)).toString().toUtf8());
}

bool UpdateVerifier::verifyFile(const QString &filePath, const QByteArray &signature, QString *reason) const
{
    if (!hasKey())
        return fail(reason, kNoKey);
    const KeyPtr key = readKey(m_publicKey);
    // The digest is fixed to SHA-256 and fed in pieces, which suits RSA and EC keys; an Ed25519
    // key, for one, allows neither.
    if (!key || (EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA && EVP_PKEY_base_id(key.get()) != EVP_PKEY_EC))
        return fail(reason, kBadKey);
    if (signature.isEmpty())
        return fail(reason, kNoSignature);
    // The callers read up to one byte more than the limit, so a signature that was cut off there
    // is refused here.
    if (signature.size() > kMaxSignatureBytes)
        return fail(reason, kBadSignature);
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(reason, kUnreadable);
    CtxPtr ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return fail(reason, kBadKey);
    // A 64 KiB block is reused for each read, so memory use does not grow with the installer.
    QByteArray block(int(kBlock), Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(block.data(), kBlock);
        if (n < 0)
            return fail(reason, kUnreadable);
        // Zero means the end of the file, while a negative count is a read error; mixing them up
        // would check a partly read file.
        if (n == 0)
            break;
        if (EVP_DigestVerifyUpdate(ctx.get(), block.constData(), size_t(n)) != 1)
            return fail(reason, kUnreadable);
    }
    const int result = EVP_DigestVerifyFinal(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                                             size_t(signature.size()));
    if (result == 1)
        return true;
    // 0 is a signature of something else; below 0 one that is not even well formed.
    return fail(reason, result == 0 ? kMismatch : kBadSignature);
}

bool UpdateVerifier::verifyFiles(const QString &filePath, const QString &signaturePath, QString *reason) const
{
    QFile sig(signaturePath);
    // An empty signature stands for a file that cannot be opened, so a missing or bad key is still
    // reported first.
    if (!sig.open(QIODevice::ReadOnly))
        return verifyFile(filePath, QByteArray(), reason);
    // One byte beyond the limit is enough to refuse it.
    return verifyFile(filePath, sig.read(kMaxSignatureBytes + 1), reason);
}

QString UpdateVerifier::signatureUrl(const QString &installerUrl)
{
    QUrl url(installerUrl);
    if (!url.isValid() || url.path().isEmpty())
        return QString();
    // The suffix joins the path and not the end of the URL, so a query stays behind it: "/a
    // b.exe?v=1" becomes "/a%20b.exe.sig?v=1". Decoding and setting use matching modes, so a
    // percent sign in the name is not encoded twice.
    url.setPath(url.path(QUrl::FullyDecoded) + QLatin1String(kSignatureSuffix), QUrl::DecodedMode);
    return url.toString(QUrl::FullyEncoded);
}
