#pragma once

#include "desktop/DesktopIdSource.h"
#include "desktop/PageChange.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QStringList>

class BaseItemView;
class DesktopItemInfo;
class PageItemInfo;
class PublicDialog;
class QTableWidget;
class QWidget;
class SmoothStackedWidget;
class Toast;
class WelcomeWordView;
namespace DesktopGrid
{
class Layout;
}

// The desktop's pages and the tiles on them: the page stack, each page with its id and name, the
// signed-in teacher's tiles and those of the signed-out desktop, where tiles go on the grid, and
// every page and tile change with its row in the local store. The window owns one and hands it to
// the concerns that place, find or remove tiles; a click, a context-menu request or a change of
// the tile list goes out as a signal.
class DesktopPages final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopPages)
public:
    static constexpr int kDesignWidth = 3840;
    static constexpr int kDesignHeight = 2040;
    // A deleted tile's widget goes on a later turn: the delete may come from its own menu.
    static constexpr int kTileDeleteDelayMs = 10;

    // The page stack fills container; background is what the page thumbnails are drawn on.
    DesktopPages(QWidget *container, QWidget *background, Toast *toast, QObject *parent);
    ~DesktopPages() override;

    SmoothStackedWidget *pageStack() const { return m_pageStack; }
    const QList<QTableWidget *> &pages() const { return m_pages; }
    const QList<BaseItemView *> &userTiles() const { return m_userTiles; }
    const QList<BaseItemView *> &loggedOutTiles() const { return m_loggedOutTiles; }
    const QList<qint64> &pageIds() const { return m_pageIds; }
    const QStringList &pageNames() const { return m_pageNames; }
    // The tile under the last right-button press, or the one the app panel asks to remove.
    BaseItemView *selectedTile() const { return m_selectedTile; }
    void setSelectedTile(BaseItemView *tile) { m_selectedTile = tile; }
    WelcomeWordView *welcomeView() const { return m_welcomeView; }
    PublicDialog *pageDeleteDialog() const { return m_pageDeleteDialog; }
    float xScale() const { return m_xScale; }
    float yScale() const { return m_yScale; }
    int currentPage() const;
    // Pages and tiles follow a new scale (window pixels per design pixel).
    void rescale(float xScale, float yScale);

    // The signed-out desktop: two pages with the fixed tiles.
    void buildSignedOutDesktop();
    // Sign-in: the signed-out tiles leave the pages, every page goes; the teacher's rows follow.
    void takeDownSignedOut();
    void loadPages();
    void addLoadedTile(DesktopItemInfo *row);
    void finishLoading();
    // Sign-out: the teacher's tiles and pages go (their rows stay); the signed-out desktop is back,
    // without Android app tiles once the board is away.
    void restoreSignedOut(bool androidConnected);

    // The grid (x and y in window pixels).
    QPoint dropCellFor(int x, int y, int type) const;
    QList<BaseItemView *> overlappingItems(BaseItemView *tile, const QRect &rect) const;
    bool placeDesktopItem(int x, int y, const QString &name, const QString &path, int type, int position,
                          DesktopItemInfo *info);
    bool addDesktopItemAt(int x, int y, const QString &name, const QString &path, int type, int position);
    // A tile for the record in the first free place, on a new page when none has room.
    bool appendItem(const DesktopItemInfo *d);
    // The app panel's remove: the tile of that kind and path goes.
    bool removeItem(const DesktopItemInfo *d);
    bool deleteSelected();
    // A shortcut the command channel sends; an Android entry the file manager sends.
    void addShortcutItem(const QString &path);
    void addSentItem(DesktopItemInfo *info);

    // Pages.
    QTableWidget *addDesktopPage();
    QList<int> pagesLeftEmpty(const QList<BaseItemView *> &leaving) const;
    void removeEmptyPages();
    bool deletePage(int index);
    bool swapPages(int a, int b);
    void showPage(int position);
    void renamePage(int position, const QString &name);
    // The page manager's delete: asks first, then deletes that page.
    void confirmPageDelete(int position);
    // One entry per page for the page manager: its name, the background and the page pictured.
    QList<PageItemInfo *> pageThumbnails(QObject *parent) const;

    // For the Android app tiles of the signed-out desktop.
    qint64 newId();
    void observeId(qint64 id) { m_idSource.observe(id); }
    void applyTileGeometry(BaseItemView *tile);
    void deleteTileLater(BaseItemView *tile);
    void insertSignedOutTile(int index, BaseItemView *tile);
    BaseItemView *takeSignedOutTile(int index);
    // Takes a signed-in tile out of the list and tells the app panel.
    BaseItemView *takeUserTile(int index);
    void removePagesFrom(int first);

Q_SIGNALS:
    void signalDesktopItemAdded(QList<BaseItemView *> list, int position);
    void signalDesktopItemDeleted(QList<BaseItemView *> list, int position);
    // A click the tile does not handle itself.
    void signalTileClicked(DesktopItemInfo *info);
    void signalContextMenuRequested(QPoint pos);
    // The recommended-apps tile asks for the login page.
    void signalShowLogin();
    // A recommended application (row index of its table) is not installed.
    void signalShowNotInstallDialog(int index);
    void signalCloudDiskTileAdded();
    // A desktop file with a cloud copy was deleted.
    void signalCloudFileDeleted(const QString &fileId);

private:
    BaseItemView *addFixedTile(int row, qint64 now);
    BaseItemView *createTile(DesktopItemInfo *info);
    void insertTile(DesktopItemInfo *record);
    void storePosition(BaseItemView *tile);
    DesktopGrid::Layout gridLayout() const;
    // Applies a worked-out placement: pages added, then each changed tile stored and moved.
    void applyLayout(const DesktopGrid::Layout &layout, const QList<int> &changed);
    // The window's side of a pruning whose store part is written: pages out, tiles moved down.
    void dropPages(const QList<int> &removed, const QList<PageChange::Move> &moves);
    void removePage(int index);
    // Every page widget goes; ids and names are the caller's to keep or drop.
    void removeEveryPage();
    bool hasTile(int type, const QString &path) const;
    void showToast(const char *text);

    QWidget *m_background = nullptr;
    Toast *m_toast = nullptr;
    SmoothStackedWidget *m_pageStack = nullptr;
    QList<QTableWidget *> m_pages;
    QList<QRect> m_pageRects;
    QList<BaseItemView *> m_userTiles;
    QList<BaseItemView *> m_loggedOutTiles;
    QList<qint64> m_pageIds;
    QStringList m_pageNames;
    BaseItemView *m_selectedTile = nullptr;
    WelcomeWordView *m_welcomeView = nullptr;
    PublicDialog *m_pageDeleteDialog = nullptr;
    DesktopIdSource m_idSource;
    float m_xScale = 1.0f;
    float m_yScale = 1.0f;
};
