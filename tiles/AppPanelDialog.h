#pragma once

#include "tiles/GetAppInfosThread.h"

#include <QDialog>
#include <QList>
#include <QRect>
#include <QStringList>

class BaseItemView;
class DesktopItemInfo;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMovie;
class QPushButton;
class QTabWidget;

// The popup of the apps button: installed programs, the Android side's apps and the desktop's
// widgets, each page with a search line. It never changes the desktop itself: it asks through
// the bool signals and follows the desktop's tile list.
class AppPanelDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppPanelDialog)

public:
    struct CatalogueEntry {
        int type;
        const char *name;
        const char *icon;
        int width;
        int height;
    };
    static const QList<CatalogueEntry> &widgetCatalogue();

    explicit AppPanelDialog(QWidget *parent = nullptr);
    ~AppPanelDialog() override;

    void showPanel(const QList<BaseItemView *> &desktopItems, int x, int y, float xScale, float yScale);
    // Where the scan looks; empty means the XDG application folders.
    void setScanFolders(const QStringList &folders) { scanFolders = folders; }

    int currentPage() const { return currentTab; }
    bool isLoading() const;
    QListWidget *pageList(int tab) const;
    QLineEdit *searchLine(int tab) const;
    QPushButton *tabButton(int tab) const;
    QPushButton *closeButton() const { return btnClose; }
    const QList<DesktopItemInfo *> &shownEntries(int tab) const;
    GetAppInfosThread *scanThread() const { return appInfosThread; }
    quint64 scanGeneration() const { return generation; }
    // The picture of a scanned program: its Icon key through the icon theme (or as a file),
    // else the program file's own icon.
    static QPixmap programIcon(const AppScanRules::ScannedApp &app);

Q_SIGNALS:
    bool signalAppPanelItemAdded(DesktopItemInfo *desktopItemInfo);
    bool signalAppPanelItemDeleted(DesktopItemInfo *desktopItemInfo);
    // A scan's result has filled the programs page.
    void signalProgramsShown();

public Q_SLOTS:
    void resolutionRatioChanged(int x, int y, float xScale, float yScale);
    void onGetAppInfos(quint64 scan, AppScanResult result);
    void on_btnClose_clicked();
    void on_btnWindows_clicked() { switchTab(0); }
    void on_btnAndroid_clicked() { switchTab(1); }
    void on_btnWidgets_clicked() { switchTab(2); }
    void on_teSearchWindows_textChanged(const QString &text) { filterPage(0, text); }
    void on_teSearchAndroid_textChanged(const QString &text) { filterPage(1, text); }
    void on_teSearchWidgets_textChanged(const QString &text) { filterPage(2, text); }
    void onDesktopItemAdded(QList<BaseItemView *> list, int position);
    void onDesktopItemDeleted(QList<BaseItemView *> list, int position);
    bool onListItemAdded(DesktopItemInfo *desktopItemInfo);
    bool onListItemDeleted(DesktopItemInfo *desktopItemInfo);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void buildForm();
    QWidget *buildPage(int tab, const QString &suffix);
    bool isOnDesktop(int type, const QString &path) const;
    void switchTab(int tab);
    void updateTabButtons();
    void applyScaledStyles();
    void emptyPage(int tab);
    void fillPage(int tab);
    void makeVisibleRows(int tab);
    void filterPage(int tab, const QString &text);
    void rebuildPage(int tab, const QString &text);
    void loadWidgetList();
    void stopScan();
    void closePanel();
    QList<DesktopItemInfo *> &allOf(int tab);
    QList<DesktopItemInfo *> &shownOf(int tab);

    QList<QWidget *> scaledWidgets;
    QList<QRect> designRects;
    float xScale = 1.0f;
    float yScale = 1.0f;
    int currentTab = 0;
    QMovie *loadingMovie = nullptr;
    QList<DesktopItemInfo *> windowsApps, windowsShown;
    QList<DesktopItemInfo *> androidApps, androidShown;
    QList<DesktopItemInfo *> widgetItems, widgetShown;
    QList<BaseItemView *> desktopItems;
    GetAppInfosThread *appInfosThread = nullptr;
    quint64 generation = 0;
    QStringList scanFolders;

    QFrame *frame = nullptr;
    QPushButton *btnWindows = nullptr;
    QPushButton *btnAndroid = nullptr;
    QPushButton *btnWidgets = nullptr;
    QGroupBox *gbClose = nullptr;
    QPushButton *btnClose = nullptr;
    QTabWidget *twApps = nullptr;
    QLabel *tlLoading = nullptr;
    QListWidget *lists[3] = {};
    QGroupBox *searchBoxes[3] = {};
    QLabel *searchIcons[3] = {};
    QLineEdit *searchLines[3] = {};
};
