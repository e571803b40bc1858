#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// A fresh key pair for tests of signed downloads: signs the way the publisher of an installer
// does (SHA-256; ECDSA with an EC key, PKCS#1 v1.5 with an RSA key) and hands out the public half
// as PEM text, the form of the "Update/publicKey" setting.
class SigningKey
{
public:
    enum Kind { Ec, Rsa };

    explicit SigningKey(Kind kind = Ec);
    ~SigningKey();
    SigningKey(const SigningKey &) = delete;
    SigningKey &operator=(const SigningKey &) = delete;

    bool isValid() const;
    QByteArray publicPem() const;
    // The public key's DER body in base64, on one line.
    QByteArray publicBase64() const;
    // The detached signature of bytes; empty on failure.
    QByteArray sign(const QByteArray &bytes) const;
    QByteArray signFile(const QString &path) const;

private:
    struct Key;
    std::unique_ptr<Key> m_key;
};
