/*
 * Checks the settings file and the start-with-the-system entry, through AppSettings and through
 * the PublicUtils calls that reach the same store. All state lives in one temporary folder: the
 * ini file, a folder standing in for the registry and one for autostart entries. initTestCase
 * points the program's static paths there before anything is read, and init() empties the three
 * places before each test and each data row, so no test sees another's values.
 */
#include "core/AppSettings.h"
#include "core/PublicUtils.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// "Lumora2.ini" beside the executable, and start with the system through the registry.
class TestAppSettings : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    QString iniPath() const { return m_dir.path() + "/Lumora2.ini"; }
    // The entry for "Lumora2" is autostart/Lumora2.desktop in the temporary folder.
    QString autostartEntry(const QString &name) const { return m_dir.path() + "/autostart/" + name + ".desktop"; }

    QString fileText() const
    {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // These paths are process-wide. They are set before the first read or write, so that the
        // tests do not touch the settings and autostart entries of whoever runs them.
        QVERIFY(m_dir.isValid());
        AppSettings::setSettingsFilePath(iniPath());
        Registry::setDirectory(m_dir.path() + "/registry");
        Registry::setAutostartDirectory(m_dir.path() + "/autostart");
    }

    void init()
    {
        // On the first run none of these exist; the calls then return false, which is ignored on
        // purpose.
        QFile::remove(iniPath());
        QDir(m_dir.path() + "/registry").removeRecursively();
        QDir(m_dir.path() + "/autostart").removeRecursively();
    }

    void defaultFileIsBesideTheExecutable()
    {
        // An empty path drops the one set in initTestCase, so the lookup falls back to the
        // environment variable and, without that, to the executable's folder.
        AppSettings::setSettingsFilePath(QString());
        qunsetenv("LUMORA_SETTINGS_FILE");
        const QString path = AppSettings::settingsFilePath();
        qputenv("LUMORA_SETTINGS_FILE", QByteArray("/tmp/elsewhere.ini"));
        const QString fromEnv = AppSettings::settingsFilePath();
        qunsetenv("LUMORA_SETTINGS_FILE");
        AppSettings::setSettingsFilePath(iniPath());
        // The checks wait until the variable and the path are restored. A failing QCOMPARE returns
        // at once, and done earlier it would leave the later tests working on the wrong file.
        QCOMPARE(path, QCoreApplication::applicationDirPath() + "/Lumora2.ini");
        QCOMPARE(fromEnv, QString("/tmp/elsewhere.ini"));
        QCOMPARE(AppSettings::settingsFilePath(), iniPath());
    }

    void freshInstallReadsEmpty()
    {
        QVERIFY(!PublicUtils::getInstance()->getStartup());
        QVERIFY(!PublicUtils::getDataSame());
        // Filled beforehand, so the test fails if reading a missing key leaves the caller's string
        // as it was: the read has to empty it. Reading must not create the file either.
        QString value = "1";
        PublicUtils::readIniValue("Setting", "startup", value);
        QVERIFY(value.isEmpty());
        QVERIFY(!QFile::exists(iniPath()));
    }

    void switchesReadOnlyOneAsOn_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("on");
        // Only the exact text "1" counts as on. "true" and "1" followed by a blank are off, so a
        // reader that trims or converts to bool would change what existing files mean.
        QTest::newRow("1") << "1" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("true") << "true" << false;
        QTest::newRow("1 with blank") << "1 " << false;
        QTest::newRow("empty") << "" << false;
    }

    void switchesReadOnlyOneAsOn()
    {
        QFETCH(QString, stored);
        QFETCH(bool, on);
        AppSettings::writeIniValue(SettingsKeys::kGroupSetting, SettingsKeys::kStartup, stored);
        AppSettings::writeIniValue(SettingsKeys::kGroupSetting, SettingsKeys::kDataSame, stored);
        QCOMPARE(AppSettings::getStartup(), on);
        QCOMPARE(AppSettings::getDataSame(), on);
    }

    void everyKeyRoundTrips_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        using namespace SettingsKeys;
        QTest::newRow("startup") << kGroupSetting << kStartup << "1";
        QTest::newRow("dataSame") << kGroupSetting << kDataSame << "0";
        QTest::newRow("windowsMac") << kGroupBindAndroid << kWindowsMac << "00:1A:2B:3C:4D:5E";
        QTest::newRow("androidip") << kGroupBindAndroid << kAndroidIp << "192.168.1.20";
        QTest::newRow("androidMac") << kGroupBindAndroid << kAndroidMac << "aa:bb:cc:dd:ee:ff";
        QTest::newRow("onlineIp") << kGroupWeatherAddress << kOnlineIp << "203.0.113.7";
        QTest::newRow("getIpTime") << kGroupWeatherAddress << kGetIpTime << "2026-12-21 08:05:09";
        QTest::newRow("addressProvince") << kGroupWeatherAddress << kAddressProvince << "广东省";
        QTest::newRow("addressCity") << kGroupWeatherAddress << kAddressCity << "深圳市";
        QTest::newRow("addressArea") << kGroupWeatherAddress << kAddressArea << "南山区";
        QTest::newRow("addressCode") << kGroupWeatherAddress << kAddressCode << "101280604";
        QTest::newRow("listType") << kGroupFileBowers << kListType << "1";
        // The values from here on are the awkward ones. An unquoted comma makes QSettings read an
        // ini value as a list, and equals signs and quotes have a meaning of their own in the
        // file, so these show that the text is escaped on writing and comes back whole.
        QTest::newRow("sync archive id") << kGroupSync << syncArchiveKey("13800000000") << "A1B2C3";
        QTest::newRow("value with commas") << "Cloud" << "note" << "a, b, c";
        QTest::newRow("value with equals and quote") << "Cloud" << "gateway" << "https://127.0.0.1:8443/gateway?a=\"b\"";
    }

    void everyKeyRoundTrips()
    {
        QFETCH(QString, group);
        QFETCH(QString, key);
        QFETCH(QString, value);
        PublicUtils::writeIniValue(group, key, value);
        QString read;
        PublicUtils::readIniValue(group, key, read);
        QCOMPARE(read, value);
        // A later reader (the next start of the program) sees the same text.
        QSettings again(iniPath(), QSettings::IniFormat);
        QCOMPARE(again.value(group + "/" + key).toString(), value);
    }

    void fileHoldsTheNamedGroupsAndKeys()
    {
        AppSettings::writeIniValue("Setting", "startup", "1");
        AppSettings::writeIniValue("BindAndroid", "androidip", "10.0.0.5");
        AppSettings::writeIniValue("sync", SettingsKeys::syncArchiveKey("teacher"), "F00D");
        // The file is read straight after the writes, so a write has to be on disk when the call
        // returns. Group and key names are compared with their exact case, and the account
        // "teacher" gives the key settings_teacher_1.
        const QString text = fileText();
        QVERIFY2(text.contains("[Setting]\nstartup=1\n"), qPrintable(text));
        QVERIFY2(text.contains("[BindAndroid]\nandroidip=10.0.0.5\n"), qPrintable(text));
        QVERIFY2(text.contains("[sync]\nsettings_teacher_1=F00D\n"), qPrintable(text));
    }

    void configReadersFallBack()
    {
        QCOMPARE(AppSettings::getConfig("Broker", "host", "127.0.0.1"), QString("127.0.0.1"));
        // A key that is present but empty falls back just like a missing one. Numbers may have
        // blanks around them, so " 1884 " gives 1884, but "18x" is no number and gives the default
        // 1883, not 18.
        AppSettings::writeIniValue("Broker", "host", "");
        QCOMPARE(AppSettings::getConfig("Broker", "host", "127.0.0.1"), QString("127.0.0.1"));
        AppSettings::writeIniValue("Broker", "host", "127.0.0.9");
        QCOMPARE(AppSettings::getConfig("Broker", "host", "127.0.0.1"), QString("127.0.0.9"));
        AppSettings::writeIniValue("Broker", "port", " 1884 ");
        QCOMPARE(AppSettings::getConfigInt("Broker", "port", 1883), 1884);
        AppSettings::writeIniValue("Broker", "port", "18x");
        QCOMPARE(AppSettings::getConfigInt("Broker", "port", 1883), 1883);
    }

    void damagedFileReadsEmpty()
    {
        QFile f(iniPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\x01\x02[[[garbage\n=\n[Setting\nstartup");
        f.close();
        // Filled beforehand to show that a damaged file gives an empty value, like a missing key,
        // and does not leave the caller's text in place.
        QString v = "x";
        AppSettings::readIniValue("Setting", "startup", v);
        QVERIFY(v.isEmpty());
        QVERIFY(!AppSettings::getStartup());
    }

    void autostartOnAndOff()
    {
        const QString run = QString::fromLatin1(Registry::kRunKey);
        // The folder name has a blank in it; the stored value must be the plain path, with no
        // quotes added.
        const QString exe = m_dir.path() + "/app dir/Lumora";
        PublicUtils::setAutostart(exe, true);
        QCOMPARE(Registry::value(run, "Lumora2").toString(), exe);
        QVERIFY(QFile::exists(autostartEntry("Lumora2")));

        // An equal value is not written again: the entry removed behind its back stays away.
        QFile::remove(autostartEntry("Lumora2"));
        PublicUtils::setAutostart(exe, true);
        QVERIFY(!QFile::exists(autostartEntry("Lumora2")));
        // A moved program is written again.
        PublicUtils::setAutostart(exe + "2", true);
        QCOMPARE(Registry::value(run, "Lumora2").toString(), exe + "2");
        QVERIFY(QFile::exists(autostartEntry("Lumora2")));

        // Switching off removes both halves, the registry value and the desktop entry, whatever
        // path was stored: here it holds exe + "2" while exe is passed.
        PublicUtils::setAutostart(exe, false);
        QVERIFY(!Registry::contains(run, "Lumora2"));
        QVERIFY(!QFile::exists(autostartEntry("Lumora2")));
        // Switching off what was never on is no error.
        PublicUtils::setAutostart(exe, false);
        QVERIFY(!Registry::contains(run, "Lumora2"));
    }

    void oldAutostartValueIsRemoved()
    {
        const QString run = QString::fromLatin1(Registry::kRunKey);
        // Writing the value under the Run key also creates the desktop entry, as the check below
        // shows, so an old value has two halves to clean up.
        Registry::setValue(run, "Lumora", "C:\\old\\Lumora.exe");
        PublicUtils::setAutostart("/opt/Lumora", true);
        QVERIFY(QFile::exists(autostartEntry("Lumora")));
        PublicUtils::removeOldAutostart();
        QVERIFY(!Registry::contains(run, "Lumora"));
        QVERIFY(!QFile::exists(autostartEntry("Lumora")));
        QCOMPARE(Registry::value(run, "Lumora2").toString(), QString("/opt/Lumora"));
        // The second call finds nothing old to remove and must leave the current Lumora2 entry
        // alone.
        PublicUtils::removeOldAutostart();
        QVERIFY(QFile::exists(autostartEntry("Lumora2")));
    }
};

// No window or pixmap is used, so a QCoreApplication is enough and the test needs no display;
// applicationDirPath() does need that application object.
QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
