/*
 * Generates an OpenSSL key pair, exports its public half and signs bytes with the private one.
 * When generation fails the key pointer stays null, which isValid reports and the exporting and
 * signing methods answer with an empty result.
 */
#include "SigningKey.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

struct SigningKey::Key {
    EVP_PKEY *pkey = nullptr;
    ~Key() { EVP_PKEY_free(pkey); }
};

SigningKey::SigningKey(Kind kind) : m_key(std::make_unique<Key>())
{
    m_key->pkey = kind == Ec ? EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")
                             : EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(2048));
}

// Defined here because unique_ptr needs the complete Key to delete it, and the header only
// declares that type.
SigningKey::~SigningKey() = default;

bool SigningKey::isValid() const
{
    return m_key->pkey != nullptr;
}

QByteArray SigningKey::publicPem() const
{
    BIO *bio = BIO_new(BIO_s_mem());
    QByteArray out;
    if (bio && m_key->pkey && PEM_write_bio_PUBKEY(bio, m_key->pkey) == 1) {
        char *data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        // The data pointer refers to memory the BIO owns, so the bytes are copied before BIO_free.
        out = QByteArray(data, int(n));
    }
    BIO_free(bio);
    return out;
}

QByteArray SigningKey::publicBase64() const
{
    unsigned char *der = nullptr;
    const int n = m_key->pkey ? i2d_PUBKEY(m_key->pkey, &der) : -1;
    if (n <= 0)
        return {};
    const QByteArray out = QByteArray(reinterpret_cast<const char *>(der), n).toBase64();
    OPENSSL_free(der);
    return out;
}

QByteArray SigningKey::sign(const QByteArray &bytes) const
{
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    QByteArray sig;
    size_t len = 0;
    if (ctx && m_key->pkey && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, m_key->pkey) == 1 &&
        EVP_DigestSignUpdate(ctx, bytes.constData(), size_t(bytes.size())) == 1 &&
        EVP_DigestSignFinal(ctx, nullptr, &len) == 1) {
        // The call with a null buffer gave only an upper bound. An ECDSA signature varies in
        // length, so the second call reports the real one and the array is cut to it.
        sig.resize(int(len));
        if (EVP_DigestSignFinal(ctx, reinterpret_cast<unsigned char *>(sig.data()), &len) == 1)
            sig.resize(int(len));
        else
            sig.clear();
    }
    EVP_MD_CTX_free(ctx);
    return sig;
}

QByteArray SigningKey::signFile(const QString &path) const
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? sign(f.readAll()) : QByteArray();
}
