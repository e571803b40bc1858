/*
 * Builds the settings window: a column of navigation entries beside a tab widget whose tab bar is
 * hidden. Choosing an entry switches the tab and recolours the entries. The background list and
 * the two switches are handled here, while the welcome and about pages are separate objects that
 * the slots forward to. Background choices go into settingInfo and are announced at once by
 * signal; the record is handed over by onDialogClose. A screen change runs resolutionRatioChanged,
 * which rescales first and then rewrites the style sheets that hold pixel sizes.
 */
#include "tiles/SettingDialog.h"

#include "core/AppSettings.h"
#include "core/DataBase.h"
#include "core/PublicUtils.h"
#include "core/SettingInfo.h"
#include "core/ui/PublicDialog.h"
#include "core/ui/Toast.h"
#include "tiles/BackgroundPicture.h"
#include "tiles/ListItemBackground.h"
#include "tiles/SetColorDialog.h"
#include "tiles/SettingAboutPage.h"
#include "tiles/SwitchButton.h"
#include "tiles/TouchList.h"
#include "tiles/WelcomeWordsPage.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

namespace
{

// Empty: the system's file dialog.
SettingDialog::FilePicker &filePicker()
{
    // Built on the first call, so setFilePicker can be used before other static objects of the
    // program are ready.
    static SettingDialog::FilePicker picker;
    return picker;
}

// This and kTextStyle are only the inside of a style rule; styleEntry puts the "#name{" before it
// and the closing brace after it.
const QString kGroupStyle = QStringLiteral("background: %1;                border-radius: %2px;");
const QString kTextStyle = QStringLiteral("font-size: %1px;                color:%2;");
// Used without a selector, as the whole style sheet of one label: %1 is the pixel size and %2 the
// colour.
const QString kLabelStyle =
    QStringLiteral("font-size:%1px;color:%2;background:#00000000;border:none;border-radius:0px;");

} // namespace

// Applies to each settings window of the process, open ones included, because chooseOwnPicture
// reads the picker at every pick. An empty picker brings back the system dialog.
void SettingDialog::setFilePicker(FilePicker picker)
{
    filePicker() = std::move(picker);
}

// One fixed path in the user's directory: a newly picked picture takes the place of the one
// before, and the stored path stays the same.
QString SettingDialog::backgroundTarget()
{
    return PublicUtils::getUserDir() + QStringLiteral("/background.jpg");
}

SettingDialog::SettingDialog(QWidget *parent) : QDialog(parent)
{
    // The toast and the record have to exist before buildForm, which passes them on to the page
    // objects.
    toast = new Toast(this);
    settingInfo = new SettingInfo(this);
    buildForm();
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::NoDropShadowWindowHint);
    setWindowModality(Qt::ApplicationModal);
    setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_TranslucentBackground);

    welcomePage->typefaceLabel()->installEventFilter(this);
    welcomePage->textSizeLabel()->installEventFilter(this);
    // These two entries are group boxes with a label inside and not buttons. A press on the label
    // passes up to its group, where eventFilter catches it.
    startupOut.group->installEventFilter(this);
    aboutOut.group->installEventFilter(this);

    connect(switchBtnDataSame, &SwitchButton::signalSwitchState, this, &SettingDialog::onSwitchDataSame);
    connect(switchStartup, &SwitchButton::signalSwitchState, this, &SettingDialog::onSwitchStartup);
    PublicUtils *utils = PublicUtils::getInstance();
    uuid = utils->getUserInfo()->getUuid();
    // Stored settings are read only for a signed-in user; otherwise the record keeps the values it
    // was constructed with.
    if (utils->isLogin())
        DataBase::getInstance()->selectSetting(uuid, settingInfo);
    // Taken once, before the user can pick anything, so onDialogClose still tells whether a
    // background existed when the window opened, even after a pick has filled the field.
    isNew = settingInfo->getBackground().isEmpty();

    // The list for the canvas to scale. A new widget with a fixed design geometry has to be added
    // here too, or the canvas does not know of it. The list tiles are left out, since
    // resolutionRatioChanged sizes them itself.
    QList<QWidget *> scaled = {groupBox,  gbGroup,   lbSetting, btnClose, lbLineH, lbLineV,
                               gbContent, tabWidget, listBg,    btnBind,  lbBind};
    for (const NavEntry *e : {&background, &welcome, &dataSame, &startup, &about, &startupOut, &aboutOut}) {
        scaled << e->group << e->inner;
    }
    scaled << lbDataTittle << lbDataSameDetail << switchBtnDataSame << lbStartup << switchStartup;
    scaled << welcomePage->scaledWidgets() << m_aboutPage->scaledWidgets();
    // The welcome editor takes the focus only when the window gives it.
    for (QWidget *w : qAsConst(scaled))
        w->setFocusPolicy(Qt::NoFocus);
    // Comes after buildForm has given the widgets their design geometry and before the first
    // rescale below.
    canvas.setChildren(scaled);

    // The navigation entries do the switching, so the tabs need neither titles nor a visible bar.
    tabWidget->tabBar()->hide();
    // Loaded before the forwarding connections below, so signals the page may send while loading
    // are not passed on as the user's edits.
    welcomePage->loadSetting();
    setTabStyle(BackgroundPage);

    // The first scaling precedes initBackgroundList, which measures its cells with the canvas
    // ratios.
    resolutionRatioChanged();
    CanvasScaler::connectScreenResized(this, [this] { resolutionRatioChanged(); });
    initBackgroundList();

    // These connections join signal to signal: the window passes the welcome page's changes on
    // with the same arguments, so listeners need to know only the window.
    connect(welcomePage, &WelcomeWordsPage::signalWelcomWordsChanged, this, &SettingDialog::signalWelcomWordsChanged);
    connect(welcomePage, &WelcomeWordsPage::siganlFontSizeChanged, this, &SettingDialog::siganlFontSizeChanged);
    connect(welcomePage, &WelcomeWordsPage::signalFontColorChanged, this, &SettingDialog::signalFontColorChanged);
    connect(welcomePage, &WelcomeWordsPage::signalFontNameChanged, this, &SettingDialog::signalFontNameChanged);
    connect(welcomePage, &WelcomeWordsPage::signalFontBoldChanged, this, &SettingDialog::signalFontBoldChanged);
    connect(welcomePage, &WelcomeWordsPage::signalFontItalicChanged, this, &SettingDialog::signalFontItalicChanged);
    connect(welcomePage, &WelcomeWordsPage::signalFontUnderlineChanged, this,
            &SettingDialog::signalFontUnderlineChanged);
    // Matches slots such as on_btnClose_clicked to children by object name, so it has to follow
    // buildForm. It covers only the children that exist now: the btnClose of a colour popup opened
    // later is not wired to this window's slot.
    QMetaObject::connectSlotsByName(this);
}

// Null before the first question and again once an answered one has been deleted.
PublicDialog *SettingDialog::dataSameDialog() const
{
    return m_dataSameDialog;
}

SettingDialog::~SettingDialog()
{
    // The data-sync question has no parent: it is the window's to end.
    delete m_dataSameDialog.data();
}

// Places the widgets in design coordinates, with groupBox covering 3840 by 2160; the canvas turns
// these into screen sizes later. Tabs come before the page objects that fill them.
void SettingDialog::buildForm()
{
    setObjectName(QStringLiteral("SettingDialog"));
    resize(DesignSize);
    setStyleSheet(QStringLiteral("#SettingDialog{background:#00000000;}"));

    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setGeometry(0, 0, 3840, 2160);
    // Black at alpha 0x4d, which is 77 of 255 or about 30 percent, so what lies behind the window
    // is dimmed and not hidden.
    groupBox->setStyleSheet(QStringLiteral("#groupBox{background: #4d000000;border:none;}"));
    gbGroup = new QGroupBox(groupBox);
    gbGroup->setObjectName(QStringLiteral("gbGroup"));
    gbGroup->setGeometry(1157, 537, 1524, 1086);
    lbSetting = addLabel(gbGroup, QStringLiteral("lbSetting"), {40, 24, 70, 48}, QStringLiteral("设置"));
    btnClose = new QPushButton(gbGroup);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(1460, 30, 40, 40);
    btnClose->setCursor(Qt::PointingHandCursor);
    btnClose->setStyleSheet(QStringLiteral("#btnClose{image: url(:/res/image/btn_close_dialog.png);border:none;}"));
    lbLineH = addLabel(gbGroup, QStringLiteral("lbLineH"), {0, 92, 1524, 2}, QString());
    lbLineV = addLabel(gbGroup, QStringLiteral("lbLineV"), {272, 92, 2, 994}, QString());
    for (QLabel *line : {lbLineH, lbLineV})
        line->setStyleSheet(QStringLiteral("background:#e3e3e3;border:none;"));
    gbContent = new QGroupBox(gbGroup);
    gbContent->setObjectName(QStringLiteral("gbContent"));
    // Starts where the two dividing lines end: x is 272 + 2 = 274 and y is 92 + 2 = 94.
    gbContent->setGeometry(274, 94, 1238, 986);
    gbContent->setStyleSheet(QStringLiteral("#gbContent{background:#FFFFFF;border:none;}"));
    tabWidget = new QTabWidget(gbContent);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    tabWidget->setGeometry(0, 0, 1238, 986);
    tabWidget->setStyleSheet(QStringLiteral("QTabWidget::pane{border:none;background:transparent;}"
                                            "QTabWidget{background:transparent;}"));
    tabWidget->setDocumentMode(true);
    // The tab widget takes ownership of each page. The style names the page by its id, so the
    // transparent background does not spread to the widgets placed on it.
    const auto page = [this](const QString &name) {
        auto *w = new QWidget;
        w->setObjectName(name);
        w->setStyleSheet(QStringLiteral("#%1{background:transparent;}").arg(name));
        tabWidget->addTab(w, QString());
        return w;
    };
    // The order of these calls sets the tab indexes, and the page constants given to
    // setCurrentIndex depend on it. A new page has to keep both in step.
    tabBackground = page(QStringLiteral("tabBackground"));
    tabWelcome = page(QStringLiteral("tabWelcome"));
    tabDataSame = page(QStringLiteral("tabDataSame"));
    tabStartup = page(QStringLiteral("tabStartup"));
    tabAbout = page(QStringLiteral("tabAbout"));
    listBg = new QListWidget(tabBackground);
    listBg->setObjectName(QStringLiteral("listBg"));
    listBg->setGeometry(20, 26, 1218, 910);
    btnBind = new QPushButton(QStringLiteral(" 绑定"), tabStartup);
    btnBind->setObjectName(QStringLiteral("btnBind"));
    btnBind->setGeometry(1010, 100, 160, 60);
    btnBind->setCursor(Qt::PointingHandCursor);
    lbBind = addLabel(tabStartup, QStringLiteral("lbBind"), {40, 100, 231, 51}, QStringLiteral("绑定安卓系统"));
    buildSwitchPages();
    // The welcome page receives the canvas itself, whereas the about page is handed the plain
    // ratios in updateStyles.
    welcomePage = new WelcomeWordsPage(tabWelcome, groupBox, settingInfo, &canvas, this);
    m_aboutPage = new SettingAboutPage(tabAbout, this, toast, this);

    // Entries follow each other in steps of 73, a height of 70 and a gap of 3: 118, 191, 264, 337
    // and 410.
    background = addNavEntry(QStringLiteral("gbBackground"), QStringLiteral("btnBackground"), true, 68, 118,
                             QStringLiteral("背景"));
    welcome = addNavEntry(QStringLiteral("gbWelcome_2"), QStringLiteral("btnWelcome"), true, 102, 191,
                          QStringLiteral("欢迎语"));
    dataSame = addNavEntry(QStringLiteral("gbDataSame"), QStringLiteral("btnDataSame"), true, 136, 264,
                           QStringLiteral("数据同步"));
    startup = addNavEntry(QStringLiteral("gbStartup"), QStringLiteral("btnStartup"), true, 136, 337,
                          QStringLiteral("开机设置"));
    about = addNavEntry(QStringLiteral("gbAbout"), QStringLiteral("btnAboutUs"), true, 136, 410,
                        QStringLiteral("关于软件"));
    // The signed-out entries reuse the first two places, 118 and 191. That works because showPage
    // shows either these two or the five above.
    startupOut = addNavEntry(QStringLiteral("gbStartUp1"), QStringLiteral("lbStart"), false, 136, 118,
                             QStringLiteral("开机设置"));
    aboutOut =
        addNavEntry(QStringLiteral("gbAboutU"), QStringLiteral("lbAbout"), false, 136, 191, QStringLiteral("关于软件"));
}

void SettingDialog::buildSwitchPages()
{
    lbDataTittle = addLabel(tabDataSame, QStringLiteral("lbDataTittle"), {40, 30, 171, 51}, QStringLiteral("数据同步"));
    lbDataTittle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbDataSameDetail =
        addLabel(tabDataSame, QStringLiteral("lbDataSameDetail"), {40, 100, 721, 81},
                 QStringLiteral("开启后，所有数据均会自动上传至云端，异地登录后将会\n自动下载并覆盖原有数据"));
    lbDataSameDetail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    switchBtnDataSame = new SwitchButton(tabDataSame);
    // The object names of the switches are compared with viewId in the switch slots, so they are
    // more than labels.
    switchBtnDataSame->setObjectName(QStringLiteral("switchBtnDataSame"));
    switchBtnDataSame->setGeometry(1040, 50, 101, 41);
    lbStartup = addLabel(tabStartup, QStringLiteral("lbStartup"), {40, 30, 171, 51}, QStringLiteral("开机自启"));
    switchStartup = new SwitchButton(tabStartup);
    switchStartup->setObjectName(QStringLiteral("switchStartup"));
    switchStartup->setGeometry(1040, 30, 101, 41);
}

// Creates one navigation entry. With button set, the inner widget is a flat button whose clicked
// signal is connected by name; without it, a label whose presses are handled through the group's
// event filter. The returned struct only points to the widgets: gbGroup owns the group, and the
// group owns the inner widget.
SettingDialog::NavEntry SettingDialog::addNavEntry(const QString &groupName, const QString &innerName, bool button,
                                                   int width, int y, const QString &text)
{
    NavEntry e;
    e.group = new QGroupBox(gbGroup);
    e.group->setObjectName(groupName);
    e.group->setGeometry(30, y, 212, 70);
    if (button) {
        auto *b = new QPushButton(text, e.group);
        b->setCursor(Qt::PointingHandCursor);
        b->setFlat(true);
        e.inner = b;
    } else {
        auto *l = new QLabel(text, e.group);
        l->setCursor(Qt::PointingHandCursor);
        e.inner = l;
    }
    e.inner->setObjectName(innerName);
    e.inner->setGeometry(38, 11, width, 48);
    return e;
}

QLabel *SettingDialog::addLabel(QWidget *parent, const QString &name, const QRect &rect, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(rect);
    return l;
}

void SettingDialog::initBackgroundList()
{
    // Runs once, from the constructor, and only fills the list; later size changes adjust the
    // existing items in resolutionRatioChanged.
    setUpTouchList(listBg, 5);
    listBg->setAttribute(Qt::WA_TranslucentBackground);
    listBg->setStyleSheet(QStringLiteral("#listBg{background:transparent;border:none;}"));

    const QSize cell(canvas.sx(ListItemBackground::DesignSize.width()),
                     canvas.sy(ListItemBackground::DesignSize.height()));
    for (int i = 0; i < bgIds.size(); ++i) {
        auto *item = new QListWidgetItem(listBg);
        item->setSizeHint(cell);
        item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
        auto *tile = new ListItemBackground(listBg);
        tile->setPosition(i);
        // The tile gets the count along with its id, as the last two places of bgIds have a
        // special role, which onSettingBgItemClick handles.
        tile->setBackgroundItem(bgIds.at(i), bgIds.size());
        listBg->setItemWidget(item, tile);
        tile->resize(cell);
        connect(tile, &ListItemBackground::onItemClickSignal, this, &SettingDialog::onSettingBgItemClick);
    }
}

int SettingDialog::currentPage() const
{
    return tabWidget->currentIndex();
}

void SettingDialog::showPage(int page, bool isLogin)
{
    if (page == WelcomePage)
        on_btnWelcome_clicked();
    else if (page == DataSamePage)
        on_btnStartup_clicked();
    else
        on_btnBackground_clicked();

    // The five entries for a signed-in teacher and the two for a signed-out one are never visible
    // together, which their shared places require.
    for (const NavEntry *e : {&background, &about, &welcome, &dataSame, &startup})
        e->group->setVisible(isLogin);
    startupOut.group->setVisible(!isLogin);
    aboutOut.group->setVisible(!isLogin);
    const PublicUtils *utils = PublicUtils::getInstance();
    // The binding row needs three things at once: nobody signed in, an unused serial and no
    // successful binding so far. It sits on the startup tab, so it is seen only there.
    const bool bindShown = !isLogin && utils->isSerialUnused() && !utils->isBindSuccess();
    btnBind->setVisible(bindShown);
    lbBind->setVisible(bindShown);
    // Shown last, when the tab and the visible entries are settled, so the window does not appear
    // in a half-changed state.
    show();
}

// Rewrites both style sheets of an entry for its selected or plain look. Pixel sizes are part of
// the text, so it has to run again after a rescale as well as after a change of page.
void SettingDialog::styleEntry(const NavEntry &entry, bool selected)
{
    const int ratioPx = canvas.sx(5);
    // For gbAbout, selected and with a scaled radius of 5, the rule sets the background to #DE6F6F
    // and the radius to 5px; unselected it gives #ffffff and 0px.
    entry.group->setStyleSheet(
        QStringLiteral("#%1{").arg(entry.group->objectName()) +
        kGroupStyle.arg(selected ? QStringLiteral("#DE6F6F") : QStringLiteral("#ffffff")).arg(selected ? ratioPx : 0) +
        QStringLiteral("border:none;}"));
    entry.inner->setStyleSheet(
        QStringLiteral("#%1{").arg(entry.inner->objectName()) +
        kTextStyle.arg(canvas.sx(34)).arg(selected ? QStringLiteral("#ffffff") : QStringLiteral("#333333")) +
        QStringLiteral("background:transparent;border:none;padding:0px;text-align:left;}"));
}

void SettingDialog::setTabStyle(int page)
{
    styleEntry(background, page == BackgroundPage);
    styleEntry(welcome, page == WelcomePage);
    styleEntry(dataSame, page == DataSamePage);
    styleEntry(startup, page == StartupPage);
    // The fallback: this entry is lit for AboutPage and for an index that matches none of the
    // other four, so exactly one of the five is lit.
    styleEntry(about, page != BackgroundPage && page != WelcomePage && page != DataSamePage && page != StartupPage);
    // The signed-out pair gets a fixed default here, whatever the page; setNoLoginStyle sets the
    // real choice afterwards.
    styleEntry(startupOut, true);
    styleEntry(aboutOut, false);
}

// Index 0 lights the startup entry and 1 the about entry; another value lights neither.
void SettingDialog::setNoLoginStyle(int index)
{
    styleEntry(startupOut, index == 0);
    styleEntry(aboutOut, index == 1);
}

void SettingDialog::on_btnBackground_clicked()
{
    tabWidget->setCurrentIndex(BackgroundPage);
    setTabStyle(BackgroundPage);
}

void SettingDialog::on_btnWelcome_clicked()
{
    tabWidget->setCurrentIndex(WelcomePage);
    // Qt::NoFocus keeps clicks and the Tab key from giving focus but does not stop an explicit
    // setFocus, so this call is what lets the teacher type.
    welcomePage->editor()->setFocus();
    setTabStyle(WelcomePage);
}

void SettingDialog::on_btnDataSame_clicked()
{
    tabWidget->setCurrentIndex(DataSamePage);
    setTabStyle(DataSamePage);
    // Only a stored "on" is applied to the switch; otherwise it is left in the state it has. The
    // startup page does the same.
    if (PublicUtils::getDataSame())
        switchBtnDataSame->setToggle(true);
}

void SettingDialog::on_btnStartup_clicked()
{
    tabWidget->setCurrentIndex(StartupPage);
    setTabStyle(StartupPage);
    if (PublicUtils::getStartup())
        switchStartup->setToggle(true);
}

void SettingDialog::onSwitchDataSame(const QString &viewId, bool state)
{
    if (viewId != switchBtnDataSame->objectName())
        return;
    const QString group = QLatin1String(SettingsKeys::kGroupSetting);
    const QString key = QLatin1String(SettingsKeys::kDataSame);
    // Switching off is stored at once. Switching on is stored only after the question is
    // confirmed, since it affects the data kept in the cloud.
    if (!state) {
        PublicUtils::writeIniValue(group, key, QStringLiteral("0"));
        return;
    }
    // One question at a time: a second switch-on while it is open asks the same one.
    if (!m_dataSameDialog) {
        m_dataSameDialog = new PublicDialog;
        PublicDialog *dialog = m_dataSameDialog;
        // The dialog is still sending this signal, hence deleteLater. m_dataSameDialog turns null
        // by itself when the deletion happens, and the next switch-on then builds a new question.
        connect(dialog, &PublicDialog::signalDialogCancel, this, [this, dialog] {
            dialog->deleteLater();
            switchBtnDataSame->setToggle(false);
        });
        // The group and key are captured by value, because the answer comes long after this
        // function has returned.
        connect(dialog, &PublicDialog::signalDialogConfirm, this, [group, key, dialog] {
            PublicUtils::writeIniValue(group, key, QStringLiteral("1"));
            dialog->deleteLater();
        });
    }
    // Reached both for a new question and for one still open, which is simply shown again.
    m_dataSameDialog->showOnScreen(QStringLiteral("确认同步全部数据？"));
}

void SettingDialog::onSwitchStartup(const QString &viewId, bool state)
{
    if (viewId != switchStartup->objectName())
        return;
    // The stored value and the system's autostart are set from the same state, so the switch shown
    // next time agrees with what happens at startup.
    PublicUtils::writeIniValue(QLatin1String(SettingsKeys::kGroupSetting), QLatin1String(SettingsKeys::kStartup),
                               state ? QStringLiteral("1") : QStringLiteral("0"));
    PublicUtils::setAutostart(QCoreApplication::applicationFilePath(), state);
}

// The slots from here to onUpdateClose hold no logic. They sit on the window because
// connectSlotsByName looks for them on the object it is given, while the widgets they serve belong
// to the page objects.
void SettingDialog::on_editWeicome_textChanged() { welcomePage->on_editWeicome_textChanged(); }
void SettingDialog::on_btnTextArrow_clicked() { welcomePage->on_btnTextArrow_clicked(); }
// A click on gbTextStyle does the same as one on the arrow button.
void SettingDialog::on_gbTextStyle_clicked() { welcomePage->on_btnTextArrow_clicked(); }
void SettingDialog::on_btnSizeArrow_clicked() { welcomePage->on_btnSizeArrow_clicked(); }
void SettingDialog::on_listTypeFace_itemClicked(QListWidgetItem *item)
{
    welcomePage->on_listTypeFace_itemClicked(item);
}
void SettingDialog::on_listTextSize_itemClicked(QListWidgetItem *item)
{
    welcomePage->on_listTextSize_itemClicked(item);
}
void SettingDialog::on_btnColor_clicked() { welcomePage->on_btnColor_clicked(); }
void SettingDialog::onFontColorChange(const QString &color, int colorIndex)
{
    welcomePage->onFontColorChange(color, colorIndex);
}
void SettingDialog::on_btnBold_clicked() { welcomePage->on_btnBold_clicked(); }
void SettingDialog::on_btnLtalics_clicked() { welcomePage->on_btnLtalics_clicked(); }
void SettingDialog::on_btnUnderline_clicked() { welcomePage->on_btnUnderline_clicked(); }
void SettingDialog::on_btnUpdate_clicked() { m_aboutPage->on_btnUpdate_clicked(); }
void SettingDialog::onUpdateClose() { m_aboutPage->onUpdateClose(); }

// Receives presses that no child has accepted, so a click on an empty part of the window closes
// the welcome page's popups.
void SettingDialog::mousePressEvent(QMouseEvent *)
{
    welcomePage->hidePopups();
}

void SettingDialog::on_btnAboutUs_clicked()
{
    tabWidget->setCurrentIndex(AboutPage);
    setTabStyle(AboutPage);
}

void SettingDialog::on_btnBind_clicked()
{
    // The window only announces the click and does no binding itself; showPage decides whether the
    // button can be seen.
    Q_EMIT signalBindAndroid();
}

bool SettingDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested first because only a mouse event may be cast to QMouseEvent. Other events
    // and other buttons take the normal path.
    if (event->type() != QEvent::MouseButtonPress || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
        return QDialog::eventFilter(watched, event);
    // Returning true ends the press here. Passed on, it could travel up to mousePressEvent, which
    // hides the welcome page's popups.
    if (welcomePage->filterPress(watched))
        return true;
    if (watched == startupOut.group) {
        on_btnStartup_clicked();
        setNoLoginStyle(0);
        return true;
    }
    if (watched == aboutOut.group) {
        tabWidget->setCurrentIndex(AboutPage);
        setTabStyle(AboutPage);
        // Has to follow setTabStyle, which always lights the startup entry of the signed-out pair;
        // in the other order the about entry would lose its highlight.
        setNoLoginStyle(1);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Runs once from the constructor and again after each change of screen size. The rescale comes
// first, because the styles, cells and entries below read the new ratios.
void SettingDialog::resolutionRatioChanged()
{
    canvas.rescale(this, DesignSize, DesignCanvas::DesignHeight);
    updateStyles();
    const QSize cell(canvas.sx(ListItemBackground::DesignSize.width()),
                     canvas.sy(ListItemBackground::DesignSize.height()));
    // Items and their tiles are not children known to the canvas, so they are resized by hand. In
    // the constructor's call the list is still empty and the loop does nothing.
    for (int i = 0; i < listBg->count(); ++i) {
        listBg->item(i)->setSizeHint(cell);
        if (QWidget *tile = listBg->itemWidget(listBg->item(i)))
            tile->resize(cell);
    }
    // The entries' font size and radius are written into their style sheets, so the current page
    // is styled again at the new scale.
    setTabStyle(currentPage());
}

// Writes the style sheets that hold pixel sizes, apart from those of the navigation entries, which
// styleEntry covers. The page objects restyle their own widgets from here.
void SettingDialog::updateStyles()
{
    const QString label = kLabelStyle;
    for (QLabel *l : {lbDataTittle, lbStartup})
        l->setStyleSheet(label.arg(canvas.sx(34)).arg(QStringLiteral("#333333")));
    lbDataSameDetail->setStyleSheet(label.arg(canvas.sx(28)).arg(QStringLiteral("#666666")));
    welcomePage->updateStyles();
    m_aboutPage->updateStyles(canvas.xRatio(), canvas.yRatio());
    gbGroup->setStyleSheet(
        QStringLiteral("#gbGroup{background:#FFFFFF;border:none;border-radius:%1px;}").arg(canvas.sy(16)));
    lbSetting->setStyleSheet(kLabelStyle.arg(canvas.sx(34)).arg(QStringLiteral("#333333")));
    lbBind->setStyleSheet(kLabelStyle.arg(canvas.sx(34)).arg(QStringLiteral("#333333")));
    // Font and corners follow the vertical ratio, like the about page's button, while the labels
    // follow the horizontal one.
    btnBind->setStyleSheet(QStringLiteral("#btnBind{font-size:%1px;font-weight:400;color:#FFFFFF;background:#DE6F6F;"
                                          "border:none;border-radius:%2px;}"
                                          "#btnBind:pressed,#btnBind:hover{background:#BA5757;}"
                                          "#btnBind:disabled{background:rgba(204, 204, 204, 0.97);}")
                               .arg(canvas.sy(28))
                               .arg(canvas.sy(10)));
}

// The last two places of the list are commands and the ones before them are pictures. With ten
// ids, position 9 opens the file picker, 8 opens the colour popup and 0 to 7 set the picture of
// that id. A position outside the list does nothing.
void SettingDialog::onSettingBgItemClick(int position)
{
    const int n = bgIds.size();
    if (position == n - 1) {
        chooseOwnPicture();
    } else if (position == n - 2) {
        colorDialog = new SetColorDialog(this);
        connect(colorDialog, &SetColorDialog::signalOnColorItemClick, this, &SettingDialog::onColorItemClick);
        // show returns at once; the picks arrive later in onColorItemClick, for as long as the
        // popup is open.
        colorDialog->show();
    } else if (position >= 0 && position < n) {
        // Drops the pixels of an own picture chosen earlier. The type tells how the background
        // text is to be read: 0 for a picture id, 1 for a colour and 2 for a file path.
        settingInfo->setImage(QPixmap());
        settingInfo->setBgType(0);
        settingInfo->setBackground(bgIds.at(position));
        Q_EMIT signalBackgroundChange(0, bgIds.at(position));
    }
}

// Lets the teacher pick a picture, has it installed at the fixed target and only then changes the
// record. Each failure returns first, so the previous choice stays in settingInfo and no signal is
// sent.
void SettingDialog::chooseOwnPicture()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QLatin1Char('/');
    const QString caption = QStringLiteral("选择图片");
    const QString filter = QStringLiteral("图片文件(*.png *.jpg)");
    const QString file = filePicker() ? filePicker()(this, caption, folder, filter)
                                      : QFileDialog::getOpenFileName(this, caption, folder, filter);
    // An empty name means that the choice was cancelled.
    if (file.isEmpty())
        return;
    const QString target = backgroundTarget();
    const BackgroundPicture::Result r = BackgroundPicture::install(file, target);
    // There is no default case: an outcome added later would run on into the success path below
    // until it gets its own case.
    switch (r.outcome) {
    case BackgroundPicture::Outcome::TooLarge:
        toast->showMessage(geometry(), QStringLiteral("图片大小不可超出100M"));
        return;
    case BackgroundPicture::Outcome::Undecodable:
        toast->showMessage(geometry(), QStringLiteral("无法识别的图片文件"));
        return;
    case BackgroundPicture::Outcome::WriteFailed:
        toast->showMessage(geometry(), QStringLiteral("图片保存失败"));
        return;
    // Both count as success, since the picture is then at the target path.
    case BackgroundPicture::Outcome::Copied:
    case BackgroundPicture::Outcome::Encoded:
        break;
    }
    settingInfo->setBgType(2);
    settingInfo->setBackground(target);
    // The image comes from the install result, so the file just written is not read back. It also
    // tells two own pictures apart in the record, as their path is the same.
    settingInfo->setImage(QPixmap::fromImage(r.image));
    Q_EMIT signalBackgroundChange(2, target);
}

// Takes each pick from the colour popup, which stays open, so it can run many times in a row; the
// last colour stays in the record.
void SettingDialog::onColorItemClick(const QString &color)
{
    settingInfo->setImage(QPixmap());
    settingInfo->setBgType(1);
    settingInfo->setBackground(color);
    Q_EMIT signalBackgroundChange(1, color);
}

void SettingDialog::on_btnClose_clicked()
{
    // The window neither hides nor deletes itself here but leaves that to the receiver.
    // settingInfo is a child of this window, so what is needed from it has to be taken before the
    // window is deleted.
    Q_EMIT onDialogClose(isNew, settingInfo);
}

// QDialog calls this for the Escape key. The base version is not called, so the window does not
// vanish without onDialogClose having been sent.
void SettingDialog::reject()
{
    on_btnClose_clicked();
}
