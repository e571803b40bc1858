#include "core/AppSettings.h"
#include "core/ui/TrustedWebPage.h"
#include "support/CloudFixture.h"

#include <QSslCertificate>
#include <QTemporaryDir>
#include <QtTest>

// The one certificate rule of every web view: the presented chain must end in the configured CA.
class TestTrustedWebPage : public QObject
{
    Q_OBJECT

    CloudFixture m_cloud;
    CloudFixture m_other;
    QTemporaryDir m_tmp;

    QSslCertificate cert(const CloudFixture &cloud, const char *file) const
    {
        const QList<QSslCertificate> list = QSslCertificate::fromPath(cloud.dataDir() + QLatin1Char('/') +
                                                                      QLatin1String(file));
        return list.isEmpty() ? QSslCertificate() : list.first();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_cloud.start(), qPrintable(m_cloud.error()));
        QVERIFY2(m_other.start(), qPrintable(m_other.error()));
    }

    void rule_data()
    {
        QTest::addColumn<QStringList>("chain"); // "leaf", "ca", "otherLeaf", "otherCa"
        QTest::addColumn<bool>("accepted");
        QTest::newRow("leaf then our CA") << QStringList{"leaf", "ca"} << true;
        QTest::newRow("our CA alone") << QStringList{"ca"} << true;
        QTest::newRow("leaf without its CA") << QStringList{"leaf"} << false;
        QTest::newRow("empty chain") << QStringList{} << false;
        QTest::newRow("another CA's chain") << QStringList{"otherLeaf", "otherCa"} << false;
        QTest::newRow("our CA not at the end") << QStringList{"ca", "otherCa"} << false;
        // Our public CA certificate appended to a chain it never signed.
        QTest::newRow("another leaf with our CA appended") << QStringList{"otherLeaf", "ca"} << false;
        QTest::newRow("another chain with our CA appended") << QStringList{"otherLeaf", "otherCa", "ca"} << false;
    }
    void rule()
    {
        QFETCH(QStringList, chain);
        QFETCH(bool, accepted);
        const QMap<QString, QSslCertificate> certs{{"leaf", cert(m_cloud, "server.pem")},
                                                   {"ca", cert(m_cloud, "ca.pem")},
                                                   {"otherLeaf", cert(m_other, "server.pem")},
                                                   {"otherCa", cert(m_other, "ca.pem")}};
        for (const QSslCertificate &c : certs)
            QVERIFY(!c.isNull());
        QList<QSslCertificate> presented;
        for (const QString &name : chain)
            presented << certs.value(name);
        QCOMPARE(TrustedWebPage::chainEndsInTrusted(presented, {certs.value("ca")}), accepted);
        QVERIFY(!TrustedWebPage::chainEndsInTrusted(presented, {}));
    }

    // The trusted certificates come from Cloud/caFile; none without the setting.
    void configuredCa()
    {
        const QString ini = m_tmp.filePath(QStringLiteral("Lumora2.ini"));
        m_cloud.writeSettings(ini, 0, false);
        AppSettings::setSettingsFilePath(ini);
        QVERIFY(TrustedWebPage::configuredCa().isEmpty());
        m_cloud.writeSettings(ini);
        const QList<QSslCertificate> trusted = TrustedWebPage::configuredCa();
        QCOMPARE(trusted.size(), 1);
        QCOMPARE(trusted.first().toDer(), cert(m_cloud, "ca.pem").toDer());
    }
};

QTEST_MAIN(TestTrustedWebPage)
#include "tst_trustedwebpage.moc"
