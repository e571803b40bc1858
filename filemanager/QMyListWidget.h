#pragma once

#include <QListWidget>
#include <QPointer>

class DirInfo;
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

    // The list type ("0" tiles, "1" rows) and size of the entries made from now on.
    void setEntryLook(const QString &listType, const QSize &size);
    QString listType() const { return m_listType; }
    // Appends an entry; its widget is made when its row first comes into view. Takes info.
    SortListWidgetItem *appendEntry(DirInfo *info, int position);
    // The widget of a row, made now if it was not yet.
    ItemDirFileIcon *entryWidget(QListWidgetItem *item);
    ItemDirFileIcon *entryAt(int row);
    // The entry of a row without making its widget.
    const DirInfo *entryInfo(int row) const;
    int rowOfEntry(const ItemDirFileIcon *entry) const;
    // Makes the widgets of the rows in view.
    void makeVisibleEntries();
    // Takes item out of the view and deletes it with its widget.
    void deleteEntry(QListWidgetItem *item);
    // Deletes every row and the widgets made for them, in one reset of the view.
    void deleteAllEntries();
    // The pressed entry is forgotten whenever an entry is deleted by anyone.
    void forgetEntry(QListWidgetItem *item);

Q_SIGNALS:
    // destPath "" means the current folder.
    void signalCopyWinToAndroid(const QString &srcPath, const QString &destPath);
    void signalMoveToAndroidDir(const QString &srcPath, const QString &destPath);
    // A widget was made for an entry; its owner connects it.
    void entryMade(ItemDirFileIcon *entry);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool acceptDrag(QDropEvent *event);
    bool isOwnDrag(const QMimeData *data) const;
    void insertCopyOfPressed(int row);
    void makeLater();
    ItemDirFileIcon *makeWidget(SortListWidgetItem *item);

    QPoint m_pressPoint;
    QListWidgetItem *m_pressedItem = nullptr;
    QPointer<ItemDirFileIcon> m_pressedWidget;
    // The widgets made so far (only rows that came into view have one); null once deleted.
    QList<QPointer<ItemDirFileIcon>> m_made;
    QString m_listType = QStringLiteral("0");
    QSize m_entrySize{228, 290};
    bool m_makePending = false;
};
