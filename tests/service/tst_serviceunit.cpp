// Installing and uninstalling the service: the systemd user unit (checked by systemd-analyze)
// and the registry rows the desktop looks for, all in a temporary root.
#include "platform/Registry.h"
#include "support/ServiceFixture.h"

#include <QDirIterator>
#include <QStandardPaths>
#include <QtTest>

#include <unistd.h>
#include <pwd.h>

namespace {

const QString kUnit = QStringLiteral("HmMsgCenterService.service");
const QString kAppPaths = QString::fromLatin1(Registry::kAppPathsKey) + QLatin1Char('\\');

QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Every file below root, as one text.
QString everythingBelow(const QString &root)
{
    QString all;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        all += readAll(it.next());
    return all;
}

QString currentUser()
{
    const passwd *pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

} // namespace

class TestServiceUnit : public QObject
{
    Q_OBJECT
private:
    // systemd's own judgement of the unit, when the tool is there.
    static void verifyUnit(const QString &path)
    {
        const QString tool = QStandardPaths::findExecutable("systemd-analyze");
        QVERIFY2(!tool.isEmpty(), "systemd-analyze is missing (scripts/packages.txt lists systemd)");
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(tool, {"verify", path});
        QVERIFY(p.waitForFinished(ServiceFixture::kRunTimeoutMs));
        const QString out = QString::fromLocal8Bit(p.readAll());
        QVERIFY2(p.exitCode() == 0, qPrintable(out));
        QVERIFY2(!out.contains(kUnit), qPrintable(out));
    }

    // A copy of the program in a folder of the given name below the fixture's folder.
    static QString copyProgram(const ServiceFixture &service, const QString &folder)
    {
        const QString dir = service.dir() + "/" + folder;
        const QString copy = dir + "/HmMessageCenter";
        if (!QDir().mkpath(dir) || !QFile::copy(ServiceFixture::program(), copy))
            return QString();
        return copy;
    }

private Q_SLOTS:
    void installWritesUnitAndRows()
    {
        ServiceFixture service;
        QString out;
        QCOMPARE(service.run({"-i"}, &out), 0);
        const QString unit = service.unitDir() + "/" + kUnit;
        QVERIFY2(out.contains(unit), qPrintable(out));
        // No user manager is reached from here: it says how to start instead.
        QVERIFY2(out.contains("systemctl --user"), qPrintable(out));

        const QString text = readAll(unit);
        QVERIFY(text.contains("\nExecStart=\"" + ServiceFixture::program() + "\" -e\n"));
        QVERIFY(text.contains("Description=QtService Demo\n"));
        QVERIFY(text.contains("\nWantedBy=default.target\n"));
        verifyUnit(unit);

        Registry::setDirectory(service.registryDir());
        const QString bin = QFileInfo(ServiceFixture::program()).absolutePath();
        QCOMPARE(Registry::value(kAppPaths + "HmMessageCenter", "Name").toString(), ServiceFixture::program());
        QCOMPARE(Registry::value(kAppPaths + "HmMessageCenter", "Path").toString(), bin);
        // The desktop beside it gets its row too: OPEN_LUMORA starts it from there.
        QCOMPARE(Registry::value(kAppPaths + "Lumora2", "Name").toString(), bin + "/Lumora");

        QCOMPARE(service.run({"-v"}, &out), 0);
        QVERIFY2(out.contains("installed: yes (" + unit + ")"), qPrintable(out));

        QCOMPARE(service.run({"-u"}, &out), 0);
        QVERIFY(!QFile::exists(unit));
        QVERIFY(!Registry::contains(kAppPaths + "HmMessageCenter", "Name"));
        QVERIFY(!Registry::contains(kAppPaths + "Lumora2", "Name"));
        QCOMPARE(service.run({"-v"}, &out), 0);
        QVERIFY2(out.contains("installed: no"), qPrintable(out));
        Registry::setDirectory(QString());
    }

    void uninstallKeepsAnotherDesktopsRow()
    {
        ServiceFixture service;
        QCOMPARE(service.run({"-i"}), 0);
        Registry::setDirectory(service.registryDir());
        Registry::setValue(kAppPaths + "Lumora2", "Name", "/opt/other/Lumora");
        QCOMPARE(service.run({"-u"}), 0);
        QCOMPARE(Registry::value(kAppPaths + "Lumora2", "Name").toString(), QStringLiteral("/opt/other/Lumora"));
        Registry::setDirectory(QString());
    }

    // The account's password is taken on the command line like the kit's, and kept nowhere.
    void passwordIsNeverKept()
    {
        ServiceFixture service;
        const QString secret = "S3cr3t-pa55";
        QString out;
        QCOMPARE(service.run({"-i", currentUser(), secret}, &out), 0);
        QVERIFY(!out.contains(secret));
        QVERIFY(QFile::exists(service.unitDir() + "/" + kUnit));
        QVERIFY(!everythingBelow(service.dir()).contains(secret));
    }

    void otherAccountIsRefused()
    {
        ServiceFixture service;
        QString out;
        QCOMPARE(service.run({"-i", "somebody-else"}, &out), 1);
        QVERIFY2(out.contains("somebody-else"), qPrintable(out));
        QVERIFY(!QFile::exists(service.unitDir() + "/" + kUnit));
    }

    // A program folder whose name holds what systemd reads as quoting, specifiers or
    // variables still gives a unit that names exactly that program.
    void awkwardFolderNames_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("blank") << "my programs";
        QTest::newRow("percent") << "100%d";
        QTest::newRow("dollar") << "$HOME x";
        QTest::newRow("chinese") << "课件 程序";
    }
    void awkwardFolderNames()
    {
        QFETCH(QString, folder);
        ServiceFixture service;
        const QString copy = copyProgram(service, folder);
        QVERIFY(!copy.isEmpty());
        QCOMPARE(service.run({"-i"}, nullptr, copy), 0);
        verifyUnit(service.unitDir() + "/" + kUnit);
        // Moving the program away makes systemd refuse the same unit: it names this program.
        QVERIFY(QFile::rename(copy, copy + ".moved"));
        QProcess p;
        p.start(QStandardPaths::findExecutable("systemd-analyze"), {"verify", service.unitDir() + "/" + kUnit});
        QVERIFY(p.waitForFinished(ServiceFixture::kRunTimeoutMs));
        QVERIFY(p.exitCode() != 0);
    }

    // What systemd takes in no program name is refused at install, with the reason.
    void unitUnsafeFolderNames_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("double quote") << "a\"b";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("single quote") << "it's";
    }
    void unitUnsafeFolderNames()
    {
        QFETCH(QString, folder);
        ServiceFixture service;
        const QString copy = copyProgram(service, folder);
        QVERIFY(!copy.isEmpty());
        QString out;
        QCOMPARE(service.run({"-i"}, &out, copy), 1);
        QVERIFY2(out.contains("quotes, backslashes"), qPrintable(out));
        QVERIFY(!QFile::exists(service.unitDir() + "/" + kUnit));
        Registry::setDirectory(service.registryDir());
        QVERIFY(!Registry::contains(kAppPaths + "HmMessageCenter", "Name"));
        Registry::setDirectory(QString());
    }
};

QTEST_GUILESS_MAIN(TestServiceUnit)
#include "tst_serviceunit.moc"
