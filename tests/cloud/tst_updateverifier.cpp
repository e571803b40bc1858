#include "cloud/UpdateVerifier.h"
#include "support/SigningKey.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Installers run only with a signature that the pinned key verifies over the very bytes on disk.
class TestUpdateVerifier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    SigningKey m_ec{SigningKey::Ec};
    SigningKey m_rsa{SigningKey::Rsa};
    SigningKey m_other{SigningKey::Ec};
    const QByteArray m_bytes = QByteArray("#!/bin/sh\necho installing\n").repeated(5000);

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return QString();
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_ec.isValid() && m_rsa.isValid() && m_other.isValid());
        QVERIFY(!write(QStringLiteral("installer.run"), m_bytes).isEmpty());
    }

    void verdicts_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("fileBytes");
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("reason");
        const QByteArray ecSig = m_ec.sign(m_bytes);
        QByteArray tampered = m_bytes;
        tampered[tampered.size() / 2] = 'X';
        QByteArray flipped = ecSig;
        flipped[flipped.size() - 1] = char(flipped.at(flipped.size() - 1) ^ 0x01);
        QTest::newRow("ec pem") << m_ec.publicPem() << m_bytes << ecSig << true << QString();
        QTest::newRow("ec base64 der") << m_ec.publicBase64() << m_bytes << ecSig << true << QString();
        QTest::newRow("rsa pem") << m_rsa.publicPem() << m_bytes << m_rsa.sign(m_bytes) << true << QString();
        QTest::newRow("tampered file") << m_ec.publicPem() << tampered << ecSig << false
                                       << QStringLiteral("安装包签名与文件不符");
        QTest::newRow("signature of another key")
            << m_ec.publicPem() << m_bytes << m_other.sign(m_bytes) << false << QStringLiteral("安装包签名与文件不符");
        QTest::newRow("no signature") << m_ec.publicPem() << m_bytes << QByteArray() << false
                                      << QStringLiteral("安装包没有签名");
        QTest::newRow("signature oversized")
            << m_ec.publicPem() << m_bytes << QByteArray(int(UpdateVerifier::kMaxSignatureBytes) + 1, 'a') << false
            << QStringLiteral("安装包签名无效");
        QTest::newRow("no key set") << QByteArray() << m_bytes << ecSig << false
                                    << QStringLiteral("未配置更新签名公钥");
        QTest::newRow("blank key") << QByteArray(" \n") << m_bytes << ecSig << false
                                   << QStringLiteral("未配置更新签名公钥");
        QTest::newRow("garbage key") << QByteArray("not a key!") << m_bytes << ecSig << false
                                     << QStringLiteral("更新签名公钥无效");
        QTest::newRow("rsa signature, ec key")
            << m_ec.publicPem() << m_bytes << m_rsa.sign(m_bytes) << false << QString();
        QTest::newRow("last bit flipped") << m_ec.publicPem() << m_bytes << flipped << false << QString();
    }
    void verdicts()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, fileBytes);
        QFETCH(QByteArray, signature);
        QFETCH(bool, ok);
        QFETCH(QString, reason);
        const QString path = write(QStringLiteral("candidate.run"), fileBytes);
        QVERIFY(!path.isEmpty());
        QString why = QStringLiteral("unset");
        QCOMPARE(UpdateVerifier(key).verifyFile(path, signature, &why), ok);
        if (ok)
            QCOMPARE(why, QStringLiteral("unset"));
        else if (!reason.isEmpty())
            QCOMPARE(why, reason);
        else
            QVERIFY(why != QStringLiteral("unset") && !why.isEmpty());
    }

    void missingFileIsRefused()
    {
        QString why;
        QVERIFY(!UpdateVerifier(m_ec.publicPem()).verifyFile(m_dir.filePath("gone.run"), m_ec.sign(m_bytes), &why));
        QCOMPARE(why, QStringLiteral("无法读取安装包"));
    }

    // The signature as a file beside the installer; a missing one is no signature.
    void signatureFiles()
    {
        const QString installer = m_dir.filePath(QStringLiteral("installer.run"));
        const QString sig = write(QStringLiteral("installer.run.sig"), m_ec.sign(m_bytes));
        const UpdateVerifier verifier(m_ec.publicPem());
        QVERIFY(verifier.verifyFiles(installer, sig));
        QString why;
        QVERIFY(!verifier.verifyFiles(installer, m_dir.filePath(QStringLiteral("none.sig")), &why));
        QCOMPARE(why, QStringLiteral("安装包没有签名"));
        const QString big = write(QStringLiteral("big.sig"), QByteArray(1 << 20, 'z'));
        QVERIFY(!verifier.verifyFiles(installer, big, &why));
        QCOMPARE(why, QStringLiteral("安装包签名无效"));
    }

    // The key as the settings file holds it: QSettings writes the PEM's line breaks escaped.
    void keyFromSettings()
    {
        const QString ini = m_dir.filePath(QStringLiteral("Lumora2.ini"));
        const QString installer = m_dir.filePath(QStringLiteral("installer.run"));
        const QByteArray sig = m_ec.sign(m_bytes);
        QVERIFY(!UpdateVerifier::fromSettings(ini).hasKey());
        QVERIFY(!UpdateVerifier::fromSettings(ini).verifyFile(installer, sig));
        {
            QSettings s(ini, QSettings::IniFormat);
            s.setValue(QStringLiteral("Update/publicKey"), QString::fromLatin1(m_ec.publicPem()));
        }
        QVERIFY(UpdateVerifier::fromSettings(ini).verifyFile(installer, sig));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Update]\npublicKey=" + m_ec.publicBase64() + "\n");
        f.close();
        QVERIFY(UpdateVerifier::fromSettings(ini).verifyFile(installer, sig));
    }

    void signatureUrl_data()
    {
        QTest::addColumn<QString>("installer");
        QTest::addColumn<QString>("signature");
        QTest::newRow("plain") << "https://127.0.0.1:1/gateway/resDir/updates/Lumora-2.0.3.run"
                               << "https://127.0.0.1:1/gateway/resDir/updates/Lumora-2.0.3.run.sig";
        QTest::newRow("query kept") << "https://h/files/a.run?v=2"
                                    << "https://h/files/a.run.sig?v=2";
        QTest::newRow("encoded name") << "https://h/files/a%20b.run"
                                      << "https://h/files/a%20b.run.sig";
        QTest::newRow("no path") << "https://h"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void signatureUrl()
    {
        QFETCH(QString, installer);
        QFETCH(QString, signature);
        QCOMPARE(UpdateVerifier::signatureUrl(installer), signature);
    }
};

QTEST_GUILESS_MAIN(TestUpdateVerifier)
#include "tst_updateverifier.moc"
