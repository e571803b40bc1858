#pragma once

#include <QByteArray>
#include <QString>

// Decides whether a downloaded installer may run: it must carry a detached signature that the
// publisher's public key, pinned in the settings, verifies. Headless, so the service links it.
//
//   UpdateVerifier verifier = UpdateVerifier::fromSettings(iniPath); // or UpdateVerifier(keyText)
//   QString reason;
//   if (!verifier.verifyFile(installerPath, signatureBytes, &reason)) { /* tell the teacher reason */ }
//   verifier.verifyFiles(installerPath, signaturePath, &reason);     // the signature read from a file
//
// Setting: group "Update", key "publicKey" of the program's own settings file (Lumora2.ini,
// HMMessageCenter.ini). Its default is empty, and with no key nothing verifies: a key shipped with
// the program whose private half lived in the source tree would let anybody sign. The value is the
// public key as PEM text ("-----BEGIN PUBLIC KEY-----" ...; QSettings keeps its line breaks as
// "\n") or the base64 of its DER body on one line. RSA and EC keys are accepted.
//
// Signature: the raw signature over the installer's bytes with SHA-256 (PKCS#1 v1.5 for RSA, DER
// ECDSA for EC), at most kMaxSignatureBytes; it is fetched from the installer's URL + ".sig"
// (signatureUrl). Made, for a test fixture or by the publisher, with:
//
//   openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out key.pem
//   openssl pkey -in key.pem -pubout -out pub.pem          # the setting: pub.pem's text
//   openssl dgst -sha256 -sign key.pem -out installer.sig installer
//
// or in C++ with tests/support/SigningKey (makes a key, signs bytes and files, gives the public
// PEM). A failure gives false and a reason the teacher can read; no exception, no log.
//
// Around it: UpdateSignatureFetch fetches the ".sig" (bounded, trusting Cloud/caFile), and
// UpdateInstaller::startVerified copies the installer into a private folder, verifies the copy and
// starts that copy with an argument list.
class UpdateVerifier
{
public:
    static constexpr const char *kGroup = "Update";
    static constexpr const char *kPublicKeyKey = "publicKey";
    static constexpr const char *kSignatureSuffix = ".sig";
    static constexpr qint64 kMaxSignatureBytes = 16384;

    explicit UpdateVerifier(const QByteArray &publicKey = QByteArray());
    // The key of group "Update", key "publicKey" in the INI file at iniPath.
    static UpdateVerifier fromSettings(const QString &iniPath);

    bool hasKey() const { return !m_publicKey.trimmed().isEmpty(); }
    // True only when signature is the key's signature over the file's current bytes.
    bool verifyFile(const QString &filePath, const QByteArray &signature, QString *reason = nullptr) const;
    bool verifyFiles(const QString &filePath, const QString &signaturePath, QString *reason = nullptr) const;

    // Where an installer's signature is published.
    static QString signatureUrl(const QString &installerUrl);

private:
    QByteArray m_publicKey;
};
