// The service's self-update against lumora-cloud: the check and its retry, which versions are
// taken, and that only an installer signed with the pinned key runs (a fixture script that
// records its arguments).
#include "cloud/DownloadTask.h"
#include "cloud/UpdateVerifier.h"
#include "core/AppSettings.h"
#include "service/PublicUtils.h"
#include "service/ServiceUpdate.h"
#include "support/CloudFixture.h"
#include "support/ProgramRecorder.h"
#include "support/SigningKey.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using service::ServiceUpdate;

namespace {
// Faults are set on this path and requests are counted on it, so an injected failure hits the
// check and not the installer download.
const QString kCheckPath = QStringLiteral("/classroom/v1/appmanager/getupdate");
// Upper limit for a wait; the waits end as soon as their condition holds.
constexpr int kEventMs = 20000;
} // namespace

// The cloud, the key and the ini file are set up once and shared by all tests, while init() puts
// back the signature and clears the traces of the previous run. A test seeds an offer, lets a
// fresh ServiceUpdate check it, then judges by the signals and by the log that the installer
// script writes. An offer stays seeded until the next offer() call.
class TestServiceUpdate : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_tmp;
    CloudFixture m_cloud;
    SigningKey m_key;
    QString m_ini;
    QString m_log;
    QString m_installer; // the stand-in's copy, served at /gateway/resDir/updates/

    // The offer of the cloud for the service: the installer at name, with the given version.
    void offer(const QString &version, const QString &name = QStringLiteral("HmMessageCenterSetup.sh"))
    {
        // A file that does not exist has size 0 here, which is what the offer of missing.sh
        // carries.
        const qint64 size = QFileInfo(m_cloud.dataDir() + "/resDir/updates/" + name).size();
        QVERIFY(m_cloud.seed({{"updates", QJsonArray{QJsonObject{
                                             {"appid", service::PublicUtils::kAppId},
                                             {"version", version},
                                             {"desc", "fixes"},
                                             {"url", m_cloud.gatewayBase() + "/resDir/updates/" + name},
                                             {"size", double(size)},
                                             {"force", 0}}}}}));
    }
    // Replaces the signature that init() wrote. The file is closed on return, so the bytes are on
    // disk before a check begins.
    void writeSignature(const QByteArray &signature, const QString &name = QStringLiteral("HmMessageCenterSetup.sh"))
    {
        QFile f(m_cloud.dataDir() + "/resDir/updates/" + name + ".sig");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(signature);
    }
    // Runs one check to its end: the installer started, refused, or nothing to do.
    struct Outcome
    {
        QStringList answers; // "-1" for a failed check, "200" for a valid answer
        bool started = false;
        QString refused;
        bool downloaded = false;
    };
    // The flag picks the event that ends the wait: true waits for the installer to be started or
    // refused, false for a valid answer. A timeout is not reported here; it shows as missing
    // entries in the Outcome, which the caller compares. The ServiceUpdate dies on return, so all
    // that a test needs is copied out first.
    Outcome check(bool expectInstallerEvent)
    {
        Outcome o;
        ServiceUpdate update;
        QSignalSpy checked(&update, &ServiceUpdate::signalChecked);
        QSignalSpy started(&update, &ServiceUpdate::signalInstallerStarted);
        QSignalSpy refused(&update, &ServiceUpdate::signalInstallerRefused);
        // The spies are attached before this call, so no signal of the check can be missed.
        update.checkUpdate();
        if (expectInstallerEvent)
            QTest::qWaitFor([&] { return !started.isEmpty() || !refused.isEmpty(); }, kEventMs);
        else
            QTest::qWaitFor([&] { return checked.contains({200}); }, kEventMs);
        for (const QList<QVariant> &c : qAsConst(checked))
            o.answers << c.first().toString();
        o.started = !started.isEmpty();
        // The reason is the second argument of the signal.
        o.refused = refused.isEmpty() ? QString() : refused.first().at(1).toString();
        // A task exists once a download was begun, whether or not it has finished.
        o.downloaded = update.task() != nullptr;
        return o;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        QVERIFY(m_key.isValid());
        // Installers go below the data location: this test's own.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_tmp.filePath("share")));
        QVERIFY2(m_cloud.start(), qPrintable(m_cloud.error()));
        m_ini = m_tmp.filePath("HMMessageCenter.ini");
        m_cloud.writeSettings(m_ini);
        // Has to come before writeIniValue(), which takes no path of its own.
        AppSettings::setSettingsFilePath(m_ini);
        // Keeps repeated checks short: two failures add about 600 ms, far below kEventMs.
        AppSettings::writeIniValue("Service", "updateRetryMs", "300");
        // The temporary QSettings writes its change to the file when it is destroyed at the end of
        // the statement.
        QSettings(m_ini, QSettings::IniFormat).setValue("Update/publicKey", QString::fromLatin1(m_key.publicPem()));

        m_log = m_tmp.filePath("installer.log");
        QVERIFY(QDir().mkpath(m_cloud.dataDir() + "/resDir/updates"));
        m_installer = m_cloud.dataDir() + "/resDir/updates/HmMessageCenterSetup.sh";
        // The script must be in place before init() signs it and offer() reads its size.
        QVERIFY(!writeRecorder(m_installer, m_log).isEmpty());
    }

    // Runs before each data row too. Without the log removed, a script run from an earlier row
    // would look like one from this row; without the requests cleared, the counts would include
    // earlier checks. Signing again undoes the rows that delete or overwrite the signature.
    void init()
    {
        QFile::remove(m_log);
        QDir(ServiceUpdate::installerFolder()).removeRecursively();
        QVERIFY(m_cloud.clearFaults());
        QVERIFY(m_cloud.clearRequests());
        writeSignature(m_key.signFile(m_installer));
    }

    void signedInstallerRuns()
    {
        offer("V1.0.1");
        const Outcome o = check(true);
        QVERIFY2(o.started, qPrintable(o.refused));
        // The script runs as its own process and may write its log after the started signal, hence
        // the retrying compare.
        QTRY_COMPARE(readLines(m_log), QStringList{"[/sp-][/verysilent][/norestart]"});
        // Verified and started from the service's own folder, which only its user may enter.
        const QFileInfo folder(ServiceUpdate::installerFolder());
        // No group or other bit may be set: mode 0700 gives 0, while 0750 leaves ReadGroup and
        // ExeGroup and fails.
        QCOMPARE(int(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                             | QFile::WriteOther | QFile::ExeOther)),
                 0);
        QVERIFY(QFile::exists(folder.filePath() + "/HmMessageCenterSetup.sh"));
    }

    void unverifiedInstallersDoNotRun_data()
    {
        QTest::addColumn<QString>("signature"); // "none", "other bytes", "garbage", "huge", "no key"
        QTest::addColumn<QString>("reason");
        QTest::newRow("unsigned") << "none" << "安装包没有签名";
        // Signed with the right key but over other bytes, so the signature itself is well formed
        // and just does not match the file.
        QTest::newRow("tampered") << "other bytes" << "安装包签名与文件不符";
        QTest::newRow("not a signature") << "garbage" << "安装包签名无效";
        QTest::newRow("oversized signature") << "huge" << "安装包签名无效";
        QTest::newRow("no key configured") << "no key" << "未配置更新签名公钥";
    }
    void unverifiedInstallersDoNotRun()
    {
        QFETCH(QString, signature);
        QFETCH(QString, reason);
        const QString sig = m_installer + ".sig";
        // The "no key" row matches no branch and keeps the valid signature from init(), so the
        // missing key alone must cause the refusal.
        if (signature == "none")
            QFile::remove(sig);
        else if (signature == "other bytes")
            writeSignature(m_key.sign("#!/bin/sh\necho another installer\n"));
        else if (signature == "garbage")
            writeSignature(QByteArray(72, 'x'));
        else if (signature == "huge")
            writeSignature(QByteArray(UpdateVerifier::kMaxSignatureBytes * 4, 'x'));
        const QString key = QString::fromLatin1(m_key.publicPem());
        if (signature == "no key")
            QSettings(m_ini, QSettings::IniFormat).remove("Update/publicKey");
        offer("V1.0.1");
        const Outcome o = check(true);
        // Put back before the first QVERIFY, because a failing one leaves the function and init()
        // does not restore the key; the following tests would then run without it.
        QSettings(m_ini, QSettings::IniFormat).setValue("Update/publicKey", key);
        QVERIFY(!o.started);
        QCOMPARE(o.refused, reason);
        QVERIFY(!QFile::exists(m_log));
    }

    // The rows lie on both sides of 1.0.0, the version the service reports for itself; an equal
    // version is not taken.
    void versions_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("downloads");
        QTest::newRow("V1.0.0") << "V1.0.0" << false;
        QTest::newRow("V0.9.9") << "V0.9.9" << false;
        QTest::newRow("1.0") << "1.0" << false;
        QTest::newRow("none offered") << "" << false;
        QTest::newRow("V1.1.0") << "V1.1.0" << true;
        QTest::newRow("V2.0.0") << "V2.0.0" << true;
    }
    void versions()
    {
        QFETCH(QString, version);
        QFETCH(bool, downloads);
        offer(version);
        const Outcome o = check(downloads);
        // A declined offer is still a valid answer, so the first check gives 200 in each row.
        // value(0) yields an empty string instead of asserting if no answer came.
        QCOMPARE(o.answers.value(0), QStringLiteral("200"));
        QCOMPARE(o.downloaded, downloads);
        QCOMPARE(o.started, downloads);
    }

    // A failed check is repeated until a valid answer; then no more checks.
    void failedChecksAreRepeated_data()
    {
        // "times" is the number of requests the fault spoils before the cloud answers normally;
        // the expected answers are derived from it.
        QTest::addColumn<QJsonObject>("fault");
        QTest::newRow("code 500") << QJsonObject{{"code", 500}, {"msg", "busy"}, {"times", 2}};
        QTest::newRow("not json") << QJsonObject{{"body", "<html>"}, {"times", 1}};
        QTest::newRow("http 502") << QJsonObject{{"status", 502}, {"times", 1}};
        QTest::newRow("dropped") << QJsonObject{{"drop", true}, {"times", 1}};
    }
    void failedChecksAreRepeated()
    {
        QFETCH(QJsonObject, fault);
        // Not newer than the service, so the valid answer that ends the retries starts no
        // download.
        offer("V1.0.0");
        QVERIFY(m_cloud.setFault(kCheckPath, fault));
        const Outcome o = check(false);
        // For "code 500", times is 2: the answers are -1, -1, 200 and the cloud has counted 3
        // requests.
        const int failures = fault.value("times").toInt();
        QStringList expected;
        for (int i = 0; i < failures; ++i)
            expected << "-1";
        expected << "200";
        QCOMPARE(o.answers, expected);
        QCOMPARE(m_cloud.requests(kCheckPath).size(), failures + 1);
    }

    // Drives ServiceUpdate directly, since the state of its task has to be watched while the
    // object lives, and check() destroys its own on return.
    void failedDownloadIsNotRepeated()
    {
        offer("V1.0.1", "missing.sh"); // served as 404
        ServiceUpdate update;
        QSignalSpy checked(&update, &ServiceUpdate::signalChecked);
        update.checkUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(update.task(), kEventMs);
        QSignalSpy states(update.task(), &DownloadTask::signalTaskChange);
        QTRY_VERIFY_WITH_TIMEOUT(update.task()->state() == Fail, kEventMs);
        // One answer and one request: the failed download did not set off the retry that a failed
        // check does.
        QCOMPARE(checked.count(), 1);
        QVERIFY(!QFile::exists(m_log));
        QCOMPARE(m_cloud.requests(kCheckPath).size(), 1);
    }
};

// The signals and timers need an event loop but no display, so a core application is enough.
QTEST_GUILESS_MAIN(TestServiceUpdate)
#include "tst_serviceupdate.moc"
