/*
 * Tests DataBase, which keeps one SQLite file per account and a second one for transfer tasks, and
 * StoreCandidate, which judges a file before it may replace a store. init() gives each test and
 * data row a fresh folder with an open store. Most tests write through DataBase and read the file
 * back through rawExec() on a separate connection, or the other way round, so a fault shared by
 * its reader and writer still shows. Where the file itself is replaced or prepared, the store is
 * closed first and reopened with ensureOpen().
 */
#include "core/DataBase.h"
#include "core/StoreCandidate.h"
#include "support/PictureBytes.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "core/SettingInfo.h"
#include "core/TaskInfo.h"

#include <QCryptographicHash>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Rows = QList<QVariantList>;

// Reaches a store file through a connection of its own, the way another install would read it.
bool rawExec(const QString &path, const QString &sql, const QVariantList &binds = {}, Rows *rows = nullptr)
{
    // Connection names are global to the process, and adding one under a name in use would replace
    // that connection. Each call therefore gets a new name: raw-1, raw-2 and so on.
    static int serial = 0;
    const QString name = QStringLiteral("raw-%1").arg(++serial);
    bool ok = false;
    {
        // The handle and the query live in this inner block because removeDatabase() must run
        // after the last of them is gone; otherwise Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(sql);
            for (const QVariant &b : binds)
                q.addBindValue(b);
            ok = q.exec();
            // Rows are collected only when the statement ran and the caller asked for them. Each
            // row becomes a list in the order of the selected columns.
            while (ok && rows && q.next()) {
                QVariantList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row << q.value(i);
                rows->append(row);
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// A statement that fails gives the same empty list as one that finds nothing, so the tests check
// the number of rows before they index into them.
Rows rawRows(const QString &path, const QString &sql, const QVariantList &binds = {})
{
    Rows rows;
    rawExec(path, sql, binds, &rows);
    return rows;
}

// Used to show that a refused call left a store untouched to the last byte. A missing file reads
// as empty.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QPixmap sampleIcon()
{
    // The sides differ so that a swap of width and height would show, and the picture has clear,
    // solid and half-transparent areas, so that a format which drops alpha would not pass.
    QImage image(48, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(4, 4, 20, 30, QColor(222, 111, 111));
    p.fillRect(26, 10, 18, 18, QColor(10, 200, 30, 128));
    p.end();
    return QPixmap::fromImage(image);
}

// Two images are equal only when their formats match as well, so both sides are brought to the
// same format before the pixels are compared.
QImage argb(const QPixmap &p)
{
    return p.toImage().convertToFormat(QImage::Format_ARGB32);
}

// The quote and the Chinese characters are there on purpose: SQL put together by pasting the uid
// in, or text stored in a narrow encoding, would fail with it.
const QString kUid = QStringLiteral("uid'1-老师");
const QString kAccount = QStringLiteral("13800000000");
// The row key of kUid: 31 * h + each UTF-16 unit, as a signed 32-bit number.
const int kUidKey = -649539686;

} // namespace

class TestDataBase : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir, so it is also destroyed before the folder that holds its files.
    std::unique_ptr<DataBase> m_db;

    // The account name is part of the file name: 13800000000 gives 13800000000_1.db. The task file
    // has a fixed name and is shared by accounts, which is why its rows are told apart by uid.
    QString userFile() const { return m_dir->filePath(kAccount + QStringLiteral("_1.db")); }
    QString taskFile() const { return m_dir->filePath(QStringLiteral("taskinfo.db")); }

    // Builds an item with a value in each plain field, with both kinds of quote in the texts. x is
    // derived from the id, 240 * (id % 16), so id 3 stands at 720. The test object is the parent
    // and frees the item.
    DesktopItemInfo *item(qint64 id, int page = 0, int type = 0)
    {
        auto *d = new DesktopItemInfo(this);
        d->setId(id);
        d->setName(QStringLiteral("课件 \"%1\"").arg(id));
        d->setPath(QStringLiteral("/home/teacher/Desktop/it's %1.pptx").arg(id));
        d->setUrl(QStringLiteral("https://127.0.0.1/file/%1").arg(id));
        d->setFileId(QStringLiteral("f-%1").arg(id));
        d->setType(type);
        d->setX(240 * int(id % 16));
        d->setY(255);
        d->setWidth(240);
        d->setHeight(255);
        d->setPage(page);
        return d;
    }

    // Builds a task in mid-transfer with distinct values, so that swapped columns would show in
    // taskRoundTrip(). The test object is the parent, so a test may drop the pointer.
    TaskInfo *task(const QString &taskId, const QString &uid, int type, const QString &status)
    {
        auto *t = new TaskInfo(this);
        t->setTaskId(taskId);
        t->setUid(uid);
        t->setType(type);
        t->setFileName(QStringLiteral("第一课.pptx"));
        t->setFileUrl(QStringLiteral("https://127.0.0.1/resDir/a.pptx"));
        t->setFileSize(5000000000LL); // beyond 32 bits
        t->setProcessSize(2048000);
        t->setPercent(41);
        t->setSpeed(QStringLiteral("1.20M/s"));
        t->setStatus(status);
        t->setCurrentPartCount(3);
        t->setCurrentChunkSize(2048000);
        t->setFolderId(QStringLiteral("folder-9"));
        t->setLoginFlag(6);
        t->setFilePath(QStringLiteral("/home/teacher/下载/a.pptx"));
        t->setUpdateTime(QStringLiteral("2026-12-21 20:15:16"));
        t->setUploadId(QStringLiteral("up-1"));
        return t;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The account has to be set before ensureOpen(), because the user file's name is made from
        // it. The user info is a process-wide object, so it is set again for each test.
        PublicUtils::getInstance()->getUserInfo()->username = kAccount;
        m_db = std::make_unique<DataBase>();
        m_db->setFolder(m_dir->path());
        QVERIFY(m_db->ensureOpen());
    }

    void cleanup()
    {
        // The store goes first; the QTemporaryDir then deletes the folder with the files in it.
        m_db.reset();
        m_dir.reset();
    }

    void schemaIsExactlyTheArchiveFormat()
    {
        QVERIFY(QFile::exists(userFile()));
        QVERIFY(QFile::exists(taskFile()));
        QVERIFY(m_db->closeDatabases());
        const QString sql = QStringLiteral("select sql from sqlite_master where type='table' and name=?");
        // Names, types and even spacing are compared letter by letter, so "backgroud" has to stay
        // as it is. The type matters too: only "integer primary key" makes a column SQLite's own
        // row id, so "int64 primary key" keeps a separate key and leaves the rows in the order
        // they were written.
        const QList<QPair<QString, QString>> expected = {
            {"desktop",
             "create table desktop(id int64 primary key,uid varchar,hashcode int,x int,y int,width int, height int,page int,type int,name varchar,path varchar,icon blob,updatetime int64,url varchar,fileid varchar)"},
            {"editInfo", "create table editInfo(hashcode int primary key,uid varchar,updatetime int64)"},
            {"settingInfo",
             "create table settingInfo(hashcode int primary key,uid varchar,updatetime int64,bgType int,backgroud varchar,content varchar,font varchar,fontsize int,fontcolor int,bold int,italic int,underline int,image blob)"},
            {"pageInfo", "create table pageInfo(id int64 primary key,pageName varchar)"},
        };
        // SQLite keeps a statement's text as written, save for its first two words in capitals.
        auto stored = [](const QString &statement) { return QStringLiteral("CREATE TABLE") + statement.mid(12); };
        // "create table" has 12 characters, so "create table pageInfo(..." is expected back as
        // "CREATE TABLE pageInfo(...", with the rest unchanged.
        for (const auto &e : expected) {
            const Rows rows = rawRows(userFile(), sql, {e.first});
            QVERIFY2(rows.size() == 1, qPrintable(e.first));
            QCOMPARE(rows.first().first().toString(), stored(e.second));
        }
        const Rows task = rawRows(taskFile(), sql, {QStringLiteral("taskinfo")});
        QCOMPARE(task.size(), 1);
        QCOMPARE(task.first().first().toString(),
                 stored("create table taskinfo(id int primary key,taskid varchar,uid varchar,type int,fileName varchar,fileUrl varchar,fileSize int,processSize int,percent int, speed varchar,status varchar,currentPartCount int,currentChunkSize int,folderid varchar,loginFlag int,filePath varchar,updateTime varchar,uploadId varchar)"));
        // Each file holds only its own tables.
        QCOMPARE(rawRows(userFile(), "select count(*) from sqlite_master where type='table'").first().first().toInt(),
                 4);
        QCOMPARE(rawRows(taskFile(), "select count(*) from sqlite_master where type='table'").first().first().toInt(),
                 1);
    }

    void reopeningKeepsData()
    {
        QVERIFY(m_db->insertPage(7, QStringLiteral("语文")));
        QVERIFY(m_db->ensureOpen()); // already open: nothing happens
        QVERIFY(!m_db->createTables()); // the tables exist
        // Closing reports true only when there was something to close, so the second call returns
        // false. After reopening, the page written before the close must still be there.
        QVERIFY(m_db->closeDatabases());
        QVERIFY(!m_db->closeDatabases());
        QVERIFY(m_db->ensureOpen());
        QList<qint64> ids;
        QStringList names;
        QVERIFY(m_db->selectPages(&ids, &names));
        QCOMPARE(ids, QList<qint64>{7});
        QCOMPARE(names, QStringList{QStringLiteral("语文")});
    }

    void desktopRoundTrip()
    {
        // The id does not fit into 32 bits, and page 2 and type 1 differ from the zeros of a new
        // item, so a narrowed id or a column left out would show.
        DesktopItemInfo *a = item(1700000000001LL, 2, 1);
        a->setIcon(sampleIcon());
        QVERIFY(m_db->insertDesktopItem(kUid, a));
        QVERIFY(!m_db->insertDesktopItem(kUid, a)); // the id is the key
        QVERIFY(!m_db->insertDesktopItem(kUid, nullptr));
        // Another user's row in the same table, which the select for kUid must leave out.
        QVERIFY(m_db->insertDesktopItem(QStringLiteral("someone-else"), item(5)));

        QList<DesktopItemInfo *> out;
        // Takes ownership of the loaded items: they become its children and are deleted with it at
        // the end of the test.
        QObject owner;
        QVERIFY(m_db->selectDesktopItems(kUid, &out, &owner));
        QCOMPARE(out.size(), 1);
        const DesktopItemInfo *b = out.first();
        QCOMPARE(b->parent(), &owner);
        QCOMPARE(b->getId(), a->getId());
        QCOMPARE(b->getName(), a->getName());
        QCOMPARE(b->getPath(), a->getPath());
        QCOMPARE(b->getUrl(), a->getUrl());
        QCOMPARE(b->getFileId(), a->getFileId());
        QCOMPARE(b->getType(), 1);
        QCOMPARE(b->getPage(), 2);
        QCOMPARE(QRect(b->getX(), b->getY(), b->getWidth(), b->getHeight()),
                 QRect(a->getX(), a->getY(), a->getWidth(), a->getHeight()));
        QCOMPARE(argb(b->getIcon()), argb(a->getIcon()));
        // A missing list is refused with false and not treated as a wish to read nothing.
        QVERIFY(!m_db->selectDesktopItems(kUid, nullptr, nullptr));

        // What another install reads: uid text, the uid's hash, PNG bytes, a time in milliseconds.
        const Rows raw = rawRows(userFile(), "select uid,hashcode,icon,updatetime from desktop where id=?", {a->getId()});
        QCOMPARE(raw.size(), 1);
        QCOMPARE(raw[0][0].toString(), kUid);
        QCOMPARE(raw[0][1].toInt(), kUidKey);
        QVERIFY(raw[0][2].toByteArray().startsWith("\x89PNG\r\n\x1a\n"));
        // The clock has moved on since the insert, so the time only has to be within a minute. A
        // time kept in seconds would miss by far.
        QVERIFY(qAbs(raw[0][3].toLongLong() - QDateTime::currentMSecsSinceEpoch()) < 60000);
    }

    // An icon is encoded once for its pixels: saved again unchanged it writes the bytes it was
    // loaded from, and once painted over it writes its new pixels.
    void iconBytesFollowThePixels()
    {
        // Bytes no default encode gives back: the most compression and a text chunk.
        QImage image = argb(sampleIcon());
        image.setText(QStringLiteral("Source"), QStringLiteral("board"));
        QByteArray arrived;
        {
            QBuffer buffer(&arrived);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(image.save(&buffer, "PNG", 0));
        }
        // Written past DataBase, so the stored icon is exactly these bytes and not something its
        // own encoder made.
        QVERIFY(rawExec(userFile(), "insert into desktop(id,uid,hashcode,type,name,icon,updatetime) values(?,?,?,?,?,?,?)",
                        {11, kUid, kUidKey, 1, QStringLiteral("a"), arrived, 1000}));
        QList<DesktopItemInfo *> out;
        QObject owner;
        QVERIFY(m_db->selectDesktopItems(kUid, &out, &owner));
        QCOMPARE(out.size(), 1);
        DesktopItemInfo *copy = item(12);
        // The pixmap is handed on as loaded. Its pixels are unchanged, so the new row has to get
        // the arrived bytes again, text chunk included; a fresh encode would give other bytes.
        copy->setIcon(out.first()->getIcon());
        QVERIFY(m_db->insertDesktopItem(kUid, copy));

        // Painting gives this copy pixels of its own while the icon of item 12 keeps the old ones.
        // The painter's block ends before the pixmap is used, so the drawing is finished when the
        // item takes it.
        QPixmap painted = copy->getIcon();
        {
            QPainter p(&painted);
            p.fillRect(0, 0, 8, 8, QColor(1, 2, 3));
        }
        DesktopItemInfo *changed = item(13);
        changed->setIcon(painted);
        QVERIFY(m_db->insertDesktopItem(kUid, changed));

        const auto iconOf = [this](qint64 id) {
            const Rows raw = rawRows(userFile(), "select icon from desktop where id=?", {id});
            return raw.isEmpty() ? QByteArray() : raw[0][0].toByteArray();
        };
        // Item 12 is compared as bytes because nothing may be encoded again. Item 13 is compared
        // as pixels because its encoding is free, and the pixel at (2, 2) lies inside the painted
        // square.
        QCOMPARE(iconOf(12), arrived);
        QImage back;
        QVERIFY(back.loadFromData(iconOf(13), "PNG"));
        QCOMPARE(back.convertToFormat(QImage::Format_ARGB32), argb(painted));
        QCOMPARE(back.pixelColor(2, 2), QColor(1, 2, 3));
    }

    void desktopComesBackOldestChangeFirst()
    {
        // These inserts can fall into the same millisecond, which would leave their order open, so
        // the times are then set by hand.
        for (qint64 id : {1, 2, 3})
            QVERIFY(m_db->insertDesktopItem(kUid, item(id)));
        QVERIFY(rawExec(userFile(), "update desktop set updatetime=? where id=?", {3000, 1}));
        QVERIFY(rawExec(userFile(), "update desktop set updatetime=? where id=?", {1000, 2}));
        QVERIFY(rawExec(userFile(), "update desktop set updatetime=? where id=?", {2000, 3}));
        auto order = [this] {
            QList<DesktopItemInfo *> out;
            QObject owner;
            m_db->selectDesktopItems(kUid, &out, &owner);
            QList<qint64> ids;
            for (auto *d : out)
                ids << d->getId();
            return ids;
        };
        // By time the rows are 2 at 1000, 3 at 2000 and 1 at 3000. The move below stamps row 2
        // with the present time, far above 3000, so it goes to the end.
        QCOMPARE(order(), (QList<qint64>{2, 3, 1}));
        QVERIFY(m_db->updateDesktopItemPosition(2, 480, 510, 1)); // a move is a change
        QCOMPARE(order(), (QList<qint64>{3, 1, 2}));
    }

    void desktopUpdatesAndCounts()
    {
        QVERIFY(m_db->insertDesktopItem(kUid, item(1, 0)));
        QVERIFY(m_db->insertDesktopItem(kUid, item(2, 0)));
        QVERIFY(m_db->insertDesktopItem(kUid, item(3, 1)));
        QCOMPARE(m_db->countDesktopItemsOfPage(kUid, 0), 2);
        QCOMPARE(m_db->countDesktopItemsOfPage(kUid, 1), 1);
        QCOMPARE(m_db->countDesktopItemsOfPage(QStringLiteral("nobody"), 0), 0);

        // Taken before an update that matches no row, to show that the file is not written at all,
        // not merely that the rows look the same.
        const QByteArray before = fileBytes(userFile());
        QVERIFY(m_db->updateDesktopItemPosition(99, 1, 2, 3)); // no such row: still true, nothing changed
        QCOMPARE(fileBytes(userFile()), before);

        QVERIFY(m_db->updateDesktopItemPosition(1, 720, 0, 1));
        QVERIFY(m_db->updateDesktopItemUpload(3, QStringLiteral("https://127.0.0.1/n"), QStringLiteral("fid'9")));
        QVERIFY(m_db->deleteDesktopItem(2));
        QVERIFY(m_db->deleteDesktopItem(2)); // nothing left to delete is no failure
        QList<DesktopItemInfo *> out;
        QObject owner;
        QVERIFY(m_db->selectDesktopItems(kUid, &out, &owner));
        QCOMPARE(out.size(), 2);
        // Item 2 was deleted, so the other branch can only be item 3. That the remaining rows have
        // the right values also shows that each update changed just the row with its id.
        for (auto *d : out) {
            if (d->getId() == 1) {
                QCOMPARE(d->getX(), 720);
                QCOMPARE(d->getPage(), 1);
            } else {
                QCOMPARE(d->getUrl(), QStringLiteral("https://127.0.0.1/n"));
                QCOMPARE(d->getFileId(), QStringLiteral("fid'9"));
            }
        }
        // Item 3 was on page 1 from the start and item 1 was moved there, which makes 2.
        QCOMPARE(m_db->countDesktopItemsOfPage(kUid, 1), 2);
    }

    void badRowsDoNotSpoilTheRest()
    {
        QVERIFY(m_db->insertDesktopItem(kUid, item(1)));
        QVERIFY(m_db->closeDatabases());
        // A blob that is no picture, and a kind this program does not know.
        QVERIFY(rawExec(userFile(), "insert into desktop(id,uid,hashcode,type,name,icon,updatetime) values(?,?,?,?,?,?,?)",
                        {2, kUid, kUidKey, 99, "x", QByteArray("\x89PNG not really", 15), 1}));
        QVERIFY(m_db->ensureOpen());
        QList<DesktopItemInfo *> out;
        QObject owner;
        QVERIFY(m_db->selectDesktopItems(kUid, &out, &owner));
        QCOMPARE(out.size(), 2);
        // The bad row has update time 1 and therefore comes first. It keeps its unknown type 99
        // and only loses its icon, so one unreadable picture costs neither the row nor the rows
        // after it.
        QCOMPARE(out[0]->getId(), 2);
        QVERIFY(out[0]->getIcon().isNull());
        QCOMPARE(out[0]->getType(), 99);
        QCOMPARE(out[1]->getId(), 1);
    }

    // The store comes from the cloud with the settings archive: its pictures are decoded only
    // within their use, a tile's icon and the background picture.
    void storedPicturesBounded_data()
    {
        QTest::addColumn<bool>("icon"); // a tile's icon, otherwise the background picture
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QSize>("decoded"); // invalid: refused
        QTest::newRow("icon of 256 px") << true << PictureBytes::png({256, 256}) << QSize(256, 256);
        // 2000 x 10 is 20000 pixels, fewer than the 65536 of the accepted 256 x 256 icon, so the
        // refusal has to come from the length of a side and not from the area. The background of
        // 9000 x 8 makes the same point against 3840 x 2040.
        QTest::newRow("icon of 2000 px") << true << PictureBytes::png({2000, 10}) << QSize();
        QTest::newRow("icon declaring 16000 x 16000") << true << PictureBytes::pngDeclaring({16000, 16000}) << QSize();
        QTest::newRow("background of the canvas") << false << PictureBytes::encoded({3840, 2040}, "JPEG")
                                                  << QSize(3840, 2040);
        QTest::newRow("background wider than any screen")
            << false << PictureBytes::encoded({9000, 8}, "JPEG") << QSize();
    }
    void storedPicturesBounded()
    {
        QFETCH(bool, icon);
        QFETCH(QByteArray, picture);
        QFETCH(QSize, decoded);
        // Closed while the row is written from outside, then reopened, so the picture is met in
        // the same way as in a store that was put in place from elsewhere.
        QVERIFY(m_db->closeDatabases());
        if (icon)
            QVERIFY(rawExec(userFile(), "insert into desktop(id,uid,hashcode,type,name,icon,updatetime) values(?,?,?,?,?,?,?)",
                            {5, kUid, kUidKey, 3, "图", picture, 1}));
        else
            QVERIFY(rawExec(userFile(), "insert into settingInfo(hashcode,uid,bgType,backgroud,image) values(?,?,?,?,?)",
                            {kUidKey, kUid, 2, "x.jpg", picture}));
        QVERIFY(m_db->ensureOpen());
        // A refused picture leaves a null pixmap; it is mapped to the invalid QSize() that the
        // data rows use for refused. The row itself must still load.
        const auto sizeOf = [](const QPixmap &p) { return p.isNull() ? QSize() : p.size(); };
        if (icon) {
            QList<DesktopItemInfo *> out;
            QObject owner;
            QVERIFY(m_db->selectDesktopItems(kUid, &out, &owner));
            QCOMPARE(out.size(), 1);
            QCOMPARE(sizeOf(out[0]->getIcon()), decoded);
        } else {
            SettingInfo s;
            QVERIFY(m_db->selectSetting(kUid, &s));
            QCOMPARE(s.getBackground(), QStringLiteral("x.jpg"));
            QCOMPARE(sizeOf(s.getImage()), decoded);
        }
    }

    // A store from the settings archive replaces the local one only when it is one: SQLite, whole,
    // with every table and column the program reads, nothing that acts on writes, within the bound.
    void restoreCandidates_data()
    {
        // Either one of the words handled by name in the test, or an SQL statement that is run on
        // a copy of a good store.
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("verdict");
        using V = StoreCandidate::Verdict;
        QTest::newRow("a store as the program writes it") << "none" << int(V::Usable);
        QTest::newRow("text with the store's name") << "text" << int(V::NotAStore);
        QTest::newRow("empty file") << "empty" << int(V::NotAStore);
        QTest::newRow("a link to a store") << "link" << int(V::NotAStore);
        QTest::newRow("a page overwritten") << "garbled" << int(V::Damaged);
        QTest::newRow("cut in half") << "truncated" << int(V::Damaged);
        QTest::newRow("a table missing") << "drop table pageInfo" << int(V::WrongTables);
        QTest::newRow("a column missing") << "alter table desktop drop column fileid" << int(V::WrongTables);
        QTest::newRow("a trigger") << "create trigger t after insert on desktop begin delete from desktop; end"
                                   << int(V::WrongTables);
        QTest::newRow("a view") << "create view v as select * from desktop" << int(V::WrongTables);
        QTest::newRow("one byte over the bound") << "bound" << int(V::TooLarge);
    }
    void restoreCandidates()
    {
        QFETCH(QString, change);
        QFETCH(int, verdict);
        // At least one row is written and the store is closed, so the copy is a complete file with
        // real content.
        QVERIFY(m_db->insertDesktopItem(kUid, item(1)));
        QVERIFY(m_db->closeDatabases());
        const QString candidate = m_dir->filePath(QStringLiteral("candidate.db"));
        QVERIFY(QFile::copy(userFile(), candidate));
        const qint64 size = QFileInfo(candidate).size();
        qint64 bound = StoreCandidate::kDefaultMaxBytes;
        QFile f(candidate);
        if (change == QLatin1String("text") || change == QLatin1String("empty")) {
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(change == QLatin1String("text") ? "230 bytes of text, not a database" : "");
        } else if (change == QLatin1String("link")) {
            QVERIFY(QFile::remove(candidate));
            QVERIFY(QFile::link(userFile(), candidate));
        } else if (change == QLatin1String("garbled")) {
            // With pages of 4096 bytes the file needs three of them, so the overwritten range,
            // bytes 4104 to 8103, lies inside the second page. The file header and the first 8
            // bytes of that page stay intact, so a look at the start of the file alone would not
            // find the damage.
            QVERIFY(size >= 3 * 4096);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(4096 + 8);
            f.write(QByteArray(4000, '\xff'));
        } else if (change == QLatin1String("truncated")) {
            QVERIFY(f.resize(size / 2));
        } else if (change == QLatin1String("bound")) {
            // The file is left as it is and the bound is lowered instead, which makes the file
            // exactly one byte too large.
            bound = size - 1;
        } else if (change != QLatin1String("none")) {
            // The remaining words are SQL. Each statement must succeed, or the check would be
            // judging an unchanged store.
            QVERIFY(rawExec(candidate, change));
        }
        f.close();
        const QByteArray before = fileBytes(candidate);
        QCOMPARE(int(StoreCandidate::check(candidate, bound)), verdict);
        QCOMPARE(fileBytes(candidate), before); // opened read-only
    }

    void editInfoMarksTheFirstSave()
    {
        // An empty uid must be refused before anything is written, so the file's bytes are
        // compared and not only the return value.
        const QByteArray before = fileBytes(userFile());
        QVERIFY(!m_db->insertEditInfo(QString()));
        QCOMPARE(fileBytes(userFile()), before);
        QCOMPARE(m_db->selectEditInfo(kUid), 0);
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(m_db->insertEditInfo(kUid));
        // The uid's hash is the primary key, so a second insert for the same user fails.
        // selectEditInfo() gives 0 when there is no row and the time in milliseconds when there is
        // one.
        QVERIFY(!m_db->insertEditInfo(kUid));
        QVERIFY(m_db->selectEditInfo(kUid) >= start);
        QCOMPARE(m_db->selectEditInfo(QStringLiteral("other")), 0);
    }

    void pages()
    {
        // 30, 10, 20 is neither rising nor falling, so the result tells writing order from sorting
        // by id in either direction.
        QVERIFY(m_db->insertPage(30, QStringLiteral("三")));
        QVERIFY(m_db->insertPage(10, QString()));
        QVERIFY(m_db->insertPage(20, QStringLiteral("it's 二")));
        QVERIFY(!m_db->insertPage(20, QStringLiteral("dup")));
        QVERIFY(m_db->renamePage(10, QStringLiteral("一")));
        QVERIFY(m_db->renamePage(999, QStringLiteral("none")));
        QList<qint64> ids;
        QStringList names;
        QVERIFY(m_db->selectPages(&ids, &names));
        QCOMPARE(ids, (QList<qint64>{30, 10, 20})); // the order they were written
        QCOMPARE(names, (QStringList{"三", "一", "it's 二"}));
        QVERIFY(!m_db->selectPages(&ids, nullptr));
        QVERIFY(m_db->deletePage(30));

        // No sequence table on this schema: clearing still succeeds.
        QVERIFY(m_db->clearPages());
        // Emptied by hand, so that the check below speaks for this read and not for what the
        // earlier one left in the lists.
        ids.clear();
        names.clear();
        QVERIFY(m_db->selectPages(&ids, &names));
        QVERIFY(ids.isEmpty());
    }

    void clearingPagesResetsASequenceWhereOneExists()
    {
        // A file that went through an AUTOINCREMENT table elsewhere has a sequence table.
        QVERIFY(m_db->closeDatabases());
        QVERIFY(rawExec(userFile(), "create table extra(n integer primary key autoincrement)"));
        // This first insert makes SQLite add a row for "extra" to sqlite_sequence. The row for
        // pageInfo is put in by hand, since that table has no autoincrement column of its own.
        QVERIFY(rawExec(userFile(), "insert into extra default values"));
        QVERIFY(rawExec(userFile(), "insert into sqlite_sequence(name,seq) values('pageInfo',41)"));
        QVERIFY(m_db->ensureOpen());
        QVERIFY(m_db->insertPage(1, "p"));
        QVERIFY(m_db->clearPages());
        // Only the pageInfo counter may go; the counter of the other table has to survive the
        // clearing.
        QCOMPARE(rawRows(userFile(), "select name from sqlite_sequence"), (Rows{{"extra"}}));
        QVERIFY(rawRows(userFile(), "select id from pageInfo").isEmpty());
    }

    void replacingPagesIsAllOrNothing()
    {
        QVERIFY(m_db->insertPage(1, QStringLiteral("a")));
        QVERIFY(m_db->insertPage(2, QStringLiteral("b")));
        // Reads ids and names together, so that the order and the pairing of the two lists are
        // checked at once.
        auto current = [this] {
            QList<qint64> ids;
            QStringList names;
            m_db->selectPages(&ids, &names);
            return qMakePair(ids, names);
        };
        QVERIFY(m_db->replacePages({2, 1, 3}, {"b", "a", "c"}));
        QCOMPARE(current(), qMakePair(QList<qint64>{2, 1, 3}, QStringList{"b", "a", "c"}));
        // A failing row in the middle leaves the old pages in place.
        QVERIFY(!m_db->replacePages({5, 5}, {"x", "y"}));
        QCOMPARE(current(), qMakePair(QList<qint64>{2, 1, 3}, QStringList{"b", "a", "c"}));
        // One id without a name: lists of unequal length are refused and the pages stay.
        QVERIFY(!m_db->replacePages({5}, {}));
        QCOMPARE(current().first.size(), 3);

        // A caller's transaction holds the whole reorder together.
        QVERIFY(m_db->beginTransaction());
        QVERIFY(m_db->replacePages({9}, {"z"}));
        QVERIFY(m_db->rollbackTransaction());
        QCOMPARE(current().first, (QList<qint64>{2, 1, 3}));
    }

    void settingFlagsAreStoredInverted_data()
    {
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("underline");
        QTest::newRow("none") << false << false << false;
        QTest::newRow("bold") << true << false << false;
        QTest::newRow("italic+underline") << false << true << true;
        QTest::newRow("all") << true << true << true;
    }

    void settingFlagsAreStoredInverted()
    {
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, underline);
        SettingInfo s;
        s.setBold(bold);
        s.setItalic(italic);
        s.setUnderline(underline);
        QVERIFY(m_db->insertSetting(kUid, &s));
        const Rows raw = rawRows(userFile(), "select bold,italic,underline from settingInfo");
        QCOMPARE(raw.size(), 1);
        // In the file 0 means on and 1 means off, so bold alone is stored as 0, 1, 1. The raw read
        // is needed here: a reader and writer that both left out the inversion would still agree
        // with each other.
        QCOMPARE(raw[0][0].toInt(), bold ? 0 : 1);
        QCOMPARE(raw[0][1].toInt(), italic ? 0 : 1);
        QCOMPARE(raw[0][2].toInt(), underline ? 0 : 1);
        SettingInfo back;
        // Preset to the opposite of what is expected, so a select that leaves a flag untouched
        // fails.
        back.setBold(!bold);
        back.setItalic(!italic);
        back.setUnderline(!underline);
        QVERIFY(m_db->selectSetting(kUid, &back));
        QCOMPARE(back.isBold(), bold);
        QCOMPARE(back.isItalic(), italic);
        QCOMPARE(back.isUnderline(), underline);
    }

    void settingRoundTripAndUpdates()
    {
        SettingInfo untouched;
        untouched.setBackground(QStringLiteral("keep"));
        // A caller can therefore fill in its defaults first and let the select overwrite them only
        // when the user has a row.
        QVERIFY(m_db->selectSetting(kUid, &untouched)); // no row: true, object as it was
        QCOMPARE(untouched.getBackground(), QStringLiteral("keep"));
        QVERIFY(!m_db->insertSetting(kUid, nullptr));
        QVERIFY(!m_db->selectSetting(kUid, nullptr));

        SettingInfo s;
        s.setBgType(2);
        s.setBackground(QStringLiteral("/opt/lumora/background.jpg"));
        s.setContent(QStringLiteral("同学们\"早上好\"'"));
        s.setFont(QStringLiteral("Noto Sans CJK SC"));
        s.setFontColor(7);
        s.setFontSize(2);
        s.setBold(true);
        QImage wallpaper(64, 36, QImage::Format_RGB32);
        wallpaper.fill(QColor(30, 60, 200));
        s.setImage(QPixmap::fromImage(wallpaper));
        QVERIFY(m_db->insertSetting(kUid, &s));
        QVERIFY(!m_db->insertSetting(kUid, &s)); // one row per user

        SettingInfo back;
        QVERIFY(m_db->selectSetting(kUid, &back));
        QCOMPARE(back.getBgType(), 2);
        QCOMPARE(back.getBackground(), s.getBackground());
        QCOMPARE(back.getContent(), s.getContent());
        QCOMPARE(back.getFont(), s.getFont());
        QCOMPARE(back.getFontColor(), 7);
        QCOMPARE(back.getFontSize(), 2);
        QVERIFY(back.isBold());
        QCOMPARE(back.getImage().size(), QSize(64, 36));
        const Rows raw = rawRows(userFile(), "select fontsize,fontcolor,image,backgroud from settingInfo");
        QCOMPARE(raw[0][0].toInt(), 2);
        QCOMPARE(raw[0][1].toInt(), 7);
        QVERIFY(raw[0][2].toByteArray().startsWith("\xff\xd8")); // JPEG
        QCOMPARE(raw[0][3].toString(), s.getBackground());

        // The updates take the hashed row key directly, while insert and select take the uid. They
        // meet on the same row only because kUidKey is the hash of kUid.
        const int key = kUidKey;
        s.setBgType(1);
        s.setBackground(QStringLiteral("#DE6F6F"));
        s.setBold(false);
        // The null pixmap is meant to clear the stored picture, which the last check of this test
        // relies on.
        s.setImage(QPixmap());
        QVERIFY(m_db->updateSetting(key, &s));
        QVERIFY(!m_db->updateSetting(key, nullptr));
        QVERIFY(m_db->updateSettingBackground(key, QStringLiteral("#BA5757")));
        QVERIFY(m_db->updateSettingBackground(12345, QStringLiteral("nobody"))); // true whenever open

        SettingInfo again;
        // Given a picture beforehand, since only then can it be seen that a row without one leaves
        // the object's own picture in place. A caller that reuses a SettingInfo keeps its old
        // picture.
        again.setImage(QPixmap::fromImage(wallpaper));
        QVERIFY(m_db->selectSetting(kUid, &again));
        QCOMPARE(again.getBgType(), 1);
        QCOMPARE(again.getBackground(), QStringLiteral("#BA5757"));
        QVERIFY(!again.isBold());
        QCOMPARE(again.getImage().size(), QSize(64, 36)); // no picture stored: the old one stays
    }

    void settingWithUnreadableImage()
    {
        QVERIFY(m_db->closeDatabases());
        QVERIFY(rawExec(userFile(),
                        "insert into settingInfo(hashcode,uid,bgType,backgroud,bold,italic,underline,image) "
                        "values(?,?,?,?,?,?,?,?)",
                        {kUidKey, kUid, 2, "x.jpg", 1, 0, 1, QByteArray("\xff\xd8 broken", 9)}));
        QVERIFY(m_db->ensureOpen());
        SettingInfo s;
        // An unreadable picture does not fail the read: the other columns arrive and the image
        // stays null. Of the raw flags, bold 1 reads as off and italic 0 as on.
        QVERIFY(m_db->selectSetting(kUid, &s));
        QCOMPARE(s.getBackground(), QStringLiteral("x.jpg"));
        QVERIFY(!s.isBold());
        QVERIFY(s.isItalic());
        QVERIFY(s.getImage().isNull());
    }

    void taskRoundTrip()
    {
        TaskInfo *t = task(QStringLiteral("https://127.0.0.1/课件/第一课.pptx"), kUid, 2, "processing");
        QVERIFY(m_db->insertTask(t));
        // Same user but another type, and below it another user with the same type, so the select
        // has to filter by both.
        QVERIFY(m_db->insertTask(task("upload'1", kUid, 1, "wait")));
        QVERIFY(m_db->insertTask(task("other-user", "u2", 2, "wait")));
        QVERIFY(!m_db->insertTask(nullptr));

        // The same id again leaves the stored row as it was.
        TaskInfo *dup = task(t->getTaskId(), kUid, 2, "fail");
        // The duplicate carries the status "fail"; the comparison below still expects
        // "processing", so the insert may neither replace nor merge.
        QVERIFY(!m_db->insertTask(dup));

        QList<TaskInfo *> out;
        QVERIFY(m_db->selectTasks(kUid, 2, &out));
        QCOMPARE(out.size(), 1);
        const TaskInfo *b = out.first();
        // Loaded tasks belong to the DataBase object and would live as long as it does, unless the
        // caller deletes them earlier as done below.
        QCOMPARE(b->parent(), m_db.get());
        const QList<QPair<QVariant, QVariant>> fields = {
            {b->getTaskId(), t->getTaskId()},       {b->getUid(), t->getUid()},
            {b->getType(), t->getType()},           {b->getFileName(), t->getFileName()},
            {b->getFileUrl(), t->getFileUrl()},     {b->getFileSize(), t->getFileSize()},
            {b->getProcessSize(), t->getProcessSize()}, {b->getPercent(), t->getPercent()},
            {b->getSpeed(), t->getSpeed()},         {b->getStatus(), QVariant("processing")},
            {b->getCurrentPartCount(), t->getCurrentPartCount()}, {b->getCurrentChunkSize(), t->getCurrentChunkSize()},
            {b->getFolderId(), t->getFolderId()},   {b->getLoginFlag(), t->getLoginFlag()},
            {b->getFilePath(), t->getFilePath()},   {b->getUpdateTime(), t->getUpdateTime()},
            {b->getUploadId(), t->getUploadId()},
        };
        // The index is the message, so a failure tells which pair of the list above differs.
        for (int i = 0; i < fields.size(); ++i)
            QVERIFY2(fields[i].first == fields[i].second, qPrintable(QString::number(i)));
        // Deleting a child takes it out of its parent, so the DataBase does not free it again. The
        // list is cleared because its pointers are dead now.
        qDeleteAll(out);
        out.clear();
        QVERIFY(m_db->selectTasks(kUid, 1, &out));
        QCOMPARE(out.size(), 1);
        QCOMPARE(out.first()->getTaskId(), QStringLiteral("upload'1"));
        QVERIFY(!m_db->selectTasks(kUid, 1, nullptr));

        // The row key is the task id's hash.
        QCOMPARE(rawRows(taskFile(), "select id from taskinfo where taskid=?", {t->getTaskId()}).first().first().toInt(),
                 567454270);
    }

    void taskKeys_data()
    {
        // Row keys come from h = 31 * h + unit, starting at 0. For "abc" that is 97, then 31 * 97
        // + 98 = 3105, then 31 * 3105 + 99 = 96354; an empty id stays at 0.
        QTest::addColumn<QString>("taskId");
        QTest::addColumn<int>("key");
        QTest::newRow("abc") << "abc" << 96354;
        QTest::newRow("empty") << "" << 0;
        // The lowest int is written as a subtraction because 2147483648 does not fit into an int.
        // Such a value would also catch code that takes the absolute value of a key.
        QTest::newRow("wraps to the lowest int") << "polygenelubricants" << int(-2147483647 - 1);
        QTest::newRow("chinese path") << "D:/资料/教案一.docx1700000000" << 78668484;
    }

    void taskKeys()
    {
        QFETCH(QString, taskId);
        QFETCH(int, key);
        QVERIFY(m_db->insertTask(task(taskId, kUid, 2, "wait")));
        const Rows rows = rawRows(taskFile(), "select id from taskinfo where taskid=?", {taskId});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().first().toInt(), key);
        // The delete has to reach the row for each of these keys as well, including 0 and the
        // lowest int.
        QVERIFY(m_db->deleteTask(taskId));
        QVERIFY(rawRows(taskFile(), "select id from taskinfo").isEmpty());
    }

    void taskProgressAndDeletes()
    {
        // Four rows that differ in user and type, so that the delete by user further down has
        // something to take and something to spare.
        TaskInfo *t = task("t1", kUid, 2, "processing");
        QVERIFY(m_db->insertTask(t));
        QVERIFY(m_db->insertTask(task("t2", kUid, 2, "success")));
        QVERIFY(m_db->insertTask(task("t3", kUid, 1, "success")));
        QVERIFY(m_db->insertTask(task("t4", "u2", 2, "success")));

        t->setProcessSize(4096000);
        t->setPercent(100);
        t->setSpeed("0B/s");
        t->setStatus("success");
        t->setCurrentPartCount(1);
        t->setCurrentChunkSize(0);
        t->setUpdateTime("2026-12-21 21:00:00");
        // Changed in the object only. The raw row below must still show the old name, since a
        // progress update writes just the columns that move during a transfer.
        t->setFileName("not written by a progress update");
        QVERIFY(m_db->updateTaskProgress(t));
        QVERIFY(!m_db->updateTaskProgress(nullptr));
        QVERIFY(m_db->updateTaskProgress(task("missing", kUid, 2, "x"))); // true whenever open
        const Rows raw = rawRows(taskFile(),
                                 "select processSize,percent,speed,status,currentPartCount,currentChunkSize,updateTime,"
                                 "fileName from taskinfo where taskid='t1'");
        QCOMPARE(raw.size(), 1);
        QCOMPARE(raw[0], (QVariantList{4096000, 100, "0B/s", "success", 1, 0, "2026-12-21 21:00:00", "第一课.pptx"}));

        // t1 became "success" through the update above, so all three rows of this user now have
        // that status, and rows of both types go.
        QVERIFY(m_db->deleteTasksByStatus(kUid)); // t1, t2, t3; another user's row stays
        QCOMPARE(rawRows(taskFile(), "select taskid from taskinfo"), (Rows{{"t4"}}));
        QVERIFY(m_db->deleteTask("t4"));
        QVERIFY(m_db->deleteTask("t4"));
        QVERIFY(rawRows(taskFile(), "select taskid from taskinfo").isEmpty());
    }

    void collidingTaskIdsStayApart()
    {
        // "Aa" and "BB" have the same hash, so they would share a row key.
        TaskInfo *aa = task("Aa", kUid, 2, "processing");
        QVERIFY(m_db->insertTask(aa));
        TaskInfo *bb = task("BB", kUid, 2, "processing");
        QVERIFY(!m_db->insertTask(bb)); // the key is taken; the first row is kept
        bb->setStatus("stop");
        bb->setPercent(99);
        // The update and the delete for "BB" succeed without touching a row. Matching by the
        // hashed key alone would hit the row of "Aa", so the task id itself has to be part of the
        // match.
        QVERIFY(m_db->updateTaskProgress(bb));
        QVERIFY(m_db->deleteTask("BB"));
        const Rows rows = rawRows(taskFile(), "select id,taskid,status,percent from taskinfo");
        // Status and percent are still those of "Aa", 41 and not the 99 that was set for "BB".
        QCOMPARE(rows, (Rows{{2112, "Aa", "processing", 41}}));
        QVERIFY(m_db->deleteTask("Aa"));
        QVERIFY(rawRows(taskFile(), "select id from taskinfo").isEmpty());
    }

    void closedStoreTouchesNothing()
    {
        QTemporaryDir empty;
        // Has a folder but was never opened, so each call below meets a store without connections.
        DataBase closed;
        closed.setFolder(empty.path());
        SettingInfo s;
        TaskInfo t;
        DesktopItemInfo d;
        QList<DesktopItemInfo *> items;
        QList<TaskInfo *> tasks;
        QList<qint64> ids;
        QStringList names;
        QObject owner;
        // Each call is wrapped to give a bool, where true means that it wrongly did something. The
        // two that return a number are compared with 0, their answer when there is nothing to
        // read.
        const QList<QPair<const char *, std::function<bool()>>> refused = {
            {"createTables", [&] { return closed.createTables(); }},
            {"closeDatabases", [&] { return closed.closeDatabases(); }},
            {"beginTransaction", [&] { return closed.beginTransaction(); }},
            {"insertDesktopItem", [&] { return closed.insertDesktopItem(kUid, &d); }},
            {"selectDesktopItems", [&] { return closed.selectDesktopItems(kUid, &items, &owner); }},
            {"countDesktopItemsOfPage", [&] { return closed.countDesktopItemsOfPage(kUid, 0) != 0; }},
            {"updateDesktopItemPosition", [&] { return closed.updateDesktopItemPosition(1, 0, 0, 0); }},
            {"updateDesktopItemUpload", [&] { return closed.updateDesktopItemUpload(1, "u", "f"); }},
            {"deleteDesktopItem", [&] { return closed.deleteDesktopItem(1); }},
            {"insertEditInfo", [&] { return closed.insertEditInfo(kUid); }},
            {"selectEditInfo", [&] { return closed.selectEditInfo(kUid) != 0; }},
            {"insertPage", [&] { return closed.insertPage(1, "p"); }},
            {"selectPages", [&] { return closed.selectPages(&ids, &names); }},
            {"renamePage", [&] { return closed.renamePage(1, "p"); }},
            {"deletePage", [&] { return closed.deletePage(1); }},
            {"clearPages", [&] { return closed.clearPages(); }},
            {"replacePages", [&] { return closed.replacePages({1}, {"p"}); }},
            {"insertSetting", [&] { return closed.insertSetting(kUid, &s); }},
            {"selectSetting", [&] { return closed.selectSetting(kUid, &s); }},
            {"updateSetting", [&] { return closed.updateSetting(1, &s); }},
            {"updateSettingBackground", [&] { return closed.updateSettingBackground(1, "b"); }},
            {"insertTask", [&] { return closed.insertTask(&t); }},
            {"selectTasks", [&] { return closed.selectTasks(kUid, 1, &tasks); }},
            {"updateTaskProgress", [&] { return closed.updateTaskProgress(&t); }},
            {"deleteTask", [&] { return closed.deleteTask("x"); }},
            {"deleteTasksByStatus", [&] { return closed.deleteTasksByStatus(kUid); }},
        };
        // The operation's name is the failure message, since the line number would be the same for
        // all of them.
        for (const auto &op : refused)
            QVERIFY2(!op.second(), op.first);
        QVERIFY(items.isEmpty() && tasks.isEmpty() && ids.isEmpty() && names.isEmpty());
        QVERIFY(closed.databaseFileMd5().isEmpty()); // no file yet
        // Hidden entries are listed too. An empty folder shows that no call opened the store on
        // demand, which would have created a file.
        QVERIFY(QDir(empty.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

        // The same after a close.
        QVERIFY(m_db->closeDatabases());
        // Now the files exist, so it is their content that must stay the same.
        const QByteArray before = fileBytes(userFile());
        QVERIFY(!m_db->insertPage(1, "p"));
        QVERIFY(!m_db->insertTask(&t));
        QCOMPARE(fileBytes(userFile()), before);
    }

    void fingerprintFollowsWrites()
    {
        // The fingerprint is the MD5 of the user file as it lies on disk, in capital hex digits.
        // It has to see each finished write at once, so written data may not wait in memory until
        // the close.
        const QString first = m_db->databaseFileMd5();
        QCOMPARE(first, QString::fromLatin1(
                            QCryptographicHash::hash(fileBytes(userFile()), QCryptographicHash::Md5).toHex().toUpper()));
        QVERIFY(m_db->insertDesktopItem(kUid, item(1)));
        const QString second = m_db->databaseFileMd5();
        QVERIFY(second != first);
        QVERIFY(m_db->closeDatabases());
        QCOMPARE(m_db->databaseFileMd5(), second); // readable while closed, unchanged by the close
    }

    void corruptUserFile()
    {
        QVERIFY(m_db->closeDatabases());
        // Text that is clearly not SQLite. It is kept so that the file can be compared afterwards:
        // a store that cannot be read must not be overwritten or repaired.
        const QByteArray junk("this is not a database file, just some text that came from elsewhere\n");
        {
            QFile f(userFile());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(junk.repeated(100));
        }
        // SQLite does not read a file's header when it opens it, so a bad user file only shows up
        // at the first statement. An open that succeeds is therefore no promise that the user
        // tables work.
        QVERIFY(m_db->ensureOpen()); // the task file is fine, so the store opens
        DesktopItemInfo *d = item(1);
        QVERIFY(!m_db->insertDesktopItem(kUid, d));
        QList<DesktopItemInfo *> out;
        QObject owner;
        QVERIFY(!m_db->selectDesktopItems(kUid, &out, &owner));
        QVERIFY(out.isEmpty());
        // The call has no separate way to report an error: 0 stands for an unreadable file just as
        // for a user without an entry. The calls that return bool do report it.
        QCOMPARE(m_db->selectEditInfo(kUid), 0);
        SettingInfo s;
        QVERIFY(!m_db->selectSetting(kUid, &s));
        QVERIFY(!m_db->clearPages());
        QCOMPARE(fileBytes(userFile()), junk.repeated(100));
        // The task file is another file and keeps working.
        QVERIFY(m_db->insertTask(task("t", kUid, 1, "wait")));
        QList<TaskInfo *> tasks;
        QVERIFY(m_db->selectTasks(kUid, 1, &tasks));
        QCOMPARE(tasks.size(), 1);
    }

    void foreignUserFile()
    {
        QVERIFY(m_db->closeDatabases());
        QVERIFY(QFile::remove(userFile()));
        // Someone else's database: a desktop table without most columns, no other tables.
        QVERIFY(rawExec(userFile(), "create table desktop(id int64 primary key,uid varchar)"));
        QVERIFY(rawExec(userFile(), "insert into desktop values(1,'x')"));
        QVERIFY(m_db->ensureOpen());
        QVERIFY(!m_db->insertDesktopItem(kUid, item(2)));
        QList<DesktopItemInfo *> out;
        QObject owner;
        QVERIFY(!m_db->selectDesktopItems(kUid, &out, &owner));
        // A count that cannot be made gives 0, the same as an empty page.
        QCOMPARE(m_db->countDesktopItemsOfPage(kUid, 0), 0);
        QVERIFY(!m_db->updateDesktopItemPosition(1, 0, 0, 0)); // a write that fails says so
        // The missing tables were created on open and work.
        QVERIFY(m_db->insertPage(1, "p"));
        QVERIFY(m_db->insertEditInfo(kUid));
        // The foreign table and its row are left as they were found; it is neither dropped nor
        // extended.
        QCOMPARE(rawRows(userFile(), "select id,uid from desktop"), (Rows{{1, "x"}}));
    }

    void otherThreadsAreRefused()
    {
        QVERIFY(m_db->insertPage(1, "p"));
        QList<bool> results;
        QList<qint64> ids;
        QStringList names;
        // Made here and not in the worker, because its parent, the test object, lives in this
        // thread and a QObject's parent has to be in the same thread.
        TaskInfo *t = task("t", kUid, 1, "wait");
        // Qt allows an SQL connection to be used only in the thread that made it, so the store has
        // to refuse these calls before it touches the connection. The locals are captured by
        // reference and are left alone here until the worker is done.
        std::unique_ptr<QThread> worker(QThread::create([&] {
            results << m_db->insertPage(2, "q") << m_db->selectPages(&ids, &names) << m_db->insertTask(t)
                    << m_db->ensureOpen() << m_db->closeDatabases();
        }));
        worker->start();
        // Only after the worker has finished may this thread read what it collected.
        QVERIFY(worker->wait(30000));
        QCOMPARE(results, (QList<bool>{false, false, false, false, false}));
        QVERIFY(ids.isEmpty());
        // The owner thread still has its store.
        QVERIFY(m_db->isOpen());
        QVERIFY(m_db->selectPages(&ids, &names));
        QCOMPARE(ids, QList<qint64>{1});
    }

    void accountNameCannotLeaveTheFolder()
    {
        QVERIFY(m_db->closeDatabases());
        QTemporaryDir root;
        // The store gets a folder inside the temporary one, so that a name which climbs up by one
        // level would leave its file where this test can see it.
        const QString inner = root.filePath("app");
        QVERIFY(QDir().mkpath(inner));
        PublicUtils::getInstance()->getUserInfo()->username = QStringLiteral("../evil");
        DataBase db;
        db.setFolder(inner);
        QVERIFY(db.ensureOpen());
        QVERIFY(db.insertPage(1, "p"));
        QVERIFY(db.closeDatabases());
        QCOMPARE(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        // The slash is replaced, so "../evil" becomes the plain file name .._evil_1.db. It begins
        // with a dot and counts as hidden on Unix, which is why the filter includes hidden files.
        QCOMPARE(QDir(inner).entryList(QDir::Files | QDir::Hidden), (QStringList{".._evil_1.db", "taskinfo.db"}));
        QCOMPARE(db.userDatabasePath(), inner + "/.._evil_1.db");
        // Puts the shared account back. When a check above fails, this line is skipped, but init()
        // sets the account again before the next test.
        PublicUtils::getInstance()->getUserInfo()->username = kAccount;
    }
};

// The pictures are QPixmaps, which need a QGuiApplication, so the variant without a GUI that the
// settings test uses would not do here.
QTEST_MAIN(TestDataBase)
#include "tst_database.moc"
