/*
 * Checks which certificate chains the web page class accepts, and where its trusted certificates
 * come from. Two CAs are created at start-up with leaves that differ in one respect at a time, and
 * the table in rule_data() combines them by name into presented chains. rule() turns the names
 * into certificates through cert() and compares the verdict; configuredCa() separately follows the
 * setting from the ini file to the loaded certificate.
 */
#include "core/AppSettings.h"
#include "core/ui/TrustedWebPage.h"
#include "support/CloudFixture.h"
#include "support/TlsServerFixture.h"

#include <QSslCertificate>
#include <QTemporaryDir>
#include <QtTest>

// The one certificate rule of every web view: the presented chain verifies against the
// configured CA alone, and its leaf is a server certificate for the requested host.
class TestTrustedWebPage : public QObject
{
    Q_OBJECT

    CloudFixture m_cloud;
    TlsServerFixture m_ours;
    TlsServerFixture m_other;
    QTemporaryDir m_tmp;

    // "ours/ca", "ours/<leaf>", "other/ca", "other/<leaf>".
    QSslCertificate cert(const QString &name) const
    {
        // Whatever does not start with "ours/" is taken from the other CA, so a mistyped prefix
        // silently selects that one.
        const TlsServerFixture &f = name.startsWith(QLatin1String("ours/")) ? m_ours : m_other;
        const QString leaf = name.section(QLatin1Char('/'), 1);
        const QList<QSslCertificate> list =
            QSslCertificate::fromPath(leaf == QLatin1String("ca") ? f.caFile() : f.certFile(leaf));
        // A file that yields no certificate gives a null one, which rule() catches before judging
        // the chain.
        return list.isEmpty() ? QSslCertificate() : list.first();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_cloud.start(), qPrintable(m_cloud.error()));
        // Both CAs issue an "ip" leaf for the same address, so rows that swap one for the other
        // differ in the issuer and not in the host.
        for (TlsServerFixture *f : {&m_ours, &m_other}) {
            QVERIFY2(f->makeCa(), qPrintable(f->error()));
            QVERIFY2(f->makeLeaf(QStringLiteral("ip"), {QStringLiteral("IP:127.0.0.1")}), qPrintable(f->error()));
        }
        QVERIFY2(m_ours.makeLeaf(QStringLiteral("named"), {QStringLiteral("DNS:localhost")}), qPrintable(m_ours.error()));
        QVERIFY2(m_ours.makeLeaf(QStringLiteral("wrong"), {QStringLiteral("DNS:wrong.example")}), qPrintable(m_ours.error()));
        // The address matches the host asked for, leaving the ended validity as the reason to
        // refuse.
        QVERIFY2(m_ours.makeLeaf(QStringLiteral("ended"), {QStringLiteral("IP:127.0.0.1")}, -1), qPrintable(m_ours.error()));
        // Again a matching address, so the refusal has to come from the leaf not being meant for
        // servers.
        QVERIFY2(m_ours.makeLeaf(QStringLiteral("mail"), {QStringLiteral("IP:127.0.0.1")}, 2, false),
                 qPrintable(m_ours.error()));
    }

    void rule_data()
    {
        QTest::addColumn<QStringList>("chain");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("leaf then our CA") << QStringList{"ours/ip", "ours/ca"} << "127.0.0.1" << true;
        // The issuer may be left out of the presented chain, because it is found among the trusted
        // certificates.
        QTest::newRow("leaf alone: the store has its CA") << QStringList{"ours/ip"} << "127.0.0.1" << true;
        QTest::newRow("leaf by name") << QStringList{"ours/named", "ours/ca"} << "localhost" << true;
        QTest::newRow("leaf for another host, CA sent") << QStringList{"ours/wrong", "ours/ca"} << "127.0.0.1" << false;
        QTest::newRow("leaf for another host alone") << QStringList{"ours/wrong"} << "127.0.0.1" << false;
        QTest::newRow("name asked, address named") << QStringList{"ours/ip", "ours/ca"} << "localhost" << false;
        QTest::newRow("ended leaf") << QStringList{"ours/ended", "ours/ca"} << "127.0.0.1" << false;
        QTest::newRow("leaf not for servers") << QStringList{"ours/mail", "ours/ca"} << "127.0.0.1" << false;
        // The CA certificate is itself trusted, yet it is not a server certificate for the host
        // and must not pass as a leaf.
        QTest::newRow("our CA alone") << QStringList{"ours/ca"} << "127.0.0.1" << false;
        QTest::newRow("empty chain") << QStringList{} << "127.0.0.1" << false;
        QTest::newRow("no host") << QStringList{"ours/ip", "ours/ca"} << "" << false;
        QTest::newRow("another CA's chain") << QStringList{"other/ip", "other/ca"} << "127.0.0.1" << false;
        // Our public CA certificate appended to a chain it never signed.
        QTest::newRow("another leaf with our CA appended") << QStringList{"other/ip", "ours/ca"} << "127.0.0.1" << false;
        QTest::newRow("another chain with our CA appended")
            << QStringList{"other/ip", "other/ca", "ours/ca"} << "127.0.0.1" << false;
    }
    void rule()
    {
        QFETCH(QStringList, chain);
        QFETCH(QString, host);
        QFETCH(bool, accepted);
        QList<QSslCertificate> presented;
        for (const QString &name : chain) {
            presented << cert(name);
            // Without this check, a row expecting refusal would pass merely because a certificate
            // failed to load.
            QVERIFY2(!presented.last().isNull(), qPrintable(name));
        }
        QCOMPARE(TrustedWebPage::chainTrusted(presented, {cert("ours/ca")}, host), accepted);
        // Runs for every row, the accepted ones included: with no trusted CA the same chain is
        // refused, so an empty list never means falling back to other roots.
        QVERIFY(!TrustedWebPage::chainTrusted(presented, {}, host));
    }

    // The trusted certificates come from Cloud/caFile; none without the setting.
    void configuredCa()
    {
        const QString ini = m_tmp.filePath(QStringLiteral("Lumora2.ini"));
        // The first file is written without the CA setting, and the result must be an empty list.
        m_cloud.writeSettings(ini, 0, false);
        AppSettings::setSettingsFilePath(ini);
        QVERIFY(TrustedWebPage::configuredCa().isEmpty());
        // Rewrites the same path without setting it again; the next call has to see the new
        // content, so the earlier empty result must not stick.
        m_cloud.writeSettings(ini);
        const QList<QSslCertificate> trusted = TrustedWebPage::configuredCa();
        QCOMPARE(trusted.size(), 1);
        const QList<QSslCertificate> ca = QSslCertificate::fromPath(m_cloud.caFile());
        // Comparing the DER bytes checks for the identical certificate, not just one with the same
        // names.
        QCOMPARE(trusted.first().toDer(), ca.value(0).toDer());
    }
};

QTEST_MAIN(TestTrustedWebPage)
#include "tst_trustedwebpage.moc"
