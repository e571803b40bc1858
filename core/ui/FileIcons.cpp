#include "core/ui/FileIcons.h"

#include "core/FileUtils.h"
#include "core/PictureDecoder.h"
#include "platform/ProgramRunner.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

constexpr int kMaxLinkHops = 8;
constexpr int kEntryIconPixels = 256;

QPixmap bestPixmap(const QIcon &icon)
{
    QPixmap pm = icon.pixmap(icon.actualSize(QSize(256, 256)));
    if (!FileUtils::isPixmapVisible(pm))
        pm = icon.pixmap(icon.actualSize(QSize(48, 48)));
    return pm;
}

QPixmap systemIcon(const QString &path)
{
    return bestPixmap(QFileIconProvider().icon(QFileInfo(path)));
}

QPixmap fileIcon(const QString &path, int hops)
{
    const QFileInfo fi(path);
    if (fi.isFile()) {
        if (QMimeDatabase().mimeTypeForFile(fi).name().startsWith(QLatin1String("image/"))) {
            // The file may have come from a peer: its declared size is checked before decoding.
            const QImage image = PictureDecoder::decodeFile(path, PictureDecoder::Use::Thumbnail);
            if (image.isNull())
                return {};
            return QPixmap::fromImage(image).scaled(PictureDecoder::kThumbnailSide, PictureDecoder::kThumbnailSide,
                                                    Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        if (FileUtils::isShortcut(path) && hops < kMaxLinkHops) {
            // A program's entry names its own picture: the same one the app panel shows.
            const QPixmap own = FileIcons::entryIcon(ProgramRunner::readDesktopEntry(path).value(QStringLiteral("Icon")),
                                                     kEntryIconPixels);
            if (!own.isNull())
                return own;
            const QString target = getShortcutTarget(path);
            if (!target.isEmpty())
                return fileIcon(target, hops + 1);
        }
    }
    return systemIcon(path);
}

} // namespace

QPixmap FileIcons::entryIcon(const QString &iconValue, int pixels)
{
    const QString value = iconValue.trimmed();
    if (value.isEmpty())
        return {};
    if (QFileInfo(value).isAbsolute()) {
        // The entry may have come from a peer: its picture is decoded within an icon's bounds.
        const QImage image = PictureDecoder::decodeFile(value, PictureDecoder::Use::Icon);
        if (image.isNull())
            return {};
        return QPixmap::fromImage(image).scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    const QIcon icon = QIcon::fromTheme(value);
    return icon.isNull() ? QPixmap() : icon.pixmap(pixels, pixels);
}

QPixmap FileIcons::getFileIcon(const QString &path)
{
    return fileIcon(path, 0);
}

bool FileIcons::isPlainSuffix(const QString &suffix)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_+-]{1,16}$"));
    return re.match(suffix).hasMatch();
}

QPixmap FileIcons::getSuffixIcon(const QString &suffix)
{
    if (!isPlainSuffix(suffix))
        return bestPixmap(QFileIconProvider().icon(QFileIconProvider::File));
    // Each look-up makes a folder and a file; the board's listings name a few types again and
    // again. Suffixes come from the board, so the pictures kept are bounded.
    QHash<QString, QPixmap> &known = knownSuffixIcons();
    const auto it = known.constFind(suffix);
    if (it != known.constEnd())
        return *it;
    const QPixmap pm = lookUpSuffixIcon(suffix);
    if (known.size() < kMaxKnownSuffixes)
        known.insert(suffix, pm);
    return pm;
}

QHash<QString, QPixmap> &FileIcons::knownSuffixIcons()
{
    static QHash<QString, QPixmap> known;
    return known;
}

int FileIcons::keptSuffixIcons()
{
    return knownSuffixIcons().size();
}

QPixmap FileIcons::lookUpSuffixIcon(const QString &suffix)
{
    QTemporaryDir dir;
    if (dir.isValid()) {
        const QString path = dir.filePath(QStringLiteral("LumoraTemp.") + suffix);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) {
            f.close();
            // The type's icon, not the (empty) file's content: an empty ".png" has no picture.
            return systemIcon(path);
        }
    }
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + suffix, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull())
        icon = QFileIconProvider().icon(QFileIconProvider::File);
    return bestPixmap(icon);
}

QPixmap FileIcons::getFolderIcon()
{
    static const QPixmap folder = getFileIcon(QCoreApplication::applicationDirPath() + QStringLiteral("/FaceDetection"));
    return folder;
}
