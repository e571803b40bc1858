#pragma once

#include "tiles/DesktopItemMimeText.h"

#include <QObject>
#include <QStringList>

class DesktopPages;
class DesktopTransfers;
class QWidget;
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

    // host is the window the drags arrive on.
    DesktopDragDrop(DesktopPages *pages, DesktopTransfers *transfers, QWidget *host, QObject *parent);

    // The page a drag that leaves again goes back to.
    int dragStartPage() const { return m_dragStartPage; }
    void setDragStartPage(int page) { m_dragStartPage = page; }

    void dragEnter(QDragEnterEvent *event);
    void dragMove(QDragMoveEvent *event);
    void dragLeave(QDragLeaveEvent *event);
    void drop(QDropEvent *event);

private:
    bool open() const;

    DesktopPages *m_pages;
    DesktopTransfers *m_transfers;
    QWidget *m_host;
    int m_dragStartPage = 0;
};
