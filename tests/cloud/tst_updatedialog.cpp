/*
 * Plays the user at an UpdateDialog: it hands over an UpdateInfo, clicks buttons found by object
 * name and reads which widgets are visible, while m_stand serves the installer and slows or cuts
 * the transfer. The fixture installers are shell scripts that leave a marker file, which shows
 * whether one was really started. The key in the settings file, the stand and the runtime folder
 * are shared by the slots; initTestCase() prepares them and cleanup() resets key and mode. Markers
 * stay until the end, so slots that look for one use installer names of their own.
 */
#include "TransferStand.h"

#include "cloud/DownloadTask.h"
#include "cloud/UpdateVerifier.h"
#include "cloud/ui/UpdateDialog.h"
#include "core/UpdateInfo.h"
#include "support/SigningKey.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTextEdit>
#include <QtTest>

#include <memory>

// The update dialog against lumora-cloud: the installer downloads with its progress, a failed
// download resumes on retry, and only an installer signed with the pinned key is started.
class TestUpdateDialog : public QObject
{
    Q_OBJECT

    TransferStand m_stand;
    // Holds the markers and, under "run", the folder named to the program in LUMORA_RUNTIME_DIR.
    QTemporaryDir m_runtime;
    SigningKey m_key;
    // A valid key that is never pinned, for signatures that are well formed but come from the
    // wrong signer.
    SigningKey m_otherKey;

    // Searches all descendants and gives null when none has both this name and type T. Callers use
    // the result unchecked, so the names must match the dialog's exactly.
    template <typename T> static T *child(QObject *o, const char *name)
    {
        return o->findChild<T *>(QLatin1String(name));
    }
    // isVisible() also needs each parent to be shown, so the answer is false for everything until
    // dialog.show().
    static bool shown(QObject *o, const char *name) { return child<QWidget>(o, name)->isVisible(); }
    // The click is delivered before this returns, so what the dialog does directly in response can
    // be checked on the next line.
    static void press(QObject *o, const char *name) { QTest::mouseClick(child<QPushButton>(o, name), Qt::LeftButton); }

    QString marker(const QString &name) const { return m_runtime.filePath(name + QStringLiteral(".ran")); }
    // A fixture installer: a script that writes its own path (the copy that was started) to a file.
    QByteArray installer(const QString &name) const
    {
        // Only %1 is filled in here; $0 is left for the shell, which puts in the path the script
        // was started by. printf '%s' adds no newline, so the marker holds exactly that path.
        return QStringLiteral("#!/bin/sh\nprintf '%s' \"$0\" > '%1'\n").arg(marker(name)).toUtf8();
    }
    // The caller owns the offer and gives the dialog a bare pointer. For a download to succeed,
    // name and size must match what was given to seedInstaller().
    std::unique_ptr<UpdateInfo> offer(const QString &name, qint64 size, const QString &version = "2.0.3")
    {
        auto info = std::make_unique<UpdateInfo>();
        info->setVersion(version);
        info->setDescription(QStringLiteral("修复了若干问题。\n新增云盘视频播放。"));
        info->setUrl(m_stand.fileUrl(QStringLiteral("updates/") + name));
        info->setSize(size);
        return info;
    }
    // The local QSettings writes its changes out when it is destroyed, so the file is up to date
    // once this returns. An empty pem stands for no key set.
    void setKey(const QByteArray &pem)
    {
        QSettings s(AppSettings::settingsFilePath(), QSettings::IniFormat);
        s.setValue(QStringLiteral("Update/publicKey"), QString::fromLatin1(pem));
    }
    // A file that can't be opened reads as empty, so comparing it with real installer bytes fails.
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Offer, update and wait for the downloaded state.
    bool download(UpdateDialog *dialog, UpdateInfo *info)
    {
        dialog->setUpdateInfo(info);
        dialog->show();
        press(dialog, "btnUpdate");
        // Waits with the event loop running, so progress can arrive. A failed download never shows
        // gbUpdate and ends as false after 20 seconds.
        return QTest::qWaitFor([&] { return shown(dialog, "gbUpdate"); }, 20000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before the first dialog exists; signedInstallerRuns() checks that the started copy
        // lies below this folder.
        qputenv("LUMORA_RUNTIME_DIR", QFile::encodeName(m_runtime.filePath(QStringLiteral("run"))));
        QVERIFY2(m_stand.start(), qPrintable(m_stand.cloud().error()));
        QVERIFY(m_key.isValid() && m_otherKey.isValid());
        setKey(m_key.publicPem());
    }

    // Qt Test calls this after each test row, failed ones too, so a slot may drop the key or slow
    // the stand without restoring it.
    void cleanup()
    {
        setKey(m_key.publicPem());
        m_stand.mode(QJsonObject{});
    }

    void offerStates_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::newRow("normal") << false;
        QTest::newRow("forced") << true;
    }
    void offerStates()
    {
        QFETCH(bool, forced);
        UpdateDialog dialog(nullptr, forced);
        // Nothing is downloaded here, so none.run needs no file; the size is only for the label,
        // 52428800 bytes as "50.00M".
        auto info = offer(QStringLiteral("none.run"), 50 * 1024 * 1024);
        dialog.setUpdateInfo(info.get());
        dialog.show();
        // A forced offer can be neither closed nor ignored: both ways out are hidden and
        // gbForceUpdate takes their place.
        QCOMPARE(shown(&dialog, "btnClose"), !forced);
        QCOMPARE(shown(&dialog, "gbBtnGroup"), !forced);
        QCOMPARE(shown(&dialog, "gbForceUpdate"), forced);
        // These belong to later states. The name is passed as the message, so a failure tells
        // which widget was showing.
        for (const char *hidden : {"gbProgress", "gbUpdate", "gbRetry", "tvUpdateError"})
            QVERIFY2(!shown(&dialog, hidden), hidden);
        QCOMPARE(child<QLabel>(&dialog, "tvSzie")->text(), QStringLiteral("50.00M"));
        QCOMPARE(child<QLabel>(&dialog, "tvName")->text(), QStringLiteral("禾朗学堂  2.0.3"));
        QCOMPARE(child<QTextEdit>(&dialog, "tvContent")->toPlainText(), info->getDescription());
        QVERIFY(child<QTextEdit>(&dialog, "tvContent")->isReadOnly());
        QCOMPARE(child<QPushButton>(&dialog, "btnUpdate")->focusPolicy(), Qt::NoFocus);
    }

    void texts_data()
    {
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("sizeText");
        QTest::newRow("half") << qint64(25 * 1024 * 1024) << qint64(50 * 1024 * 1024) << "50.0%"
                              << "50.00M";
        // 1023 is the last value still written in bytes.
        QTest::newRow("bytes") << qint64(0) << qint64(1023) << "0.0%"
                               << "1023.00B";
        QTest::newRow("third") << qint64(1) << qint64(3) << "33.3%"
                               << "3.00B";
        // Size 0 must not be divided by: the result is 0.0% whatever was done, and the size text
        // has no unit.
        QTest::newRow("no size") << qint64(100) << qint64(0) << "0.0%"
                                 << "0.00";
        // The leading qint64 makes the whole product 64 bits wide; 3221225472 doesn't fit an int.
        QTest::newRow("large") << qint64(3) * 1024 * 1024 * 1024 << qint64(3) * 1024 * 1024 * 1024 << "100.0%"
                               << "3.00G";
    }
    void texts()
    {
        QFETCH(qint64, done);
        QFETCH(qint64, size);
        QFETCH(QString, percent);
        QFETCH(QString, sizeText);
        QCOMPARE(UpdateDialog::percentText(done, size), percent);
        QCOMPARE(FileUtils::formatSizeShort(size), sizeText);
    }

    // A signed installer downloads and runs; the copy that runs is the verified one, not a file
    // in the download folder, also when an older installer of that name lies there.
    void signedInstallerRuns()
    {
        const QString name = QStringLiteral("Lumora-2.0.3.run");
        const QByteArray bytes = installer(name);
        QVERIFY(m_stand.cloud().seedInstaller(name, bytes, m_key.sign(bytes)));
        // The old file takes the very name the download would use. It writes no marker, so
        // starting it by mistake would let the wait below run out.
        const QString older = FileUtils::getDownloadDir() + QLatin1Char('/') + name;
        QFile old(older);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("#!/bin/sh\necho an older installer\n");
        old.close();

        UpdateDialog dialog(nullptr, false);
        auto info = offer(name, bytes.size());
        QVERIFY(download(&dialog, info.get()));
        QCOMPARE(child<QLabel>(&dialog, "tvProgress")->text(), QStringLiteral("100.0%"));
        QVERIFY(dialog.installerPath() != older);
        QCOMPARE(readAll(dialog.installerPath()), bytes);
        press(&dialog, "btnInstall");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker(name)), 10000);
        const QString ran = QString::fromUtf8(readAll(marker(name)));
        // The path comes from the script's own $0, so it shows which file really ran, not just
        // which one the dialog reports.
        QVERIFY2(ran.startsWith(m_runtime.filePath(QStringLiteral("run/update-"))), qPrintable(ran));
        QCOMPARE(readAll(ran), bytes);
        QVERIFY(!shown(&dialog, "tvInstallError"));
        QVERIFY(shown(&dialog, "gbUpdate")); // the dialog stays as it is
    }

    // Nothing runs without a signature the pinned key verifies, and the teacher reads why.
    void refusedInstallers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("signing");
        QTest::addColumn<bool>("keySet");
        QTest::addColumn<QString>("reason");
        // refusedInstallers() compares these as the bare numbers 1, 2 and 3, so the order has to
        // stay the same in both places.
        enum { None, Tampered, OtherKey, Good };
        QTest::newRow("unsigned") << "unsigned.run" << int(None) << true << "安装包没有签名";
        QTest::newRow("tampered") << "tampered.run" << int(Tampered) << true << "安装包签名与文件不符";
        QTest::newRow("another key") << "otherkey.run" << int(OtherKey) << true << "安装包签名与文件不符";
        // The signature is good here; with no key to check it against, the installer is still
        // refused.
        QTest::newRow("no key set") << "nokey.run" << int(Good) << false << "未配置更新签名公钥";
    }
    void refusedInstallers()
    {
        QFETCH(QString, name);
        QFETCH(int, signing);
        QFETCH(bool, keySet);
        QFETCH(QString, reason);
        const QByteArray bytes = installer(name);
        // Stays empty for None, so the installer is seeded without a signature.
        QByteArray signature;
        // The right key signs the bytes plus one more line, so the signature is genuine but
        // belongs to other content.
        if (signing == 1)
            signature = m_key.sign(bytes + "# changed on the way\n");
        else if (signing == 2)
            signature = m_otherKey.sign(bytes);
        else if (signing == 3)
            signature = m_key.sign(bytes);
        QVERIFY(m_stand.cloud().seedInstaller(name, bytes, signature));
        if (!keySet)
            setKey(QByteArray());

        UpdateDialog dialog(nullptr, false);
        auto info = offer(name, bytes.size());
        // The download has to succeed in every row; the refusal comes only at install.
        QVERIFY(download(&dialog, info.get()));
        press(&dialog, "btnInstall");
        QTRY_VERIFY(shown(&dialog, "tvInstallError"));
        QCOMPARE(child<QLabel>(&dialog, "tvInstallError")->text(), QStringLiteral("未安装：") + reason);
        QVERIFY(!shown(&dialog, "tvContent"));
        // Checked after the error is showing, when the decision not to start has been made.
        QVERIFY(!QFileInfo::exists(marker(name)));
    }

    // A download cut off shows the failed state; retry goes on from the bytes already there.
    void failedDownloadResumes()
    {
        const QString name = QStringLiteral("resume.run");
        // The padding is one long shell comment: it takes the file well past the cut at 100000
        // bytes and leaves the script runnable.
        const QByteArray bytes = installer(name) + QByteArray("#").repeated(300000) + "\n";
        QVERIFY(m_stand.cloud().seedInstaller(name, bytes, m_key.sign(bytes)));
        // Only the first transfer is cut, so the retry can reach the end.
        QVERIFY(m_stand.mode(QJsonObject{{"cutAfter", 100000}, {"cutTimes", 1}}));
        // Empties the request log, so the count of two below covers this download alone.
        m_stand.cloud().clearRequests();
        UpdateDialog dialog(nullptr, false);
        auto info = offer(name, bytes.size());
        dialog.setUpdateInfo(info.get());
        dialog.show();
        press(&dialog, "btnUpdate");
        QVERIFY(shown(&dialog, "gbProgress"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(&dialog, "gbRetry"), 20000);
        QVERIFY(shown(&dialog, "tvUpdateError"));
        QCOMPARE(child<QLabel>(&dialog, "tvUpdateError")->text(), QStringLiteral("更新失败！"));
        QVERIFY(!shown(&dialog, "tvContent"));
        QVERIFY(!shown(&dialog, "gbProgress"));

        press(&dialog, "btnRetry");
        QVERIFY(shown(&dialog, "tvContent"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(&dialog, "gbUpdate"), 20000);
        // Equal bytes show that nothing is lost or doubled where the two transfers meet.
        QCOMPARE(readAll(dialog.installerPath()), bytes);
        const QJsonArray gets = m_stand.cloud().requests(QStringLiteral("/gateway/resDir/updates/") + name);
        // One request that was cut and one from the button: the dialog doesn't try again by
        // itself.
        QCOMPARE(gets.size(), 2);
        const QString range = gets.at(1).toObject().value("headers").toObject().value("range").toString();
        // "bytes=0-" would also be a range, but one that fetches everything again.
        QVERIFY2(range.startsWith(QStringLiteral("bytes=")) && range != QStringLiteral("bytes=0-"), qPrintable(range));
        press(&dialog, "btnInstall");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker(name)), 10000);
    }

    // Closing while it downloads stops the download; the owner hears of it once.
    void closeCancels()
    {
        const QString name = QStringLiteral("slow.run");
        const QByteArray bytes = installer(name) + QByteArray("#").repeated(400000) + "\n";
        QVERIFY(m_stand.cloud().seedInstaller(name, bytes, m_key.sign(bytes)));
        QVERIFY(m_stand.mode(QJsonObject{{"throttle", 20000}}));
        UpdateDialog dialog(nullptr, false);
        // The spy has to exist before the click, since the signal comes while the click is
        // handled.
        QSignalSpy closed(&dialog, &UpdateDialog::signalOnClose);
        auto info = offer(name, bytes.size());
        dialog.setUpdateInfo(info.get());
        dialog.show();
        press(&dialog, "btnUpdate");
        QVERIFY(dialog.task());
        // Waits for the first bytes, so the cancel hits a transfer that is under way.
        QTRY_VERIFY(dialog.task()->processSize() > 0);
        const QString tmp = dialog.task()->fullPath() + QStringLiteral(".tmp");
        press(&dialog, "btnClose");
        QCOMPARE(closed.size(), 1);
        // The cancel takes effect after the click has returned, so the state and the removal of
        // the .tmp file are polled. The task must outlive the closing for this.
        QTRY_COMPARE(dialog.task()->state(), Cancel);
        QTRY_VERIFY(!QFileInfo::exists(tmp));
    }

    // Ignore hides the dialog as it is; the next check shows it again with the new offer.
    void ignoreKeepsTheDialog()
    {
        UpdateDialog dialog(nullptr, false);
        auto first = offer(QStringLiteral("a.run"), 2048, QStringLiteral("2.0.3"));
        dialog.setUpdateInfo(first.get());
        dialog.show();
        press(&dialog, "btnIgnore");
        QVERIFY(!dialog.isVisible());
        auto second = offer(QStringLiteral("b.run"), 4096, QStringLiteral("2.0.4"));
        // The same dialog object takes the second offer, so no text of the first may remain: 4096
        // bytes must read "4.00K", not the "2.00K" of the first.
        dialog.setUpdateInfo(second.get());
        dialog.show();
        QCOMPARE(child<QLabel>(&dialog, "tvName")->text(), QStringLiteral("禾朗学堂  2.0.4"));
        QCOMPARE(child<QLabel>(&dialog, "tvSzie")->text(), QStringLiteral("4.00K"));
        QVERIFY(shown(&dialog, "gbBtnGroup"));
    }

    // With LUMORA_SHOT_DIR set: the offer, the forced offer, the download, the ready, the failed
    // and the refused states.
    void screenshot()
    {
        const QString dir = qEnvironmentVariable("LUMORA_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("LUMORA_SHOT_DIR not set");
        // The names start with a slash because dir is used as given. save() returns false when the
        // picture can't be written, which fails the slot.
        auto save = [&](UpdateDialog &d, const char *name) { return d.grab().save(dir + QLatin1String(name)); };
        const QString name = QStringLiteral("shot.run");
        const QByteArray bytes = installer(name) + QByteArray("#").repeated(600000) + "\n";
        // Seeded without a signature, so one download serves both the ready picture and the
        // refused one.
        QVERIFY(m_stand.cloud().seedInstaller(name, bytes, QByteArray()));
        auto info = offer(name, bytes.size());
        {
            UpdateDialog forced(nullptr, true);
            forced.setUpdateInfo(info.get());
            forced.show();
            QVERIFY(save(forced, "/update-forced.png"));
        }
        UpdateDialog dialog(nullptr, false);
        dialog.setUpdateInfo(info.get());
        dialog.show();
        QVERIFY(save(dialog, "/update-offer.png"));
        QVERIFY(m_stand.mode(QJsonObject{{"throttle", 200000}}));
        press(&dialog, "btnUpdate");
        // The label may be empty or at "0.0%" at first; the picture should show a download in
        // progress.
        QTRY_VERIFY(child<QLabel>(&dialog, "tvProgress")->text() != QStringLiteral("0.0%") &&
                    !child<QLabel>(&dialog, "tvProgress")->text().isEmpty());
        QVERIFY(save(dialog, "/update-downloading.png"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(&dialog, "gbUpdate"), 20000);
        QVERIFY(save(dialog, "/update-ready.png"));
        press(&dialog, "btnInstall");
        QTRY_VERIFY(shown(&dialog, "tvInstallError"));
        QVERIFY(save(dialog, "/update-refused.png"));
        m_stand.mode(QJsonObject{});
        UpdateDialog failing(nullptr, false);
        // This name is never seeded, so the download fails and brings up the retry state.
        auto missing = offer(QStringLiteral("missing.run"), 1000);
        failing.setUpdateInfo(missing.get());
        failing.show();
        press(&failing, "btnUpdate");
        QTRY_VERIFY_WITH_TIMEOUT(shown(&failing, "gbRetry"), 20000);
        QVERIFY(save(failing, "/update-failed.png"));
    }
};

// Widgets need a full QApplication, which this macro creates before the slots run.
QTEST_MAIN(TestUpdateDialog)
#include "tst_updatedialog.moc"
