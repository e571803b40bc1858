#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class FileManageWindow;
class ItemDirFileIcon;
class QAction;
class QMenu;
class QMimeData;

// The entry view's context menu and the file commands behind it: open, refresh, new folder,
// copy and paste through the private clipboard, rename, delete, order, send to the desktops.
class FileCommands : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileCommands)
public:
    explicit FileCommands(FileManageWindow *window);

    void showMenu(const QPoint &pos);
    // The entry the menu was opened on while it is up, else the current entry; null when gone.
    ItemDirFileIcon *menuEntry() const;
    QMenu *menu() const { return m_menu; }
    bool menuOnEntry() const { return m_menuOnEntry; }

    void open();
    void refresh();
    void newDir();
    void copy();
    void paste();
    void rename();
    void remove();
    void setSortType(int sortType);
    void sendToDesktop();
    void sendToWindows();
    // entry: the widget that asked; position is only used when no widget is known.
    void setNewName(ItemDirFileIcon *entry, int position, const QString &newName);

    // Where a paste comes from: a file of this PC, an entry of the Android side, or nothing.
    struct PasteSource
    {
        QString localPath;
        QString androidPath;
    };
    static PasteSource pasteSource(const QMimeData *data);

    // The name the new folder or renamed entry takes among the view's names.
    QString makeUniqueName(const QString &name, const QString &candidate, int n) const;

private:
    void createMenus();
    void applyMenuStyle();
    static bool clipboardOffersPaste();

    FileManageWindow *w;
    QMenu *m_menu = nullptr;
    QMenu *m_sortMenu = nullptr;
    QMenu *m_sendMenu = nullptr;
    QAction *actOpen = nullptr;
    QAction *actRefresh = nullptr;
    QAction *actNewDir = nullptr;
    QAction *actCopy = nullptr;
    QAction *actCopyToWindows = nullptr;
    QAction *actPaste = nullptr;
    QAction *actSort = nullptr;
    QAction *actRename = nullptr;
    QAction *actDelete = nullptr;
    QAction *actSendTo = nullptr;
    bool m_menuOnEntry = false;
    QPointer<ItemDirFileIcon> m_menuEntry;
    bool m_menuUp = false;
};
