/*
 * Checks the rules that decide which installed programs are listed, first one by one on plain
 * values and small files, then together in scans of temporary folders. The table tests come in
 * pairs: the function ending in _data fills the rows, and its namesake runs once for each. Whole
 * scans go through GetAppInfosThread, first by its static function on the calling thread, then as
 * real threads that a hook holds at a known point so they can be stopped there.
 */
#include "support/LinkFixture.h"
#include "tiles/AppScanRules.h"
#include "tiles/GetAppInfosThread.h"

#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace AppScanRules;

namespace
{
// Builds just enough of a Windows program file for the check: the MZ mark, the offset of the PE
// header in bytes 60 and 61, low byte first, the PE signature and the subsystem. Two bytes hold
// the offset, so lfanew can go up to 65535; the usual 128 is stored as 0x80, 0x00.
QByteArray peImage(quint16 subsystem, int lfanew = 128, int tail = 248)
{
    QByteArray b(lfanew + tail, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    b[60] = char(lfanew & 0xff);
    b[61] = char(lfanew >> 8);
    // Parts that don't fit in the tail are left out, so a shortened image keeps the size asked
    // for.
    if (tail >= 4)
        b.replace(lfanew, 4, QByteArray("PE\0\0", 4));
    // The subsystem lies 92 bytes past the header's start: 4 for the signature, 20 for the file
    // header and 68 into the optional header. Its two bytes need a tail of at least 94.
    if (tail >= 94) {
        b[lfanew + 92] = char(subsystem & 0xff);
        b[lfanew + 93] = char(subsystem >> 8);
    }
    return b;
}

QString writeProgram(const QString &path)
{
    writeFile(path, "#!/bin/sh\necho \"$0 $*\" >> \"$(dirname \"$0\")/started.log\"\n");
    // Set after writing, since the file has to exist. Without the execute bits it would not count
    // as a program.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
    return path;
}
} // namespace

// The scan's rules on their own, then whole scans of fixture application folders.
class TestAppScan : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void menuExclusions_data();
    void menuExclusions();
    void registryExclusions_data();
    void registryExclusions();
    void displayIconAndStore();
    void uninstallEntries();
    void guiExecutable_data();
    void guiExecutable();
    void desktopEntries_data();
    void desktopEntries();
    void languagesFromLocale();
    void sortAndDedupeKeepsFirstByName();
    void search();
    void scanFixtureFolders();
    void stopBeforeAndDuringScan();
};

void TestAppScan::menuExclusions_data()
{
    // Names and types here must agree with the QFETCH lines of the test function, or the run is
    // aborted.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("excluded");
    QTest::addColumn<bool>("whitelisted");
    QTest::newRow("plain program") << "d:/tools/paint/paint.exe" << "Paint" << false << false;
    // The pair with the row below shows that the English word is matched with its capital.
    QTest::newRow("capital Uninstall in name") << "d:/tools/x.exe" << "Uninstall X" << true << false;
    QTest::newRow("small uninstall in name only") << "d:/tools/x.exe" << "uninstall x" << false << false;
    QTest::newRow("chinese uninstall") << "d:/tools/x.exe" << "卸载程序" << true << false;
    // This path and the office and driver paths below also stand in registryExclusions_data with
    // the opposite results, because the two sources have separate word lists.
    QTest::newRow("nvidia in menu") << "c:/program files/nvidia/app.exe" << "App" << true << false;
    QTest::newRow("office only from the registry") << "c:/program files/office/word.exe" << "Word" << false << false;
    QTest::newRow("driver only from the registry") << "d:/driver/tool.exe" << "Tool" << false << false;
    QTest::newRow("windows folder") << "c:/windows/system32/cmd.exe" << "Cmd" << true << false;
    // Excluded and whitelisted are separate answers, and both are true here: the windows folder
    // excludes the program and the whitelist names it.
    QTest::newRow("notepad whitelisted") << "c:/windows/system32/notepad.exe" << "Notepad" << true << true;
    QTest::newRow("calc whitelisted") << "c:/windows/system32/calc.exe" << "Calc" << true << true;
    QTest::newRow("last word") << "d:/q/qqsclauncher.exe" << "Q" << true << false;
}

void TestAppScan::menuExclusions()
{
    QFETCH(QString, target);
    QFETCH(QString, name);
    QFETCH(bool, excluded);
    QFETCH(bool, whitelisted);
    QCOMPARE(isExcludedFromMenu(target, name), excluded);
    QCOMPARE(isMenuWhitelisted(target), whitelisted);
}

void TestAppScan::registryExclusions_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("excluded");
    QTest::newRow("plain") << "d:/apps/a.exe" << "A" << false;
    QTest::newRow("office") << "c:/program files/office/word.exe" << "Word" << true;
    QTest::newRow("package cache") << "c:/programdata/package cache/x.exe" << "X" << true;
    QTest::newRow("driver") << "d:/driver/tool.exe" << "Tool" << true;
    QTest::newRow("nvidia only from the menu") << "c:/program files/nvidia/app.exe" << "App" << false;
    // The path is harmless, so the name alone must exclude this one.
    QTest::newRow("azure by name") << "d:/a.exe" << "Microsoft Azure Compute Emulator" << true;
    QTest::newRow("backslash windows") << "c:\\windows\\notepad.exe" << "N" << true;
    // Paths made from the store use forward slashes, which the registry's word never meets.
    QTest::newRow("forward slash windows") << "c:/windows/notepad.exe" << "N" << false;
}

void TestAppScan::registryExclusions()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(bool, excluded);
    QCOMPARE(isExcludedFromRegistry(path, name), excluded);
}

void TestAppScan::displayIconAndStore()
{
    // The quotes and a closing ",0" are dropped and the backslashes turned. The next line shows
    // that another icon index, such as ",1", stays on the path.
    QCOMPARE(cleanDisplayIcon(QStringLiteral("\"C:\\X\\a.exe\",0")), QStringLiteral("C:/X/a.exe"));
    QCOMPARE(cleanDisplayIcon(QStringLiteral("\"C:\\X\\a.exe\",1")), QStringLiteral("C:/X/a.exe,1"));
    const QStringList store = {QStringLiteral("C:/Other/b.exe"), QStringLiteral("C:/Prog/Tool/tool.exe"),
                               QStringLiteral("C:/Prog/Tool/helper.exe")};
    // Quotes and backslashes in the folder are cleaned up before comparing. Two store paths lie in
    // it, and the earlier one in the list is returned.
    QCOMPARE(storeMatch(store, QStringLiteral("\"C:\\Prog\\Tool\"")), QStringLiteral("C:/Prog/Tool/tool.exe"));
    QCOMPARE(storeMatch(store, QStringLiteral("C:\\prog\\tool")), QString()); // case-sensitive
    // An empty folder must give no match, although empty text is contained in each path.
    QCOMPARE(storeMatch(store, QString()), QString());
}

void TestAppScan::uninstallEntries()
{
    QVERIFY(isListedUninstallEntry(QString(), QStringLiteral("A"), QStringLiteral("u.exe")));
    // Not each kind of patch is dropped: "Hotfix" stays listed, while "Update" and "Security
    // Update" do not.
    QVERIFY(isListedUninstallEntry(QStringLiteral("Hotfix"), QStringLiteral("A"), QStringLiteral("u.exe")));
    QVERIFY(!isListedUninstallEntry(QStringLiteral("Security Update"), QStringLiteral("A"), QStringLiteral("u")));
    QVERIFY(!isListedUninstallEntry(QStringLiteral("Update"), QStringLiteral("A"), QStringLiteral("u")));
    // An entry needs both a name and an uninstall command; either one missing is enough to drop
    // it.
    QVERIFY(!isListedUninstallEntry(QString(), QString(), QStringLiteral("u")));
    QVERIFY(!isListedUninstallEntry(QString(), QStringLiteral("A"), QString()));
}

void TestAppScan::guiExecutable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("gui");
    QTest::newRow("gui subsystem") << peImage(2) << true;
    QTest::newRow("console subsystem") << peImage(3) << false;
    // 42 bytes in all: the MZ mark is there, but the file ends before the header offset at byte
    // 60.
    QTest::newRow("under 64 bytes") << QByteArray("MZ", 2) + QByteArray(40, '\0') << false;
    QByteArray noMz = peImage(2);
    noMz[0] = 'X';
    QTest::newRow("no MZ") << noMz << false;
    QByteArray badOffset = peImage(2);
    // With 0x80 still in byte 60 the offset reads 0x7f80, or 32640, far past the end of the
    // 376-byte image.
    badOffset[61] = char(0x7f);
    QTest::newRow("offset past the end") << badOffset << false;
    // With a tail of 200 the signature and the GUI subsystem are both in place, so it is the
    // length of the headers alone that must fail.
    QTest::newRow("short nt headers") << peImage(2, 128, 200) << false;
    QByteArray noPe = peImage(2);
    // Byte 128 is the first of the PE signature, at the default offset.
    noPe[128] = 'X';
    QTest::newRow("no PE") << noPe << false;
}

void TestAppScan::guiExecutable()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, gui);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.exe"));
    writeFile(path, bytes);
    QCOMPARE(isGuiExecutable(path), gui);
    // A file that can't be found counts as no window program instead of failing.
    QVERIFY(!isGuiExecutable(dir.filePath(QStringLiteral("missing.exe"))));
}

void TestAppScan::desktopEntries_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("listed");
    // The rows append their lines to this, so they land in the same group. The %U is a placeholder
    // for addresses and must not show up in the program's name.
    const QByteArray head = "[Desktop Entry]\nType=Application\nExec=notes %U\n";
    QTest::newRow("plain") << head + "Name=Notes\nIcon=notes\n" << "Notes" << "notes" << true;
    QTest::newRow("teacher's language")
        << head + "Name=Notes\nName[zh_CN]=笔记\nName[de]=Notizen\n" << "笔记" << "notes" << true;
    // The languages asked for are zh_CN and then zh, so the plain zh name is taken when there is
    // none for the country.
    QTest::newRow("language without country") << head + "Name=Notes\nName[zh]=笔记本\n" << "笔记本" << "notes" << true;
    QTest::newRow("terminal") << head + "Name=Top\nTerminal=true\n" << "Top" << "notes" << false;
    QTest::newRow("terminal false") << head + "Name=Top\nTerminal=false\n" << "Top" << "notes" << true;
    QTest::newRow("no display") << head + "Name=N\nNoDisplay=true\n" << "N" << "notes" << false;
    QTest::newRow("hidden") << head + "Name=N\nHidden=true\n" << "N" << "notes" << false;
    QTest::newRow("link") << QByteArray("[Desktop Entry]\nType=Link\nName=Web\nURL=http://x\n") << "Web" << ""
                          << false;
    QTest::newRow("no exec") << QByteArray("[Desktop Entry]\nType=Application\nName=E\n") << "E" << "" << false;
    // The quotes keep a path with a space together as one program; the arguments after it are
    // dropped.
    QTest::newRow("quoted program")
        << QByteArray("[Desktop Entry]\nType=Application\nName=Q\nExec=\"/opt/my app/run\" --x %f\n") << "Q"
        << "/opt/my app/run" << true;
    // Keys of a later group must not leak into the main one: here they would rename the entry,
    // change its program and hide it.
    QTest::newRow("action group ignored")
        << head + "Name=Main\n[Desktop Action new]\nName=New Window\nExec=other\nNoDisplay=true\n" << "Main"
        << "notes" << true;
    // In the file this reads A\sB, where \s is the desktop entry format's escape for a space.
    QTest::newRow("escaped name") << head + "Name=A\\sB\n" << "A B" << "notes" << true;
}

void TestAppScan::desktopEntries()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, name);
    QFETCH(QString, program);
    QFETCH(bool, listed);
    const DesktopEntry e = parseDesktopEntry(text, {QStringLiteral("zh_CN"), QStringLiteral("zh")});
    // Name and program are checked for unlisted entries as well: parsing reads them all, and
    // isWindowProgram decides afterwards.
    QCOMPARE(e.name, name);
    QCOMPARE(execProgram(e.exec), program);
    QCOMPARE(isWindowProgram(e), listed);
}

void TestAppScan::languagesFromLocale()
{
    QCOMPARE(nameLanguages(QStringLiteral("zh_CN.UTF-8")), (QStringList{"zh_CN", "zh"}));
    // From the most to the least exact form, the country being kept longer than the modifier. The
    // encoding, as in the line above, is dropped.
    QCOMPARE(nameLanguages(QStringLiteral("sr_RS@latin")), (QStringList{"sr_RS@latin", "sr_RS", "sr@latin", "sr"}));
    // The C locale names no language, so an entry's plain Name applies.
    QCOMPARE(nameLanguages(QStringLiteral("C.UTF-8")), QStringList());
}

void TestAppScan::sortAndDedupeKeepsFirstByName()
{
    // zeta stands before Beta here, so removing doubles before sorting would keep the wrong one of
    // the two.
    QList<ScannedApp> apps = {{"zeta", "/A/z", {}, {}}, {"Beta", "/a/z", {}, {}}, {"alpha", "/b", {}, {}},
                              {"Gamma", "/c", {}, {}}};
    sortAndDedupe(&apps);
    QStringList names;
    for (const ScannedApp &a : apps)
        names << a.name;
    // "/A/z" and "/a/z" are one program; Beta sorts before zeta and stays.
    QCOMPARE(names, (QStringList{"alpha", "Beta", "Gamma"}));
}

void TestAppScan::search()
{
    const QStringList names = {"Notepad++", "notes", "Paint", "金山文档", "文档扫描"};
    // The result holds row numbers in the order of the list, not names. An empty search gives all
    // rows, one without a match none.
    QCOMPARE(matchingRows(names, QStringLiteral("NOTE")), (QList<int>{0, 1}));
    QCOMPARE(matchingRows(names, QStringLiteral("文档")), (QList<int>{3, 4}));
    QCOMPARE(matchingRows(names, QStringLiteral("山文")), (QList<int>{3}));
    QCOMPARE(matchingRows(names, QString()), (QList<int>{0, 1, 2, 3, 4}));
    QCOMPARE(matchingRows(names, QStringLiteral("xyz")), QList<int>());
}

void TestAppScan::scanFixtureFolders()
{
    QTemporaryDir dir;
    const QString user = dir.filePath(QStringLiteral("user/applications"));
    const QString system = dir.filePath(QStringLiteral("system/applications"));
    const QString prog = writeProgram(dir.filePath(QStringLiteral("bin/board-notes")));
    const QByteArray exec = "Exec=" + prog.toUtf8() + " %F\n";
    // Adds the group header and type, so each entry below spells out just what sets it apart.
    auto entry = [&](const QString &path, const QByteArray &body) {
        writeFile(path, "[Desktop Entry]\nType=Application\n" + body);
    };
    entry(system + "/notes.desktop", "Name=Notes\nName[zh_CN]=笔记\nIcon=accessories-text-editor\n" + exec);
    entry(system + "/term.desktop", "Name=Term\nTerminal=true\n" + exec);
    entry(system + "/gone.desktop", "Name=Gone\nExec=/nonexistent/program\n");
    // Its Exec program does exist, so the missing TryExec program alone must keep it out.
    entry(system + "/tryexec.desktop", "Name=Try\nTryExec=/nonexistent/x\n" + exec);
    entry(system + "/hiddenbyuser.desktop", "Name=Shown Below\n" + exec);
    // Same file name as the system entry above. The user folder comes first in the scan, so this
    // copy replaces that one and, being hidden, removes it from the list.
    entry(user + "/hiddenbyuser.desktop", "Name=Hidden\nHidden=true\n" + exec);
    entry(system + "/override.desktop", "Name=System Copy\n" + exec);
    entry(user + "/override.desktop", "Name=User Copy\n" + exec);
    // Lies in a subfolder, which the scan has to enter, and names its program without a path.
    entry(system + "/vendor/paint.desktop", "Name=Paint\nExec=sh -c true\n");
    entry(system + "/uninstaller.desktop", "Name=Uninstall Notes\n" + exec);
    writeFile(system + "/readme.txt", "not an entry");

    qputenv("LANG", "zh_CN.UTF-8");
    // Both variables take precedence over LANG, so a value from the machine's own settings would
    // change which names are picked.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    const QList<ScannedApp> apps = GetAppInfosThread::scanInstalledApps({user, system});
    QStringList names, paths;
    for (const ScannedApp &a : apps) {
        names << a.name;
        paths << a.path;
    }
    // Two of these entries start the same program. Both stay, because doubles are found by the
    // entry's path and not by its program.
    QCOMPARE(names, (QStringList{"Paint", "User Copy", "笔记"}));
    QCOMPARE(paths.at(0), system + "/vendor/paint.desktop");
    // The bare "sh" from the entry comes back as the full path found through PATH.
    QCOMPARE(apps.at(0).program, QStandardPaths::findExecutable(QStringLiteral("sh")));
    QCOMPARE(paths.at(1), user + "/override.desktop");
    QCOMPARE(apps.at(2).iconName, QStringLiteral("accessories-text-editor"));
    QCOMPARE(apps.at(2).program, prog);
}

void TestAppScan::stopBeforeAndDuringScan()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("a.desktop")), "[Desktop Entry]\nType=Application\nName=A\nExec=sh\n");
    // A plain int will do: it is read after the thread that could have changed it has ended.
    int hookRuns = 0;
    QSemaphore entered, release;
    GetAppInfosThread::setScanHook([&] {
        ++hookRuns;
        entered.release();
        release.acquire();
    });

    GetAppInfosThread early(1, {dir.path()});
    QSignalSpy earlySpy(&early, &GetAppInfosThread::signalGetAppInfos);
    // Stopping before the start must last: the thread still runs but ends before it reaches the
    // hook, which would otherwise hold it and make the wait fail.
    early.stop();
    early.start();
    QVERIFY(early.wait(5000));
    QCOMPARE(hookRuns, 0);
    QCOMPARE(earlySpy.count(), 0);

    GetAppInfosThread during(2, {dir.path()});
    QSignalSpy duringSpy(&during, &GetAppInfosThread::signalGetAppInfos);
    during.start();
    // The scan is now held inside the hook, so the stop below falls in the middle of it.
    QVERIFY(entered.tryAcquire(1, 5000));
    during.stop();
    release.release();
    QVERIFY(during.wait(5000));
    // Gives a result that may still be queued the chance to reach the spy before it is counted.
    QCoreApplication::processEvents();
    QCOMPARE(duringSpy.count(), 0);

    GetAppInfosThread whole(3, {dir.path()});
    QSignalSpy wholeSpy(&whole, &GetAppInfosThread::signalGetAppInfos);
    // The hook is still in place, so its release is given in advance and this scan passes through
    // without being held.
    release.release();
    whole.start();
    QVERIFY(wholeSpy.wait(5000));
    // The number passed to the constructor comes back with the result; the panel uses it to tell a
    // current result from an outdated one.
    QCOMPARE(wholeSpy.at(0).at(0).toULongLong(), 3ull);
    const auto result = wholeSpy.at(0).at(1).value<AppScanResult>();
    QVERIFY(result);
    QCOMPARE(result->size(), 1);
    QCOMPARE(result->at(0).name, QStringLiteral("A"));
    // The signal arrives before the thread has quite ended, and destroying a QThread that is still
    // running ends the program.
    QVERIFY(whole.wait(5000));
    // The hook refers to the counter and semaphores above, so it has to go before they do.
    GetAppInfosThread::setScanHook({});
}

// No window is opened here, so a QCoreApplication is enough and the tests run without a display.
// The spies still need it for their event loop.
QTEST_GUILESS_MAIN(TestAppScan)
#include "tst_appscan.moc"
