#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <array>
#include <optional>

class BaseItemView;
class DesktopPages;
class DesktopSync;
class DesktopTransfers;
class MqttBusiness;
class QAction;
class QMenu;
class QMimeData;
class QMouseEvent;
class QWidget;
class Toast;

// The desktop's right-click menu and the clipboard actions behind it: open, copy, paste, paste a
// shortcut, send to the user's desktop folder, uninstall (delete stays the window's own).
class DesktopContextMenu final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopContextMenu)
public:
    enum Item { Open, Copy, Paste, PasteLink, SendTo, Delete, Uninstall, ItemCount };
    using Enabled = std::array<bool, ItemCount>;
    // What the clipboard offers to a press on an empty cell.
    enum class Clipboard { Nothing, AndroidRecord, LocalFiles };

    // Design pixels: the menu is 360 by 500.
    static constexpr int kMenuWidth = 360;
    static constexpr int kMenuHeight = 500;
    static constexpr int kBandTop = 1785;
    static constexpr const char *kOwnCopyName = "Lumora2";

    // The enable table; tileType -1 means no tile under the press. No menu for unknown kinds.
    static std::optional<Enabled> enabledFor(int tileType, Clipboard clipboard);
    static Clipboard clipboardKind(const QMimeData *data);
    // The menu's top-left in design pixels for a press at (px, py), kept on the canvas.
    static QPoint menuDesignPoint(int px, int py);
    // 1 moves, 2 copies, 0 pastes nothing. systemMode is what the clipboard's file marks say
    // (SystemUtils::pasteModeOf); data this window copied is always copied.
    static int pasteMode(const QString &objectName, int systemMode);
    // Where shortcuts go: the user's desktop folder.
    static QString desktopFolder();

    // host is the window the menu pops up over.
    DesktopContextMenu(DesktopPages *pages, DesktopTransfers *transfers, DesktopSync *sync, MqttBusiness *link,
                       Toast *toast, QWidget *host, QObject *parent);
    ~DesktopContextMenu() override;

    void mousePress(QMouseEvent *event);
    void onCustomContextMenuRequested(const QPoint &pos);
    // x and y in window pixels.
    void showContextMenu(int x, int y);
    void styleContextMenu();

    void openAction();
    void copyAction();
    void pasteAction();
    void pasteLinkAction();
    void sendToAction();
    void uninstallAction();

    QMenu *menu() const { return contextMenu; }
    QAction *action(Item item) const { return actions.at(item); }
    QPoint point() const { return menuPoint; }

private:
    void buildMenu();
    bool pasteFile(const QString &path, int mode);

    DesktopPages *m_pages;
    DesktopTransfers *m_transfers;
    DesktopSync *m_sync;
    MqttBusiness *m_link;
    Toast *m_toast;
    QWidget *m_host;
    QMenu *contextMenu = nullptr;
    std::array<QAction *, ItemCount> actions{};
    QPoint menuPoint;
};
