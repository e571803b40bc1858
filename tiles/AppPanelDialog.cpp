/*
 * Shows a popup with three pages, installed programs, Android apps and desktop widgets, whose rows
 * ask the desktop to add or remove an entry. For each page there is a list that owns the entries,
 * a filtered list that borrows from it, and a QListWidget whose rows match the filtered list index
 * by index. Each opening through showPanel refills them; the programs come later, from a scanning
 * thread, by a queued signal. Since row widgets are given pointers to entries, a page is emptied
 * before its entries are deleted.
 */
#include "tiles/AppPanelDialog.h"

#include "core/AndroidAppInfo.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "core/ui/FileIcons.h"
#include "tiles/BaseItemView.h"
#include "tiles/ListItemApp.h"
#include "tiles/LumoraEnum.h"

#include <QFileInfo>
#include <QFrame>
#include <QHash>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QMovie>
#include <QPushButton>
#include <QScrollBar>
#include <QScroller>
#include <QTabBar>
#include <QTabWidget>

namespace
{
// Side length of the square panel in design units; the geometry in buildForm and buildPage is
// written in the same units and multiplied by the two scales later.
constexpr int kDesignSize = 1000;
constexpr int kSearchMax = 11;
constexpr int kIconPixels = 140;

// Takes the bar's width in pixels and uses half of it as the radius, which rounds the handle's
// ends: a width of 6 gives a radius of 3. Each placeholder occurs several times, and arg()
// replaces all its occurrences at once.
QString scrollBarStyle(int m)
{
    return QStringLiteral("QScrollBar:vertical{width:%1px;background:transparent;margin:0px;padding:0px;}"
                          "QScrollBar::handle:vertical{width:%1px;background:#666666;border-radius:%2px;"
                          "min-height:20;}"
                          "QScrollBar::handle:vertical:hover{width:%1px;background:#666666;border-radius:%2px;"
                          "min-height:20;}"
                          "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical,"
                          "QScrollBar::add-line:vertical:hover,QScrollBar::sub-line:vertical:hover"
                          "{height:0px;width:0px;}"
                          "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical"
                          "{background:transparent;border-radius:%2px;}")
        .arg(m)
        .arg(m / 2);
}
} // namespace

const QList<AppPanelDialog::CatalogueEntry> &AppPanelDialog::widgetCatalogue()
{
    // Columns are type, name, icon file under :/res/image/, width and height. The table is built
    // on the first call and lives until the program ends, so the returned reference stays valid.
    // Its order is the order of the rows on the widgets page.
    static const QList<CatalogueEntry> table = {
        {LumoraEnum::RecommendApps, "推荐应用", "btn_recommend_app.png", 1440, 1020},
        {LumoraEnum::Weather, "天气", "btn_weather.png", 960, 510},
        {LumoraEnum::Schedule, "课表", "btn_schedule.png", 2400, 1530},
        {LumoraEnum::Calendar, "日历", "btn_calendar.png", 960, 510},
        {LumoraEnum::FamousQuotes, "每日一言", "btn_motto.png", 960, 510},
        {LumoraEnum::Clock, "时钟", "btn_clock.png", 960, 510},
        {LumoraEnum::WelcomeWords, "欢迎语", "btn_welcome_words.png", 3360, 255},
        {LumoraEnum::CloudDisk, "我的云盘", "btn_cloud_resources.png", 240, 255},
        {LumoraEnum::ResourceCenter, "资源中心", "btn_content_center.png", 240, 255},
        {LumoraEnum::AndroidFileManager, "安卓文件", "btn_android_manager.png", 240, 255},
        {LumoraEnum::MyComputer, "我的电脑", "btn_my_computer.png", 240, 255},
        {LumoraEnum::RecycleBin, "回收站", "btn_recycle_bin.png", 240, 255},
        {LumoraEnum::FileFastPass, "文件快传", "btn_fast_filetransfer.png", 240, 255},
        {LumoraEnum::Whiteboard, "禾朗白板", "btn_whiteboard.png", 240, 255},
        {LumoraEnum::ScreenCast, "禾朗传屏", "btn_chuanping.png", 240, 255},
        {LumoraEnum::DocumentCamera, "禾朗展台", "btn_projector.png", 240, 255},
    };
    return table;
}

AppPanelDialog::AppPanelDialog(QWidget *parent) : QDialog(parent)
{
    // Has to come first: tlLoading, which receives the movie below, is created in here.
    buildForm();
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setWindowOpacity(1.0);
    setAttribute(Qt::WA_TranslucentBackground);
    setContentsMargins(0, 0, 0, 0);
    loadingMovie = new QMovie(QStringLiteral(":/res/icon/loading.gif"));
    tlLoading->setMovie(loadingMovie);
    loadingMovie->start();
}

AppPanelDialog::~AppPanelDialog()
{
    // The scan never waits for us, so this wait ends as soon as its file reads do.
    if (appInfosThread) {
        // A QThread must not be destroyed while it runs, hence stop, wait and delete in this
        // order. Scans that stopScan has let go are no longer known here and are not waited for.
        appInfosThread->stop();
        appInfosThread->wait();
        delete appInfosThread;
    }
    for (int tab = 0; tab < 3; ++tab) {
        // Rows go before the entries they were built from. The filtered lists only borrow, so
        // deleting what allOf returns frees each entry once.
        emptyPage(tab);
        qDeleteAll(allOf(tab));
    }
    // The movie was created without a parent, so no widget deletes it.
    delete loadingMovie;
}

// Creates the widgets at their design positions and records those positions once, before any
// scaling has touched them.
void AppPanelDialog::buildForm()
{
    setObjectName(QStringLiteral("AppPanelDialog"));
    resize(kDesignSize, kDesignSize);
    frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setGeometry(0, 0, 1000, 1000);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    // The buttons are 180 wide and start 200 apart, which leaves a gap of 20 between them.
    auto tab = [this](const QString &name, const QString &text, int x) {
        auto *b = new QPushButton(text, frame);
        b->setObjectName(name);
        b->setGeometry(x, 50, 180, 70);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    btnWindows = tab(QStringLiteral("btnWindows"), QStringLiteral("Windows"), 50);
    btnAndroid = tab(QStringLiteral("btnAndroid"), QStringLiteral("Android"), 250);
    btnWidgets = tab(QStringLiteral("btnWidgets"), QStringLiteral("桌面组件"), 450);
    connect(btnWindows, &QPushButton::clicked, this, &AppPanelDialog::on_btnWindows_clicked);
    connect(btnAndroid, &QPushButton::clicked, this, &AppPanelDialog::on_btnAndroid_clicked);
    connect(btnWidgets, &QPushButton::clicked, this, &AppPanelDialog::on_btnWidgets_clicked);
    gbClose = new QGroupBox(frame);
    gbClose->setObjectName(QStringLiteral("gbClose"));
    gbClose->setGeometry(941, 23, 32, 32);
    gbClose->setStyleSheet(QStringLiteral("border-image:none;background:transparent;border:none;"));
    btnClose = new QPushButton(gbClose);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(0, 0, 32, 32);
    btnClose->setFocusPolicy(Qt::NoFocus);
    btnClose->setStyleSheet(
        QStringLiteral("QPushButton{border-image:url(:/res/image/btn_close_apppanel_normal.png);}"
                       "QPushButton:pressed{border-image:url(:/res/image/btn_close_apppanel_pressed.png);}"));
    connect(btnClose, &QPushButton::clicked, this, &AppPanelDialog::on_btnClose_clicked);
    twApps = new QTabWidget(frame);
    twApps->setObjectName(QStringLiteral("twApps"));
    twApps->setGeometry(0, 148, 1000, 852);
    twApps->setStyleSheet(QStringLiteral("QTabWidget::pane{border:none;background:transparent;}"
                                         "QWidget#tab1,QWidget#tab2,QWidget#tab3{background:transparent;}"));
    // Pages are changed through the three buttons and switchTab, which also keeps currentTab in
    // step with the page shown.
    twApps->tabBar()->hide();
    const QStringList suffixes = {QStringLiteral("Windows"), QStringLiteral("Android"), QStringLiteral("Widgets")};
    // The order of adding fixes the tab number used throughout: 0 programs, 1 Android, 2 widgets.
    for (int i = 0; i < 3; ++i)
        twApps->addTab(buildPage(i, suffixes.at(i)), QString());
    connect(searchLines[0], &QLineEdit::textChanged, this, &AppPanelDialog::on_teSearchWindows_textChanged);
    connect(searchLines[1], &QLineEdit::textChanged, this, &AppPanelDialog::on_teSearchAndroid_textChanged);
    connect(searchLines[2], &QLineEdit::textChanged, this, &AppPanelDialog::on_teSearchWidgets_textChanged);

    // designRects is filled from this list and read with the same index, so the two must keep the
    // same order and length. A widget left out of it keeps its design size at any scale.
    scaledWidgets = {frame,          gbClose,         btnClose,       btnWindows,     btnAndroid,
                     btnWidgets,     twApps,          lists[0],       searchBoxes[0], searchIcons[0],
                     searchLines[0], tlLoading,       lists[1],       searchBoxes[1], searchIcons[1],
                     searchLines[1], lists[2],        searchBoxes[2], searchIcons[2], searchLines[2]};
    for (QWidget *w : qAsConst(scaledWidgets))
        designRects.append(w->geometry());
}

// Builds one page and files its list and search widgets under the tab number. The page gets its
// own size from the tab widget, so it is not among the scaled widgets.
QWidget *AppPanelDialog::buildPage(int tab, const QString &suffix)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tab%1").arg(tab + 1));
    auto *list = new QListWidget(page);
    list->setObjectName(QStringLiteral("lw") + suffix);
    list->setGeometry(25, 102, 975, 750);
    list->setStyleSheet(QStringLiteral("QListWidget{background:transparent;border:none;}"));
    list->setFrameShape(QFrame::NoFrame);
    list->setDragEnabled(true);
    list->setDragDropMode(QAbstractItemView::DragOnly);
    list->setViewMode(QListView::IconMode);
    list->setFlow(QListView::LeftToRight);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    list->setSpacing(0);
    list->setMovement(QListView::Static);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFocusPolicy(Qt::NoFocus);
    QScroller::grabGesture(list->viewport(), QScroller::LeftMouseButtonGesture);
    // makeVisibleRows relies on equal sizes as well: it computes which rows are in view from the
    // first row's size.
    list->setUniformItemSizes(true);
    // Scrolling changes the value, while a new layout or size may change only the range; in both
    // cases different rows can come into view.
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, tab] { makeVisibleRows(tab); });
    connect(list->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this, tab] { makeVisibleRows(tab); });
    lists[tab] = list;
    // Only the programs page is filled later by a thread, so only it needs a loading picture.
    if (tab == 0) {
        tlLoading = new QLabel(page);
        tlLoading->setObjectName(QStringLiteral("tlLoading"));
        tlLoading->setGeometry(396, 280, 208, 208);
        tlLoading->setStyleSheet(QStringLiteral("background:transparent;"));
        tlLoading->setContentsMargins(0, 0, 0, 0);
        tlLoading->setAlignment(Qt::AlignCenter);
        tlLoading->hide();
    }
    auto *box = new QGroupBox(page);
    box->setObjectName(QStringLiteral("gbSearch") + suffix);
    box->setGeometry(50, 0, 900, 60);
    auto *icon = new QLabel(box);
    icon->setObjectName(QStringLiteral("tlSearch") + suffix);
    icon->setGeometry(850, 15, 30, 30);
    icon->setStyleSheet(QStringLiteral("border-image:url(:/res/image/search.png);border:none;"));
    auto *line = new QLineEdit(box);
    line->setObjectName(QStringLiteral("teSearch") + suffix);
    line->setGeometry(10, 0, 821, 60);
    line->setMaxLength(kSearchMax);
    line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    line->setPlaceholderText(QStringLiteral("搜索"));
    searchBoxes[tab] = box;
    searchIcons[tab] = icon;
    searchLines[tab] = line;
    return page;
}

// Gives the list that owns a page's entries; a number other than 1 or 2 means the programs.
QList<DesktopItemInfo *> &AppPanelDialog::allOf(int tab)
{
    return tab == 1 ? androidApps : tab == 2 ? widgetItems : windowsApps;
}

// Gives the entries that pass the search, in row order. The pointers belong to the list from allOf
// and must not be deleted through this one.
QList<DesktopItemInfo *> &AppPanelDialog::shownOf(int tab)
{
    return tab == 1 ? androidShown : tab == 2 ? widgetShown : windowsShown;
}

const QList<DesktopItemInfo *> &AppPanelDialog::shownEntries(int tab) const
{
    return tab == 1 ? androidShown : tab == 2 ? widgetShown : windowsShown;
}

QListWidget *AppPanelDialog::pageList(int tab) const
{
    // Out-of-range numbers are clamped to the nearest page: -1 gives page 0 and 5 gives page 2.
    return lists[qBound(0, tab, 2)];
}

QLineEdit *AppPanelDialog::searchLine(int tab) const
{
    return searchLines[qBound(0, tab, 2)];
}

QPushButton *AppPanelDialog::tabButton(int tab) const
{
    return tab == 1 ? btnAndroid : tab == 2 ? btnWidgets : btnWindows;
}

bool AppPanelDialog::isLoading() const
{
    // isHidden() reports the label's own state, so the answer stays right while another tab is in
    // front or the panel is closed.
    return !tlLoading->isHidden();
}

// Places the panel relative to x and y and rescales its widgets. With both scales at 0.5 it
// becomes 500 x 500 and stands 90 right of x and 435 below y. Rows take their size from the scale
// when fillPage runs, so the scale must be set before a page is filled.
void AppPanelDialog::resolutionRatioChanged(int x, int y, float xs, float ys)
{
    xScale = xs;
    yScale = ys;
    setFixedSize(int(xScale * kDesignSize), int(yScale * kDesignSize));
    move(int(xScale * 180 + x), int(yScale * 870 + y));
    for (int i = 0; i < scaledWidgets.size(); ++i) {
        // Starting from the design rectangle each time keeps rounding losses from adding up over
        // repeated changes.
        const QRect &d = designRects.at(i);
        scaledWidgets.at(i)->setGeometry(int(d.x() * xScale), int(d.y() * yScale), int(d.width() * xScale),
                                         int(d.height() * yScale));
    }
    applyScaledStyles();
}

// Radii and the scroll bar follow the horizontal scale, font sizes the vertical one; at 0.5 the
// search text is 12 px high. One-pixel borders are not scaled.
void AppPanelDialog::applyScaledStyles()
{
    frame->setStyleSheet(QStringLiteral("QFrame#frame{border-radius:%1px;border:none;background:#cc000000;"
                                        "border-image:none;}")
                             .arg(int(xScale * 20)));
    updateTabButtons();
    for (int i = 0; i < 3; ++i) {
        searchBoxes[i]->setStyleSheet(
            QStringLiteral("QGroupBox{border-image:none;background:#00000000;border:1px solid #FFFFFF;"
                           "border-radius:%1px;}")
                .arg(int(xScale * 10)));
        searchLines[i]->setStyleSheet(QStringLiteral("border-image:none;border:none;background:#00000000;"
                                                     "font-weight:400;color:#ffffff;font-size:%1px;")
                                          .arg(int(yScale * 24)));
        lists[i]->setSpacing(0);
        lists[i]->verticalScrollBar()->setStyleSheet(scrollBarStyle(int(xScale * 6)));
    }
    // Reads the label's size, so the geometry must have been scaled before this.
    loadingMovie->setScaledSize(tlLoading->size());
}

void AppPanelDialog::updateTabButtons()
{
    const int r = int(xScale * 10);
    const int f = int(yScale * 30);
    const QString common = QStringLiteral("border-radius:%1px;border-image:none;font-weight:400;color:#FFFFFF;"
                                          "font-size:%2px;")
                               .arg(r)
                               .arg(f);
    const QString selected = common + QStringLiteral("border:none;background:#F07E7E;");
    const QString unselected = common + QStringLiteral("border:1px solid #F07E7E;background:#00000000;");
    for (int tab = 0; tab < 3; ++tab)
        tabButton(tab)->setStyleSheet(tab == currentTab ? selected : unselected);
}

// Does nothing for the tab already in front, not even moving the focus. currentTab is set before
// updateTabButtons, which reads it to colour the buttons.
void AppPanelDialog::switchTab(int tab)
{
    if (tab == currentTab)
        return;
    twApps->setCurrentIndex(tab);
    currentTab = tab;
    makeVisibleRows(tab);
    updateTabButtons();
    activateWindow();
    searchLine(tab)->setFocus(Qt::OtherFocusReason);
}

// An entry counts as present when both type and path match, so the same path under another type
// does not. Null tiles and tiles without an item are passed over.
bool AppPanelDialog::isOnDesktop(int type, const QString &path) const
{
    for (const BaseItemView *tile : desktopItems) {
        const DesktopItemInfo *info = tile ? tile->getDesktopItemInfo() : nullptr;
        if (info && info->getType() == type && info->getPath() == path)
            return true;
    }
    return false;
}

void AppPanelDialog::emptyPage(int tab)
{
    QListWidget *list = lists[tab];
    list->setUpdatesEnabled(false);
    // Going from the last row to the first keeps the remaining indexes valid. takeItem hands the
    // item over to the caller, so it has to be deleted here.
    for (int row = list->count() - 1; row >= 0; --row) {
        QListWidgetItem *item = list->item(row);
        delete list->itemWidget(item);
        delete list->takeItem(row);
    }
    list->setUpdatesEnabled(true);
}

// Adds one light item per shown entry, with just a size; the costly row widgets are left to
// makeVisibleRows.
void AppPanelDialog::fillPage(int tab)
{
    QListWidget *list = lists[tab];
    const QList<DesktopItemInfo *> &shown = shownOf(tab);
    const QSize hint(int(xScale * ListItemApp::kDesignWidth), int(yScale * ListItemApp::kDesignHeight));
    list->setUpdatesEnabled(false);
    for (int i = 0; i < shown.size(); ++i) {
        auto *item = new QListWidgetItem(list);
        item->setSizeHint(hint);
        item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
    }
    list->setUpdatesEnabled(true);
    list->setCurrentRow(0);
    makeVisibleRows(tab);
}

void AppPanelDialog::makeVisibleRows(int tab)
{
    // Rows are made as they come into view (and one screen ahead): a board with thousands of
    // programs opens its panel as fast as one with a few.
    QListWidget *list = lists[tab];
    const QList<DesktopItemInfo *> &shown = shownOf(tab);
    // The scroll bar can signal while a page is being emptied or filled, when rows and entries do
    // not match yet. Passing this check also guarantees that item 0 exists.
    if (list->count() != shown.size() || shown.isEmpty())
        return;
    // Rows are a fixed size without gaps, so the rows in view follow from the scroll position;
    // the list's own layout may not have run yet.
    const QSize hint = list->item(0)->sizeHint();
    // The minimums of 1 here and below prevent a division by zero when a scale is so small that
    // the row size becomes 0.
    const int width = list->viewport()->width() > 0 ? list->viewport()->width() : list->width();
    const int height = qMax(list->height(), hint.height());
    const int perLine = qMax(1, width / qMax(1, hint.width()));
    const int lineHeight = qMax(1, hint.height());
    const int top = list->verticalScrollBar()->value();
    const int firstLine = qMax(0, (top - height) / lineHeight);
    const int lastLine = (top + 2 * height) / lineHeight + 1;
    const int last = qMin(list->count(), (lastLine + 1) * perLine);
    for (int i = firstLine * perLine; i < last; ++i) {
        QListWidgetItem *item = list->item(i);
        // A row made earlier stays until the page is emptied, so scrolling back creates nothing
        // twice.
        if (list->itemWidget(item))
            continue;
        DesktopItemInfo *entry = shown.at(i);
        // Whether the entry is on the desktop is looked up at this moment, so a row made late
        // starts from the current desktopItems.
        auto *row = new ListItemApp(list, entry, isOnDesktop(entry->getType(), entry->getPath()), i);
        list->setItemWidget(item, row);
        connect(row, &ListItemApp::signalListItemAdded, this, &AppPanelDialog::onListItemAdded);
        connect(row, &ListItemApp::signalListItemDeleted, this, &AppPanelDialog::onListItemDeleted);
    }
}

void AppPanelDialog::filterPage(int tab, const QString &text)
{
    if (!isVisible())
        return;
    rebuildPage(tab, text);
}

// Applies a search by rebuilding the rows from the entries already loaded; nothing is read again.
// matchingRows answers with positions in names, which is filled in the order of all, so a position
// fits both.
void AppPanelDialog::rebuildPage(int tab, const QString &text)
{
    emptyPage(tab);
    const QList<DesktopItemInfo *> &all = allOf(tab);
    QStringList names;
    names.reserve(all.size());
    for (const DesktopItemInfo *e : all)
        names << e->getName();
    QList<DesktopItemInfo *> &shown = shownOf(tab);
    shown.clear();
    for (int row : AppScanRules::matchingRows(names, text))
        shown.append(all.at(row));
    fillPage(tab);
}

void AppPanelDialog::loadWidgetList()
{
    emptyPage(2);
    for (int i = widgetItems.size() - 1; i >= 0; --i)
        delete widgetItems.at(i);
    widgetItems.clear();
    widgetShown.clear();
    for (const CatalogueEntry &c : widgetCatalogue()) {
        auto *e = new DesktopItemInfo;
        e->setIcon(QPixmap(QStringLiteral(":/res/image/") + QLatin1String(c.icon)));
        e->setName(QString::fromUtf8(c.name));
        // The name doubles as the path, and isOnDesktop compares paths: a widget renamed in the
        // table no longer matches a tile that carries the old name.
        e->setPath(e->getName());
        e->setType(c.type);
        e->setWidth(c.width);
        e->setHeight(c.height);
        widgetItems.append(e);
    }
    widgetShown = widgetItems;
    fillPage(2);
}

// Lets go of the current scan without blocking the interface. The member is cleared first, which
// by itself makes onGetAppInfos refuse a late result.
void AppPanelDialog::stopScan()
{
    if (!appInfosThread)
        return;
    // The scan hands over by a queued signal and never waits for this thread: no wait is needed
    // here, and a result that is still queued carries an old generation and is dropped.
    GetAppInfosThread *t = appInfosThread;
    appInfosThread = nullptr;
    t->stop();
    disconnect(t, nullptr, this, nullptr);
    if (t->isFinished())
        delete t;
    else
        connect(t, &QThread::finished, t, &QObject::deleteLater);
}

void AppPanelDialog::showPanel(const QList<BaseItemView *> &items, int x, int y, float xs, float ys)
{
    // The desktop's tiles and the scale are stored first, because the rows filled further down
    // depend on both.
    desktopItems = items;
    resolutionRatioChanged(x, y, xs, ys);
    switchTab(0);

    // Until the scan reports back, the loading picture stands in for the list and the search line
    // is locked; onGetAppInfos reverses the three steps.
    lists[0]->hide();
    tlLoading->show();
    searchLines[0]->setEnabled(false);
    emptyPage(0);
    for (int i = windowsApps.size() - 1; i >= 0; --i)
        delete windowsApps.at(i);
    windowsApps.clear();
    windowsShown.clear();

    stopScan();
    // The new number goes with the thread and comes back with its result, which tells this scan
    // from earlier ones.
    appInfosThread = new GetAppInfosThread(++generation, scanFolders);
    // Connected before the start, so that no result is missed. The queued connection runs the slot
    // in the panel's thread, where widgets may be touched.
    connect(appInfosThread, &GetAppInfosThread::signalGetAppInfos, this, &AppPanelDialog::onGetAppInfos,
            Qt::QueuedConnection);
    appInfosThread->start(QThread::InheritPriority);

    emptyPage(1);
    for (int i = androidApps.size() - 1; i >= 0; --i)
        delete androidApps.at(i);
    androidApps.clear();
    for (const AndroidAppInfo *app : PublicUtils::getInstance()->getAndroidApps()) {
        if (!app)
            continue;
        auto *e = new DesktopItemInfo;
        e->setIcon(app->getIcon());
        e->setName(app->getAppName());
        e->setPath(app->getPackageName());
        e->setWidth(240);
        e->setHeight(255);
        e->setType(LumoraEnum::AndroidApp);
        androidApps.append(e);
    }
    androidShown = androidApps;
    fillPage(1);
    loadWidgetList();
    show();
}

// The icon name is tried first; when it yields no picture, the icon of the program file is used.
QPixmap AppPanelDialog::programIcon(const AppScanRules::ScannedApp &app)
{
    const QPixmap pixmap = FileIcons::entryIcon(app.iconName, kIconPixels);
    return pixmap.isNull() ? FileIcons::getFileIcon(app.program) : pixmap;
}

void AppPanelDialog::onGetAppInfos(quint64 scan, AppScanResult result)
{
    // A result of a scan that was replaced or closed meanwhile.
    if (scan != generation || !appInfosThread || !result)
        return;
    // Many entries share an icon; each picture is looked up once.
    QHash<QString, QPixmap> icons;
    for (const AppScanRules::ScannedApp &app : *result) {
        auto *e = new DesktopItemInfo;
        // The line break keeps pairs apart that would otherwise run together, such as "ab" with
        // "c" and "a" with "bc".
        const QString key = app.iconName + QLatin1Char('\n') + app.program;
        auto cached = icons.find(key);
        if (cached == icons.end())
            cached = icons.insert(key, programIcon(app));
        e->setIcon(*cached);
        e->setName(app.name);
        e->setPath(app.path);
        e->setType(LumoraEnum::AppLink);
        e->setWidth(240);
        e->setHeight(255);
        windowsApps.append(e);
    }
    tlLoading->hide();
    lists[0]->show();
    searchLines[0]->setEnabled(true);
    // Builds the filtered list and the rows from the entries just added, using whatever the search
    // line holds.
    rebuildPage(0, searchLines[0]->text());
    activateWindow();
    // Someone who has moved to another tab meanwhile keeps the focus there.
    if (currentTab == 0)
        searchLines[0]->setFocus(Qt::OtherFocusReason);
    Q_EMIT signalProgramsShown();
}

// Clears the searches, hides the panel and drops a running scan. The entries stay in memory until
// the next showPanel replaces them or the panel is destroyed.
void AppPanelDialog::closePanel()
{
    // A press outside has already hidden the popup: the pages are reset directly.
    for (int tab = 0; tab < 3; ++tab) {
        // Without the blocker, clearing the line while the panel is still visible would rebuild
        // the page through filterPage and then once more below.
        const QSignalBlocker block(searchLines[tab]);
        if (searchLines[tab]->text().isEmpty())
            continue;
        searchLines[tab]->clear();
        rebuildPage(tab, QString());
    }
    hide();
    stopScan();
}

void AppPanelDialog::on_btnClose_clicked()
{
    closePanel();
}

void AppPanelDialog::mousePressEvent(QMouseEvent *event)
{
    // Keeps Qt from passing the press that closes the popup on to the widget underneath.
    setAttribute(Qt::WA_NoMouseReplay);
    const bool outside = !geometry().contains(event->globalPos());
    QDialog::mousePressEvent(event);
    if (outside)
        closePanel();
}

// The position is a row of the tab in front; a negative one updates the stored tiles and nothing
// else. If that row has no widget yet there is nothing to mark, and makeVisibleRows will find the
// entry in the new list when it creates one.
void AppPanelDialog::onDesktopItemAdded(QList<BaseItemView *> list, int position)
{
    desktopItems = list;
    if (position < 0)
        return;
    QListWidget *lw = lists[qBound(0, currentTab, 2)];
    if (position >= lw->count())
        return;
    if (auto *row = qobject_cast<ListItemApp *>(lw->itemWidget(lw->item(position))))
        row->setAdded(true);
}

void AppPanelDialog::onDesktopItemDeleted(QList<BaseItemView *> list, int)
{
    // Rows already made are not touched here; the new list counts for those made from now on.
    desktopItems = list;
}

bool AppPanelDialog::onListItemAdded(DesktopItemInfo *desktopItemInfo)
{
    // The signal returns what the connected slot returns, which works only with a direct
    // connection; with no slot connected the result is false.
    return Q_EMIT signalAppPanelItemAdded(desktopItemInfo);
}

bool AppPanelDialog::onListItemDeleted(DesktopItemInfo *desktopItemInfo)
{
    return Q_EMIT signalAppPanelItemDeleted(desktopItemInfo);
}
