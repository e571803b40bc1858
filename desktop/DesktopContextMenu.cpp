/*
 * Shows the desktop's right-click menu and carries out its entries. Both mouse entry points lead
 * to showContextMenu, which stores the click in menuPoint, selects the tile under it and enables
 * the entries by tile type and clipboard content. The action methods take no arguments and work on
 * that selection and point, so they depend on showContextMenu having run for the click. Clicks
 * arrive in pixels of the host, while tiles and menu limits are in design units; the scales of the
 * pages convert between the two.
 */
#include "desktop/DesktopContextMenu.h"

#include "core/AndroidClipboardRecord.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "core/SafeName.h"
#include "core/ui/Toast.h"
#include "desktop/DesktopDragDrop.h"
#include "desktop/DesktopPages.h"
#include "desktop/DesktopSync.h"
#include "desktop/DesktopTransfers.h"
#include "desktop/SmoothStackedWidget.h"
#include "messaging/MqttBusiness.h"
#include "tiles/BaseItemView.h"
#include "tiles/DesktopItemView.h"
#include "tiles/LumoraEnum.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

namespace
{
const char *const kItemGone = "要复制的项目已不存在";

// Indexed like the handlers in buildMenu and the flags from enabledFor, so the order has to change
// in all of them together.
const char *const kActionTexts[DesktopContextMenu::ItemCount] = {
    "   打开", "   复制", "   粘贴", "   粘贴快捷方式", "   发送到Windows桌面", "   删除", "   卸载",
};

QRect primaryScreenArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

QClipboard *systemClipboard()
{
    // Null when the application object is not a GUI one, as the clipboard needs it; the callers
    // test for that.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

bool moveItem(const QString &from, const QString &to)
{
    if (QDir().rename(from, to))
        return true;
    // Another volume: a copy, then the original goes.
    if (!FileUtils::shellCopy(from, to))
        return false;
    // The source goes only after the copy has reported success, so a failed copy leaves it in
    // place.
    const QFileInfo src(from);
    return src.isDir() ? QDir(from).removeRecursively() : QFile::remove(from);
}

QString pictureFile(const QString &name)
{
    return FileUtils::shortcutIconFolder() + QLatin1Char('/') + safeName(name) + QStringLiteral(".png");
}
} // namespace

// A negative type stands for an empty spot, where only the two paste entries can be enabled. No
// value at all means that no menu is shown, which differs from a menu with every entry disabled.
std::optional<DesktopContextMenu::Enabled> DesktopContextMenu::enabledFor(int tileType, Clipboard clipboard)
{
    Enabled e{};
    if (tileType < 0) {
        const bool paste = clipboard != Clipboard::Nothing;
        e[Paste] = paste;
        e[PasteLink] = paste;
        return e;
    }
    if (!isDesktopItemType(tileType))
        return std::nullopt;
    // The range test rests on the order of the enumerators: a type inserted between Schedule and
    // Clock becomes delete-only.
    if (tileType >= LumoraEnum::Schedule && tileType <= LumoraEnum::Clock) {
        e[Delete] = true;
        return e;
    }
    // The paste entries stay off over a tile, whatever the clipboard holds.
    e[Open] = e[SendTo] = e[Delete] = true;
    e[Copy] = tileType == LumoraEnum::DesktopFile;
    e[Uninstall] = tileType == LumoraEnum::AndroidApp;
    return e;
}

DesktopContextMenu::Clipboard DesktopContextMenu::clipboardKind(const QMimeData *data)
{
    if (!data)
        return Clipboard::Nothing;
    // Tested before the file paths, so data carrying both counts as an Android record, in line
    // with the order in the paste methods.
    if (data->hasFormat(QLatin1String(AndroidClipboardRecord::kMimeType)))
        return Clipboard::AndroidRecord;
    return DesktopDragDrop::localFilePaths(data).isEmpty() ? Clipboard::Nothing : Clipboard::LocalFiles;
}

// Keeps the whole menu inside the design area, one unit short of the right and bottom edges. If
// the area were 1000 wide and the menu 200, a click at 900 would give 1000 - 200 - 1 = 799; a
// negative coordinate becomes 0.
QPoint DesktopContextMenu::menuDesignPoint(int px, int py)
{
    int mx = qMax(0, px);
    if (mx + kMenuWidth >= DesktopPages::kDesignWidth)
        mx = DesktopPages::kDesignWidth - kMenuWidth - 1;
    int my = qMax(0, py);
    if (my + kMenuHeight >= DesktopPages::kDesignHeight)
        my = DesktopPages::kDesignHeight - kMenuHeight - 1;
    return QPoint(mx, my);
}

// Gives 1 for a move, 2 for a copy and 0 for pasting nothing. The mark set by copyAction wins over
// the system's mode. Data with some other object name and no system mode is refused.
int DesktopContextMenu::pasteMode(const QString &objectName, int systemMode)
{
    if (objectName == QLatin1String(kOwnCopyName))
        return 2;
    if (systemMode == 1 || systemMode == 2)
        return systemMode;
    // Plain text naming a file, from a program that marks nothing: a copy.
    return objectName.isEmpty() ? 2 : 0;
}

QString DesktopContextMenu::desktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

DesktopContextMenu::DesktopContextMenu(DesktopPages *pages, DesktopTransfers *transfers, DesktopSync *sync,
                                       MqttBusiness *link, Toast *toast, QWidget *host, QObject *parent)
    : QObject(parent), m_pages(pages), m_transfers(transfers), m_sync(sync), m_link(link), m_toast(toast), m_host(host)
{
}

DesktopContextMenu::~DesktopContextMenu() = default;

void DesktopContextMenu::mousePress(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton || !PublicUtils::getInstance()->isLogin())
        return;
    showContextMenu(event->x(), event->y());
}

void DesktopContextMenu::onCustomContextMenuRequested(const QPoint &pos)
{
    if (PublicUtils::getInstance()->isLogin())
        showContextMenu(pos.x(), pos.y());
}

void DesktopContextMenu::buildMenu()
{
    // Built on first use and kept, so the connections below are made once.
    if (contextMenu)
        return;
    contextMenu = new QMenu(m_host);
    contextMenu->setObjectName(QStringLiteral("contextMenu"));
    contextMenu->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    contextMenu->setAttribute(Qt::WA_TranslucentBackground);
    using Slot = void (DesktopContextMenu::*)();
    // The null slot belongs to the delete entry, which the loop connects to the pages instead.
    const Slot handlers[ItemCount] = {&DesktopContextMenu::openAction,     &DesktopContextMenu::copyAction,
                                      &DesktopContextMenu::pasteAction,    &DesktopContextMenu::pasteLinkAction,
                                      &DesktopContextMenu::sendToAction,   nullptr,
                                      &DesktopContextMenu::uninstallAction};
    for (int i = 0; i < ItemCount; ++i) {
        actions[i] = contextMenu->addAction(QString::fromUtf8(kActionTexts[i]));
        if (handlers[i])
            connect(actions[i], &QAction::triggered, this, handlers[i]);
        else
            connect(actions[i], &QAction::triggered, m_pages, [this] { m_pages->deleteSelected(); });
    }
}

void DesktopContextMenu::showContextMenu(int x, int y)
{
    const float xs = m_pages->xScale();
    const float ys = m_pages->yScale();
    // Clicks at or below kBandTop, in design units, open no menu and leave the selection as it
    // was.
    if (y / ys >= kBandTop)
        return;
    // Kept in pixels, as the paste methods hand it on unconverted.
    menuPoint = QPoint(x, y);
    buildMenu();

    BaseItemView *selected = nullptr;
    // At a scale of 0.5, pixel 300 is design unit 600, comparable with the tile rectangles.
    const int px = int(x / xs);
    const int py = int(y / ys);
    const int page = m_pages->currentPage();
    const QList<BaseItemView *> &tiles = m_pages->userTiles();
    // Runs from the end of the list, so where tiles overlap the later one is taken.
    for (int i = tiles.size() - 1; i >= 0; --i) {
        const DesktopItemInfo *info = tiles.at(i)->getDesktopItemInfo();
        if (!info || info->getPage() != page)
            continue;
        // Both edges count as inside, so a point on the border shared by two tiles matches either.
        if (px >= info->getX() && px <= info->getX() + info->getWidth() && py >= info->getY() &&
            py <= info->getY() + info->getHeight()) {
            selected = tiles.at(i);
            break;
        }
    }
    // Also set to null on an empty spot, so that no action works on the tile of an earlier click.
    m_pages->setSelectedTile(selected);
    const int type = selected ? selected->getDesktopItemInfo()->getType() : -1;
    const QClipboard *clipboard = systemClipboard();
    const auto enabled = enabledFor(type, clipboardKind(clipboard ? clipboard->mimeData() : nullptr));
    if (!enabled)
        return;
    for (int i = 0; i < ItemCount; ++i)
        actions[i]->setEnabled(enabled->at(i));
    // Done at each opening, since the menu is kept while the scales may have changed.
    styleContextMenu();

    const QPoint m = menuDesignPoint(px, py);
    // Back from design units to pixels; the host's position is added because popup takes screen
    // coordinates.
    contextMenu->popup(QPoint(int(m.x() * xs) + m_host->x(), int(m.y() * ys) + m_host->y()));
}

void DesktopContextMenu::styleContextMenu()
{
    if (!contextMenu)
        return;
    // Sizes are design units times the scale, cut to whole pixels: at a ys of 0.5 an item is 28
    // high with a 17 pixel font. Each arg call fills the lowest placeholder left, so the calls
    // must keep the order %1 to %10; %5 is filled in both places at once.
    const float xs = m_pages->xScale();
    const float ys = m_pages->yScale();
    // Widths are minimums: the longest text stays whole at every scale.
    contextMenu->setStyleSheet(
        QStringLiteral("QMenu{min-width: %1px; height: %2px; opacity: 0.8; background-color: #FFFFFF; border: none;"
                       " border-radius: %3px; padding-top: %4px;}"
                       "QMenu::item{padding: %5px %6px %5px 0px; min-width: %7px; height: %8px; font-size: %9px;"
                       " font-weight: 400; color: #333333; background-color: transparent;}"
                       "QMenu::icon{left: %10px;}"
                       "QMenu::right-arrow{image: none;}"
                       "QMenu::item:disabled{color: #c6c6c6; background-color: #FFFFFF;}"
                       "QMenu::item:enabled:selected, QMenu::item:enabled:pressed{color: #FFFFFF;"
                       " background-color: #DE6F6F;}")
            .arg(int(xs * kMenuWidth))
            .arg(int(ys * kMenuHeight))
            .arg(int(ys * 10))
            .arg(int(ys * 16))
            .arg(int(ys * 6))
            // The texts start after three spaces; the longest one keeps a character's room on the right.
            .arg(int(ys * 34))
            .arg(int(xs * kMenuWidth))
            .arg(int(ys * 56))
            .arg(int(ys * 34))
            .arg(int(xs * 270)));
}

void DesktopContextMenu::openAction()
{
    // The cast gives null for no selection and for tiles of another class, and then nothing opens.
    if (auto *view = qobject_cast<DesktopItemView *>(m_pages->selectedTile()))
        view->openItem();
}

void DesktopContextMenu::copyAction()
{
    const BaseItemView *tile = m_pages->selectedTile();
    QClipboard *clipboard = systemClipboard();
    if (!tile || !clipboard || tile->getDesktopItemInfo()->getType() != LumoraEnum::DesktopFile)
        return;
    const QUrl url = QUrl::fromLocalFile(tile->getDesktopItemInfo()->getPath());
    if (!url.isValid() || url.isEmpty())
        return;
    auto *data = new QMimeData;
    data->setUrls({url});
    // File managers paste it too.
    data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded());
    // The name pasteMode looks for. It belongs to this object and not to the data formats, so
    // other programs do not see it.
    data->setObjectName(QLatin1String(kOwnCopyName));
    // The clipboard takes ownership, so data is not deleted here.
    clipboard->setMimeData(data);
}

// Brings the file into a receive folder, adds a tile at menuPoint and asks for the cloud sync, in
// that order. A failure at any step before the sync returns false, and pasteAction goes on with
// the next path.
bool DesktopContextMenu::pasteFile(const QString &path, int mode)
{
    // Asked before the transfer, because after a move nothing is left at path.
    const bool isShortcut = PublicUtils::isShortcut(path);
    const QString name = QFileInfo(path).fileName();
    // The failure branch below removes this folder with all its content, so it must hold nothing
    // but this paste.
    const QString folder = PublicUtils::getReceiveDir();
    if (folder.isEmpty() || name.isEmpty())
        return false;
    const QString target = folder + QLatin1Char('/') + name;
    const bool done = mode == 1 ? moveItem(path, target) : FileUtils::shellCopy(path, target);
    // Signed out meanwhile, or no room on the page: nothing of the paste stays.
    if (!done || !PublicUtils::getInstance()->isLogin() ||
        !m_pages->addDesktopItemAt(menuPoint.x(), menuPoint.y(), name, target, LumoraEnum::DesktopFile, -1)) {
        // Comes before the folder is removed: after a move, the target is the only copy of the
        // user's file.
        if (done && mode == 1)
            moveItem(target, path);
        QDir(folder).removeRecursively();
        return false;
    }
    m_pages->pageStack()->updateDotOrigin();
    // Asked only once the tile exists, so a paste that was undone is never offered to the cloud.
    m_sync->askSyncToCloud(folder, isShortcut);
    return true;
}

void DesktopContextMenu::pasteAction()
{
    QClipboard *clipboard = systemClipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data)
        return;
    // Android entries arrive by a transfer from the Android side, not by a file copy.
    if (data->hasFormat(QLatin1String(AndroidClipboardRecord::kMimeType))) {
        DesktopItemInfo *record = PublicUtils::pasteAndroidItem();
        if (!record)
            return;
        m_transfers->startAndroidTransfer(record->getPath(), menuPoint);
        // The record is the caller's to delete, here and in pasteLinkAction.
        delete record;
        return;
    }
    const int mode = pasteMode(data->objectName(), SystemUtils::pasteModeOf(data));
    if (mode == 0)
        return;
    const QStringList paths = DesktopDragDrop::localFilePaths(data);
    // Every path is checked before the first is pasted, so one missing file stops the whole paste
    // instead of leaving half of it. Clearing the clipboard keeps the outdated list from being
    // offered again.
    for (const QString &path : paths) {
        if (!QFileInfo::exists(path)) {
            if (m_toast)
                m_toast->showMessage(primaryScreenArea(), QString::fromUtf8(kItemGone), 0);
            clipboard->clear();
            return;
        }
    }
    // The paths are independent: one that fails does not stop the rest, and all start from the
    // same menuPoint.
    for (const QString &path : paths)
        pasteFile(path, mode);
}

void DesktopContextMenu::pasteLinkAction()
{
    QClipboard *clipboard = systemClipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data)
        return;
    if (data->hasFormat(QLatin1String(AndroidClipboardRecord::kMimeType))) {
        DesktopItemInfo *record = PublicUtils::pasteAndroidItem();
        if (!record)
            return;
        // Adds a tile of the record's own type that refers to the Android path; unlike
        // pasteAction, no transfer is started.
        m_pages->placeDesktopItem(menuPoint.x(), menuPoint.y(), record->getName(), record->getPath(), record->getType(),
                                  -1, record);
        m_pages->pageStack()->updateDotOrigin();
        delete record;
        return;
    }
    // Nothing is copied: the tile refers to the original path, so it depends on that file staying
    // where it is.
    for (const QString &path : DesktopDragDrop::localFilePaths(data))
        m_pages->addDesktopItemAt(menuPoint.x(), menuPoint.y(), QFileInfo(path).fileName(), path, LumoraEnum::AppLink,
                                  -1);
    m_pages->pageStack()->updateDotOrigin();
}

void DesktopContextMenu::sendToAction()
{
    const BaseItemView *tile = m_pages->selectedTile();
    if (!tile)
        return;
    const DesktopItemInfo *info = tile->getDesktopItemInfo();
    const int type = info->getType();
    const QString folder = desktopFolder();
    // mkpath also succeeds when the folder already exists.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    // The shortcuts start this program with a text that CopyDataCommand::parse understands:
    // "open:5" comes back as Open with kind 5, and "start:" is followed by the app's path.
    const QString program = QCoreApplication::applicationFilePath();
    const QString name = safeName(info->getName());
    auto linkFor = [&folder](const QString &fileName) {
        return PublicUtils::getUniqueFileName(folder + QLatin1Char('/') + fileName, QString(), 2);
    };
    auto iconFor = [info](const QString &iconName) {
        const QString icon = pictureFile(iconName);
        // An icon already saved under this name is reused and not written again.
        if (!QFileInfo::exists(icon))
            info->getIcon().save(icon, "PNG");
        return icon;
    };

    // Types that match none of the three branches leave nothing on the system desktop.
    if (type == LumoraEnum::AndroidApp) {
        createShortcut(program, QStringLiteral("start:") + info->getPath(), iconFor(info->getPath()),
                       linkFor(name + QStringLiteral(".desktop")));
    } else if ((type >= LumoraEnum::CloudDisk && type <= LumoraEnum::FileFastPass) ||
               (type >= LumoraEnum::Whiteboard && type <= LumoraEnum::DocumentCamera)) {
        createShortcut(program, QStringLiteral("open:%1").arg(type), iconFor(info->getName()),
                       linkFor(name + QStringLiteral(".desktop")));
    } else if (type == LumoraEnum::AppLink || type == LumoraEnum::DesktopFile) {
        // A desktop entry is linked as itself, under its own file name, so it keeps working there.
        const QString target = info->getPath();
        const QString linkName = PublicUtils::isShortcut(target) ? safeName(QFileInfo(target).fileName()) : name;
        // Makes a link and not a copy, so it stops working once the target is moved or deleted.
        QFile::link(target, linkFor(linkName));
    }
}

void DesktopContextMenu::uninstallAction()
{
    const BaseItemView *tile = m_pages->selectedTile();
    // Only sends the request to the Android side; the tile is left alone here.
    if (tile && tile->getDesktopItemInfo()->getType() == LumoraEnum::AndroidApp && m_link)
        m_link->sendCmdUninstall(tile->getDesktopItemInfo()->getPath());
}
