/*
 * Follows one drag over the window from entry to leave or drop, and does nothing unless the user
 * is logged in. Entering stores the current page and shows the add dot, and moving turns or adds
 * pages. Leaving goes back to the stored page, while dropping sorts the data into a tile, files or
 * other text. Tiles and files are placed at once; other text goes to the transfers with the drop
 * point.
 */
#include "desktop/DesktopDragDrop.h"

#include "core/PublicUtils.h"
#include "desktop/DesktopPages.h"
#include "desktop/DesktopTransfers.h"
#include "desktop/SmoothStackedWidget.h"
#include "tiles/LumoraEnum.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTableWidget>
#include <QUrl>

namespace
{
void acceptAsCopy(QDropEvent *event)
{
    // A source that proposed a move may remove its original, so copy is chosen whenever it is
    // offered. Otherwise the action stays as proposed.
    if (event->possibleActions() & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    event->accept();
}

QString cleanLocal(const QUrl &url)
{
    const QString path = url.toLocalFile();
    return path.isEmpty() ? QString() : QDir::cleanPath(path);
}
} // namespace

QStringList DesktopDragDrop::localFilePaths(const QMimeData *data)
{
    QStringList out;
    if (!data)
        return out;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile() && !cleanLocal(url).isEmpty())
            out << cleanLocal(url);
    // Text is read only when the URLs gave no local path, so files named in both are not listed
    // twice.
    if (!out.isEmpty() || !data->hasText())
        return out;
    // Text naming files, one URL a line ("file:///home/a%20b" is "/home/a b").
    const QString text = data->text();
    if (!text.startsWith(QLatin1String("file:///")))
        return out;
    // Trimming also removes the carriage return of lines that end in CR LF.
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QUrl url(line.trimmed());
        if (url.isLocalFile() && !cleanLocal(url).isEmpty())
            out << cleanLocal(url);
    }
    return out;
}

DesktopDragDrop::Drop DesktopDragDrop::readDrop(const QMimeData *data)
{
    Drop d;
    if (!data)
        return d;
    // Tested first, so data that reads as a tile is not taken for files or text it also carries.
    if (const auto tile = DesktopItemMimeText::fromMimeData(data)) {
        d.kind = Drop::Tile;
        d.tile = *tile;
        return d;
    }
    d.paths = localFilePaths(data);
    if (!d.paths.isEmpty()) {
        d.kind = Drop::Files;
        return d;
    }
    if (data->hasText() && !data->text().isEmpty() && !data->hasImage())
        d.kind = Drop::Other;
    return d;
}

DesktopDragDrop::DesktopDragDrop(DesktopPages *pages, DesktopTransfers *transfers, QWidget *host, QObject *parent)
    : QObject(parent), m_pages(pages), m_transfers(transfers), m_host(host)
{
}

bool DesktopDragDrop::open() const
{
    return PublicUtils::getInstance()->isLogin();
}

void DesktopDragDrop::dragEnter(QDragEnterEvent *event)
{
    if (!open()) {
        event->ignore();
        return;
    }
    m_dragStartPage = m_pages->currentPage();
    m_pages->pageStack()->setAddDotVisible(true);
    acceptAsCopy(event);
}

void DesktopDragDrop::dragMove(QDragMoveEvent *event)
{
    if (!open()) {
        event->ignore();
        return;
    }
    const QPoint pos = event->pos();
    // Over a page's dot the desktop turns to that page; over the add dot (once per drag) a new page.
    const bool overAddDot = m_pages->pageStack()->dragOverDots(pos.x(), pos.y());
    // A page is added only while none is empty, and hiding the dot keeps the next move event from
    // adding another.
    if (overAddDot && m_pages->pageStack()->isAddDotVisible()) {
        if (m_pages->pagesLeftEmpty({}).isEmpty()) {
            m_pages->addDesktopPage();
            m_pages->pageStack()->setAddDotVisible(false);
            m_pages->pageStack()->jumpToPage(m_pages->pages().size() - 1);
            m_pages->pageStack()->updateDotOrigin();
        }
    }
    // No drops on the band of the bottom buttons.
    if (pos.y() > m_host->height() - m_pages->yScale() * 255) {
        // In a window 1020 high at scale 0.5, any y above 892.5 is refused. The dots are handled
        // before this test because they lie in the same band.
        event->ignore();
        return;
    }
    acceptAsCopy(event);
}

void DesktopDragDrop::dragLeave(QDragLeaveEvent *event)
{
    Q_UNUSED(event)
    if (!open())
        return;
    m_pages->pageStack()->setAddDotVisible(false);
    m_pages->removeEmptyPages();
    // Removing pages can leave fewer than the stored number: page 3 with three pages left becomes
    // page 2.
    const int start = qBound(0, m_dragStartPage, m_pages->pages().size() - 1);
    if (m_pages->currentPage() != start) {
        m_pages->pageStack()->jumpToPage(start);
        m_pages->pageStack()->updateDotOrigin();
    }
}

void DesktopDragDrop::drop(QDropEvent *event)
{
    if (!open()) {
        event->ignore();
        return;
    }
    m_pages->pageStack()->setAddDotVisible(false);
    const Drop d = readDrop(event->mimeData());
    const QPoint p = event->pos();
    bool placed = false;
    switch (d.kind) {
    case Drop::Tile:
        placed = m_pages->addDesktopItemAt(p.x() + d.tile.dx, p.y() + d.tile.dy, d.tile.name, d.tile.path, d.tile.type,
                                           d.tile.index);
        break;
    case Drop::Files:
        // The call stands before || so that one placed file does not keep the others from being
        // tried. One success is enough to accept the drop.
        for (const QString &path : d.paths)
            placed =
                m_pages->addDesktopItemAt(p.x(), p.y(), QFileInfo(path).fileName(), path, LumoraEnum::AppLink, -1) ||
                placed;
        break;
    case Drop::Other:
        // An Android path: the item comes over the Android side's own transfer and gets its
        // tile when it has arrived; the drop itself stays unaccepted.
        m_transfers->startAndroidTransfer(event->mimeData()->text(), p);
        event->ignore();
        return;
    case Drop::Nothing:
        break;
    }
    if (!placed) {
        event->ignore();
        return;
    }
    acceptAsCopy(event);
    m_pages->removeEmptyPages();
}
