/*
 * Exercises the registry through its static functions against two folders inside a temporary
 * directory. Values are written, read back under other spellings, listed and removed, and the
 * tests look at the INI and desktop files to see what really reached the disk. The folders are set
 * once for the whole process and emptied before each test, so no test depends on what another
 * stored. Quoting and name encoding are checked on plain strings.
 */
#include "platform/Registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The registry stand-in: key paths and value names as the Windows programs use them, kept in
// INI files, with the Run key mirrored as autostart entries.
class TestRegistry : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    // Both folders lie below m_dir, so init can delete them whole while m_dir stays.
    QString regDir() const { return m_dir.path() + QStringLiteral("/reg"); }
    QString autoDir() const { return m_dir.path() + QStringLiteral("/autostart"); }

    // A missing file reads as empty text, so checks on its content fail instead of crashing.
    static QString readText(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The folders are static settings of Registry and must be set before the first access, or
        // the tests would write outside the temporary directory.
        Registry::setDirectory(regDir());
        Registry::setAutostartDirectory(autoDir());
    }

    // Qt Test calls this before each test function and before each data row, which is why
    // roundTrip may expect its value to be absent at the start.
    void init()
    {
        QDir(regDir()).removeRecursively();
        QDir(autoDir()).removeRecursively();
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("app path") << QString::fromLatin1(Registry::kAppPathsKey) + "\\HmMessageCenter"
                                  << "Path" << "/opt/hm/message center";
        QTest::newRow("windows path value") << "HKLM\\SOFTWARE\\Test" << "Name" << "C:\\Program Files\\x\\y.exe";
        // Slashes in a value name are part of the name, whereas in a key they separate levels.
        QTest::newRow("store name is a path") << QString::fromLatin1(Registry::kCompatStoreKey)
                                              << "/usr/bin/some tool" << "SIGN.MEDIA=1";
        // The %20 is literal text and must come back as such, not as a blank.
        QTest::newRow("windows store name") << QString::fromLatin1(Registry::kCompatStoreKey)
                                            << "C:\\Program Files\\a%20b\\c.exe" << "x";
        QTest::newRow("chinese") << "HKEY_CURRENT_USER\\Software\\禾朗" << "名字" << "禾朗学堂";
        // The equals sign in the name and the comma in the value both have a meaning of their own
        // in INI files and must survive the round trip.
        QTest::newRow("slash separated key") << "HKEY_CURRENT_USER/Software/Qt style" << "a=b" << "1,2";
    }

    void roundTrip()
    {
        QFETCH(QString, key);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QVERIFY(!Registry::contains(key, name));
        // The fallback is returned for an absent value, which tells it apart from a stored empty
        // one.
        QCOMPARE(Registry::value(key, name, "none").toString(), QString("none"));
        Registry::setValue(key, name, value);
        QVERIFY(Registry::contains(key, name));
        QCOMPARE(Registry::value(key, name).toString(), value);
        // The name has to come back as it was given, without any encoding used for storage.
        QCOMPARE(Registry::valueNames(key), QStringList{name});
        Registry::removeValue(key, name);
        QVERIFY(!Registry::contains(key, name));
    }

    void hiveFilesAndNamesIgnoringCase()
    {
        Registry::setValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\App", "Path", "/opt/app");
        // Each hive has a file of its own under its full name, and a hive that was not written to
        // gets none.
        QVERIFY(QFile::exists(regDir() + "/HKEY_LOCAL_MACHINE.ini"));
        QVERIFY(!QFile::exists(regDir() + "/HKEY_CURRENT_USER.ini"));
        // Another spelling of the same key and value reaches the stored one.
        QCOMPARE(Registry::value("hklm\\software\\VENDOR\\app", "PATH").toString(), QString("/opt/app"));
        Registry::setValue("HKLM\\Software\\vendor\\APP", "path", "/opt/app2");
        // The write through the other spelling replaced the value but kept the first spelling of
        // the name, and it added no second entry.
        QCOMPARE(Registry::valueNames("HKLM\\SOFTWARE\\Vendor\\App"), QStringList{"Path"});
        QCOMPARE(Registry::subKeys("HKLM\\SOFTWARE"), QStringList{"Vendor"});
        QCOMPARE(Registry::value("HKLM\\SOFTWARE\\Vendor\\App", "Path").toString(), QString("/opt/app2"));
    }

    void subKeysAndRemoveKey()
    {
        const QString uninstall = QString::fromLatin1(Registry::kUninstallKey);
        Registry::setValue(uninstall + "\\{1234-AB}", "DisplayName", "One");
        // The slash makes Part a key below Two, so Two is the only new name directly under the
        // uninstall key.
        Registry::setValue(uninstall + "\\Two/Part", "DisplayName", "Two");
        Registry::setValue(uninstall + "\\Two/Part\\Deeper", "X", "y");
        QStringList keys = Registry::subKeys(uninstall);
        keys.sort();
        // "/" separates keys as "\" does.
        QCOMPARE(keys, (QStringList{"Two", "{1234-AB}"}));
        // Removing a key takes everything below it along, here two levels, and leaves its sibling
        // alone.
        Registry::removeKey(uninstall + "\\Two");
        QCOMPARE(Registry::subKeys(uninstall), QStringList{"{1234-AB}"});
        QVERIFY(!Registry::contains(uninstall + "\\Two\\Part\\Deeper", "X"));
        QCOMPARE(Registry::value(uninstall + "\\{1234-AB}", "DisplayName").toString(), QString("One"));
    }

    void pathsWithoutHiveAreRefused()
    {
        // Both writes are dropped silently: the first path names no hive, the second value has no
        // name.
        Registry::setValue("Software\\NoHive", "a", "b");
        Registry::setValue("HKLM\\SOFTWARE\\X", "", "default value");
        QCOMPARE(Registry::value("Software\\NoHive", "a", "d").toString(), QString("d"));
        QVERIFY(!Registry::contains("HKLM\\SOFTWARE\\X", ""));
        // Not even an empty hive file may remain from the refused writes.
        QVERIFY(QDir(regDir()).entryList(QDir::Files).isEmpty());
    }

    void runValueWritesAutostartEntry()
    {
        const QString run = QString::fromLatin1(Registry::kRunKey);
        // The entry file takes its name from the value, not from the program.
        const QString entry = autoDir() + "/Lumora2.desktop";
        Registry::setValue(run, "Lumora2", "/opt/lumora app/Lumora");
        const QString text = readText(entry);
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY(text.contains("\nType=Application\n"));
        QVERIFY(text.contains("\nName=Lumora2\n"));
        QVERIFY(text.contains("\nExec=\"/opt/lumora app/Lumora\"\n"));
        // Another spelling of the Run key is the same key.
        Registry::removeValue("hkcu\\SOFTWARE\\microsoft\\windows\\currentversion\\run", "LUMORA2");
        // Removing the value must delete the entry as well, or the program would still start at
        // login.
        QVERIFY(!QFile::exists(entry));
        QVERIFY(!Registry::contains(run, "Lumora2"));
        // Removing what was never written is no error and leaves other entries alone.
        Registry::setValue(run, "Other", "/bin/other");
        Registry::removeValue(run, "Lumora2");
        QVERIFY(QFile::exists(autoDir() + "/Other.desktop"));
        // Removing the whole key clears the entries of the values it held.
        Registry::removeKey(run);
        QVERIFY(!QFile::exists(autoDir() + "/Other.desktop"));
    }

    void valuesOfOtherKeysWriteNoEntry()
    {
        // This key only begins like the Run key, so the path must match as a whole. The Run key of
        // the machine hive writes no entry either.
        Registry::setValue(QString::fromLatin1(Registry::kRunKey) + "Once", "Lumora2", "/x");
        Registry::setValue("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Lumora2", "/x");
        QVERIFY(!QFile::exists(autoDir() + "/Lumora2.desktop"));
    }

    void entryFileNameStaysInFolder()
    {
        // Slashes become underscores, so the name can't lead out of the folder; the dots that
        // remain are harmless inside a longer name. A bare ".." has no slash to replace and
        // becomes a single underscore.
        QCOMPARE(Registry::autostartEntryPath("../../evil"), autoDir() + "/.._.._evil.desktop");
        QCOMPARE(Registry::autostartEntryPath(".."), autoDir() + "/_.desktop");
    }

    void execQuoting_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/lumora" << "\"/usr/bin/lumora\"";
        QTest::newRow("blank") << "/opt/my app/Lumora" << "\"/opt/my app/Lumora\"";
        // Two layers of escaping apply. Quoting puts a backslash before the quote, and the rules
        // for strings in desktop files then double that backslash, so two backslashes stand before
        // the quote.
        QTest::newRow("quote") << "/opt/a\"b" << "\"/opt/a\\\\\"b\"";
        QTest::newRow("dollar and backtick") << "/opt/$x`y" << "\"/opt/\\\\$x\\\\`y\"";
        // One backslash becomes two by quoting and four by the string rules.
        QTest::newRow("backslash") << "/opt/a\\b" << "\"/opt/a\\\\\\\\b\"";
        // A single percent sign would be read as the start of a field code.
        QTest::newRow("percent") << "/opt/100%/x" << "\"/opt/100%%/x\"";
        // A line break would end the Exec line and let the rest be read as a new line of the
        // entry.
        QTest::newRow("line break dropped") << "/opt/a\nb" << "\"/opt/ab\"";
    }

    void execQuoting()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QCOMPARE(Registry::desktopExecQuote(program), exec);
    }

    void nameEncoding_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("separators") << "a/b\\c";
        // The name already looks encoded. The percent sign must itself be encoded, or decoding
        // would turn the %2F into a slash.
        QTest::newRow("percent forms") << "%2F%25%5c%";
        QTest::newRow("unicode") << "禾朗 学堂";
    }

    void nameEncoding()
    {
        QFETCH(QString, name);
        const QString encoded = Registry::encodeName(name);
        // Without separators the encoded name stays one piece when it is used in a path.
        QVERIFY(!encoded.contains('/') && !encoded.contains('\\'));
        QCOMPARE(Registry::decodeName(encoded), name);
    }
};

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
