/*
 * Browses a phone's files in a folder tree beside a tile or row view. Requests go out over the
 * broker link and the answers come back later as signals, so m_mode, m_currentFolder and
 * m_searchName hold the wanted view in the meantime; they are set before a request is sent, and a
 * folder listing fills the view only if its path matches. A new view first pushes the old state to
 * the history, while restoreView sets the state without pushing. Refilling the view disconnects
 * its signals, deletes the old entries and appends copies of the new ones. Menu commands are
 * passed to FileCommands and transfers to FileTransferFlows.
 */
#include "filemanager/FileManageWindow.h"

#include "core/AppSettings.h"
#include "core/DirInfo.h"
#include "core/PublicUtils.h"
#include "core/ui/LoadingDialog.h"
#include "core/ui/Toast.h"
#include "filemanager/FileCommands.h"
#include "filemanager/FileEntryRules.h"
#include "filemanager/FileTransferFlows.h"
#include "filemanager/FileTree.h"
#include "filemanager/ItemDirFileIcon.h"
#include "filemanager/QMyListWidget.h"
#include "filemanager/SortListWidgetItem.h"
#include "messaging/MqttBusiness.h"

#include <QCloseEvent>
#include <QGraphicsDropShadowEffect>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QScroller>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString kShow = QStringLiteral("show");
const QString kSearch = QStringLiteral("search");
const char kSettingsGroup[] = "fileBowers";
const char kListTypeKey[] = "listType";

MqttBusiness *link()
{
    // Looked up for each use and possibly null, so every caller tests it before sending.
    return PublicUtils::getInstance()->getMqttBusiness();
}

QList<DirInfo *> rawList(const QList<QSharedPointer<DirInfo>> &list)
{
    // The pointers are borrowed from the shared ones and hold only as long as the source list
    // does. Null entries are dropped, so the result may be shorter.
    QList<DirInfo *> out;
    out.reserve(list.size());
    for (const auto &p : list)
        if (p)
            out << p.data();
    return out;
}

void kineticScrolling(QAbstractItemView *view)
{
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scrolling by pixel lets the content follow the finger; by item it would jump a whole entry
    // at a time.
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A drag with the left button scrolls, which stands in for the hidden scroll bars.
    QScroller::grabGesture(view->viewport(), QScroller::LeftMouseButtonGesture);
}
} // namespace

FileManageWindow::FileManageWindow(QWidget *parent) : QMainWindow(parent)
{
    setupUi();
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint);
    setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_TranslucentBackground);

    // The start folder has to be set before the root nodes are built and the current one is
    // selected below.
    m_currentFolder = FileEntryRules::kRootPath;
    m_rootNames.insert(FileEntryRules::kRootPath, FileEntryRules::kRootName);
    m_commands = new FileCommands(this);
    m_flows = new FileTransferFlows(this);

    // With no stored value the view starts as tiles, type 0.
    AppSettings::readIniValue(QString::fromLatin1(kSettingsGroup), QString::fromLatin1(kListTypeKey), m_listType);
    if (m_listType.isEmpty())
        m_listType = QStringLiteral("0");
    // Runs before the canvas has its ratios, so the entry size set here is provisional;
    // onResolutionRatioChanged below ends in applyListStyle, which sets it again.
    applyListType();

    edtSearch->setPlaceholderText(QStringLiteral("搜索"));
    // Width gained or lost is shared 30 to 70 between the tree and the entries.
    splitterView->setStretchFactor(0, 30);
    splitterView->setStretchFactor(1, 70);
    splitterView->setAutoFillBackground(true);
    kineticScrolling(listViewIconFile);
    listViewIconFile->setSelectionMode(QAbstractItemView::SingleSelection);
    connectEntryView(true);

    kineticScrolling(treeFileList);
    treeFileList->setColumnCount(1);
    treeFileList->setHeaderHidden(true);
    connect(treeFileList, &QTreeWidget::itemClicked, this, &FileManageWindow::onTreeItemClicked);
    // Each root is added and its listing requested straight away, without being opened as the
    // current folder.
    for (auto it = m_rootNames.cbegin(); it != m_rootNames.cend(); ++it)
        addRootNode(it.key(), it.value());
    selectCurrentTreeNode();

    updateHistoryButtons();
    // These are the widgets placed by fixed design geometry. Those inside a layout, such as gbTool
    // or the path label, are left out because the layout places them; edtSearch and btnSearch are
    // listed because gbSearch has no layout.
    m_canvas.setChildren({gbBackground, gbPage, tlTittle, lbLineH, gbBtnTop, btnMinFile, btnMaxFile, btnCloseFile,
                          splitterView, edtSearch, btnSearch, btnShowIconType, btnShowListType});
    // With this policy Qt emits customContextMenuRequested, which connectEntryView has tied to the
    // menu.
    listViewIconFile->setContextMenuPolicy(Qt::CustomContextMenu);

    onResolutionRatioChanged();
    CanvasScaler::connectScreenResized(this, [this] { onResolutionRatioChanged(); });

    // The link has to exist by now for its answers to reach this window, as the answer signals are
    // connected only here.
    if (MqttBusiness *l = link()) {
        connect(l, &MqttBusiness::signalAndoidDirInfos, this, &FileManageWindow::onAndoidDirInfos);
        connect(l, &MqttBusiness::signalPasteAndoidDirInfos, this, &FileManageWindow::onAndoidPaste);
        connect(l, &MqttBusiness::signalSearchDirInfos, this, &FileManageWindow::onAndoidSearch);
    }
}

FileManageWindow::~FileManageWindow()
{
    // The view's signals are cut first, so that its entries going away cannot call slots of a
    // window that is being destroyed.
    connectEntryView(false);
    delete m_loadingDialog;
}

void FileManageWindow::setupUi()
{
    setObjectName(QStringLiteral("FileManageWindow"));
    setWindowTitle(QStringLiteral("安卓文件"));
    setWindowIcon(QIcon(QStringLiteral(":/res/icon/app.png")));
    resize(DesignSize);
    auto *central = new QWidget(this);
    setCentralWidget(central);
    auto box = [](QWidget *parent, const char *name) {
        auto *g = new QGroupBox(parent);
        g->setObjectName(QLatin1String(name));
        g->setFlat(true);
        return g;
    };
    auto button = [](QWidget *parent, const char *name, const QString &text) {
        auto *b = new QPushButton(text, parent);
        b->setObjectName(QLatin1String(name));
        // A click on a button leaves the keyboard focus where it was, for instance in the search
        // field.
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    gbBackground = box(central, "gbBackground");
    gbBackground->setGeometry(0, 0, 2020, 1420);
    gbPage = box(gbBackground, "gbPage");
    // Leaves 10 design pixels on each side of the 2020 x 1420 background (10 + 2000 + 10 and 10 +
    // 1400 + 10), where the page's shadow can show.
    gbPage->setGeometry(10, 10, 2000, 1400);
    tlTittle = new QLabel(QStringLiteral("安卓文件"), gbPage);
    tlTittle->setObjectName(QStringLiteral("tlTittle"));
    tlTittle->setGeometry(40, 35, 191, 61);
    lbLineH = new QFrame(gbPage);
    lbLineH->setObjectName(QStringLiteral("lbLineH"));
    lbLineH->setFrameShape(QFrame::HLine);
    lbLineH->setGeometry(0, 117, 2000, 2);
    gbBtnTop = box(gbPage, "gbBtnTop");
    // Flush with the page's right edge: 1784 + 216 = 2000. on_btnMaxFile_clicked keeps it there
    // when the page changes width.
    gbBtnTop->setGeometry(1784, 0, 216, 117);
    btnMinFile = button(gbBtnTop, "btnMinFile", QString());
    btnMinFile->setGeometry(0, 18, 57, 57);
    btnMaxFile = button(gbBtnTop, "btnMaxFile", QString());
    btnMaxFile->setGeometry(67, 18, 57, 57);
    btnCloseFile = button(gbBtnTop, "btnCloseFile", QString());
    btnCloseFile->setGeometry(141, 18, 57, 57);

    splitterView = new QSplitter(Qt::Horizontal, gbPage);
    splitterView->setObjectName(QStringLiteral("splitterView"));
    // Starts right under the line, which begins at 117 and is 2 high: 117 + 2 = 119.
    splitterView->setGeometry(0, 119, 2000, 1283);
    treeFileList = new QTreeWidget(splitterView);
    treeFileList->setObjectName(QStringLiteral("treeFileList"));
    treeFileList->setMinimumWidth(200);
    gbRightView = box(splitterView, "gbRightView");
    auto *right = new QVBoxLayout(gbRightView);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    gbTool = box(gbRightView, "gbTool");
    auto *tool = new QHBoxLayout(gbTool);
    tool->setSpacing(26);
    tool->setContentsMargins(18, 0, 18, 0);
    btnPreStep = button(gbTool, "btnPreStep", QStringLiteral("‹"));
    btnNextStep = button(gbTool, "btnNextStep", QStringLiteral("›"));
    tvPathTittle = new QLabel(gbTool);
    tvPathTittle->setObjectName(QStringLiteral("tvPathTittle"));
    // Folder names come from the phone. As plain text, a name that looks like markup is shown as
    // it is written.
    tvPathTittle->setTextFormat(Qt::PlainText);
    gbSearch = box(gbTool, "gbSearch");
    edtSearch = new QLineEdit(gbSearch);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setGeometry(20, 0, 291, 56);
    btnSearch = button(gbSearch, "btnSearch", QString());
    btnSearch->setGeometry(330, 10, 34, 34);
    tool->addWidget(btnPreStep);
    tool->addWidget(btnNextStep);
    // The stretch gives the path label whatever width the buttons and the search box leave over.
    tool->addWidget(tvPathTittle, 1);
    tool->addWidget(gbSearch);
    right->addWidget(gbTool);
    gbListPage = box(gbRightView, "gbListPage");
    auto *listLayout = new QVBoxLayout(gbListPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listViewIconFile = new QMyListWidget(gbListPage);
    listViewIconFile->setObjectName(QStringLiteral("listViewIconFile"));
    // Entries flow anew when the view changes width, and the static movement below keeps the user
    // from dragging them to other places.
    listViewIconFile->setResizeMode(QListView::Adjust);
    listViewIconFile->setMovement(QListView::Static);
    // Lets the view take one entry's size for all instead of measuring each, which matters in long
    // folders.
    listViewIconFile->setUniformItemSizes(true);
    listViewIconFile->setFrameShape(QFrame::NoFrame);
    treeFileList->setFrameShape(QFrame::NoFrame);
    listLayout->addWidget(listViewIconFile);
    right->addWidget(gbListPage, 1);
    // Both already have the splitter as their parent; adding them again fixes the order, tree at
    // index 0 and entries at index 1, which the constructor's stretch factors rely on.
    splitterView->addWidget(treeFileList);
    splitterView->addWidget(gbRightView);

    btnShowIconType = button(gbPage, "btnShowIconType", QStringLiteral("▦"));
    btnShowIconType->setGeometry(100, 1312, 60, 60);
    btnShowListType = button(gbPage, "btnShowListType", QStringLiteral("☰"));
    btnShowListType->setGeometry(240, 1312, 60, 60);
    // The two view buttons lie over the lower left of the splitter, so they have to stay above it
    // to be seen and clicked.
    btnShowIconType->raise();
    btnShowListType->raise();

    // Connected by hand although the names fit Qt's automatic pattern. Calling connectSlotsByName
    // as well would run these click slots twice for each click, and a second call of the maximise
    // slot would undo the first.
    connect(btnMinFile, &QPushButton::clicked, this, &FileManageWindow::on_btnMinFile_clicked);
    connect(btnMaxFile, &QPushButton::clicked, this, &FileManageWindow::on_btnMaxFile_clicked);
    connect(btnCloseFile, &QPushButton::clicked, this, &FileManageWindow::on_btnCloseFile_clicked);
    connect(btnPreStep, &QPushButton::clicked, this, &FileManageWindow::on_btnPreStep_clicked);
    connect(btnNextStep, &QPushButton::clicked, this, &FileManageWindow::on_btnNextStep_clicked);
    connect(btnSearch, &QPushButton::clicked, this, &FileManageWindow::on_btnSearch_clicked);
    connect(edtSearch, &QLineEdit::returnPressed, this, &FileManageWindow::on_btnSearch_clicked);
    connect(btnShowIconType, &QPushButton::clicked, this, &FileManageWindow::on_btnShowIconType_clicked);
    connect(btnShowListType, &QPushButton::clicked, this, &FileManageWindow::on_btnShowListType_clicked);
    connect(splitterView, &QSplitter::splitterMoved, this, &FileManageWindow::on_splitterView_splitterMoved);
    // An entry widget is hooked up when the view reports it as made, so widgets made later also
    // pass their new names to onSetNewName.
    connect(listViewIconFile, &QMyListWidget::entryMade, this, [this](ItemDirFileIcon *entry) {
        connect(entry, &ItemDirFileIcon::signalSetNewName, this, &FileManageWindow::onSetNewName);
    });
    m_tree = new FileTree(treeFileList, this);
}

void FileManageWindow::applyScaledStyle()
{
    const float x = m_canvas.xRatio();
    const float y = m_canvas.yRatio();
    // Cuts off the fraction but stays at 1 or above. At a height ratio of 0.8, 16 becomes 12; at
    // 0.4, 2 would become 0 and is raised to 1, so thin lines do not vanish.
    auto px = [y](int v) { return QString::number(std::max(1, int(v * y))); };
    gbBackground->setStyleSheet(QStringLiteral("QGroupBox#gbBackground{background:transparent;border:none;}"));
    // The second rule also reaches the group boxes inside the page. The page itself keeps its
    // radius because the rule with its name is the more specific one.
    gbPage->setStyleSheet(QStringLiteral("QGroupBox#gbPage{background:white;border:none;border-radius:%1px;}"
                                         "QGroupBox{border:none;margin:0px;padding:0px;background:white;}")
                              .arg(px(16)));
    tlTittle->setStyleSheet(QStringLiteral("font-size:%1px;color:#333333;").arg(px(34)));
    lbLineH->setStyleSheet(QStringLiteral("background:#EEEEEE;border:none;"));
    btnMinFile->setStyleSheet(topButtonStyle(QStringLiteral("btn_file_manage_min")));
    btnCloseFile->setStyleSheet(topButtonStyle(QStringLiteral("btn_file_manage_close")));
    // The maximise button's picture depends on the window state, so it is set apart from its two
    // neighbours.
    showMaxPicture();
    treeFileList->setStyleSheet(
        QStringLiteral("QTreeWidget{background:white;border:none;font-size:%1px;color:#333333;outline:none;}"
                       "QTreeWidget::item{height:%2px;}"
                       "QTreeWidget::item:selected{background:#DE6F6F;color:white;}")
            .arg(px(28))
            .arg(px(64)));
    // Puts the same red into the palette, for whatever the style paints from Highlight and not
    // from the item rule.
    QPalette treePalette = treeFileList->palette();
    treePalette.setColor(QPalette::Highlight, QColor(0xDE, 0x6F, 0x6F));
    treeFileList->setPalette(treePalette);
    for (QGroupBox *g : {gbBtnTop, gbRightView, gbTool, gbListPage})
        g->setStyleSheet(QStringLiteral("QGroupBox{background:white;border:none;margin:0px;padding:0px;}"));
    treeFileList->setIconSize(QSize(int(40 * x), int(40 * y)));
    splitterView->setStyleSheet(QStringLiteral("QSplitter::handle{background:#EEEEEE;width:%1px;}").arg(px(2)));
    // The 56 high content plus 20 above and below: 96 at ratio 1, 28 + 20 = 48 at ratio 0.5.
    gbTool->setFixedHeight(std::max(1, int(56 * y)) + 2 * int(20 * y));
    for (QPushButton *b : {btnPreStep, btnNextStep}) {
        b->setFixedSize(std::max(1, int(38 * x)), std::max(1, int(38 * y)));
        b->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;color:#333333;"
                                        "font-size:%1px;}QPushButton:disabled{color:#CCCCCC;}")
                             .arg(px(44)));
    }
    tvPathTittle->setFixedHeight(std::max(1, int(56 * y)));
    tvPathTittle->setStyleSheet(
        QStringLiteral("QLabel{border:1px solid #CCCCCC;color:#666666;font-size:%1px;padding-left:%2px;}")
            .arg(px(26))
            .arg(px(16)));
    gbSearch->setFixedSize(std::max(1, int(380 * x)), std::max(1, int(56 * y)));
    gbSearch->setStyleSheet(QStringLiteral("QGroupBox#gbSearch{border:1px solid #CCCCCC;border-radius:%1px;}")
                                .arg(px(28)));
    edtSearch->setStyleSheet(QStringLiteral("QLineEdit{border:none;background:transparent;font-size:%1px;}")
                                 .arg(px(26)));
    btnSearch->setStyleSheet(QStringLiteral("QPushButton{border:none;border-image:url(:/res/image/search.png);}"));
    listViewIconFile->setStyleSheet(QStringLiteral("QListWidget{background:white;border:none;outline:none;}"));
    // The disabled look is the highlighted one, because applyListType disables the button of the
    // view in use.
    const QString viewButton = QStringLiteral(
        "QPushButton{border:1px solid #CCCCCC;border-radius:%1px;background:white;color:#666666;font-size:%2px;}"
        "QPushButton:disabled{background:#DE6F6F;color:white;border-color:#DE6F6F;}");
    for (QPushButton *b : {btnShowIconType, btnShowListType})
        b->setStyleSheet(viewButton.arg(px(8)).arg(px(34)));
    // Replaces the list's sheet set above with one that also carries the entry size for the new
    // ratios, so it has to come after it.
    applyListStyle();
}

void FileManageWindow::onResolutionRatioChanged()
{
    // Comes first: the shadow and the styles below read the ratios it sets.
    m_canvas.rescale(this, DesignSize);
    auto *shadow = new QGraphicsDropShadowEffect(gbPage);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(38, 78, 119, 127));
    shadow->setBlurRadius(24 * m_canvas.xRatio());
    // The widget takes ownership and deletes the effect it had before, so a new shadow for each
    // change does not pile up.
    gbPage->setGraphicsEffect(shadow);
    applyScaledStyle();
}

void FileManageWindow::connectEntryView(bool on)
{
    // The old connections go in either case, so switching on twice does not make a slot run twice.
    for (const auto &c : m_entryConnections)
        disconnect(c);
    m_entryConnections.clear();
    if (!on)
        return;
    QMyListWidget *v = listViewIconFile;
    m_entryConnections
        << connect(v, &QListWidget::itemSelectionChanged, this, &FileManageWindow::onIconListSelectChange)
        << connect(v, &QListWidget::itemDoubleClicked, this, &FileManageWindow::onIconItemDoubleClicked)
        << connect(v, &QWidget::customContextMenuRequested, this, &FileManageWindow::onCustomContextMenuRequested)
        << connect(v, &QMyListWidget::signalCopyWinToAndroid, this, &FileManageWindow::onCopyWinToAndroid)
        << connect(v, &QMyListWidget::signalMoveToAndroidDir, this, &FileManageWindow::onMoveToAndroidDir);
}

// ---- Showing, hiding, the frameless frame

void FileManageWindow::openAndroidPath(const QString &path, const QString &type)
{
    // Leaves the showing to onAndoidDirInfos, which brings the window up when the current folder's
    // listing arrives.
    m_showOnListing = true;
    m_openType = type;
    if (type == QLatin1String("dir")) {
        openDir(path);
        return;
    }
    // Anything other than a folder goes to the phone as an open command; the current folder and
    // the history stay as they are.
    if (MqttBusiness *l = link())
        l->sendCmd(QStringLiteral("open"), QJsonObject{{QStringLiteral("path"), path}});
}

void FileManageWindow::showMessage(const QString &text)
{
    if (!m_toast)
        m_toast = new Toast(this);
    // The toast takes screen coordinates, so the window's own corner is mapped to the screen.
    m_toast->showMessage(QRect(mapToGlobal(QPoint(0, 0)), size()), text);
}

void FileManageWindow::showWindow()
{
    // Leaves the maximised state through the button's slot, because that also puts back the saved
    // page rectangles and the title buttons.
    if (isMaximized())
        on_btnMaxFile_clicked();
    show();
    raise();
    activateWindow();
}

void FileManageWindow::hideOnAndroidOff()
{
    // A delayed loading dialog may still be due; with the flag cleared its timer does nothing.
    m_listingAwaited = false;
    deleteLoadingDialog();
    hide();
}

void FileManageWindow::on_btnMinFile_clicked()
{
    showMinimized();
}

void FileManageWindow::on_btnCloseFile_clicked()
{
    hide();
    Q_EMIT signalCloseFileBrowse();
}

void FileManageWindow::closeEvent(QCloseEvent *event)
{
    // The window is kept for the next opening: it hides, reports the close just as the close
    // button does, and refuses Qt's own close.
    hide();
    Q_EMIT signalCloseFileBrowse();
    event->ignore();
}

void FileManageWindow::on_btnMaxFile_clicked()
{
    if (isMaximized()) {
        showNormal();
        // Puts back the rectangles saved when the window was maximised.
        gbBackground->resize(m_savedBackgroundRect.size());
        gbPage->resize(m_savedPageRect.size());
        gbPage->move(m_savedPageRect.topLeft());
    } else {
        // Taken before the window grows, as the sizes below overwrite them.
        m_savedBackgroundRect = gbBackground->geometry();
        m_savedPageRect = gbPage->geometry();
        // A fixed-size window cannot grow until its limits are lifted.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        showMaximized();
        // Maximised, the page fills the whole window and the margin for the shadow goes.
        gbBackground->resize(size());
        gbPage->resize(size());
        gbPage->move(0, 0);
    }
    showMaxPicture();
    // Back at normal size, the window and the design widgets are fitted again. Maximised this is
    // skipped, since it would undo the sizes just set.
    if (!isMaximized())
        m_canvas.rescale(this, DesignSize);
    // From here on both states share one path: the parts are placed by the page's actual size.
    gbBtnTop->move(gbPage->width() - gbBtnTop->width(), 0);
    lbLineH->resize(gbPage->width(), lbLineH->height());
    splitterView->resize(gbPage->width(), gbPage->height() - lbLineH->geometry().bottom());
    // Keeps the view buttons 28 design pixels above the page's lower edge. At ratio 1 this gives
    // 1400 - 28 - 60 = 1312, the place setupUi uses.
    const int y = gbPage->height() - int(28 * m_canvas.yRatio()) - btnShowIconType->height();
    btnShowIconType->move(btnShowIconType->x(), y);
    btnShowListType->move(btnShowListType->x(), y);
    listViewIconFile->sortItems(Qt::AscendingOrder);
}

QString FileManageWindow::topButtonStyle(const QString &picture)
{
    return QStringLiteral("QPushButton{border:none;background:transparent;image:url(:/res/image/%1.png);}")
        .arg(picture);
}

void FileManageWindow::showMaxPicture()
{
    // Maximised, the button restores; otherwise it maximises.
    btnMaxFile->setStyleSheet(topButtonStyle(isMaximized() ? QStringLiteral("btn_file_manage_normal")
                                                           : QStringLiteral("btn_file_manage_max")));
}

void FileManageWindow::on_splitterView_splitterMoved(int, int)
{
    // Sorting also makes the view lay its entries out again, here for the width the splitter has
    // just given it.
    listViewIconFile->sortItems(Qt::AscendingOrder);
}

void FileManageWindow::mousePressEvent(QMouseEvent *event)
{
    // A maximised window must not be dragged, so the press ends here and no drag begins.
    if (isMaximized())
        return;
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_dragPoint = event->globalPos();
    }
    QMainWindow::mousePressEvent(event);
}

void FileManageWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (isMaximized())
        return;
    if (m_dragging) {
        // Moves by the distance since the last event and then takes the new point as its base, so
        // the steps add up to the pointer's path.
        move(pos() + event->globalPos() - m_dragPoint);
        m_dragPoint = event->globalPos();
    }
    QMainWindow::mouseMoveEvent(event);
}

void FileManageWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (isMaximized())
        return;
    if (m_dragging) {
        // Covers the distance between the last move event and the release.
        move(pos() + event->globalPos() - m_dragPoint);
        m_dragging = false;
    }
    QMainWindow::mouseReleaseEvent(event);
}

// ---- Browsing

QJsonObject FileManageWindow::currentHistoryEntry() const
{
    return FileHistory::entry(m_mode, m_currentFolder, m_searchName);
}

void FileManageWindow::openDir(const QString &path)
{
    // Has to come before the fields below change, because the entry is built from them.
    m_history.push(currentHistoryEntry());
    updateHistoryButtons();
    // Set before the request goes out: the answer is compared with it, so a late listing of the
    // folder just left no longer fills the view.
    m_currentFolder = path;
    // Forgetting the search text also lets the same words be searched again in the new folder.
    m_searchName.clear();
    m_mode = kShow;
    edtSearch->clear();
    edtSearch->clearFocus();
    if (MqttBusiness *l = link())
        l->sendDirInfoGet(path);
    showLoadingLater();
}

void FileManageWindow::showLoadingLater()
{
    // A hidden window shows no loading dialog; it may be waiting for this very listing to appear.
    if (!isVisible())
        return;
    m_listingAwaited = true;
    // The dialog comes only after a delay, so a quick answer does not make it flash. The answer
    // clears m_listingAwaited, and both conditions are tested again when the timer fires.
    QTimer::singleShot(kLoadingDelayMs, this, [this] {
        if (!m_listingAwaited || !isVisible())
            return;
        if (!m_loadingDialog) {
            m_loadingDialog = new LoadingDialog(this);
            m_loadingDialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
            // Blocks input to the whole application while the listing is awaited.
            m_loadingDialog->setWindowModality(Qt::ApplicationModal);
        }
        m_loadingDialog->showInRect(geometry());
    });
}

void FileManageWindow::deleteLoadingDialog()
{
    delete m_loadingDialog;
    // The null makes showLoadingLater build a new dialog next time, and makes a second call here
    // harmless.
    m_loadingDialog = nullptr;
}

void FileManageWindow::showEntries(const QList<QSharedPointer<DirInfo>> &fileList, bool sorted)
{
    // Sorting rearranges only these borrowed pointers; the received list keeps its order.
    QList<DirInfo *> list = rawList(fileList);
    if (sorted)
        sortDirInfos(m_sortType, list);
    clearEntries();
    // Painting is held back while filling, or a long folder would repaint for each entry.
    listViewIconFile->setUpdatesEnabled(false);
    for (int i = 0; i < list.size(); ++i)
        addListEntry(list.at(i), i, false);
    listViewIconFile->setUpdatesEnabled(true);
    listViewIconFile->show();
    // Comes last, when the view is filled, shown and taking updates again, so that it can tell
    // which entries are in sight.
    listViewIconFile->makeVisibleEntries();
}

void FileManageWindow::onAndoidDirInfos(const QString &path, const QList<QSharedPointer<DirInfo>> &fileList)
{
    // Listings also arrive for roots and for the subfolders asked for ahead; those go into the
    // tree and leave the view alone.
    if (path == m_currentFolder) {
        m_listingAwaited = false;
        m_mode = kShow;
        // The delay counts from the listing's arrival, not from the end of filling a long view.
        if (m_showOnListing) {
            // Cleared at once, so a later listing of the same folder does not bring the window to
            // the front again.
            m_showOnListing = false;
            QTimer::singleShot(kShowDelayMs, this, [this] { showWindow(); });
        }
        updatePathTitle();
        showEntries(fileList, true);
        // The timer can fire only after this slot has returned, so the dialog stays up until the
        // view is filled.
        QTimer::singleShot(kLoadingCloseMs, this, [this] { deleteLoadingDialog(); });
    }
    // Only the folders go into the tree: sort those alone.
    QList<DirInfo *> folders;
    for (const auto &e : fileList)
        if (e && e->getType() == QLatin1String("dir"))
            folders << e.data();
    // The tree uses sort type 0, the one sortNameAction sets, whatever order the view has.
    sortDirInfos(0, folders);
    QTreeWidgetItem *node = m_tree->addFolders(path, folders);
    if (node && path == m_currentFolder) {
        // The current folder may have had no node until its listing came, so the selection is made
        // again here.
        selectCurrentTreeNode();
        treeFileList->sortItems(0, Qt::AscendingOrder);
    }
    if (path == m_currentFolder && isVisible()) {
        // Show the listing now: the answers to the requests below, and any other traffic of the
        // link, would otherwise be handled before the window gets to paint.
        repaint();
    }
    // Asks one level ahead for the current folder's children. Their answers carry other paths and
    // stop at this test; without it each answer would request the next level, until the phone's
    // whole tree had been walked.
    if (node && path == m_currentFolder)
        requestChildListings(node);
}

void FileManageWindow::onAndoidPaste(qlonglong, const QString &path, const QList<QSharedPointer<DirInfo>> &fileList)
{
    // Pasted entries are added only if they belong to the folder now shown.
    if (path != m_currentFolder)
        return;
    for (const auto &e : fileList) {
        if (!e)
            continue;
        // Goes to the end, unsorted: with five entries at positions 0 to 4, the new one gets 5.
        addListEntry(e.data(), listViewIconFile->count(), false);
        if (e->getType() == QLatin1String("dir"))
            addTreeNode(e.data());
    }
}

void FileManageWindow::onAndoidSearch(const QString &, const QList<QSharedPointer<DirInfo>> &fileList)
{
    m_listingAwaited = false;
    // Results fill the view only; the tree and the path title stay with the current folder.
    m_mode = kSearch;
    showEntries(fileList, true);
    QTimer::singleShot(kLoadingCloseMs, this, [this] { deleteLoadingDialog(); });
}

void FileManageWindow::clearEntries()
{
    if (listViewIconFile->count() == 0)
        return;
    // Clearing the selection and deleting the entries would otherwise call the slots while entries
    // are going away.
    connectEntryView(false);
    listViewIconFile->clearSelection();
    listViewIconFile->deleteAllEntries();
    connectEntryView(true);
}

void FileManageWindow::addTreeNode(const DirInfo *info)
{
    // The node goes under the current folder, so the entry must lie directly inside it.
    if (info)
        m_tree->addChild(m_currentFolder, info->getName(), info->getPath());
}

void FileManageWindow::addRootNode(const QString &path, const QString &shownName)
{
    m_tree->addRootNode(path, shownName);
    if (MqttBusiness *l = link())
        l->sendDirInfoGet(path);
}

void FileManageWindow::requestChildListings(QTreeWidgetItem *node)
{
    MqttBusiness *l = link();
    if (!l || !node)
        return;
    // One request for each direct child; deeper levels wait until a child is itself opened or
    // clicked.
    for (int i = 0; i < node->childCount(); ++i)
        l->sendDirInfoGet(FileTree::pathOf(node->child(i)));
}

void FileManageWindow::selectCurrentTreeNode()
{
    m_tree->select(m_currentFolder);
}

void FileManageWindow::updatePathTitle()
{
    tvPathTittle->setText(FileEntryRules::pathTitle(m_currentFolder));
}

void FileManageWindow::updateHistoryButtons()
{
    btnPreStep->setEnabled(m_history.canBack());
    btnNextStep->setEnabled(m_history.canForward());
}

void FileManageWindow::restoreView(const QJsonObject &entry)
{
    // Sets the state without pushing: the step has already moved the entries, and a push would
    // drop the forward history.
    m_mode = entry.value(QStringLiteral("key")).toString();
    m_currentFolder = entry.value(QStringLiteral("path")).toString();
    MqttBusiness *l = link();
    if (m_mode == kSearch) {
        m_searchName = entry.value(QStringLiteral("searchName")).toString();
        edtSearch->setText(m_searchName);
        if (l)
            l->sendDirInfoSearch(m_currentFolder, m_searchName);
    } else {
        // Any key other than the search one is treated as a folder view.
        m_mode = kShow;
        m_searchName.clear();
        edtSearch->clear();
        if (l)
            l->sendDirInfoGet(m_currentFolder);
    }
    showLoadingLater();
    updatePathTitle();
    updateHistoryButtons();
    selectCurrentTreeNode();
}

void FileManageWindow::on_btnPreStep_clicked()
{
    // The current entry is built before restoreView overwrites the fields. After going from A to B
    // to C, a step back shows B and keeps C for the forward button.
    if (m_history.canBack())
        restoreView(m_history.back(currentHistoryEntry()));
}

void FileManageWindow::on_btnNextStep_clicked()
{
    if (m_history.canForward())
        restoreView(m_history.forward(currentHistoryEntry()));
}

void FileManageWindow::on_btnSearch_clicked()
{
    const QString text = edtSearch->text();
    // An empty search leaves the results and loads the current folder again, as a new history
    // step.
    if (text.isEmpty()) {
        openDir(m_currentFolder);
        return;
    }
    // The same text again would repeat the request and add a history entry equal to the current
    // view.
    if (text == m_searchName)
        return;
    // The history takes the old mode and search text, so this comes before both are replaced.
    m_history.push(currentHistoryEntry());
    updateHistoryButtons();
    m_searchName = text;
    m_mode = kSearch;
    if (MqttBusiness *l = link())
        l->sendDirInfoSearch(m_currentFolder, text);
    showLoadingLater();
}

void FileManageWindow::onTreeItemClicked(QTreeWidgetItem *item, int)
{
    if (!item)
        return;
    const QString path = FileTree::pathOf(item);
    // Done even for the folder already shown, so a click refreshes what the tree knows one level
    // below it.
    requestChildListings(item);
    m_tree->setLastClicked(item);
    if (path != m_currentFolder)
        openDir(path);
}

void FileManageWindow::onIconListSelectChange() {}

void FileManageWindow::onIconItemDoubleClicked(QListWidgetItem *item)
{
    // The open command is given no item, so the one clicked is made current first.
    if (item)
        listViewIconFile->setCurrentItem(item);
    openAction();
}

// ---- Entries and view mode

void FileManageWindow::sortDirInfos(int sortType, QList<DirInfo *> &list)
{
    FileEntryRules::sortDirInfos(sortType, list);
}

QSize FileManageWindow::entrySize() const
{
    // Type 1 gives the row size, any other value the tile size.
    const QSize design = m_listType == QLatin1String("1") ? ItemDirFileIcon::RowDesignSize
                                                          : ItemDirFileIcon::TileDesignSize;
    return DesignCanvas::scaledSize(design, m_canvas.ratios());
}

void FileManageWindow::addListEntry(const DirInfo *info, int position, bool rename)
{
    if (!info)
        return;
    // The view gets its own copy, because info often belongs to a listing that is released once
    // the slot returns.
    SortListWidgetItem *item = listViewIconFile->appendEntry(FileEntryRules::copyEntry(info), position);
    if (rename) {
        listViewIconFile->setCurrentItem(item);
        // The entry may have no widget yet; it is then made current but not put into rename mode.
        if (ItemDirFileIcon *entry = listViewIconFile->entryWidget(item))
            entry->setRenameMode(true);
    }
}

void FileManageWindow::applyListStyle()
{
    const QSize s = entrySize();
    listViewIconFile->setEntryLook(m_listType, s);
    // The cells get the same size as the entry look set above, so each widget fills its cell.
    listViewIconFile->setStyleSheet(
        QStringLiteral("QListWidget{background:white;border:none;outline:none;}"
                       "QListWidget::item{width:%1px;height:%2px;outline:none;}"
                       "QListWidget::item:selected{background:#FBECEC;}")
            .arg(s.width())
            .arg(s.height()));
}

void FileManageWindow::applyListType()
{
    // Only type 0 means tiles; any other stored value falls back to rows.
    const bool icons = m_listType == QLatin1String("0");
    listViewIconFile->setViewMode(icons ? QListView::IconMode : QListView::ListMode);
    listViewIconFile->setFlow(icons ? QListView::LeftToRight : QListView::TopToBottom);
    listViewIconFile->setWrapping(icons);
    listViewIconFile->setResizeMode(QListView::Adjust);
    listViewIconFile->setMovement(QListView::Static);
    // A static list view refuses drops; this one takes files, tiles and its own entries.
    listViewIconFile->viewport()->setAcceptDrops(true);
    // The button of the view in use is disabled, which also gives it the highlighted look.
    btnShowIconType->setEnabled(!icons);
    btnShowListType->setEnabled(icons);
    AppSettings::writeIniValue(QString::fromLatin1(kSettingsGroup), QString::fromLatin1(kListTypeKey), m_listType);
    if (listViewIconFile->count() > 0) {
        listViewIconFile->hide();
        // The view is rebuilt from copies without asking the phone again. They are taken first,
        // since clearEntries deletes the originals.
        QList<DirInfo *> copies;
        for (int i = 0; i < listViewIconFile->count(); ++i)
            if (const DirInfo *e = listViewIconFile->entryInfo(i))
                copies << FileEntryRules::copyEntry(e);
        clearEntries();
        // The new look has to be in place before the entries are appended.
        listViewIconFile->setEntryLook(m_listType, entrySize());
        for (int i = 0; i < copies.size(); ++i)
            addListEntry(copies.at(i), i, false);
        // addListEntry copied each of them again, so these are freed here.
        qDeleteAll(copies);
        listViewIconFile->show();
    }
    applyListStyle();
}

void FileManageWindow::on_btnShowIconType_clicked()
{
    m_listType = QStringLiteral("0");
    applyListType();
}

void FileManageWindow::on_btnShowListType_clicked()
{
    m_listType = QStringLiteral("1");
    applyListType();
}

// ---- Menus and commands are FileCommands'; transfers are FileTransferFlows'.

void FileManageWindow::onCustomContextMenuRequested(const QPoint &pos) { m_commands->showMenu(pos); }
void FileManageWindow::openAction() { m_commands->open(); }
void FileManageWindow::refreshAction() { m_commands->refresh(); }
void FileManageWindow::newDirAction() { m_commands->newDir(); }
void FileManageWindow::copyAction() { m_commands->copy(); }
void FileManageWindow::pasteAction() { m_commands->paste(); }
void FileManageWindow::renameAction() { m_commands->rename(); }
void FileManageWindow::deleteAction() { m_commands->remove(); }
// The three sort types are 0, 1 and 2 for name, time and size; the tree relies on 0 as well.
void FileManageWindow::sortNameAction() { upadteListSortType(0); }
void FileManageWindow::sortTimeAction() { upadteListSortType(1); }
void FileManageWindow::sortSizeAction() { upadteListSortType(2); }
void FileManageWindow::upadteListSortType(int sortType) { m_commands->setSortType(sortType); }
void FileManageWindow::sendToDesktopAction() { m_commands->sendToDesktop(); }
void FileManageWindow::sendToWindowsAction() { m_commands->sendToWindows(); }
void FileManageWindow::onSetNewName(int position, const QString &newName)
{
    // sender() is the entry widget whose signal is being handled. In a direct call, outside a
    // signal, it would be null.
    m_commands->setNewName(qobject_cast<ItemDirFileIcon *>(sender()), position, newName);
}

void FileManageWindow::copyToWindowsAction()
{
    // Without an entry under the menu nothing is copied.
    if (ItemDirFileIcon *e = m_commands->menuEntry())
        m_flows->copyToWindows(e->getFilePath(), e->getFileName());
}

void FileManageWindow::onCopyWinToAndroid(const QString &srcPath, const QString &destPath)
{
    m_flows->copyWinToAndroid(srcPath, destPath, m_currentFolder);
}

void FileManageWindow::onMoveToAndroidDir(const QString &srcPath, const QString &destPath)
{
    m_flows->moveToAndroidDir(srcPath, destPath);
}
