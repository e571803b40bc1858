#pragma once

#include "tiles/DesktopItemMimeText.h"

#include <QObject>
#include <QStringList>

class DesktopWindow;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;

// Drops on the signed-in desktop: tiles moved by the teacher, files dragged in from a file
// manager. While something is dragged, a dot offers a new page and the page dots switch pages.
class DesktopDragDrop final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopDragDrop)
public:
    struct Drop {
        enum Kind { Nothing, Tile, Files, Other };
        Kind kind = Nothing;
        DesktopItemMimeText tile;
        QStringList paths;
    };
    // What a drop carries: one of this program's tiles, local files (URLs, or "file:" lines of
    // text), or some other text (an Android path).
    static Drop readDrop(const QMimeData *data);
    static QStringList localFilePaths(const QMimeData *data);

    explicit DesktopDragDrop(DesktopWindow *window);

    void dragEnter(QDragEnterEvent *event);
    void dragMove(QDragMoveEvent *event);
    void dragLeave(QDragLeaveEvent *event);
    void drop(QDropEvent *event);

private:
    bool open() const;

    DesktopWindow *w;
};
