/*
 * Shows the context menu of the entry view and carries out its commands on the window. Menu
 * actions are wired to slots of the window, while the methods here do the work and find the chosen
 * entry through menuEntry. Changes on the Android side go out as commands over the MQTT link, and
 * list and tree are updated at once, without waiting for an answer. showMenu has to set the menu
 * state before the menu runs, because menuEntry and paste read it. A paste is handed to the
 * window's transfer flows.
 */
#include "filemanager/FileCommands.h"

#include "core/AndroidClipboardRecord.h"
#include "core/DesktopItemInfo.h"
#include "core/DirInfo.h"
#include "core/FileUtils.h"
#include "core/LocalPathText.h"
#include "core/PublicUtils.h"
#include "core/SafeName.h"
#include "core/ui/FileIcons.h"
#include "filemanager/FileEntryRules.h"
#include "filemanager/FileManageWindow.h"
#include "filemanager/FileTransferFlows.h"
#include "filemanager/FileTree.h"
#include "filemanager/ItemDirFileIcon.h"
#include "filemanager/QMyListWidget.h"
#include "messaging/MqttBusiness.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QJsonObject>
#include <QMenu>
#include <QMimeData>
#include <QStandardPaths>

namespace {
// Can be null, so every caller here tests the result before sending.
MqttBusiness *link()
{
    return PublicUtils::getInstance()->getMqttBusiness();
}

// The parent owns the menu. The frameless window and the translucent background belong together:
// without them the area outside the rounded border set in applyMenuStyle would show as square
// corners.
QMenu *makeMenu(QWidget *parent)
{
    auto *m = new QMenu(parent);
    m->setWindowFlags(m->windowFlags() | Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    m->setAttribute(Qt::WA_TranslucentBackground);
    return m;
}
} // namespace

// The window is also the QObject parent and deletes this object with itself, which is why w can be
// a plain pointer.
FileCommands::FileCommands(FileManageWindow *window) : QObject(window), w(window) {}

// Runs once, on the first showMenu. The submenus are children of m_menu and are deleted with it.
void FileCommands::createMenus()
{
    m_menu = makeMenu(w);
    m_sortMenu = makeMenu(m_menu);
    m_sendMenu = makeMenu(m_menu);
    // A null slot marks an action that only opens a submenu, so nothing is connected to it.
    auto add = [this](QMenu *menu, const char *text, void (FileManageWindow::*slot)()) {
        QAction *a = menu->addAction(QString::fromUtf8(text));
        if (slot)
            connect(a, &QAction::triggered, w, slot);
        return a;
    };
    actOpen = add(m_menu, "   打开", &FileManageWindow::openAction);
    actRefresh = add(m_menu, "   刷新", &FileManageWindow::refreshAction);
    actNewDir = add(m_menu, "   新建文件夹", &FileManageWindow::newDirAction);
    actCopy = add(m_menu, "   复制", &FileManageWindow::copyAction);
    actCopyToWindows = add(m_menu, "   复制到windows", &FileManageWindow::copyToWindowsAction);
    actPaste = add(m_menu, "   粘贴", &FileManageWindow::pasteAction);
    actSort = add(m_menu, "   排序方式", nullptr);
    actRename = add(m_menu, "   重命名", &FileManageWindow::renameAction);
    actDelete = add(m_menu, "   删除", &FileManageWindow::deleteAction);
    actSendTo = add(m_menu, "   发送到", nullptr);
    add(m_sendMenu, "   禾朗学堂桌面", &FileManageWindow::sendToDesktopAction);
    add(m_sendMenu, "   windows", &FileManageWindow::sendToWindowsAction);
    add(m_sortMenu, "   名称", &FileManageWindow::sortNameAction);
    add(m_sortMenu, "   时间", &FileManageWindow::sortTimeAction);
    add(m_sortMenu, "   文件大小", &FileManageWindow::sortSizeAction);
    actSort->setMenu(m_sortMenu);
    actSendTo->setMenu(m_sendMenu);
}

// Only decides whether the paste action is enabled. pasteSource reads the clipboard again when the
// user pastes and may still find no path, for instance in an unreadable record.
bool FileCommands::clipboardOffersPaste()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data)
        return false;
    return data->hasFormat(QLatin1String(AndroidClipboardRecord::kMimeType))
           || (data->hasText() && data->text().startsWith(QLatin1String("file:///")));
}

// Runs on each showing, so the menu follows the current canvas ratios. Heights, radius and font
// scale with y, side paddings with x: with both at 0.5 the font is 15px and an item has 7px above
// and below, 30px on the right and 10px on the left.
void FileCommands::applyMenuStyle()
{
    const float x = w->m_canvas.xRatio();
    const float y = w->m_canvas.yRatio();
    // int() cuts off fractions, so a y ratio below 1/30 would give a font size of 0; the lower
    // bound of 1 prevents that.
    const QString style =
        QStringLiteral("QMenu{background:white;border:1px solid #eaeaea;border-radius:%1px;padding:%2px 0px;}"
                       "QMenu::item{color:#333333;font-size:%3px;padding:%4px %5px %4px %6px;background:transparent;}"
                       "QMenu::item:disabled{color:#c6c6c6;}"
                       "QMenu::item:enabled:selected,QMenu::item:enabled:pressed{color:white;background:#DE6F6F;}"
                       "QMenu::right-arrow{image:none;}")
            .arg(int(12 * y))
            .arg(int(10 * y))
            .arg(std::max(1, int(30 * y)))
            .arg(int(14 * y))
            .arg(int(60 * x))
            .arg(int(20 * x));
    for (QMenu *m : {m_menu, m_sortMenu, m_sendMenu}) {
        m->setStyleSheet(style);
        // Opacity belongs to a single window and is not passed on to submenus, so each menu gets
        // its own.
        m->setWindowOpacity(0.8);
    }
}

// pos is in the coordinates itemAt expects, while the menu itself opens at the mouse cursor.
void FileCommands::showMenu(const QPoint &pos)
{
    if (!m_menu)
        createMenus();
    QMyListWidget *view = w->listViewIconFile;
    QListWidgetItem *item = view->itemAt(pos);
    m_menuOnEntry = item != nullptr;
    m_menuEntry = view->entryWidget(item);
    // Makes the entry current, so menuEntry still finds it through the view once the menu has
    // closed.
    if (item)
        view->setCurrentItem(item);
    // Entry commands and folder commands exclude each other: a click on empty space gives no item
    // and leaves only refresh, new folder and order. Paste works in both cases and depends on the
    // clipboard alone.
    for (QAction *a : {actOpen, actCopy, actCopyToWindows, actRename, actDelete, actSendTo})
        a->setEnabled(m_menuOnEntry);
    for (QAction *a : {actRefresh, actNewDir, actSort})
        a->setEnabled(!m_menuOnEntry);
    actPaste->setEnabled(clipboardOffersPaste());
    applyMenuStyle();
    m_menuUp = true;
    // exec blocks until the menu closes, and directly connected slots of the chosen action run
    // before it returns. The flag must therefore be up around this call, and the entry may be
    // forgotten only afterwards.
    m_menu->exec(QCursor::pos());
    m_menuUp = false;
    m_menuEntry = nullptr;
}

// If the entry's widget is deleted while the menu is up, the QPointer turns null and that null is
// returned. Falling back to the current entry here could aim a delete or rename at a different
// file.
ItemDirFileIcon *FileCommands::menuEntry() const
{
    if (m_menuUp)
        return m_menuEntry.data();
    QMyListWidget *view = w->listViewIconFile;
    return view->entryWidget(view->currentItem());
}

void FileCommands::open()
{
    ItemDirFileIcon *e = menuEntry();
    if (!e)
        return;
    // A folder opens in this window; a file's path is sent over the link to be opened on the other
    // side.
    if (e->isDir()) {
        w->openDir(e->getFilePath());
    } else if (MqttBusiness *l = link()) {
        l->sendCmd(QStringLiteral("open"), QJsonObject{{QStringLiteral("path"), e->getFilePath()}});
    }
}

void FileCommands::refresh()
{
    if (MqttBusiness *l = link())
        l->sendDirInfoGet(w->m_currentFolder);
}

// Collects the names from the view's rows, skipping rows without info, and leaves the choice to
// FileEntryRules.
QString FileCommands::makeUniqueName(const QString &name, const QString &candidate, int n) const
{
    QStringList taken;
    QMyListWidget *view = w->listViewIconFile;
    for (int i = 0; i < view->count(); ++i)
        if (const DirInfo *e = view->entryInfo(i))
            taken << e->getName();
    return FileEntryRules::makeUniqueName(name, candidate, n, taken);
}

void FileCommands::newDir()
{
    const QString base = QStringLiteral("新建文件夹");
    // Numbering starts at 2: with "新建文件夹" already listed the new one is "新建文件夹 (2)", and with that
    // taken too, "新建文件夹 (3)".
    const QString name = makeUniqueName(base, base, 2);
    const QString folder = w->m_currentFolder;
    const QString fullPath = FileEntryRules::childPath(folder, name);
    if (MqttBusiness *l = link())
        l->sendCmd(QStringLiteral("new"), QJsonObject{{QStringLiteral("type"), QStringLiteral("dir")},
                                                       {QStringLiteral("path"), folder},
                                                       {QStringLiteral("name"), name}});
    // Entry times are in milliseconds; this one is cut to whole seconds.
    const qint64 time = QDateTime::currentSecsSinceEpoch() * 1000;
    DirInfo info(nullptr, name, QStringLiteral("dir"), 0, time, fullPath, QString());
    // The keys must be set before the entry joins the list, as sorting reads them and not the
    // plain name, size and time.
    FileEntryRules::setSortKeys(&info);
    info.setPixmap(FileIcons::getFolderIcon());
    w->addListEntry(&info, w->listViewIconFile->count(), true);
    w->addTreeNode(&info);
}

void FileCommands::copy()
{
    PublicUtils::copyAndroidItem(menuEntry());
}

// Fills at most one of the two paths; both stay empty when the clipboard holds nothing usable, and
// paste then does nothing.
FileCommands::PasteSource FileCommands::pasteSource(const QMimeData *data)
{
    PasteSource src;
    if (!data)
        return src;
    if (data->hasFormat(QLatin1String(AndroidClipboardRecord::kMimeType))) {
        // The private record always names an entry of the Android side.
        const auto record = AndroidClipboardRecord::fromBytes(data->data(QLatin1String(AndroidClipboardRecord::kMimeType)));
        // An unreadable record ends the search as well: the text beside it is not tried.
        if (record)
            src.androidPath = record->path;
        return src;
    }
    if (!data->hasText())
        return src;
    // Only the first line counts, so of several copied files the first is taken. trimmed() also
    // removes the "\r" that a "\r\n" line end leaves behind.
    const QString text = data->text().section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!text.startsWith(QLatin1String("file:///")))
        return src;
    // A path of this PC wins; the text is read as an Android path only when no local one comes
    // out.
    src.localPath = LocalPathText::localPath(text);
    if (src.localPath.isEmpty())
        src.androidPath = LocalPathText::androidPath(text);
    return src;
}

void FileCommands::paste()
{
    ItemDirFileIcon *target = menuEntry();
    const PasteSource src = pasteSource(QApplication::clipboard()->mimeData());
    QString dest = w->m_currentFolder;
    // Pasting on a folder entry goes into that folder. A file entry or empty space keeps the
    // folder shown as the target.
    if (m_menuOnEntry && target && target->isDir())
        dest = target->getFilePath();
    if (!src.localPath.isEmpty())
        w->m_flows->copyWinToAndroid(src.localPath, dest, w->m_currentFolder);
    else if (!src.androidPath.isEmpty())
        w->m_flows->pasteWithinAndroid(src.androidPath, dest, w->m_currentFolder);
}

// Only switches the entry to editing. The command is sent by setNewName, once there is a name.
void FileCommands::rename()
{
    if (ItemDirFileIcon *e = menuEntry())
        e->setRenameMode(true);
}

void FileCommands::setNewName(ItemDirFileIcon *entry, int position, const QString &newName)
{
    QMyListWidget *view = w->listViewIconFile;
    if (!entry)
        entry = view->entryAt(position);
    if (!entry)
        return;
    // Without a link the method stops before touching the view, so no name is shown that was never
    // sent.
    MqttBusiness *l = link();
    if (!l)
        return;
    QStringList taken;
    // The entry's own row is left out of the taken names. Otherwise confirming "a.txt" unchanged
    // would rename it to "a (2).txt".
    const int own = view->rowOfEntry(entry);
    for (int i = 0; i < view->count(); ++i)
        if (const DirInfo *e = view->entryInfo(i); e && i != own)
            taken << e->getName();
    const QString name = FileEntryRules::makeUniqueName(newName, newName, 2, taken);
    // Taken before applyNewName, because the command and the tree node both need the path from
    // before the rename.
    const QString oldPath = entry->getFilePath();
    // The folder that holds the entry: a search hit may lie below the folder shown.
    l->sendCmd(QStringLiteral("rename"), QJsonObject{{QStringLiteral("path"), FileEntryRules::parentFolder(oldPath)},
                                                     {QStringLiteral("oldname"), entry->getFileName()},
                                                     {QStringLiteral("newname"), name}});
    entry->applyNewName(name);
    if (entry->isDir())
        w->m_tree->renameNode(oldPath, entry->getFilePath(), name);
    // The item's text holds the entry's path, so it has to follow the rename.
    if (QListWidgetItem *item = view->item(view->rowOfEntry(entry)))
        item->setText(entry->getFilePath());
}

void FileCommands::remove()
{
    ItemDirFileIcon *e = menuEntry();
    if (!e)
        return;
    // Path and kind are read first, as the entry must not be used after deleteEntry has removed it
    // from the view.
    const QString path = e->getFilePath();
    const bool dir = e->isDir();
    if (MqttBusiness *l = link())
        l->sendCmd(QStringLiteral("delete"), QJsonObject{{QStringLiteral("path"), path}});
    QMyListWidget *view = w->listViewIconFile;
    view->deleteEntry(view->item(view->rowOfEntry(e)));
    if (dir)
        w->m_tree->removeNode(path);
}

// The rows are not reordered here: the order is stored first, then the listing of the folder is
// requested again.
void FileCommands::setSortType(int sortType)
{
    w->m_sortType = sortType;
    if (MqttBusiness *l = link())
        l->sendDirInfoGet(w->m_currentFolder);
}

void FileCommands::sendToDesktop()
{
    ItemDirFileIcon *e = menuEntry();
    if (!e)
        return;
    DesktopItemInfo info;
    info.setPath(e->getFilePath());
    info.setName(e->getFileName());
    // 4 stands for a folder, 3 for a file.
    info.setType(e->isDir() ? 4 : 3);
    info.setX(0);
    info.setY(0);
    info.setWidth(240);
    info.setHeight(255);
    info.setIcon(e->getFilePixmap());
    // info lives on the stack, so receivers may use the pointer only during the emit; a queued
    // connection would get a dangling one.
    Q_EMIT w->signalSendAndroidToLumoraDesktop(&info);
}

void FileCommands::sendToWindows()
{
    ItemDirFileIcon *e = menuEntry();
    if (!e)
        return;
    const QString path = e->getFilePath();
    // The entry's name comes from the Android side: it only names files here through safeName.
    const QString name = safeName(e->getFileName());
    // The desktop folder of the XDG rules, made when this user has none yet.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // mkpath also succeeds when the folder already exists, so this stops only when there is no
    // location or it can't be made.
    if (desktop.isEmpty() || !QDir().mkpath(desktop)) {
        w->showMessage(QStringLiteral("无法创建桌面文件夹 %1").arg(desktop));
        return;
    }
    // "name (n)" keeps the whole entry name, extension included, before the link's own suffix.
    QString link = desktop + QLatin1Char('/') + name + QStringLiteral(".desktop");
    // exists() follows symbolic links and reports a broken one as missing, hence the second test.
    // With "a.txt.desktop" taken the next try is "a.txt (2).desktop". The local name link hides
    // the link() helper from here on.
    for (int n = 2; QFileInfo::exists(link) || QFileInfo(link).isSymLink(); ++n)
        link = desktop + QLatin1Char('/') + name + QStringLiteral(" (%1).desktop").arg(n);
    // The hash of the full path tells entries of the same name in different folders apart. An icon
    // file already there is used again.
    const QString iconPath = FileUtils::shortcutIconFolder() + QLatin1Char('/') + name + QLatin1Char('_') +
                             QString::number(PublicUtils::hashCode(path)) + QStringLiteral(".ico");
    if (!QFileInfo::exists(iconPath))
        PublicUtils::savePixmapIco(e->getFilePixmap(), iconPath);
    // The shortcut starts this program; the prefix tells it whether the path is a folder or a
    // file.
    const QString arguments = (e->isDir() ? QStringLiteral("openadir:") : QStringLiteral("openafile:")) + path;
    if (!createShortcut(QCoreApplication::applicationFilePath(), arguments, iconPath, link))
        w->showMessage(QStringLiteral("无法在桌面文件夹 %1 中创建快捷方式").arg(desktop));
}
