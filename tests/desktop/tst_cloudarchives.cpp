// Archives and stores from the cloud that the desktop refuses, and entries that came from it.
#include "CloudSyncCase.h"

// The signed-in desktop against a real lumora-cloud that offers hostile archives: members that
// climb out or link elsewhere, stores that are no store of this program or too big, and a
// received desktop entry that must never run.
class TestCloudArchives : public CloudSyncCase
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init() and cleanup() around every data row, so each kind of archive gets its
    // own startCase() and endCase().
    void initTestCase() { startProgram(); }
    void init() { startCase(); }
    void cleanup() { endCase(); }
    void hostileArchivesRefused_data();
    void hostileArchivesRefused();
    void restoredStoreChecked_data();
    void restoredStoreChecked();
    void receivedEntryFromCloudNeverRuns();
};

// The kind strings pick the branch that builds the archive. "twotop" is compared nowhere and falls
// into the last else, so a new row needs its own branch before that one.
void TestCloudArchives::hostileArchivesRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("climbing member") << "climb";
    QTest::newRow("symlink member") << "symlink";
    QTest::newRow("two database files") << "twodb";
    QTest::newRow("ampersand in the name") << "ampersand";
    QTest::newRow("two top-level entries") << "twotop";
}

// Builds one archive per row, seeds it on the cloud as the user's sync file, signs in and waits
// for the refusal. It then proves that nothing was unpacked by comparing the PC's file tree with a
// digest taken before the window existed.
void TestCloudArchives::hostileArchivesRefused()
{
    QFETCH(QString, kind);
    QTemporaryDir work;
    const QString root = work.path();
    // Two levels are needed so that "../x", seen from a/b, names the file a/x.
    QDir().mkpath(root + QStringLiteral("/a/b"));
    QString name;
    QByteArray bytes;
    if (kind == QLatin1String("climb")) {
        writeFile(root + QStringLiteral("/a/x"), "outside");
        // With -P tar keeps the leading "../" in the member name, which it would otherwise strip,
        // leaving a harmless "x" in the archive.
        bytes = tarBytes(root + QStringLiteral("/a/b"), {QStringLiteral("-P"), QStringLiteral("../x")});
        name = QStringLiteral("2026-01-01-10-00-00.tar.gz");
    } else if (kind == QLatin1String("symlink")) {
        QDir().mkpath(root + QStringLiteral("/a/2026-01-01-10-00-01"));
        // The link leads to a folder that exists outside the archive's own tree, so following it
        // would really reach somewhere.
        QVERIFY(QFile::link(m_tmp.path(), root + QStringLiteral("/a/2026-01-01-10-00-01/link")));
        bytes = tarBytes(root + QStringLiteral("/a"), {QStringLiteral("2026-01-01-10-00-01")});
        name = QStringLiteral("2026-01-01-10-00-01.tar.gz");
    } else if (kind == QLatin1String("twodb")) {
        // A settings archive is expected to hold a single store. The first name is the one the
        // user's store has, the second makes the choice ambiguous.
        writeFile(root + QStringLiteral("/a/13800000000_1.db"), "not a database");
        writeFile(root + QStringLiteral("/a/other_1.db"), "another");
        bytes = tarBytes(root + QStringLiteral("/a"), {QStringLiteral("13800000000_1.db"), QStringLiteral("other_1.db")});
        name = QStringLiteral("settings.tar.gz");
    } else if (kind == QLatin1String("ampersand")) {
        // Folder and archive share the name, as in a well-formed item archive, which leaves the
        // "&" as the only thing out of order.
        QDir().mkpath(root + QStringLiteral("/a/a&b"));
        writeFile(root + QStringLiteral("/a/a&b/f.txt"), "x");
        bytes = tarBytes(root + QStringLiteral("/a"), {QStringLiteral("a&b")});
        name = QStringLiteral("a&b.tar.gz");
    } else {
        // An item's archive holds one folder with the archive's own name; here two loose files sit
        // at the top instead.
        writeFile(root + QStringLiteral("/a/one.txt"), "1");
        writeFile(root + QStringLiteral("/a/two.txt"), "2");
        bytes = tarBytes(root + QStringLiteral("/a"), {QStringLiteral("one.txt"), QStringLiteral("two.txt")});
        name = QStringLiteral("2026-01-01-10-00-02.tar.gz");
    }
    QVERIFY(!bytes.isEmpty());
    QVERIFY(m_cloud->seedSyncFile(kPhone, name, bytes));

    const QMap<QString, QString> before = treeDigest(m_pcA->dir.path());
    m_window = newWindow();
    // The spy is attached before the sign-in, so a refusal can't be emitted before anyone counts
    // it.
    QSignalSpy refused(m_window->desktopSync(), &DesktopSync::signalArchiveRefused);
    typeSignIn(m_window, kPhone, kPassword);
    // For the archive with the ampersand no question is awaited: the refusal has to follow from
    // the sign-in alone. The other kinds are refused only after the teacher has agreed to restore.
    if (kind != QLatin1String("ampersand")) {
        QTRY_VERIFY_WITH_TIMEOUT(m_window->desktopSync()->restoreQuestion(), 20000);
        clickButton(m_window->desktopSync()->restoreQuestion(), "btnConfirm");
    }
    QTRY_VERIFY_WITH_TIMEOUT(refused.count() == 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->desktopSync()->isDesktopLoaded(), 20000);
    // The starting desktop only: no tile from the archive, the store not replaced.
    QCOMPARE(m_window->signedInTiles().size(), 11);
    for (const BaseItemView *t : m_window->signedInTiles())
        QVERIFY(t->getDesktopItemInfo()->getType() != LumoraEnum::DesktopFile);
    // An empty key means this PC has not recorded a settings archive as its own.
    QVERIFY(storedKey().isEmpty());
    // Nothing new anywhere but the store, the settings file and the (empty) user folder.
    const QMap<QString, QString> after = treeDigest(m_pcA->dir.path());
    // The digest's keys are relative to the PC's folder, so the user folder is made relative too
    // before the two are compared.
    const QString userFolder = QDir(m_pcA->dir.path()).relativeFilePath(userDir());
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (before.contains(it.key()) || it.key().endsWith(QLatin1String(".db")) ||
            it.key() == QLatin1String("Lumora2.ini"))
            continue;
        // The first test lets through the user folder and the folders above it: for "u/v" the keys
        // "u" and "u/v" both pass. The second lets through only the download folder inside it.
        QVERIFY2(userFolder.startsWith(it.key()) || it.key().startsWith(userFolder + QLatin1Char('/') +
                                                                       QStringLiteral("下载")),
                 qPrintable(it.key()));
    }
    // QDir::System lists broken links as well, so a dangling link left by the unpacking would show
    // up here.
    QCOMPARE(QDir(userDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList());
    // This is where "../x" would land if it were unpacked in a folder directly below the data
    // root.
    QVERIFY(!QFileInfo::exists(m_pcA->dataRoot() + QStringLiteral("/x")));
}

void TestCloudArchives::restoredStoreChecked_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text with the store's name") << "text";
    QTest::newRow("a store without the desktop's tables") << "tables";
    QTest::newRow("a store over the size bound") << "bound";
}

// A settings archive whose one file has the store's name but is no store of this program is
// refused: the local store stays, the teacher is told once, and the same archive is not offered
// again at the next sign-in.
void TestCloudArchives::restoredStoreChecked()
{
    QFETCH(QString, kind);
    QTemporaryDir work;
    const QString member = work.filePath(QStringLiteral("13800000000_1.db"));
    if (kind == QLatin1String("text")) {
        // A SQLite file starts with a fixed header that these bytes lack, so only the name fits.
        writeFile(member, QByteArray(230, 'x'));
    } else {
        // A connection name of its own keeps this database apart from the default connection and
        // from those the program opens.
        const QString name = QStringLiteral("candidate");
        {
            // The inner block makes db and q go out of scope before removeDatabase(), which needs
            // every object using the connection to be gone.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(member);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QStringList statements = DataBase::createStatements();
            // This relies on the order in createStatements(): the statement for the task file has
            // to stay the last one.
            statements.removeLast(); // the task file's
            // This gives a valid SQLite file that opens without error but holds only an unrelated
            // table, so a check of the file format alone would accept it.
            if (kind == QLatin1String("tables"))
                statements = QStringList{QStringLiteral("create table notes(id int, text varchar)")};
            for (const QString &s : qAsConst(statements))
                QVERIFY(q.exec(s));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        // The store is complete here, and only its size is wrong: a file of 20480 bytes would get
        // a bound of 20479 and exceed it by one byte. The setting is written before the window is
        // made.
        if (kind == QLatin1String("bound"))
            AppSettings::writeIniValue(QStringLiteral("Desktop"), QStringLiteral("maxRestoreBytes"),
                                       QString::number(QFileInfo(member).size() - 1));
    }
    const QByteArray bytes = tarBytes(work.path(), {QStringLiteral("13800000000_1.db")});
    QVERIFY(!bytes.isEmpty());
    QVERIFY(m_cloud->seedSyncFile(kPhone, QStringLiteral("settings.tar.gz"), bytes));

    m_window = newWindow();
    QSignalSpy refused(m_window->desktopSync(), &DesktopSync::signalArchiveRefused);
    typeSignIn(m_window, kPhone, kPassword);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->desktopSync()->restoreQuestion(), 20000);
    clickButton(m_window->desktopSync()->restoreQuestion(), "btnConfirm");
    QTRY_VERIFY_WITH_TIMEOUT(m_window->desktopSync()->isDesktopLoaded(), 20000);
    // Compared without waiting: the refusal has to be signalled by the time the desktop reports
    // itself loaded.
    QCOMPARE(refused.count(), 1);
    QCOMPARE(m_window->desktopToast()->text(), QStringLiteral("云端数据异常，已跳过"));
    // The starting desktop of this PC, from its own store, which still takes new tiles.
    QCOMPARE(m_window->signedInTiles().size(), 11);
    QVERIFY(storedKey().isEmpty());
    // The change adds one tile, so the local store must hold 11 + 1 = 12 rows. That shows it is
    // still open and writable after the refusal.
    changeDatabase();
    QList<DesktopItemInfo *> rows;
    QObject owner;
    QVERIFY(DataBase::getInstance()->selectDesktopItems(PublicUtils::getInstance()->getUserInfo()->getUuid(), &rows,
                                                        &owner));
    QCOMPARE(rows.size(), 12);
    // Neither the candidate store next to the real one nor a staging folder may be left behind.
    QVERIFY(!QFileInfo::exists(DataBase::getInstance()->userDatabasePath() + QStringLiteral(".restore")));
    QCOMPARE(QDir(userDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).filter(".sync"),
             QStringList());

    // The next start: the refused archive is not offered again.
    dropWindow();
    // No startCase() runs in between, so this window finds the same PC, with its store and
    // whatever it noted about the refused archive.
    m_window = newWindow();
    QSignalSpy refusedAgain(m_window->desktopSync(), &DesktopSync::signalArchiveRefused);
    QVERIFY(signInAndLoad(m_window));
    QVERIFY(!m_window->desktopSync()->restoreQuestion());
    // The missing question alone would not rule out a second refusal without one, so the signal is
    // counted too.
    QCOMPARE(refusedAgain.count(), 0);
    QCOMPARE(m_window->signedInTiles().size(), 12);
}

// A desktop entry that came in a received item's archive from the cloud becomes a tile; a click
// on it tells the teacher it came from outside and runs nothing.
void TestCloudArchives::receivedEntryFromCloudNeverRuns()
{
    QTemporaryDir work;
    // This file is the marker: it appears only if the entry's Exec line is run. It is removed
    // first, so that finding it at the end can't be due to an earlier run.
    const QString owned = m_tmp.filePath(QStringLiteral("owned.txt"));
    QFile::remove(owned);
    // The entry is well formed and its command would work, so a missing marker means that it was
    // not started, not that it failed.
    writeFile(work.filePath(QStringLiteral("2026-01-01-10-00-04/owned.desktop")),
              "[Desktop Entry]\nType=Application\nName=owned\nExec=/bin/sh -c \"id > " + QFile::encodeName(owned) +
                  "\"\n");
    const QByteArray bytes = tarBytes(work.path(), {QStringLiteral("2026-01-01-10-00-04")});
    QVERIFY(m_cloud->seedSyncFile(kPhone, QStringLiteral("2026-01-01-10-00-04.tar.gz"), bytes));
    m_window = newWindow();
    typeSignIn(m_window, kPhone, kPassword);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->desktopSync()->restoreQuestion(), 20000);
    clickButton(m_window->desktopSync()->restoreQuestion(), "btnConfirm");
    BaseItemView *tile = nullptr;
    // The archive is unpacked some time after the answer, so the tiles are searched again on each
    // poll. Only the end of the path is compared, because the front depends on this PC's user
    // folder.
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 for (BaseItemView *t : m_window->signedInTiles())
                                     if (t->getDesktopItemInfo()->getPath().endsWith(QLatin1String("/owned.desktop")))
                                         tile = t;
                                 return tile != nullptr;
                             }()),
                             20000);
    auto *view = qobject_cast<DesktopItemView *>(tile);
    QVERIFY(view);
    // The tile may have been placed on a page that is not showing, and the click needs it visible.
    // The desktop's toast is hidden so that it can't lie over the tile.
    m_window->pageStackWidget()->jumpToPage(tile->getDesktopItemInfo()->getPage());
    m_window->desktopToast()->hide();
    QTRY_VERIFY(tile->isVisible());
    // The click goes to the window at the tile's mapped position, so it takes the same route
    // through the widgets as a real one.
    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, tile->mapTo(m_window, tile->rect().center()));
    QTRY_VERIFY(view->itemToast()->isVisible());
    // The message proves that the click reached the tile; without it, the missing marker below
    // could simply mean a missed click.
    QCOMPARE(view->itemToast()->text(), QString::fromUtf8(ItemOpenRule::kFromPeer));
    QVERIFY(!QFileInfo::exists(owned));
}

LUMORA_WEB_TEST_MAIN(TestCloudArchives)
#include "tst_cloudarchives.moc"
