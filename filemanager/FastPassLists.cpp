/*
 * Keeps the rows of the upload and download lists and the state that goes with them. Each row is a
 * list item that holds the size and an ItemPassFIle widget that holds the data; makeRow wires the
 * widget's signals to this object, and takeRow removes both halves together. Progress reports
 * create and update upload rows, while download rows come from the chosen files once a phone takes
 * them. Each list has an edit flag and an all-selected flag, which new rows copy so that they
 * match the rows already there. setRatios must precede the adding of rows if they are to get the
 * scaled size at once.
 */
#include "filemanager/FastPassLists.h"

#include "core/DesignCanvas.h"
#include "filemanager/FileFastPassForm.h"
#include "filemanager/ItemPassFIle.h"

#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScroller>

// The window is the QObject parent and deletes this object; the form is only borrowed and has to
// outlive its use here.
FastPassLists::FastPassLists(FileFastPassForm *form, QWidget *window) : QObject(window), m_form(form), m_window(window)
{
}

QListWidget *FastPassLists::listOf(int kind) const
{
    return kind == ItemPassFIle::Upload ? m_form->listViewUpload : m_form->listViewDownload;
}

QPushButton *FastPassLists::selectAllOf(int kind) const
{
    return kind == ItemPassFIle::Upload ? m_form->btnSelectAllUpload : m_form->btnSelectAllDownload;
}

void FastPassLists::prepareLists()
{
    for (QListWidget *list : {m_form->listViewUpload, m_form->listViewDownload}) {
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setSelectionMode(QAbstractItemView::NoSelection);
        list->setViewMode(QListView::ListMode);
        // With the scroll bars off, dragging with the left button is how the list scrolls; the
        // per-pixel mode set below lets it move smoothly instead of row by row.
        QScroller::grabGesture(list->viewport(), QScroller::LeftMouseButtonGesture);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        list->setFrameShape(QFrame::NoFrame);
    }
    setTickImage(m_form->btnSelectAllUpload, false);
    setTickImage(m_form->btnSelectAllDownload, false);
}

void FastPassLists::setRatios(float widthRatio, float heightRatio)
{
    m_widthRatio = widthRatio;
    m_heightRatio = heightRatio;
    const QSize rowSize(DesignCanvas::scaled(ItemPassFIle::DesignWidth, widthRatio),
                        DesignCanvas::scaled(ItemPassFIle::DesignHeight, heightRatio));
    for (QListWidget *list : {m_form->listViewUpload, m_form->listViewDownload}) {
        list->setStyleSheet(QStringLiteral("QListWidget{background:transparent;border:none;outline:none;}"
                                           "QListWidget::item{width:%1px;height:%2px;outline:none;"
                                           "background:transparent;border:none;}")
                                .arg(rowSize.width())
                                .arg(rowSize.height()));
        // Items already in the list carry a size hint of their own from the old ratios, so each is
        // given the new one.
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSizeHint(rowSize);
    }
}

int FastPassLists::rowCount(int kind) const
{
    return listOf(kind)->count();
}

ItemPassFIle *FastPassLists::row(int kind, int index) const
{
    QListWidget *list = listOf(kind);
    // An index outside the list gives no item, and the result is then null.
    QListWidgetItem *item = list->item(index);
    return item ? qobject_cast<ItemPassFIle *>(list->itemWidget(item)) : nullptr;
}

ItemPassFIle *FastPassLists::makeRow(int kind, qlonglong taskId, const QString &phoneMac, const QString &path,
                                     int position)
{
    auto *row = new ItemPassFIle(kind, taskId, phoneMac, path, position);
    // Upload rows alone pass on a cancel; a download row's cancel signal is left unconnected.
    if (kind == ItemPassFIle::Upload)
        connect(row, &ItemPassFIle::signalCancelFilePass, this, &FastPassLists::signalCancelRequested);
    // The row's new state is dropped, because onSelectPassFile reads the ticks of the whole list
    // again.
    connect(row, &ItemPassFIle::signalSelectPassFile, this, [this](ItemPassFIle *item, bool) { onSelectPassFile(item); });
    connect(row, &ItemPassFIle::showHintLabel, this, &FastPassLists::showHint);
    connect(row, &ItemPassFIle::hideHintLabel, this, &FastPassLists::hideHint);
    connect(row, &ItemPassFIle::signalOpenFile, this, &FastPassLists::signalOpenFile);
    return row;
}

namespace
{
QListWidgetItem *rowItem(const QSize &size)
{
    auto *item = new QListWidgetItem;
    item->setText(QString());
    item->setForeground(QColor(QStringLiteral("#00FFFFFF")));
    item->setSizeHint(size);
    return item;
}
} // namespace

void FastPassLists::replaceChosenFiles(const QStringList &files)
{
    m_chosenFiles = files;
    // The old rows go with the old choice; new ones appear only when a phone takes the files and
    // addOfferedRows runs.
    clearRows(ItemPassFIle::Download);
}

void FastPassLists::addOfferedRows(qlonglong taskId, const QString &phoneMac, const QString &userName)
{
    QListWidget *list = m_form->listViewDownload;
    const QSize size(DesignCanvas::scaled(ItemPassFIle::DesignWidth, m_widthRatio),
                     DesignCanvas::scaled(ItemPassFIle::DesignHeight, m_heightRatio));
    for (int i = 0; i < m_chosenFiles.size(); ++i) {
        const QString &path = m_chosenFiles.at(i);
        ItemPassFIle *offered = nullptr;
        // The search ends at the first row with this path, so a file taken by a second phone gains
        // a sender name and not a second row.
        for (int r = 0; r < list->count() && !offered; ++r)
            if (row(ItemPassFIle::Download, r)->getPath() == path)
                offered = row(ItemPassFIle::Download, r);
        if (offered) {
            offered->addSenderName(userName);
            continue;
        }
        const QFileInfo fi(path);
        // A file that has vanished gets no row but stays in the choice.
        if (!fi.exists())
            continue;
        // The position is the index in the choice, not the row: if the second of three files is
        // missing, the third is in row 1 with position 2.
        ItemPassFIle *item = makeRow(ItemPassFIle::Download, taskId, phoneMac, path, i);
        item->setFileInfo(fi.fileName(), fi.suffix().toUpper(), fi.size(), userName);
        QListWidgetItem *listItem = rowItem(size);
        list->addItem(listItem);
        list->setItemWidget(listItem, item);
        if (m_downloadEdit)
            item->setSelectVisible(true);
        item->setSelected(m_downloadAllSelected);
    }
}

void FastPassLists::onRecvFileProgress(qlonglong taskId, const QString &phoneMac, const QString &path,
                                       const QString &fileName, const QString &fileType, qlonglong fileSize,
                                       const QString &userName, int progress, int filePosition)
{
    QListWidget *list = m_form->listViewUpload;
    for (int r = 0; r < list->count(); ++r) {
        ItemPassFIle *item = row(ItemPassFIle::Upload, r);
        // Task and path together identify a file, as the same path may come in under another task.
        // Later reports change the progress only.
        if (item->getTaskId() == taskId && item->getPath() == path) {
            item->setProgress(progress);
            return;
        }
    }
    ItemPassFIle *item = makeRow(ItemPassFIle::Upload, taskId, phoneMac, path, filePosition);
    item->setFileInfo(fileName, fileType, fileSize, userName);
    QListWidgetItem *listItem = rowItem(QSize(DesignCanvas::scaled(ItemPassFIle::DesignWidth, m_widthRatio),
                                              DesignCanvas::scaled(ItemPassFIle::DesignHeight, m_heightRatio)));
    list->insertItem(0, listItem);
    list->setItemWidget(listItem, item);
    if (m_uploadEdit)
        item->setSelectVisible(true);
    item->setSelected(m_uploadAllSelected);
    item->setProgress(progress);
    // A call adds at most one row, so removing one is enough. At 501 rows the search runs from row
    // 500 up to row 1 and takes the first finished one; row 0 is the file just added and is not
    // considered. If none is finished, row 500 goes.
    if (list->count() > kMaxUploadRows) {
        int oldest = list->count() - 1;
        for (int r = list->count() - 1; r > 0; --r) {
            if (row(ItemPassFIle::Upload, r)->getProgress() == 100) {
                oldest = r;
                break;
            }
        }
        takeRow(list, oldest);
    }
}

void FastPassLists::takeRow(QListWidget *list, int index)
{
    QListWidgetItem *item = list->item(index);
    if (!item)
        return;
    // The widget is looked up through the item, so this has to happen before the item is deleted.
    // takeItem hands the item over to the caller, who must free it.
    QWidget *widget = list->itemWidget(item);
    delete list->takeItem(index);
    // The row may be the sender of the signal that got here.
    if (widget)
        widget->deleteLater();
}

void FastPassLists::clearRows(int kind)
{
    QListWidget *list = listOf(kind);
    // Going from the bottom up, a removal does not shift the rows still to be visited.
    for (int r = list->count() - 1; r >= 0; --r)
        takeRow(list, r);
}

void FastPassLists::removeUploadRows(qlonglong taskId, const QString &path)
{
    QListWidget *list = m_form->listViewUpload;
    for (int r = list->count() - 1; r >= 0; --r) {
        const ItemPassFIle *item = row(ItemPassFIle::Upload, r);
        if (item->getTaskId() == taskId && item->getPath() == path)
            takeRow(list, r);
    }
}

bool FastPassLists::removeRowAt(int kind, qlonglong taskId, int filePosition)
{
    QListWidget *list = listOf(kind);
    // Only the lowest match is removed, unlike removeUploadRows, which goes on through the whole
    // list.
    for (int r = list->count() - 1; r >= 0; --r) {
        const ItemPassFIle *item = row(kind, r);
        if (item->getTaskId() == taskId && item->getFilePosition() == filePosition) {
            takeRow(list, r);
            return true;
        }
    }
    return false;
}

void FastPassLists::setEditMode(int kind, bool on)
{
    (kind == ItemPassFIle::Upload ? m_uploadEdit : m_downloadEdit) = on;
    QPushButton *manageButton = kind == ItemPassFIle::Upload ? m_form->btnManageUpload : m_form->btnManageDownload;
    QPushButton *deleteButton = kind == ItemPassFIle::Upload ? m_form->btnDeleteUpload : m_form->btnDeleteDownload;
    QPushButton *cancelButton =
        kind == ItemPassFIle::Upload ? m_form->btnCancelEdtUpload : m_form->btnCancelEdtDownload;
    // The manage button gives way to the other three in edit mode and returns afterwards.
    manageButton->setVisible(!on);
    selectAllOf(kind)->setVisible(on);
    deleteButton->setVisible(on);
    cancelButton->setVisible(on);
}

void FastPassLists::setAllSelected(int kind, bool on)
{
    (kind == ItemPassFIle::Upload ? m_uploadAllSelected : m_downloadAllSelected) = on;
    setTickImage(selectAllOf(kind), on);
}

void FastPassLists::manage(int kind)
{
    setEditMode(kind, true);
    for (int r = 0; r < rowCount(kind); ++r) {
        row(kind, r)->setSelectVisible(true);
        row(kind, r)->setSelected(true);
    }
    // Set last, so the flag and the button end as selected whatever happened while the rows were
    // being ticked.
    setAllSelected(kind, true);
}

void FastPassLists::toggleSelectAll(int kind)
{
    const bool on = !isAllSelected(kind);
    for (int r = 0; r < rowCount(kind); ++r)
        row(kind, r)->setSelected(on);
    setAllSelected(kind, on);
}

void FastPassLists::onSelectPassFile(ItemPassFIle *item)
{
    const int kind = item->getKind();
    bool all = true;
    // Stops at the first unticked row: with the second of three unticked, the third is not read
    // and the select-all tick goes off.
    for (int r = 0; r < rowCount(kind) && all; ++r)
        all = row(kind, r)->isSelected();
    setAllSelected(kind, all);
}

void FastPassLists::deleteSelected(int kind)
{
    QListWidget *list = listOf(kind);
    for (int r = list->count() - 1; r >= 0; --r) {
        // If cancelling row 4 of five also removes row 3, three rows remain and r = 3 no longer
        // exists.
        if (r >= list->count())
            continue; // a cancel took more than its own row
        ItemPassFIle *item = row(kind, r);
        if (!item->isSelected())
            continue;
        if (kind == ItemPassFIle::Download) {
            // The path leaves the choice together with its row, or the next phone to take the
            // files would bring the row back.
            m_chosenFiles.removeOne(item->getPath());
            takeRow(list, r);
        } else if (item->getProgress() == 100) {
            takeRow(list, r);
        } else {
            // The row is not removed here; whoever handles the signal stops the transfer and can
            // drop the row through removeUploadRows.
            Q_EMIT signalCancelRequested(item);
        }
    }
    leaveEditMode(kind);
    // Sent after edit mode has ended, so a receiver finds the buttons and the remaining rows back
    // in their normal state.
    if (kind == ItemPassFIle::Download && m_chosenFiles.isEmpty())
        Q_EMIT signalChosenFilesEmptied();
}

void FastPassLists::cancelEdit(int kind)
{
    leaveEditMode(kind);
}

// Ticks are cleared as well as hidden, so that no row stays selected out of sight.
void FastPassLists::leaveEditMode(int kind)
{
    setEditMode(kind, false);
    for (int r = 0; r < rowCount(kind); ++r) {
        row(kind, r)->setSelectVisible(false);
        row(kind, r)->setSelected(false);
    }
}

void FastPassLists::showHint(const QPoint &globalPoint, const QString &text)
{
    QLabel *hint = m_form->lbItemName;
    // While a hint is showing, further requests are ignored; hideHint must run before another text
    // can appear.
    if (!hint->isHidden())
        return;
    hint->show();
    hint->setText(text);
    // Turns the screen point into one relative to the window: (900, 500) with the window at (700,
    // 300) gives (200, 200).
    hint->move(globalPoint - m_window->pos());
    hint->raise();
    hint->setStyleSheet(QStringLiteral("QLabel#lbItemName{background:#0B0B0B;color:#FFFFFF;border-radius:%1px;"
                                       "font-size:%2px;padding:0px;}")
                            .arg(double(10 * m_heightRatio))
                            .arg(DesignCanvas::scaled(24, m_heightRatio)));
    // Comes last because the size depends on both the text and the font size set just above.
    hint->adjustSize();
}

void FastPassLists::hideHint()
{
    m_form->lbItemName->hide();
}
