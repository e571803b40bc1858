#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>

// Folder and file operations; reached through PublicUtils. Icons that need widgets are in
// core/ui/FileIcons.h.
class FileUtils
{
public:
    static constexpr const char *kDataFolderName = "禾朗学堂";

    // Data root: the folder named in "Setting"/"dataRoot" (when it is not on a removable
    // volume), else the desktop folder; "禾朗学堂/" below either. Never created here.
    static QString getDataRoot();
    static QString selectDataRoot(const QString &configured, bool configuredRemovable, const QString &desktop);
    static bool isRemovableVolume(const QString &path);

    // The signed-in teacher's folders (created when missing).
    static QString userFolderName(const QString &name, const QString &username);
    static QString getUserDir();
    static QString getCourseDir();
    static QString getDownloadDir();
    static QString getUploadDir();
    // A new, empty folder of its own for one received or pasted item.
    static QString getReceiveDir();
    // Makes base, or base-2, base-3 ... when taken (mkdir is the claim, so two callers never
    // share one); "" when none can be made.
    static QString makeFreshFolder(const QString &base);
    static constexpr const char *kReceiveFolderFormat = "yyyy-MM-dd-hh-mm-ss";
    // A name getReceiveDir makes: the time, maybe followed by "-N" (N from 2).
    static bool isReceiveFolderName(const QString &name);

    static QString formatSizeShort(qint64 bytes);
    static QString formatSize(qint64 bytes);
    static QString formatSizeText(qint64 bytes);

    static QString getUniqueFileName(QString path, QString baseName, int n);
    static qint64 getFilesSize(const QStringList &paths);
    static qint64 getDiskFreeSpace(const QString &path);
    static QString getFileSuffix(const QString &path);
    static bool isShortcut(const QString &path);
    // Upper-case hex MD5; empty when the file cannot be read.
    static QString getFileMd5(const QString &path);
    static bool recycleFiles(const QStringList &paths);

    // Archives made and unpacked by tar, in the archive's own folder. Empty on any failure.
    static QString tarGzAs(const QString &path, const QString &archiveName);
    static QString tarGz(const QString &path);
    // maxBytes >= 0 refuses an archive whose members hold more bytes than that in all, before
    // anything is written.
    static QString untarGz(const QString &archivePath, qint64 maxBytes = -1);
    // A member line of "tar -tv --quoting-style=c": accepted only for plain files and folders
    // with a relative name that never climbs out ("..").
    static bool isSafeArchiveMember(const QString &listingLine, QString *name = nullptr);
    // The size field of such a line; -1 when it has none.
    static qint64 archiveMemberSize(const QString &listingLine);

    // Copies a file or a whole folder; onto an existing folder the copy goes inside it.
    static bool shellCopy(const QString &from, const QString &to);

    static void openLocalFile(const QString &path);
    static void shellOpen(const QString &path);

    static bool isPixmapVisible(const QPixmap &pixmap);
    static bool isImageVisible(const QImage &image);
    static bool savePixmapIco(const QPixmap &pixmap, const QString &path);
    // Where the pictures of the shortcuts this program writes live: its data folder, made when
    // missing (the program's own folder is read-only once installed).
    static QString shortcutIconFolder();
};

// Shortcuts are freedesktop desktop entries written at linkPath as given; false when the entry
// could not be written.
bool createShortcut(const QString &target, const QString &arguments, const QString &iconLocation,
                    const QString &linkPath);
QString getShortcutTarget(const QString &linkPath);
