/*
 * Exercises the file, archive, shortcut, naming and icon helpers against real files in temporary
 * folders. The free functions at the top build the inputs and read back the results, down to tar
 * archives assembled byte by byte; the slots then call the helpers and compare both the return
 * value and what is left on disk. Settings and the user data singleton are process-wide, so
 * initTestCase points the settings at a file in m_dir and cleanupTestCase undoes it. Slots that
 * change environment variables or process limits put them back before they end, since later slots
 * run in the same process.
 */
#include "core/AppSettings.h"
#include "core/PublicUtils.h"
#include "core/SafeName.h"
#include "support/PictureBytes.h"
#include "core/ui/FileIcons.h"

#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QSet>
#include <QtTest>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

// A tar stream written by hand, so archives with hostile members can be made without tar's help.
struct Member
{
    // Written raw into the header, so it may hold ".." or a leading slash; rawTar keeps its first
    // 100 bytes.
    QByteArray name;
    // The tar type flag: '0' file, '1' hard link, '2' symbolic link, '3' character device, '5'
    // folder, '6' fifo.
    char type = '0';
    QByteArray content;
    // Target of a link member, empty for the others. It must fit the header's 100 byte link field,
    // as rawTar does not cut it.
    QByteArray link;
};

// Lets QList<Member> be a test data column. The macro has to stand outside any namespace, which is
// why Member is not in the anonymous one below.
Q_DECLARE_METATYPE(Member)

namespace {

// Makes missing parent folders first and replaces old content. An empty array still leaves an
// empty file and counts as success, since 0 bytes written equals the size asked for.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// A missing file and an empty one both read as an empty array, so a test that cares about the
// difference has to check existence as well.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file and folder below root, relative, sorted.
QStringList tree(const QString &root)
{
    QStringList out;
    // System entries are listed so that a fifo, a device or a dangling link left by an extraction
    // shows up too. Links are listed but not followed, so the walk stays below root.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    // Directory order depends on the file system; sorting makes the list comparable with a fixed
    // one.
    out.sort();
    return out;
}

// Writes a numeric tar field: width - 1 octal digits padded with zeros, then a NUL. For example
// 0644 in a field of 8 becomes "0000644" and the NUL. The value must fit those digits, because a
// longer text would be inserted whole and shift every later field of the header.
void putOctal(QByteArray &h, int at, int width, qint64 v)
{
    const QByteArray s = QByteArray::number(v, 8).rightJustified(width - 1, '0');
    h.replace(at, width - 1, s);
    h[at + width - 1] = '\0';
}

// Builds an uncompressed ustar stream: for each member a 512 byte header and its content padded to
// a full block, then the end mark. Names and types are not checked, so the stream can hold members
// that the tar program would refuse or rewrite.
QByteArray rawTar(const QList<Member> &members)
{
    QByteArray out;
    for (const Member &m : members) {
        QByteArray h(512, '\0');
        h.replace(0, qMin(100, m.name.size()), m.name.left(100));
        putOctal(h, 100, 8, m.type == '5' ? 0755 : 0644);
        putOctal(h, 108, 8, 0);
        putOctal(h, 116, 8, 0);
        putOctal(h, 124, 12, m.content.size());
        putOctal(h, 136, 12, 1700000000);
        h[156] = m.type;
        h.replace(157, m.link.size(), m.link);
        h.replace(257, 6, QByteArray("ustar\0", 6));
        h.replace(263, 2, "00");
        // The checksum is defined over the header with its own field read as eight blanks, so the
        // blanks go in after all the other fields and before the sum.
        h.replace(148, 8, QByteArray(8, ' '));
        int sum = 0;
        // Bytes are added as unsigned values; where char is signed, the UTF-8 bytes of a Chinese
        // name would otherwise lower the sum and tar would reject the header.
        for (char c : qAsConst(h))
            sum += static_cast<unsigned char>(c);
        // Six digits and a NUL cover seven bytes; the eighth keeps its blank from above, which
        // completes the usual layout of the field.
        h.replace(148, 7, QByteArray::number(sum, 8).rightJustified(6, '0') + '\0');
        out += h + m.content;
        // Content is filled up to the next block: 4 bytes get 508 zeros, while 512 or 0 bytes get
        // none, as a whole extra block would be read as a header.
        if (m.content.size() % 512)
            out += QByteArray(512 - m.content.size() % 512, '\0');
    }
    // Two zero blocks mark the end of a tar stream.
    return out + QByteArray(1024, '\0');
}

// Pipes the stream through gzip and stores what it prints. The file is written only after gzip has
// ended with exit code 0, so a failure leaves no half-made archive under path.
bool writeTarGz(const QString &path, const QList<Member> &members)
{
    QProcess gz;
    gz.start("gzip", {"-c", "-n"});
    if (!gz.waitForStarted())
        return false;
    gz.write(rawTar(members));
    // Gzip reads until its input ends; without closing the channel it would keep waiting for more
    // and never finish.
    gz.closeWriteChannel();
    gz.waitForFinished();
    return gz.exitCode() == 0 && writeFile(path, gz.readAllStandardOutput());
}

// Puts a folder at the front of PATH for as long as the object lives, so that a fake program there
// is found before the real one. The destructor restores the old value even when a failed check
// returns early from the test.
class PathOverride
{
public:
    explicit PathOverride(const QString &dir) : m_old(qgetenv("PATH"))
    {
        qputenv("PATH", dir.toLocal8Bit() + ":" + m_old);
    }
    ~PathOverride() { qputenv("PATH", m_old); }

private:
    QByteArray m_old;
};

} // namespace

class TestFileUtils : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before the first test. The settings must be redirected here, because
    // userFolders writes to them and that should land in the temporary folder.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        AppSettings::setSettingsFilePath(m_dir.filePath("Lumora2.ini"));
    }

    // Runs after the last test, while m_dir still exists, and takes back what would outlive this
    // object: the settings path and the user held by the singleton.
    void cleanupTestCase()
    {
        AppSettings::setSettingsFilePath(QString());
        PublicUtils::getInstance()->clearUserInfo();
    }

    void sizeTexts_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("shortText");
        QTest::addColumn<QString>("sizeText");
        QTest::addColumn<QString>("plainText");
        // Zero and negative sizes give a bare "0.00" in the first two formats, while the plain one
        // still prints the number with its unit.
        QTest::newRow("zero") << qint64(0) << "0.00" << "0.00" << "0B";
        QTest::newRow("negative") << qint64(-5) << "0.00" << "0.00" << "-5B";
        QTest::newRow("512") << qint64(512) << "512.00B" << "512.00B" << "512B";
        QTest::newRow("1023") << qint64(1023) << "1023.00B" << "1023.00B" << "1023B";
        QTest::newRow("1024") << qint64(1024) << "1.00K" << "1.00KB" << "1.00KB";
        QTest::newRow("1536") << qint64(1536) << "1.50K" << "1.50KB" << "1.50KB";
        // The plain format writes "KB" but only "M" and "G", and it shows whole bytes without
        // decimals below 1024.
        QTest::newRow("1 MiB") << qint64(1048576) << "1.00M" << "1.00MB" << "1.00M";
        QTest::newRow("1 GiB") << qint64(1073741824) << "1.00G" << "1.00GB" << "1.00G";
        // G is the largest unit, so 5 TiB is shown as 5 * 1024 = 5120 of them.
        QTest::newRow("5 TiB in G") << qint64(5) * 1099511627776LL << "5120.00G" << "5120.00GB" << "5120.00G";
    }
    void sizeTexts()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, shortText);
        QFETCH(QString, sizeText);
        QFETCH(QString, plainText);
        QCOMPARE(PublicUtils::formatSizeShort(bytes), shortText);
        QCOMPARE(PublicUtils::formatSize(bytes), sizeText);
        QCOMPARE(PublicUtils::formatSizeText(bytes), plainText);
    }

    void uniqueNames_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("baseName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free path stays") << QStringList{} << "report.docx" << "" << "report.docx";
        QTest::newRow("first copy") << QStringList{"report.docx"} << "report.docx" << "" << "report (2).docx";
        QTest::newRow("third copy") << QStringList{"report.docx", "report (2).docx"} << "report.docx" << "" << "report (3).docx";
        // Only the last suffix is kept, and the number goes before it: "x.tar.gz" becomes "x
        // (2).gz", without the "tar".
        QTest::newRow("double suffix keeps the last") << QStringList{"x.tar.gz"} << "x.tar.gz" << "" << "x (2).gz";
        QTest::newRow("no suffix, no dot") << QStringList{"notes"} << "notes" << "" << "notes (2)";
        // An entry ending in a slash is created as a folder, which shows that a folder blocks a
        // name just as a file does.
        QTest::newRow("folder taken") << QStringList{"课程/"} << "课程" << "" << "课程 (2)";
        // The base name replaces the stem of the copy, while the suffix still comes from the path
        // asked for.
        QTest::newRow("given base name") << QStringList{"a.lnk"} << "a.lnk" << "快捷方式" << "快捷方式 (2).lnk";
    }
    void uniqueNames()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, asked);
        QFETCH(QString, baseName);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        for (const QString &e : existing) {
            if (e.endsWith('/'))
                QVERIFY(QDir(dir.path()).mkpath(e));
            else
                QVERIFY(writeFile(dir.filePath(e), "x"));
        }
        // The last argument is the number of the first copy. If that name is taken too, counting
        // goes on, as in the "third copy" row.
        QCOMPARE(PublicUtils::getUniqueFileName(dir.filePath(asked), baseName, 2), dir.filePath(expected));
    }

    void dataRootChoice_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<bool>("removable");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing set: desktop") << "" << false << "/home/t/Desktop/禾朗学堂/";
        // A configured folder on a removable volume is passed over for the desktop. Whether it is
        // removable comes in as an argument, so no such volume is needed here.
        QTest::newRow("removable volume: desktop") << "/media/usb" << true << "/home/t/Desktop/禾朗学堂/";
        QTest::newRow("fixed volume") << "/data" << false << "/data/禾朗学堂/";
        QTest::newRow("trailing slash") << "/data/" << false << "/data/禾朗学堂/";
    }
    void dataRootChoice()
    {
        QFETCH(QString, configured);
        QFETCH(bool, removable);
        QFETCH(QString, expected);
        QCOMPARE(FileUtils::selectDataRoot(configured, removable, "/home/t/Desktop"), expected);
    }

    // Names from JSON can hold UTF-16 halves without their pair; the file system sees the
    // encoded bytes, where such a half is dropped or turned into "?".
    void safeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // The two halves of a surrogate pair: valid only as high followed directly by low, as in
        // the emoji row.
        const QChar high(0xd800), low(0xdc00);
        QTest::newRow("plain") << "讲义.txt" << "讲义.txt";
        QTest::newRow("emoji pair kept") << QString::fromUtf8("\xf0\x9f\x98\x80.png") << QString::fromUtf8("\xf0\x9f\x98\x80.png");
        QTest::newRow("separators") << "a/b\\c" << "a_b_c";
        QTest::newRow("parent") << ".." << "__";
        QTest::newRow("itself") << "." << "_";
        QTest::newRow("empty") << "" << "_";
        // With the half dropped on encoding, this name would reach the disk as plain "..". Turning
        // the half into "_" keeps it an ordinary name.
        QTest::newRow("parent and a lone high half") << QString("..") + high << ".._";
        QTest::newRow("a lone high half") << QString(high) << "_";
        QTest::newRow("itself and a lone high half") << QString(".") + high << "._";
        QTest::newRow("a lone low half first") << QString(low) + ".." << "_..";
        QTest::newRow("halves in the wrong order") << QString(low) + high + "x" << "__x";
        QTest::newRow("lone half in the middle") << QString("a") + high + "b" << "a_b";
    }
    void safeNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(safeName(name), expected);
        const QByteArray onDisk = QFile::encodeName(safeName(name));
        // The encoded bytes are checked as well, because they are what the file system acts on; a
        // name that is harmless as a QString can still encode to "." or "..".
        QVERIFY(!onDisk.isEmpty() && onDisk != "." && onDisk != ".." && !onDisk.contains('/'));
        // Decoding has to give the same name back, or a later lookup by name would miss the file.
        QCOMPARE(QFile::decodeName(onDisk), expected);
    }

    void userFolders()
    {
        const QString base = m_dir.filePath("data");
        AppSettings::writeIniValue("Setting", "dataRoot", base);
        const QString root = base + "/禾朗学堂/";
        auto *u = PublicUtils::getInstance();
        QCOMPARE(u->getDataRoot(), root);
        // Asking for the data root only computes the path; nothing is created yet.
        QVERIFY(!QFileInfo::exists(root));

        // The singleton may still hold a user, so it is cleared before the folder for nobody, "_",
        // is checked.
        u->clearUserInfo();
        QCOMPARE(u->getUserDir(), root + "_");

        // A name from the cloud can never climb out of the data root.
        u->setUserInfo("tok", "uuid", "王/../老师", "t01", "pw", "", "", "", "", false);
        const QString user = root + "王_.._老师_t01";
        QCOMPARE(u->getUserDir(), user);
        QCOMPARE(u->getCourseDir(), user + "/课程");
        QCOMPARE(u->getDownloadDir(), user + "/下载");
        QCOMPARE(u->getUploadDir(), user + "/upload");
        for (const QString &d : {user, user + "/课程", user + "/下载", user + "/upload"})
            QVERIFY2(QFileInfo(d).isDir(), qPrintable(d));
        const QString received = u->getReceiveDir();
        // The first folder of a second carries the bare time; the pattern ends right after the
        // seconds, so a number suffix would fail here.
        QVERIFY(QRegularExpression("/\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d$").match(received).hasMatch());
        QVERIFY(received.startsWith(user + "/"));
        QVERIFY(QFileInfo(received).isDir());
        // Many within one second: each a new, empty folder of its own, all named as receive folders.
        QSet<QString> made{received};
        // These calls normally fall within the same second, where the time alone would repeat; the
        // loop also holds if the clock moves on midway.
        for (int i = 0; i < 5; ++i) {
            const QString next = u->getReceiveDir();
            QVERIFY2(!made.contains(next), qPrintable(next));
            QVERIFY(QDir(next).isEmpty());
            QVERIFY(FileUtils::isReceiveFolderName(QFileInfo(next).fileName()));
            made.insert(next);
        }

        // Each part is made harmless before they are joined: "__", "_" and "__" give five
        // underscores. Cleaning only the joined text would leave ".._..", which is not a parent
        // reference on its own.
        u->setUserInfo("tok", "uuid", "..", "..", "pw", "", "", "", "", false);
        QCOMPARE(u->getUserDir(), root + "_____");
        u->clearUserInfo();
        // Clears the configured root again so that later tests do not inherit the folder set
        // above.
        AppSettings::writeIniValue("Setting", "dataRoot", "");
        QVERIFY(u->getDataRoot().endsWith("/禾朗学堂/"));
    }

    void receiveFolderNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("receive");
        QTest::newRow("time") << "2026-12-27-00-09-04" << true;
        QTest::newRow("second of a second") << "2026-12-27-00-09-04-2" << true;
        QTest::newRow("many") << "2026-12-27-00-09-04-137" << true;
        // Numbering starts at 2, as the first folder has no suffix, so 1 is not a number a receive
        // folder can carry.
        QTest::newRow("number one") << "2026-12-27-00-09-04-1" << false;
        QTest::newRow("leading zero") << "2026-12-27-00-09-04-02" << false;
        QTest::newRow("other suffix") << "2026-12-27-00-09-04 copy" << false;
        QTest::newRow("dash alone") << "2026-12-27-00-09-04-" << false;
        // The digits have the right shape, but the month is 13, so the time itself must be
        // validated and not just the pattern.
        QTest::newRow("not a time") << "2026-13-27-00-09-04" << false;
        QTest::newRow("documents") << "Documents" << false;
        QTest::newRow("empty") << "" << false;
    }
    void receiveFolderNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, receive);
        QCOMPARE(FileUtils::isReceiveFolderName(name), receive);
    }

    void md5()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("abc"), "abc"));
        QVERIFY(writeFile(dir.filePath("empty"), ""));
        QVERIFY(writeFile(dir.filePath("big"), QByteArray(20000, 'a')));
        // The digest is compared as upper-case hex.
        QCOMPARE(PublicUtils::getFileMd5(dir.filePath("abc")), QString("900150983CD24FB0D6963F7D28E17F72"));
        QCOMPARE(PublicUtils::getFileMd5(dir.filePath("empty")), QString("D41D8CD98F00B204E9800998ECF8427E"));
        QCOMPARE(PublicUtils::getFileMd5(dir.filePath("big")), QString("9BB57F821953F3C232116E38BADC8E96"));
        // Unreadable is not "empty content": callers must see a change.
        QCOMPARE(PublicUtils::getFileMd5(dir.filePath("missing")), QString());
        QCOMPARE(PublicUtils::getFileMd5(dir.path()), QString());
    }

    void sizesAndSpace()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("a"), QByteArray(300, 'x')));
        QVERIFY(writeFile(dir.filePath("b"), QByteArray(700, 'x')));
        // A file that does not exist adds nothing: 300 + 700 + 0 = 1000.
        QCOMPARE(PublicUtils::getFilesSize({dir.filePath("a"), dir.filePath("b"), dir.filePath("none")}), qint64(1000));
        const qint64 free = PublicUtils::getDiskFreeSpace(dir.path());
        QVERIFY(free > 0);
        // A folder not made yet is measured on its parent's volume (others write meanwhile).
        QVERIFY(qAbs(PublicUtils::getDiskFreeSpace(dir.filePath("not/made/yet")) - free) < free / 100 + 1);
        QCOMPARE(PublicUtils::getDiskFreeSpace(""), qint64(0));
        QCOMPARE(PublicUtils::getFileSuffix("/a/b.tar.gz"), QString("gz"));
        QCOMPARE(PublicUtils::getFileSuffix("/a/b"), QString());
        // The suffix is matched in either case and needs its dot; the file called just "lnk" below
        // is no shortcut.
        QVERIFY(PublicUtils::isShortcut("/d/x.LNK"));
        QVERIFY(PublicUtils::isShortcut("/d/x.desktop"));
        QVERIFY(!PublicUtils::isShortcut("/d/lnk"));
    }

    void recycle()
    {
        QTemporaryDir dir;
        const QByteArray oldData = qgetenv("XDG_DATA_HOME");
        QVERIFY(QDir().mkpath(dir.filePath("share")));
        // Moves the trash into the temporary folder, so the test neither fills the user's own
        // trash nor depends on it. It has to be set before the first file is recycled.
        qputenv("XDG_DATA_HOME", dir.filePath("share").toLocal8Bit());
        QVERIFY(writeFile(dir.filePath("gone.txt"), "x"));
        // An empty list counts as failure, as does the path below that never existed.
        QVERIFY(!PublicUtils::recycleFiles({}));
        QVERIFY(PublicUtils::recycleFiles({dir.filePath("gone.txt")}));
        QVERIFY(!QFileInfo::exists(dir.filePath("gone.txt")));
        QVERIFY(QFileInfo::exists(dir.filePath("share/Trash/files/gone.txt")));
        QVERIFY(!PublicUtils::recycleFiles({dir.filePath("never-there.txt")}));

        // A data folder that does not exist yet still gets the trash, not the working folder.
        qputenv("XDG_DATA_HOME", dir.filePath("fresh/share").toLocal8Bit());
        QVERIFY(writeFile(dir.filePath("late.txt"), "y"));
        QVERIFY(PublicUtils::recycleFiles({dir.filePath("late.txt")}));
        QVERIFY(QFileInfo::exists(dir.filePath("fresh/share/Trash/files/late.txt")));
        // A relative trash path would have put the file here, below the working folder.
        QVERIFY(!QFileInfo::exists(QDir::current().filePath("files/late.txt")));
        qputenv("XDG_DATA_HOME", oldData);
    }

    // Names with blanks, "&" and Chinese letters go to tar as data, never as a command.
    void tarRoundTrip()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("set tings&x");
        QVERIFY(writeFile(folder + "/课程 1.txt", "你好"));
        QVERIFY(writeFile(folder + "/子 目录/文件|2.bin", QByteArray(5000, '\x7f')));
        // An old archive stands in the way on purpose: packing must replace it, which the check
        // for "stale" confirms.
        QVERIFY(writeFile(dir.filePath("set tings&x.tar.gz"), "stale"));

        const QString archive = PublicUtils::tarGz(folder);
        QCOMPARE(archive, dir.filePath("set tings&x.tar.gz"));
        QVERIFY(readFile(archive) != "stale");
        // The folder goes away first, so whatever is found after unpacking can only have come from
        // the archive.
        QVERIFY(QDir(folder).removeRecursively());

        QCOMPARE(PublicUtils::untarGz(archive), folder);
        QCOMPARE(readFile(folder + "/课程 1.txt"), QByteArray("你好"));
        QCOMPARE(readFile(folder + "/子 目录/文件|2.bin"), QByteArray(5000, '\x7f'));
        // The complete listing also rules out leftover working files. In this order "." sorts
        // before "/", so the archive comes ahead of the folder's content.
        QCOMPARE(tree(dir.path()), (QStringList{"set tings&x", "set tings&x.tar.gz", "set tings&x/子 目录",
                                                 "set tings&x/子 目录/文件|2.bin", "set tings&x/课程 1.txt"}));

        // A name with a leading dash must reach tar as a file name, not as options.
        QCOMPARE(PublicUtils::tarGzAs(folder + "/课程 1.txt", "-rf x"), folder + "/-rf x.tar.gz");
        QVERIFY(QFileInfo(folder + "/-rf x.tar.gz").size() > 0);
        // The result names the base name's folder even when the archive held something else.
        QCOMPARE(PublicUtils::untarGz(folder + "/-rf x.tar.gz"), folder + "/-rf x");
    }

    void tarFailures()
    {
        QTemporaryDir dir;
        QCOMPARE(PublicUtils::tarGz(dir.filePath("missing")), QString());
        QCOMPARE(PublicUtils::untarGz(dir.filePath("missing.tar.gz")), QString());
        QCOMPARE(PublicUtils::untarGz(dir.path()), QString());
        QVERIFY(writeFile(dir.filePath("junk.tar.gz"), "this is not gzip"));
        QCOMPARE(PublicUtils::untarGz(dir.filePath("junk.tar.gz")), QString());
        QVERIFY(writeFile(dir.filePath("x.tar.gz"), "data"));
        QCOMPARE(PublicUtils::tarGz(dir.filePath("x.tar.gz")), QString()); // would pack itself
        QCOMPARE(readFile(dir.filePath("x.tar.gz")), QByteArray("data"));
        // An archive name that holds a path is refused, so the result cannot land outside the
        // source's folder.
        QCOMPARE(PublicUtils::tarGzAs(dir.filePath("x.tar.gz"), "../up"), QString());

        // A tar that fails, or claims success without writing, never yields the stale archive.
        const QString bin = dir.filePath("bin");
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QDir().mkpath(dir.filePath("settings")));
        // Each script stands in for tar: the first reports an error, the second reports success
        // but writes nothing.
        for (const QByteArray &script : {QByteArray("exit 2\n"), QByteArray("exit 0\n")}) {
            QVERIFY(writeFile(bin + "/tar", "#!/bin/sh\n" + script));
            QFile::setPermissions(bin + "/tar", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            // The old archive is put back for each script, since the run before must have removed
            // it.
            QVERIFY(writeFile(dir.filePath("settings.tar.gz"), "stale upload"));
            // Lives only for this pass of the loop, so PATH is back to normal before the next
            // script is written.
            PathOverride path(bin);
            QCOMPARE(PublicUtils::tarGz(dir.filePath("settings")), QString());
            QVERIFY(!QFileInfo::exists(dir.filePath("settings.tar.gz")));
        }
    }

    void hostileArchives_data()
    {
        QTest::addColumn<QList<Member>>("members");
        QTest::addColumn<QString>("outside");
        // A harmless member comes first in each archive, so an extraction that only stops at the
        // bad one would leave ok.txt behind and fail the listing check.
        const Member ok{"ok.txt", '0', "fine", {}};
        QTest::newRow("climbs out") << QList<Member>{ok, {"../x", '0', "evil", {}}} << "x";
        QTest::newRow("climbs out inside a path") << QList<Member>{ok, {"a/../../y", '0', "evil", {}}} << "y";
        QTest::newRow("absolute") << QList<Member>{ok, {"/tmp/lumora-abs-member", '0', "evil", {}}} << "";
        QTest::newRow("symlink") << QList<Member>{ok, {"link", '2', {}, "/etc"}} << "";
        QTest::newRow("hard link") << QList<Member>{ok, {"hard", '1', {}, "ok.txt"}} << "";
        QTest::newRow("character device") << QList<Member>{ok, {"dev", '3', {}, {}}} << "";
        QTest::newRow("fifo") << QList<Member>{ok, {"fifo", '6', {}, {}}} << "";
    }
    void hostileArchives()
    {
        QFETCH(QList<Member>, members);
        QFETCH(QString, outside);
        QTemporaryDir dir;
        // Two levels deep, so that climbing out still lands inside the temporary folder: from a/b,
        // "../x" is a/x, and "a/../../y" is a/y.
        const QString work = dir.filePath("a/b");
        QVERIFY(QDir().mkpath(work));
        QVERIFY(writeTarGz(work + "/settings.tar.gz", members));
        QCOMPARE(PublicUtils::untarGz(work + "/settings.tar.gz"), QString());
        QCOMPARE(tree(dir.path()), (QStringList{"a", "a/b", "a/b/settings.tar.gz"}));
        if (!outside.isEmpty())
            QVERIFY(!QFileInfo::exists(dir.filePath("a/" + outside)));
        // The absolute member would land outside the temporary folder, where the listing above
        // cannot see it.
        QVERIFY(!QFileInfo::exists("/tmp/lumora-abs-member"));
    }

    void plainArchiveFromElsewhere()
    {
        QTemporaryDir dir;
        // The only content is "rows", 4 bytes, so a bound of 3 refuses the archive and 4 accepts
        // it: the bound is inclusive.
        QVERIFY(writeTarGz(dir.filePath("s.tar.gz"), {{"s/", '5', {}, {}}, {"s/数据.db", '0', "rows", {}}}));
        // A bound on what the members hold in all is checked before anything is written.
        QCOMPARE(PublicUtils::untarGz(dir.filePath("s.tar.gz"), 3), QString());
        QVERIFY(!QFileInfo::exists(dir.filePath("s")));
        QCOMPARE(PublicUtils::untarGz(dir.filePath("s.tar.gz"), 4), dir.filePath("s"));
        QCOMPARE(readFile(dir.filePath("s/数据.db")), QByteArray("rows"));
    }

    void archiveListingLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("safe");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::newRow("file") << "-rw-r--r-- 0/0 4 2024-01-01 00:00 \"a b.txt\"" << true << "a b.txt" << qint64(4);
        QTest::newRow("folder") << "drwxr-xr-x 0/0 0 2024-01-01 00:00 \"set tings&x/\"" << true << "set tings&x/" << qint64(0);
        // The three octal escapes are single bytes that form one UTF-8 character, so they must be
        // gathered as bytes before decoding.
        QTest::newRow("octal escapes") << "-rw-r--r-- 0/0 4 2024-01-01 00:00 \"\\345\\255\\220/\\\"q\\\".txt\"" << true
                                       << QString::fromUtf8("子/\"q\".txt") << qint64(4);
        // Only a path component that is exactly ".." is refused; dots inside longer names are
        // allowed.
        QTest::newRow("dots in a name are fine") << "-rw-r--r-- 0/0 4 2024-01-01 00:00 \"a/..b/c..\"" << true << "a/..b/c.." << qint64(4);
        QTest::newRow("parent") << "-rw-r--r-- 0/0 4 2024-01-01 00:00 \"../x\"" << false << "" << qint64(4);
        QTest::newRow("absolute") << "-rw-r--r-- 0/0 4 2024-01-01 00:00 \"/etc/x\"" << false << "" << qint64(4);
        QTest::newRow("symlink") << "lrwxrwxrwx 0/0 0 2024-01-01 00:00 \"l\" -> \"/etc\"" << false << "" << qint64(0);
        QTest::newRow("hard link") << "hrw-r--r-- 0/0 0 2024-01-01 00:00 \"h\" link to \"a\"" << false << "" << qint64(0);
        // A device line has "8,0", its major and minor numbers, in the place of the size, hence -1
        // for "no size".
        QTest::newRow("block device") << "brw-r--r-- 0/0 8,0 2024-01-01 00:00 \"sda\"" << false << "" << qint64(-1);
        QTest::newRow("unclosed quote") << "-rw-r--r-- 0/0 4 2024-01-01 00:00 \"a" << false << "" << qint64(4);
        QTest::newRow("text after the name") << "-rw-r--r-- 0/0 4 2024-01-01 00:00 \"a\" x" << false << "" << qint64(4);
        // 2147483648 is one more than a 32-bit int can hold, so the size must be parsed as 64
        // bits.
        QTest::newRow("2 GiB member") << "-rw-r--r-- 0/0 2147483648 2024-01-01 00:00 \"13800000000_1.db\"" << true
                                      << "13800000000_1.db" << qint64(2147483648LL);
    }
    void archiveListingLines()
    {
        QFETCH(QString, line);
        QFETCH(bool, safe);
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QString got;
        // The name is handed out only for a safe member; for a refused one it stays empty. The
        // size is read from the line independently of that verdict.
        QCOMPARE(FileUtils::isSafeArchiveMember(line, &got), safe);
        QCOMPARE(got, name);
        QCOMPARE(FileUtils::archiveMemberSize(line), size);
    }

    void shellCopy()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("fonts/a.otf"), "font"));
        QVERIFY(writeFile(dir.filePath("fonts/sub/b.otf"), "font2"));
        QVERIFY(QDir().mkpath(dir.filePath("app")));
        // A folder copied to an existing folder goes inside it under its own name, giving
        // app/fonts. A file's target below is the full new path, and its missing parent folder is
        // created.
        QVERIFY(PublicUtils::shellCopy(dir.filePath("fonts"), dir.filePath("app")));
        QCOMPARE(readFile(dir.filePath("app/fonts/sub/b.otf")), QByteArray("font2"));
        QVERIFY(PublicUtils::shellCopy(dir.filePath("fonts/a.otf"), dir.filePath("app/new/c.otf")));
        QCOMPARE(readFile(dir.filePath("app/new/c.otf")), QByteArray("font"));
        // Copying a folder into its own subfolder would keep finding the files it has just made,
        // so it is refused.
        QVERIFY(!PublicUtils::shellCopy(dir.filePath("fonts"), dir.filePath("fonts/sub")));
        QVERIFY(!PublicUtils::shellCopy(dir.filePath("missing"), dir.filePath("app")));
    }

    // Copies onto a target that is the source reached another way refuse and keep the file.
    void shellCopySameFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("folder link holding the source") << "link";
        QTest::newRow("file link to the source") << "filelink.txt";
        QTest::newRow("hard link to the source") << "hard.txt";
        QTest::newRow("through a linked folder") << "link/f.txt";
    }
    void shellCopySameFile()
    {
        QFETCH(QString, target);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("a/f.txt"), "lesson"));
        QVERIFY(QFile::link(dir.filePath("a"), dir.filePath("link")));
        QVERIFY(QFile::link(dir.filePath("a/f.txt"), dir.filePath("filelink.txt")));
        // A hard link has a path of its own that resolves to nothing else, so comparing resolved
        // paths cannot expose it; the file identity has to be compared.
        QCOMPARE(::link(QFile::encodeName(dir.filePath("a/f.txt")).constData(),
                        QFile::encodeName(dir.filePath("hard.txt")).constData()),
                 0);
        QVERIFY(!PublicUtils::shellCopy(dir.filePath("a/f.txt"), dir.filePath(target)));
        // Opening the target for writing would have emptied the source, as both are the same file.
        QCOMPARE(readFile(dir.filePath("a/f.txt")), QByteArray("lesson"));
        QCOMPARE(QDir(dir.filePath("a")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"f.txt"});
        // A folder copied into itself through a link is refused too.
        QVERIFY(!PublicUtils::shellCopy(dir.filePath("a"), dir.filePath("link/sub")));
        QVERIFY(!QFileInfo::exists(dir.filePath("a/sub")));
    }

    // A copy that cannot be written whole (here the volume "fills" at 100 KiB through the file
    // size limit) fails and leaves the old target and no partial file behind.
    void shellCopyFullVolumeKeepsTarget()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("big.bin"), QByteArray(200 * 1024, 'x')));
        QVERIFY(writeFile(dir.filePath("out/keep.txt"), "old content"));
        QVERIFY(writeFile(dir.filePath("small.txt"), "fits"));
        struct rlimit old;
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        // Going over the limit raises SIGXFSZ, which ends the process by default. When it is
        // ignored, the write fails with an error that the copy can report.
        const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = old;
        // Only the soft limit is lowered; the hard one stays, so the process may raise the soft
        // limit again afterwards.
        limited.rlim_cur = 100 * 1024;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        // Results are kept in variables and checked after the limit and the handler are restored,
        // because a failed check returns at once and would leave both in force for later tests.
        const bool bigCopied = PublicUtils::shellCopy(dir.filePath("big.bin"), dir.filePath("out/keep.txt"));
        const bool smallCopied = PublicUtils::shellCopy(dir.filePath("small.txt"), dir.filePath("out/new.txt"));
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, oldHandler);
        QVERIFY(!bigCopied);
        QCOMPARE(readFile(dir.filePath("out/keep.txt")), QByteArray("old content"));
        QVERIFY(smallCopied);
        QCOMPARE(readFile(dir.filePath("out/new.txt")), QByteArray("fits"));
        // Hidden entries are included so that a partial file under a dotted name would be noticed.
        QCOMPARE(QDir(dir.filePath("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"keep.txt", "new.txt"}));
        // With room again the same copy replaces the target whole.
        QVERIFY(PublicUtils::shellCopy(dir.filePath("big.bin"), dir.filePath("out/keep.txt")));
        QCOMPARE(readFile(dir.filePath("out/keep.txt")), QByteArray(200 * 1024, 'x'));
    }

    void shortcuts()
    {
        QTemporaryDir dir;
        // Quotes, a dollar sign and a blank all need escaping in a desktop entry's Exec line;
        // reading the target back must undo it exactly.
        const QString program = dir.filePath("my \"app\" $HOME.sh");
        QVERIFY(writeFile(program, "#!/bin/sh\n"));
        // An executable target gives an entry of type Application; the plain document further down
        // gives one of type Link.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString link = dir.filePath("禾朗 学堂.lnk");
        createShortcut(program, "openadir:/sdcard/My Folder", dir.filePath("icon.ico"), link);
        QVERIFY(PublicUtils::isShortcut(link));
        QCOMPARE(getShortcutTarget(link), program);
        const QString entry = QString::fromUtf8(readFile(link));
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        QVERIFY(entry.contains("Type=Application\n"));
        QVERIFY(entry.contains("\"openadir:/sdcard/My Folder\""));
        QVERIFY(entry.contains("Name=禾朗 学堂\n"));

        const QString doc = dir.filePath("课件 a&b.pptx");
        QVERIFY(writeFile(doc, "x"));
        createShortcut(doc, "", "", dir.filePath("doc.lnk"));
        QVERIFY(readFile(dir.filePath("doc.lnk")).contains("Type=Link\n"));
        QCOMPARE(getShortcutTarget(dir.filePath("doc.lnk")), doc);

        QVERIFY(writeFile(dir.filePath("foreign.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Editor\nExec=/usr/bin/editor --new %U\n"));
        // Only the program is returned; the option and the %U field code after it are dropped.
        QCOMPARE(getShortcutTarget(dir.filePath("foreign.desktop")), QString("/usr/bin/editor"));
        // The explicit length keeps the zero bytes, at which a plain C string would end. Content
        // that is no desktop entry yields an empty target, whatever the suffix says.
        QVERIFY(writeFile(dir.filePath("binary.lnk"), QByteArray("L\0\0\0\x01\x14\x02\0", 8)));
        QCOMPARE(getShortcutTarget(dir.filePath("binary.lnk")), QString());
        QCOMPARE(getShortcutTarget(dir.filePath("missing.lnk")), QString());
    }

    void pixmapVisibility_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<bool>("visible");
        // Makes a 10 x 10 picture whose first pixels, row by row, are opaque. The fill is needed
        // because a new QImage starts with undefined content.
        auto withOpaque = [](int opaque) {
            QImage img(10, 10, QImage::Format_ARGB32);
            img.fill(0);
            for (int i = 0; i < opaque; ++i)
                img.setPixel(i % 10, i / 10, qRgba(10, 20, 30, 255));
            return img;
        };
        QImage faint = withOpaque(0);
        // Eleven black pixels with alpha 1, ten in row 5 and one in row 6: enough to pass the
        // limit if only a pixel of value 0 counts as blank.
        for (int i = 0; i < 11; ++i)
            faint.setPixel(i % 10, 5 + i / 10, qRgba(0, 0, 0, 1));
        QTest::newRow("no pixels") << QImage() << false;
        QTest::newRow("all transparent black") << withOpaque(0) << false;
        // The limit lies at 90 blank pixels of 100: with 10 opaque ones the picture is invisible,
        // with 11 it is visible.
        QTest::newRow("90 percent blank") << withOpaque(10) << false;
        QTest::newRow("89 percent blank") << withOpaque(11) << true;
        QTest::newRow("nearly transparent black is not blank") << faint << true;
    }
    void pixmapVisibility()
    {
        QFETCH(QImage, image);
        QFETCH(bool, visible);
        QCOMPARE(PublicUtils::isPixmapVisible(QPixmap::fromImage(image)), visible);
    }

    void icoFiles()
    {
        QTemporaryDir dir;
        QPixmap pm(10, 20);
        pm.fill(Qt::green);
        QVERIFY(PublicUtils::savePixmapIco(pm, dir.filePath("a.ico")));
        QImage back(dir.filePath("a.ico"), "ico");
        // The icon is always a 256 pixel square here, though the pixmap was 10 x 20.
        QCOMPARE(back.size(), QSize(256, 256));
        QVERIFY(!PublicUtils::savePixmapIco(pm, dir.filePath("no/such/folder/a.ico")));
    }

    void fileIcons()
    {
        QTemporaryDir dir;
        QImage img(512, 256, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QVERIFY(img.save(dir.filePath("pic.png")));
        // Scaled to fit 256 pixels with its proportions kept: 512 x 256 becomes 256 x 128. The
        // shortcut below must show its target's picture in the same size.
        QCOMPARE(FileIcons::getFileIcon(dir.filePath("pic.png")).size(), QSize(256, 128));
        createShortcut(dir.filePath("pic.png"), "", "", dir.filePath("pic.lnk"));
        QCOMPARE(FileIcons::getFileIcon(dir.filePath("pic.lnk")).size(), QSize(256, 128));
        QVERIFY(writeFile(dir.filePath("broken.png"), "not an image"));
        QVERIFY(FileIcons::getFileIcon(dir.filePath("broken.png")).isNull());
        // Pictures may come from peers: one beyond what a thumbnail is decoded from is not
        // decoded, nor one whose header only claims a size.
        QVERIFY(writeFile(dir.filePath("wide.png"), PictureBytes::png({13000, 2})));
        QVERIFY(FileIcons::getFileIcon(dir.filePath("wide.png")).isNull());
        QVERIFY(writeFile(dir.filePath("claims.png"), PictureBytes::pngDeclaring({16000, 16000})));
        QVERIFY(FileIcons::getFileIcon(dir.filePath("claims.png")).isNull());
        // A shortcut that points at itself ends instead of looping.
        QVERIFY(writeFile(dir.filePath("self.desktop"),
                          ("[Desktop Entry]\nType=Link\nURL=file://" + dir.filePath("self.desktop") + "\n").toUtf8()));
        // The result does not matter; the test is that the call returns.
        FileIcons::getFileIcon(dir.filePath("self.desktop"));
    }

    // A program's desktop entry shows the picture it names, as the app panel does, and keeps
    // it whenever the icon is looked up again; without a usable one, its target's icon.
    void entryIcons()
    {
        QTemporaryDir dir;
        QImage red(64, 64, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(dir.filePath("own.png")));
        QVERIFY(writeFile(dir.filePath("claims.png"), PictureBytes::pngDeclaring({16000, 16000})));
        const QString program = QCoreApplication::applicationFilePath();
        // Writes an entry that starts this test program, the one executable sure to exist, and
        // returns its path. An empty icon leaves the Icon line out altogether instead of writing
        // it without a value.
        const auto entry = [&](const QString &name, const QString &icon) {
            const QString path = dir.filePath(name);
            writeFile(path, ("[Desktop Entry]\nType=Application\nName=x\nExec=" + program + "\n" +
                             (icon.isEmpty() ? QString() : "Icon=" + icon + "\n"))
                                .toUtf8());
            return path;
        };
        const QImage own = FileIcons::getFileIcon(entry("own.desktop", dir.filePath("own.png"))).toImage();
        QCOMPARE(own.size(), QSize(256, 256));
        // The centre pixel proves that the named picture was drawn, since the size alone would
        // also fit other icons.
        QCOMPARE(QColor(own.pixel(128, 128)), QColor(Qt::red));
        QCOMPARE(FileIcons::entryIcon(dir.filePath("own.png"), 140).size(), QSize(140, 140));
        // The program's own icon is the yardstick for the three entries below, whose icon is
        // absent, too large or missing on disk; images are compared by their pixels.
        const QImage targets = FileIcons::getFileIcon(program).toImage();
        QCOMPARE(FileIcons::getFileIcon(entry("none.desktop", QString())).toImage(), targets);
        QCOMPARE(FileIcons::getFileIcon(entry("bomb.desktop", dir.filePath("claims.png"))).toImage(), targets);
        QCOMPARE(FileIcons::getFileIcon(entry("gone.desktop", dir.filePath("gone.png"))).toImage(), targets);
        // A name of blanks alone is treated as no icon.
        QVERIFY(FileIcons::entryIcon(QStringLiteral("  "), 140).isNull());
    }

    void suffixes_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("plain");
        QTest::newRow("txt") << "txt" << true;
        QTest::newRow("c++") << "c++" << true;
        QTest::newRow("7z") << "7z" << true;
        QTest::newRow("empty") << "" << false;
        // A suffix becomes part of a file name, so separators and blanks are refused, and so is a
        // length of 17; "+" is allowed for names such as "c++".
        QTest::newRow("climbs") << "../../x" << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("blank") << "x y" << false;
        QTest::newRow("too long") << "abcdefghijklmnopq" << false;
    }
    void suffixes()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, plain);
        QCOMPARE(FileIcons::isPlainSuffix(suffix), plain);
    }

    // The suffix comes from the board: whatever it is, nothing outside a private temporary
    // folder is created or removed.
    void suffixIconTouchesNothingOutside()
    {
        QTemporaryDir sandbox;
        const QString tmp = sandbox.filePath("a/b");
        QVERIFY(QDir().mkpath(tmp));
        // Decoys where a climbing suffix could lead: from a/b, "../../x" is this file. Both the
        // content and the listing must survive.
        QVERIFY(writeFile(sandbox.filePath("x"), "keep"));
        QVERIFY(writeFile(sandbox.filePath("a/LumoraTemp.x"), "keep"));
        const QStringList before = tree(sandbox.path());
        const QDir appDir(QCoreApplication::applicationDirPath());
        // Matching files may already lie beside the program, so the state is recorded and compared
        // instead of expecting none.
        const QStringList appBefore = appDir.entryList({"LumoraTemp*"}, QDir::AllEntries | QDir::Hidden);
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.toLocal8Bit());
        for (const QString &s : {QString("../../x"), QString("../x"), QString("/x"), QString("txt"), QString("png")})
            FileIcons::getSuffixIcon(s);
        // Restored before the checks, so a failing one does not leave later tests with a folder
        // that is about to be deleted.
        qputenv("TMPDIR", oldTmp);
        QCOMPARE(tree(sandbox.path()), before);
        QCOMPARE(readFile(sandbox.filePath("x")), QByteArray("keep"));
        QCOMPARE(appDir.entryList({"LumoraTemp*"}, QDir::AllEntries | QDir::Hidden), appBefore);
    }

    // A type's icon is looked up once and then reused; the board can name any number of
    // types, and only a bounded number of pictures is kept.
    void suffixIconsKeptWithinBound()
    {
        // Earlier tests may have filled the store already, so the count is compared with its value
        // at the start and not with zero.
        const int before = FileIcons::keptSuffixIcons();
        FileIcons::getSuffixIcon("lumoratesta");
        QCOMPARE(FileIcons::keptSuffixIcons(), before + 1);
        FileIcons::getSuffixIcon("lumoratesta");
        QCOMPARE(FileIcons::keptSuffixIcons(), before + 1);
        // Twenty more distinct types than fit. The count must then stand exactly at the bound, so
        // a store that is emptied whenever it fills up would not pass.
        for (int i = 0; i < FileIcons::kMaxKnownSuffixes + 20; ++i)
            FileIcons::getSuffixIcon(QStringLiteral("t%1").arg(i));
        QCOMPARE(FileIcons::keptSuffixIcons(), FileIcons::kMaxKnownSuffixes);
    }

private:
    // Holds the settings file and the data root used by userFolders for the whole run; its
    // destructor deletes the folder with everything in it.
    QTemporaryDir m_dir;
};

// Unlike a plain core application, this starts a GUI one, which the pixmaps and icons in these
// tests need.
QTEST_MAIN(TestFileUtils)
#include "tst_fileutils.moc"
