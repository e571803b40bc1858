/*
 * Finds and creates the folders the program works in, and copies, packs, measures, recycles and
 * links files there. The folder getters build on each other: the data root, then the account
 * folder, then its subfolders. Packing and unpacking both go through runTar(), and unpacking first
 * lists the archive and checks each line before it extracts. Copies run from shellCopy() through
 * copyRecursively() to copyFile(). The work is done on the calling thread, tar without a time
 * limit, and failures show in the result, mostly as false or an empty string.
 */
#include "core/FileUtils.h"

#include "platform/ProgramRunner.h"

#include "core/AppSettings.h"
#include "core/PublicUtils.h"
#include "core/SafeName.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <cstdio>

#include <sys/stat.h>

namespace {

constexpr qint64 kK = 1024;
constexpr qint64 kM = kK * 1024;
constexpr qint64 kG = kM * 1024;

// The path comes back even when the folder could not be made, so a failure shows only when the
// folder is used.
QString made(const QString &path)
{
    QDir().mkpath(path);
    return path;
}

QString twoDecimals(double v)
{
    return QString::number(v, 'f', 2);
}

QString sizeWithUnits(qint64 bytes, const char *b, const char *k, const char *m, const char *g)
{
    // Zero and negative sizes come out as "0.00" with no unit. Otherwise 1536 gives "1.50" and the
    // k unit. The unit is picked before rounding, so 1048575 bytes read as 1024.00 of the k unit,
    // not 1.00 of the next.
    if (bytes <= 0)
        return QStringLiteral("0.00");
    if (bytes < kK)
        return QStringLiteral("%1%2").arg(twoDecimals(double(bytes)), QLatin1String(b));
    if (bytes < kM)
        return QStringLiteral("%1%2").arg(twoDecimals(double(bytes) / kK), QLatin1String(k));
    if (bytes < kG)
        return QStringLiteral("%1%2").arg(twoDecimals(double(bytes) / kM), QLatin1String(m));
    return QStringLiteral("%1%2").arg(twoDecimals(double(bytes) / kG), QLatin1String(g));
}

// tar with an argument list in the given folder, waiting as long as it takes.
bool runTar(const QString &folder, const QStringList &args, QByteArray *listing = nullptr)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    // With the null device as input, tar meets the end of file instead of waiting for an answer.
    // Its error text is dropped, so the exit status is the one sign of trouble.
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    if (listing) {
        // Names come back C-quoted with every non-ASCII byte as an octal escape.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        p.setProcessEnvironment(env);
    } else {
        // The verbose option prints each name; with no listing wanted, that output is thrown away
        // instead of piling up in memory.
        p.setStandardOutputFile(QProcess::nullDevice());
    }
    p.start(QStringLiteral("tar"), args, QIODevice::ReadOnly);
    // The -1 switches off the timeout. A false result here means tar could not be started at all.
    if (!p.waitForStarted(-1))
        return false;
    p.waitForFinished(-1);
    if (listing)
        *listing = p.readAllStandardOutput();
    // The exit code means something only after a normal exit, so a tar that crashed must be caught
    // by the first test.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Reads a C-quoted string starting after its opening quote; false when it is not closed.
bool decodeCQuoted(const QString &s, int from, QByteArray *out, int *end)
{
    for (int i = from; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // An escaped quote never gets here, because the escape branch below consumes it together
        // with its backslash. The end index points just past the closing quote.
        if (c == QLatin1Char('"')) {
            *end = i + 1;
            return true;
        }
        if (c != QLatin1Char('\\')) {
            out->append(QString(c).toUtf8());
            continue;
        }
        if (++i >= s.size())
            return false;
        const char e = s.at(i).toLatin1();
        if (e >= '0' && e <= '7') {
            // Up to three octal digits make one byte: 344 is 3*64 + 4*8 + 4 = 228. Bytes are
            // gathered raw because one character may span several of them; the caller decodes the
            // whole as UTF-8.
            int v = 0, n = 0;
            while (n < 3 && i < s.size() && s.at(i) >= QLatin1Char('0') && s.at(i) <= QLatin1Char('7')) {
                v = v * 8 + (s.at(i).unicode() - '0');
                ++i;
                ++n;
            }
            // The digit loop stops one past the last digit and the for loop steps on again, so
            // without this step back a character would be lost.
            --i;
            out->append(char(v));
            continue;
        }
        switch (e) {
        case 'n': out->append('\n'); break;
        case 't': out->append('\t'); break;
        case 'r': out->append('\r'); break;
        case 'a': out->append('\a'); break;
        case 'b': out->append('\b'); break;
        case 'f': out->append('\f'); break;
        case 'v': out->append('\v'); break;
        // An escaped quote or backslash stands for itself.
        default: out->append(e); break;
        }
    }
    return false;
}

// The same file whatever the path that leads to it: through a link, or a second hard link.
bool sameFile(const QString &a, const QString &b)
{
    struct stat sa;
    struct stat sb;
    // A path that cannot be examined, such as a copy target not made yet, counts as a different
    // file, which lets the copy go ahead.
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The path with every link resolved, also when its last parts do not exist yet.
QString resolvedPath(const QString &path)
{
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList rest;
    // Peels missing parts off the end until something exists. If /a/link leads to /b and x is
    // missing, /a/link/x/y leaves the rest x, y and ends as /b/x/y.
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
        rest.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).path();
    }
    QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty())
        resolved = existing;
    // The root already ends in a slash, so none is added there; the prefix test in shellCopy()
    // relies on single slashes.
    for (const QString &part : qAsConst(rest))
        resolved += (resolved.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + part;
    return resolved;
}

// Written beside the target under a temporary name and renamed over it only once complete, so a
// full volume or a read error leaves the old target as it was.
bool copyFile(const QString &from, const QString &to)
{
    if (sameFile(from, to))
        return false;
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // A real folder in the target's place is refused, but a link to a folder is not: the rename
    // below replaces the link itself.
    const QFileInfo target(to);
    if (!QDir().mkpath(target.absolutePath()) || (target.isDir() && !target.isSymLink()))
        return false;
    const QString name = target.fileName();
    const QString tempName = QFile::encodeName(name).size() > 200 ? QStringLiteral(".copy") : QLatin1Char('.') + name;
    // It must lie in the target's own folder, because a rename cannot cross volumes.
    QTemporaryFile out(target.absolutePath() + QLatin1Char('/') + tempName + QStringLiteral(".XXXXXX"));
    if (!out.open())
        return false;
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(buffer.data(), buffer.size());
        // Each early return from here on destroys the temporary file object, which deletes the
        // unfinished copy.
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (out.write(buffer.constData(), got) != got)
            return false;
    }
    // Buffered data and permissions are settled before the rename, so the target never appears
    // under its name half written or with the temporary file's tighter permissions.
    if (!out.flush() || !out.setPermissions(in.permissions()))
        return false;
    out.close();
    // An error that shows only on closing must still stop the rename.
    if (out.error() != QFileDevice::NoError)
        return false;
    // The system call replaces an existing target in one step, whereas QFile::rename() refuses
    // when the new name is taken.
    if (::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    out.setAutoRemove(false);
    return true;
}

// An existing target folder is merged into, not emptied. The first failure ends the run and what
// was copied by then stays. A link to a folder counts as a folder, so its content is copied rather
// than the link.
bool copyRecursively(const QString &from, const QString &to)
{
    const QFileInfo src(from);
    if (src.isDir()) {
        if (!QDir().mkpath(to))
            return false;
        const QFileInfoList entries =
            QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &e : entries)
            if (!copyRecursively(e.filePath(), to + QLatin1Char('/') + e.fileName()))
                return false;
        return true;
    }
    return copyFile(from, to);
}

// Desktop-entry value escapes.
QString escapeValue(const QString &v)
{
    QString out;
    for (const QChar c : v) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

// One argument of an Exec line: always quoted, so blanks and shell characters stay data.
QString quoteExecArg(const QString &arg)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : arg) {
        // These four characters keep a special meaning inside the quotes and need a backslash. A
        // percent sign would start a field code, so it is doubled: 50% $x becomes "50%% \$x" with
        // the quotes included.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            out += QLatin1Char('%');
        out += c;
    }
    return out + QLatin1Char('"');
}

} // namespace

QString FileUtils::selectDataRoot(const QString &configured, bool configuredRemovable, const QString &desktop)
{
    // Both results end in a slash, which getUserDir() needs because it appends the account folder
    // directly. A removable configured volume is passed over for the desktop.
    const QString name = QString::fromUtf8(kDataFolderName) + QLatin1Char('/');
    if (!configured.isEmpty() && !configuredRemovable) {
        QString base = QDir::fromNativeSeparators(configured);
        if (!base.endsWith(QLatin1Char('/')))
            base += QLatin1Char('/');
        return base + name;
    }
    return desktop + QLatin1Char('/') + name;
}

bool FileUtils::isRemovableVolume(const QString &path)
{
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/"))
        existing = QFileInfo(existing).path();
    const QStorageInfo volume(existing);
    const QString device = QString::fromLocal8Bit(volume.device());
    // Volumes without a device node, such as network shares or memory file systems, count as not
    // removable.
    if (!device.startsWith(QLatin1String("/dev/")))
        return false;
    // /sys/class/block/<partition> resolves inside its disk's folder, which says "removable".
    const QString block =
        QFileInfo(QStringLiteral("/sys/class/block/") + QFileInfo(device).fileName()).canonicalFilePath();
    if (block.isEmpty())
        return false;
    // A whole disk has the "removable" file in its own folder; a partition does not, so its parent
    // folder is tried next. The first file that opens decides.
    for (const QString &dir : {block, QFileInfo(block).path()}) {
        QFile f(dir + QStringLiteral("/removable"));
        if (f.open(QIODevice::ReadOnly))
            return f.readAll().trimmed() == "1";
    }
    return false;
}

QString FileUtils::getDataRoot()
{
    // Nothing is cached here: each call reads the setting and probes the volume again, so the root
    // can change between calls while files already written stay where they were.
    const QString configured = AppSettings::getConfig(QString::fromLatin1(SettingsKeys::kGroupSetting), QStringLiteral("dataRoot"));
    return selectDataRoot(configured, !configured.isEmpty() && isRemovableVolume(configured),
                          QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QString FileUtils::userFolderName(const QString &name, const QString &username)
{
    // Names come from the cloud; an empty one stays empty so a signed-out root is root + "_".
    return (name.isEmpty() ? QString() : safeName(name)) + QLatin1Char('_')
           + (username.isEmpty() ? QString() : safeName(username));
}

QString FileUtils::getUserDir()
{
    const UserInfo *u = PublicUtils::getInstance()->getUserInfo();
    // This path has no slash at its end, so the folders built on it bring their own.
    return made(getDataRoot() + userFolderName(u->name, u->username));
}

QString FileUtils::getCourseDir()
{
    return made(getUserDir() + QStringLiteral("/课程"));
}

QString FileUtils::getDownloadDir()
{
    return made(getUserDir() + QStringLiteral("/下载"));
}

QString FileUtils::getUploadDir()
{
    return made(getUserDir() + QStringLiteral("/upload"));
}

QString FileUtils::getReceiveDir()
{
    // Named by the time; two made within one second get "-2", "-3" ..., so that no two
    // receivings share a folder (deleting one tile recycles its whole folder).
    return makeFreshFolder(getUserDir() + QLatin1Char('/')
                           + QDateTime::currentDateTime().toString(QLatin1String(kReceiveFolderFormat)));
}

QString FileUtils::makeFreshFolder(const QString &base)
{
    // Calling mkdir() tests and claims a name in one step, since it fails when the name exists; a
    // separate test would let two callers get the same folder. It makes only the last level, so
    // the parent must exist. An empty result means that no name up to "-99999" could be made.
    QDir dir;
    if (dir.mkdir(base))
        return base;
    for (int n = 2; n < 100000; ++n) {
        const QString candidate = base + QStringLiteral("-%1").arg(n);
        if (dir.mkdir(candidate))
            return candidate;
    }
    return QString();
}

bool FileUtils::isReceiveFolderName(const QString &name)
{
    // Measures the pattern, not a formatted time, so the format must keep fields whose output is
    // as long as their pattern.
    const int length = int(qstrlen(kReceiveFolderFormat));
    if (name.size() < length)
        return false;
    if (!QDateTime::fromString(name.left(length), QLatin1String(kReceiveFolderFormat)).isValid())
        return false;
    if (name.size() == length)
        return true;
    bool ok = false;
    // Accepts the suffixes that makeFreshFolder() adds: "-2" and "-15" pass, "-1" and "-02" do
    // not, since numbering starts at 2 without leading zeros.
    const int n = name.midRef(length + 1).toInt(&ok);
    return name.at(length) == QLatin1Char('-') && ok && n >= 2 && !name.midRef(length + 1).startsWith(QLatin1Char('0'));
}

QString FileUtils::formatSizeShort(qint64 bytes)
{
    return sizeWithUnits(bytes, "B", "K", "M", "G");
}

QString FileUtils::formatSize(qint64 bytes)
{
    return sizeWithUnits(bytes, "B", "KB", "MB", "GB");
}

QString FileUtils::formatSizeText(qint64 bytes)
{
    // Unlike the two formatters above, bytes carry no decimals and zero keeps its unit: 0 gives
    // "0B", 512 gives "512B". Above that, 1536 gives "1.50KB" and 1572864 gives "1.50M".
    if (bytes < kK)
        return QStringLiteral("%1B").arg(bytes);
    if (bytes < kM)
        return QStringLiteral("%1KB").arg(twoDecimals(double(bytes) / kK));
    if (bytes < kG)
        return QStringLiteral("%1M").arg(twoDecimals(double(bytes) / kM));
    return QStringLiteral("%1G").arg(twoDecimals(double(bytes) / kG));
}

QString FileUtils::getUniqueFileName(QString path, QString baseName, int n)
{
    // The exists() test follows links, so a link whose target is gone needs the second test to
    // count as taken.
    auto taken = [](const QString &p) { return QFileInfo::exists(p) || QFileInfo(p).isSymLink(); };
    while (taken(path)) {
        const QFileInfo fi(path);
        // Kept from the first round on, so numbers replace each other: with n = 1, a taken a.txt
        // leads to "a (1).txt" and then "a (2).txt", not "a (1) (2).txt". Nothing is created, so a
        // second call before the file is written gives the same name.
        if (baseName.isEmpty())
            baseName = fi.baseName();
        const QString suffix = fi.suffix();
        // Without a suffix no dot is added: Windows drops a trailing dot, this file system keeps it.
        path = fi.path() + QLatin1Char('/') + baseName + QStringLiteral(" (%1)").arg(n)
               + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
        ++n;
    }
    return path;
}

qint64 FileUtils::getFilesSize(const QStringList &paths)
{
    // Missing files add 0, and a folder adds only the size of its own entry, not that of its
    // content.
    qint64 sum = 0;
    for (const QString &p : paths)
        sum += QFileInfo(p).size();
    return sum;
}

qint64 FileUtils::getDiskFreeSpace(const QString &path)
{
    if (path.isEmpty())
        return 0;
    // A folder not made yet lives on the volume of its nearest existing parent.
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/"))
        existing = QFileInfo(existing).path();
    const QStorageInfo volume(existing);
    // Here 0 stands for unknown as well as full, so a caller cannot tell the two apart.
    if (!volume.isValid() || !volume.isReady())
        return 0;
    // What this user may still write: the blocks kept for root do not count.
    return volume.bytesAvailable();
}

QString FileUtils::getFileSuffix(const QString &path)
{
    return QFileInfo(path).suffix();
}

bool FileUtils::isShortcut(const QString &path)
{
    const QString s = getFileSuffix(path);
    return s.compare(QLatin1String("lnk"), Qt::CaseInsensitive) == 0
           || s.compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0;
}

QString FileUtils::getFileMd5(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Reading block by block keeps memory use the same for huge files. A failed read gives an
    // empty string, never the hash of a part.
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(block.data(), block.size());
        if (n < 0)
            return {};
        if (n == 0)
            break;
        hash.addData(block.constData(), int(n));
    }
    return QString::fromLatin1(hash.result().toHex().toUpper());
}

bool FileUtils::recycleFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return false;
    // Qt only sets up the home trash when the data folder exists; without it the "trash" would
    // be made in the working folder.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    bool all = true;
    for (const QString &p : paths) {
        QString inTrash;
        const bool moved = QFile::moveToTrash(QDir::fromNativeSeparators(p), &inTrash);
        // A relative trash path means the trash was set up in the working folder, which counts as
        // failure although the file has moved. The loop carries on after a failure, so false can
        // mean that some files are already gone.
        all = moved && QDir::isAbsolutePath(inTrash) && all;
    }
    return all;
}

QString FileUtils::tarGzAs(const QString &path, const QString &archiveName)
{
    const QFileInfo fi(path);
    if (!fi.exists() || !(fi.isFile() || fi.isDir()))
        return {};
    // The name must be a single path part, so that the archive lands beside the file it packs.
    if (archiveName.isEmpty() || archiveName.contains(QLatin1Char('/')) || archiveName.contains(QLatin1Char('\\')))
        return {};
    const QString archiveFile = archiveName + QStringLiteral(".tar.gz");
    const QString archive = fi.path() + QLatin1Char('/') + archiveFile;
    const QFileInfo archiveInfo(archive);
    if (archiveInfo.absoluteFilePath() == fi.absoluteFilePath())
        return {}; // would pack the file into itself
    // A stale archive must never pass for the result of this run.
    if ((archiveInfo.exists() || archiveInfo.isSymLink()) && !QFile::remove(archive))
        return {};
    // Running in the parent folder stores just the last path part instead of the full path. The
    // "--" ends the options, so a file whose name starts with a dash is still taken as a file.
    if (!runTar(fi.absolutePath(), {QStringLiteral("-czvf"), archiveFile, QStringLiteral("--"), fi.fileName()})
        || !QFileInfo(archive).isFile()) {
        // A failed run may leave a partial archive behind, which must not be taken for a result.
        QFile::remove(archive);
        return {};
    }
    return archive;
}

QString FileUtils::tarGz(const QString &path)
{
    // The archive name stops at the first dot: both notes.txt and notes.v2.txt give notes.tar.gz,
    // and the second run replaces the first archive.
    return tarGzAs(path, QFileInfo(path).baseName());
}

bool FileUtils::isSafeArchiveMember(const QString &listingLine, QString *name)
{
    if (listingLine.isEmpty())
        return false;
    // The first character of a verbose line is the entry type; plain files and folders are the two
    // kinds accepted.
    const QChar type = listingLine.at(0);
    if (type != QLatin1Char('-') && type != QLatin1Char('d'))
        return false; // links, devices, fifos
    const int quote = listingLine.indexOf(QLatin1Char('"'));
    if (quote < 0)
        return false;
    QByteArray bytes;
    int end = 0;
    // Only blanks may follow the closing quote, so a line with anything more after the name is
    // refused.
    if (!decodeCQuoted(listingLine, quote + 1, &bytes, &end) || !listingLine.mid(end).trimmed().isEmpty())
        return false;
    const QString member = QString::fromUtf8(bytes);
    if (member.isEmpty() || member.startsWith(QLatin1Char('/')) || member.contains(QChar(0)))
        return false;
    // Whole path parts are compared: "a/../b" is refused, while "a..b" is an ordinary name.
    if (member.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return false;
    if (name)
        *name = member;
    return true;
}

qint64 FileUtils::archiveMemberSize(const QString &listingLine)
{
    // "<mode> <owner>/<group> <size> <date> <time> "<name>""
    const QStringList fields = listingLine.left(listingLine.indexOf(QLatin1Char('"')))
                                   .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool ok = false;
    // Blanks split the line, so "-rw-r--r-- 0/0 1536" has the size at index 2. Numeric owners keep
    // it there, since an owner name could contain a blank. A missing or unreadable field gives -1.
    const qint64 size = fields.value(2).toLongLong(&ok);
    return ok && size >= 0 ? size : -1;
}

QString FileUtils::untarGz(const QString &archivePath, qint64 maxBytes)
{
    const QFileInfo fi(archivePath);
    if (!fi.exists() || !fi.isFile())
        return {};
    const QString folder = fi.absolutePath();
    QByteArray listing;
    // The quoting style supplies the quotes that isSafeArchiveMember() looks for, and numeric
    // owners keep the columns that archiveMemberSize() counts.
    if (!runTar(folder,
                {QStringLiteral("--quoting-style=c"), QStringLiteral("--numeric-owner"), QStringLiteral("-tvzf"),
                 fi.fileName()},
                &listing))
        return {};
    // The archive comes from the cloud: every member is checked before anything is written.
    const QList<QByteArray> lines = listing.split('\n');
    qint64 total = 0;
    for (const QByteArray &line : lines) {
        // The newline after the last entry leaves an empty piece at the end of the split.
        if (line.isEmpty())
            continue;
        const QString text = QString::fromLatin1(line);
        if (!isSafeArchiveMember(text))
            return {};
        const qint64 size = archiveMemberSize(text);
        // A negative limit turns the size check off. Otherwise the sizes add up: with a limit of
        // 1000, members of 600 and 500 reach 1100 and nothing is unpacked. An unreadable size is
        // refused before it can lower the total.
        if (maxBytes >= 0 && (size < 0 || (total += size) > maxBytes))
            return {};
    }
    // Extracted files belong to the current user, even when that is root, for whom tar would
    // otherwise restore the owners in the archive.
    if (!runTar(folder, {QStringLiteral("-xzvf"), fi.fileName(), QStringLiteral("--no-same-owner")}))
        return {};
    // The name up to the first dot: /x/a.tar.gz gives /x/a. It is not checked that the archive
    // held an entry of that name.
    return fi.path() + QLatin1Char('/') + fi.baseName();
}

bool FileUtils::shellCopy(const QString &from, const QString &to)
{
    const QFileInfo src(QDir::fromNativeSeparators(from));
    if (!src.exists())
        return false;
    QString target = QDir::cleanPath(QDir::fromNativeSeparators(to));
    // An existing folder as target means "copy into it": /a/x to /b gives /b/x. Otherwise the
    // target is the new name itself.
    if (QFileInfo(target).isDir())
        target += QLatin1Char('/') + src.fileName();
    const QString srcPath = QDir::cleanPath(src.absoluteFilePath());
    const QString dstPath = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    // Compared with links resolved: a target reached through a link may be the source itself.
    const QString srcReal = resolvedPath(srcPath);
    const QString dstReal = resolvedPath(dstPath);
    // A folder copied into itself would keep meeting its own copies. The added slash makes this a
    // test of whole parts, so /a/xy is not taken as lying inside /a/x.
    if (srcReal == dstReal || sameFile(srcPath, dstPath)
        || (src.isDir() && dstReal.startsWith(srcReal + QLatin1Char('/'))))
        return false;
    return copyRecursively(srcPath, dstPath);
}

void FileUtils::openLocalFile(const QString &path)
{
    // The desktop picks the program, and whether one could be started is not reported.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void FileUtils::shellOpen(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::fromNativeSeparators(path)));
}

bool FileUtils::isImageVisible(const QImage &image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return false;
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    const qint64 total = qint64(img.width()) * img.height();
    qint64 blank = 0;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        // Only a pixel with all four channels zero is blank; a fully transparent one that still
        // holds a colour value counts as content.
        for (int x = 0; x < img.width(); ++x)
            if (row[x] == 0)
                ++blank;
    }
    // Visible means less than nine tenths blank, in whole numbers to avoid rounding: of 100
    // pixels, 89 blank ones pass (890 < 900) and 90 do not.
    return blank * 10 < total * 9;
}

bool FileUtils::isPixmapVisible(const QPixmap &pixmap)
{
    return isImageVisible(pixmap.toImage());
}

bool FileUtils::savePixmapIco(const QPixmap &pixmap, const QString &path)
{
    // The picture is stretched to a square whatever its shape. The format is named outright, so
    // the path's suffix does not matter.
    return pixmap.scaled(256, 256, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(path, "ico");
}

QString FileUtils::shortcutIconFolder()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/shortcut-icons");
    QDir().mkpath(folder);
    return folder;
}

bool createShortcut(const QString &target, const QString &arguments, const QString &iconLocation,
                    const QString &linkPath)
{
    const QFileInfo t(QDir::fromNativeSeparators(target));
    QStringList lines{QStringLiteral("[Desktop Entry]"), QStringLiteral("Version=1.0")};
    const QString name = QFileInfo(linkPath).completeBaseName();
    // An executable file becomes an entry that runs it; anything else, including a folder or a
    // missing target, becomes a link for the desktop to open.
    if (t.isFile() && t.isExecutable()) {
        QString exec = quoteExecArg(t.absoluteFilePath());
        if (!arguments.isEmpty())
            exec += QLatin1Char(' ') + quoteExecArg(arguments);
        // Two layers of escaping meet here: quoteExecArg() turns a backslash into two, and
        // escapeValue() doubles each again to four. A reader undoes them in the opposite order, so
        // the order must stay.
        lines << QStringLiteral("Type=Application") << QStringLiteral("Exec=") + escapeValue(exec)
              << QStringLiteral("Terminal=false");
    } else {
        lines << QStringLiteral("Type=Link")
              << QStringLiteral("URL=")
                     + escapeValue(QString::fromUtf8(QUrl::fromLocalFile(t.absoluteFilePath()).toEncoded()));
    }
    lines << QStringLiteral("Name=") + escapeValue(name);
    if (!iconLocation.isEmpty())
        lines << QStringLiteral("Icon=") + escapeValue(QDir::fromNativeSeparators(iconLocation));
    QSaveFile f(linkPath);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    // An existing shortcut stays untouched until commit(), which also fails if the write before it
    // did.
    if (!f.commit())
        return false;
    // Many desktops start an entry only when it is marked executable. The result is ignored, so
    // the shortcut counts as made even if the mark could not be set.
    QFile::setPermissions(linkPath, QFile::permissions(linkPath) | QFile::ExeOwner);
    return true;
}

QString getShortcutTarget(const QString &linkPath)
{
    const QMap<QString, QString> entry = ProgramRunner::readDesktopEntry(linkPath);
    const QString type = entry.value(QStringLiteral("Type"));
    const QString exec = entry.value(QStringLiteral("Exec"));
    const QString url = entry.value(QStringLiteral("URL"));
    if (type == QLatin1String("Link")) {
        const QUrl u = QUrl::fromEncoded(url.toUtf8());
        // A link to anything but a local file has no target path, so the result is empty.
        return u.isLocalFile() ? u.toLocalFile() : QString();
    }
    if (type == QLatin1String("Application")) {
        // The first argument is the program; value(0) gives an empty string when the line holds
        // none.
        const QString program = ProgramRunner::desktopExecArguments(exec).value(0);
        if (program.isEmpty() || QFileInfo(program).isAbsolute())
            return program;
        // A bare program name is looked up in the search path; if it is not found there, the name
        // itself comes back, so the result need not be an absolute path.
        const QString found = QStandardPaths::findExecutable(program);
        return found.isEmpty() ? program : found;
    }
    return {};
}
