#pragma once

#include <QListWidget>
#include <QPointer>

class ItemDirFileIcon;
class SortListWidgetItem;

// The file manager's entry view: drags entries out, and takes drops of local files, desktop tiles
// and its own entries.
class QMyListWidget : public QListWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QMyListWidget)
public:
    // Marks a drag this view started (the text alone could come from any program).
    static constexpr const char *kEntryMimeType = "application/x-lumora-android-entry";

    explicit QMyListWidget(QWidget *parent = nullptr);

    ItemDirFileIcon *entryWidget(QListWidgetItem *item) const;
    ItemDirFileIcon *entryAt(int row) const;
    // Takes item out of the view and deletes it with its widget.
    void deleteEntry(QListWidgetItem *item);
    // The pressed entry is forgotten whenever an entry is deleted by anyone.
    void forgetEntry(QListWidgetItem *item);

Q_SIGNALS:
    // destPath "" means the current folder.
    void signalCopyWinToAndroid(const QString &srcPath, const QString &destPath);
    void signalMoveToAndroidDir(const QString &srcPath, const QString &destPath);
    // An entry moved inside the view by a drop; its owner connects it like any other entry.
    void entryReinserted(ItemDirFileIcon *entry);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;

private:
    bool acceptDrag(QDropEvent *event);
    bool isOwnDrag(const QMimeData *data) const;
    void insertCopyOfPressed(int row);

    QPoint m_pressPoint;
    QListWidgetItem *m_pressedItem = nullptr;
    QPointer<ItemDirFileIcon> m_pressedWidget;
};
