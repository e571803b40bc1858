#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>

// The pictures that stand for files, folders and programs (QFileIconProvider needs widgets,
// so these live apart from FileUtils).
class FileIcons
{
public:
    // Images show themselves (fitted into 256 x 256), a desktop entry its own Icon (else its
    // target's), other shortcuts their target, the rest the system's icon at 256 px, or at
    // 48 px when the large one is blank.
    static QPixmap getFileIcon(const QString &path);
    // A desktop entry's Icon value: a theme name, or a picture file (decoded within the
    // bounds of an icon). Null when it names nothing that can be shown.
    static QPixmap entryIcon(const QString &iconValue, int pixels);
    // The icon for files of a type; the suffix comes from the board, so only a short plain
    // extension is looked up, through an empty file in a private temporary folder.
    static QPixmap getSuffixIcon(const QString &suffix);
    static QPixmap getFolderIcon();
    static bool isPlainSuffix(const QString &suffix);
    // How many types' icons are kept for later look-ups (bounded).
    static int keptSuffixIcons();
    static constexpr int kMaxKnownSuffixes = 256;

private:
    static QPixmap lookUpSuffixIcon(const QString &suffix);
    static QHash<QString, QPixmap> &knownSuffixIcons();
};
