#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A test CA made with the openssl tool, server certificates it signs, and "openssl s_server
// -www" on a free port of 127.0.0.1 presenting one of them. Typical use:
//
//     TlsServerFixture tls;
//     QVERIFY2(tls.makeCa(), qPrintable(tls.error()));
//     QVERIFY(tls.makeLeaf("wrong", {"DNS:wrong.example"}));
//     QVERIFY(tls.serve("wrong", true));   // the CA's certificate sent in the chain
//     view->load(QUrl(tls.url()));
class TlsServerFixture
{
public:
    static constexpr int kStartTimeoutMs = 15000;

    TlsServerFixture();
    ~TlsServerFixture();
    TlsServerFixture(const TlsServerFixture &) = delete;
    TlsServerFixture &operator=(const TlsServerFixture &) = delete;

    bool makeCa();
    // A certificate named name.pem (key name.key) for the subject alternative names given
    // ("DNS:x", "IP:127.0.0.1"), valid from now for days (negative: ended that long ago),
    // with the server key usages unless serverUsage is false.
    bool makeLeaf(const QString &name, const QStringList &altNames, int days = 2, bool serverUsage = true);
    // Starts s_server with the leaf; withCa adds the CA's certificate to the chain it sends.
    bool serve(const QString &leaf, bool withCa);
    void stop();

    QString caFile() const { return path(QStringLiteral("ca.pem")); }
    QString certFile(const QString &leaf) const { return path(leaf + QStringLiteral(".pem")); }
    quint16 port() const { return m_port; }
    QString url() const; // https://127.0.0.1:<port>/
    QString error() const { return m_error; }

private:
    QString path(const QString &file) const { return m_dir.filePath(file); }
    bool openssl(const QStringList &arguments);

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_server;
    quint16 m_port = 0;
    QString m_error;
};
