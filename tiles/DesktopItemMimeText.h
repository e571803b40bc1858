#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

class QMimeData;

// The text a tile drag carries: "type|dx|dy|name|path|index". (dx, dy) is the offset from the
// press point to the centre of the drag picture, so centre = drop point + (dx, dy).
// "%" and "|" in name and path are percent-encoded: Linux paths and Android names may contain "|".
struct DesktopItemMimeText {
    int type = 0;
    int dx = 0;
    int dy = 0;
    QString name;
    QString path;
    int index = -1;

    QString toText() const;
    // Accepted only with exactly six fields, whole numbers where numbers belong and a known kind.
    static std::optional<DesktopItemMimeText> fromText(const QString &text);
    // A drop is a tile drop only with image data beside such a text and this program's own mark;
    // other drops are files or Android entries. Another program can copy the text, not the mark.
    static std::optional<DesktopItemMimeText> fromMimeData(const QMimeData *data);
    // Marks the data of a drag started by one of this program's widgets.
    static void markOwn(QMimeData *data);
    static constexpr const char *kOwnFormat = "application/x-lumora-tile-drag";

    // Half the picture's size (integer division) minus the press point; all in logical pixels.
    static QPoint centreOffset(const QSize &picture, const QPoint &press);

    static QString encodeField(const QString &field);
    static QString decodeField(const QString &field);
};
