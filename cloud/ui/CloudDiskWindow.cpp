/*
 * Shows the cloud-disk web page in a frameless, scaled window and carries out what the page asks
 * for through the bridge. Requests arrive as bridge signals; new and changed tasks are passed to
 * the page as script calls and kept in the task table as rows, so the table stays current even
 * when no page is loaded. Folder listings and the upload quota are asked from the gateway through
 * one HTTP helper, and their replies are told apart by address. showCloudDisk builds the view, the
 * channel and the bridge connections, and the close button tears them down while the window object
 * and its web profile remain.
 */
#include "cloud/ui/CloudDiskWindow.h"

#include "cloud/CloudDiskRules.h"
#include "cloud/CloudDiskSettings.h"
#include "cloud/DownloadTask.h"
#include "cloud/DownloaderHelper.h"
#include "cloud/PageScript.h"
#include "cloud/UploaderHelper.h"
#include "cloud/WkJsBridge.h"
#include "cloud/ui/CloudDiskPage.h"
#include "cloud/ui/PlayVideoWindow.h"
#include "core/ApiReply.h"
#include "core/DataBase.h"
#include "core/JsonGuard.h"
#include "core/PublicUtils.h"
#include "core/SafeName.h"
#include "core/TaskInfo.h"
#include "core/ui/PublicDialog.h"
#include "core/ui/Toast.h"
#include "core/ui/WebViewSupport.h"
#include "platform/OnScreenKeyboard.h"
#include "platform/ProgramRunner.h"
#include "tiles/ItemOpenRule.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkReply>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace
{
constexpr const char *kNetworkError = "网络异常，请检查网络状态";
constexpr const char *kSignedInElsewhere = "您的账号已在别处登录";
constexpr const char *kAddedToDownloads = "已加入下载列表";
constexpr const char *kAlreadyQueued = "下载列表已存在";
constexpr const char *kNoRoomLocal = "下载失败，剩余空间不足";
constexpr const char *kNoRoomCloud = "上传失败，剩余空间不足";
constexpr const char *kEmptyFolder = "文件夹为空";
constexpr const char *kAddedToUploads = "已加入上传列表";
constexpr const char *kIKnow = "我知道了";
constexpr const char *kChooseFiles = "选择文件";
constexpr const char *kTokenScriptName = "cloudDiskToken";

// When valid, this address wins over the command line and the built-in page. It is read while the
// view is being built, so it has to be set before the window is first shown.
QUrl g_testPage;

QString now()
{
    // Local time. Without an AM/PM mark in the format, hh runs from 00 to 23, so five past three
    // in the afternoon gives 15:05:00, and the texts sort in time order.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}
} // namespace

CloudDiskWindow::CloudDiskWindow(QWidget *parent)
    : QMainWindow(parent), m_freeSpace([](const QString &folder) { return FileUtils::getDiskFreeSpace(folder); })
{
    // Has to come first: the canvas is given the widgets made here, and resolutionRatioChanged
    // puts an effect and style sheets on them.
    setupUi();
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setContentsMargins(0, 0, 0, 0);
    m_toast = new Toast(this);
    m_canvas.setChildren({gbShadow, gbPanel, tlTitle, btnMin, btnClose, lineTop, gbCloud});
    m_db = DataBase::getInstance();
    resolutionRatioChanged();
    CanvasScaler::connectScreenResized(this, [this] { resolutionRatioChanged(); });
    connect(&m_http, &HttpHelper::signalNetworkReply, this, &CloudDiskWindow::networkReplyResponse);
}

CloudDiskWindow::~CloudDiskWindow()
{
    // The bridge outlives this window, so its signals are cut before the members its slots use go
    // away.
    connectBridge(false);
    // The player is created without a parent, so nothing else would delete it with this window.
    // The pointer is null if it has already gone.
    delete m_video.data();
    // Pages go before the profile they live in.
    delete m_view;
    m_view = nullptr;
    // The channel has no parent either. It goes after the view, whose page was using it.
    delete m_channel;
    m_channel = nullptr;
}

void CloudDiskWindow::setupUi()
{
    setObjectName(QStringLiteral("CloudDiskWindow"));
    setWindowTitle(QStringLiteral("我的云盘"));
    setWindowIcon(QIcon(QStringLiteral(":/res/icon/app.png")));
    resize(kDesignSize);
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralwidget"));
    setCentralWidget(central);
    // The shadow is cast by a plain box under the panel: a graphics effect on the panel itself
    // would take the web view's drawing with it.
    gbShadow = new QWidget(central);
    gbShadow->setObjectName(QStringLiteral("gbShadow"));
    gbShadow->setGeometry(10, 10, 2700, 1400);
    // Created after gbShadow, which puts it on top of that sibling with the same geometry.
    gbPanel = new QGroupBox(central);
    gbPanel->setObjectName(QStringLiteral("gbPanel"));
    gbPanel->setGeometry(10, 10, 2700, 1400);
    tlTitle = new QLabel(QStringLiteral("我的云盘"), gbPanel);
    tlTitle->setObjectName(QStringLiteral("tlTitle"));
    tlTitle->setGeometry(50, 20, 600, 60);
    auto button = [this](const char *name, const QRect &r) {
        auto *b = new QPushButton(gbPanel);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(r);
        // A click on a title button leaves the keyboard focus where it is, for example in a text
        // field of the page.
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    btnMin = button("btnMin", QRect(2580, 20, 40, 40));
    btnClose = button("btnClose", QRect(2640, 20, 40, 40));
    lineTop = new QFrame(gbPanel);
    lineTop->setObjectName(QStringLiteral("lineTop"));
    lineTop->setGeometry(0, 98, 2700, 2);
    gbCloud = new QGroupBox(gbPanel);
    gbCloud->setObjectName(QStringLiteral("gbCloud"));
    gbCloud->setGeometry(0, 100, 2700, 1300);
    connect(btnMin, &QPushButton::clicked, this, &CloudDiskWindow::on_btnMin_clicked);
    connect(btnClose, &QPushButton::clicked, this, &CloudDiskWindow::on_btnClose_clicked);
}

void CloudDiskWindow::applyStyles()
{
    // Style sheets hold sizes as plain text, so the scaled radius and font size have to be written
    // anew after each change of scale.
    gbPanel->setStyleSheet(
        QStringLiteral("QGroupBox#gbPanel{background:#FFFFFF;border:none;border-radius:%1px;}").arg(m_canvas.sy(6)));
    gbShadow->setStyleSheet(
        QStringLiteral("QWidget#gbShadow{background:#FFFFFF;border-radius:%1px;}").arg(m_canvas.sy(6)));
    // Has the style sheet's background drawn on this plain widget; the shadow is computed from
    // what the widget draws.
    gbShadow->setAttribute(Qt::WA_StyledBackground, true);
    gbCloud->setStyleSheet(QStringLiteral("QGroupBox#gbCloud{background:#FFFFFF;border:none;}"));
    lineTop->setStyleSheet(QStringLiteral("QFrame#lineTop{background:#e3e3e3;border:none;}"));
    tlTitle->setStyleSheet(QStringLiteral("font-size:%1px;color:#333333;background:transparent;").arg(m_canvas.sy(34)));
    btnMin->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/res/image/btn_min_normal.png);border:none;}"
                                         "QPushButton:pressed{border-image:url(:/res/image/btn_min_press.png);}"));
    btnClose->setStyleSheet(
        QStringLiteral("QPushButton{border-image:url(:/res/image/btn_close_cloud.png);border:none;}"
                       "QPushButton:pressed{border-image:url(:/res/image/btn_close_cloud_press.png);}"));
}

void CloudDiskWindow::resolutionRatioChanged()
{
    // Comes before the rest because the blur radius and the style sheets below use the canvas's
    // ratios.
    m_canvas.rescale(this, kDesignSize);
    auto *shadow = new QGraphicsDropShadowEffect(gbShadow);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(38, 78, 119, 127));
    shadow->setBlurRadius(24 * m_canvas.xRatio());
    // The widget takes ownership and deletes the effect it had before, so repeated screen changes
    // do not pile effects up.
    gbShadow->setGraphicsEffect(shadow);
    applyStyles();
}

// --- the page ---------------------------------------------------------------------------------

void CloudDiskWindow::setTestPageUrl(const QUrl &url)
{
    g_testPage = url;
}

QUrl CloudDiskWindow::initialUrl() const
{
    if (g_testPage.isValid())
        return g_testPage;
    // Any address given on the command line would get the bridge and the token: only for
    // debugging the page.
    if (CloudDiskSettings::webRemoteDebug()) {
        const QStringList args = QCoreApplication::arguments();
        // mid(1) skips the program's own name, and the first argument without a leading dash wins:
        // with "--verbose page.html" it is page.html. fromUserInput also completes addresses typed
        // without a scheme.
        for (const QString &arg : args.mid(1))
            if (!arg.startsWith(QLatin1Char('-')))
                return QUrl::fromUserInput(arg);
    }
    return QUrl(QString::fromLatin1(kPageUrl));
}

void CloudDiskWindow::setFreeSpaceProbe(std::function<qint64(const QString &)> probe)
{
    m_freeSpace = std::move(probe);
}

void CloudDiskWindow::setupWebView()
{
    // Repeated calls are harmless: an existing view is kept. Without web support m_view stays
    // null, which is why the other methods test it before use.
    if (m_view || !WebViewSupport::available())
        return;
    // The engine reads this variable when it starts, so it is set before the first profile and
    // page are made.
    if (CloudDiskSettings::webRemoteDebug())
        qputenv("QTWEBENGINE_REMOTE_DEBUGGING", CloudDiskSettings::kWebDebugPort);
    // Made once and kept when the view is dropped, so cookies held in memory survive closing and
    // reopening the window.
    if (!m_profile)
        m_profile = new QWebEngineProfile(this); // no storage name: off the record
    // One value serves as the origin the page is held to, as the origin given to the token script
    // and as the address loaded. Computing it separately for each could let them differ.
    const QUrl url = initialUrl();
    CloudDiskPage *page = nullptr;
    // The callback fills in page, which is used right after this call, so addPlayerView has to run
    // it before returning.
    m_view = FramelessChrome::addPlayerView(gbCloud, m_layout, [&](QWebEngineView *view) {
        page = new CloudDiskPage(m_profile, url, view);
        return page;
    });
    // The page is local content that talks to the cloud gateway itself.
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    connect(page, &QWebEnginePage::fullScreenRequested, this, &CloudDiskWindow::acceptFullScreen);

    // The bridge is registered and the channel set before load is called, so the object is there
    // when the page's script opens the channel.
    m_channel = new QWebChannel;
    m_channel->registerObject(QStringLiteral("WkJsBridge"), WkJsBridge::getInstance());
    page->setWebChannel(m_channel);
    connectBridge(true);

    // The token is there before any script of the page runs, on the page's own origin only.
    QWebEngineScript token;
    token.setName(QLatin1String(kTokenScriptName));
    // The token is written into the script's text here, so this script keeps the value of this
    // moment until the view is built again. The bridge's getUserInfo reads the current one.
    token.setSourceCode(PageScript::tokenScript(this->token(), url));
    // The page's own scripts run in the main world; in another world they would not see what this
    // script defines.
    token.setWorldId(QWebEngineScript::MainWorld);
    token.setInjectionPoint(QWebEngineScript::DocumentCreation);
    page->scripts().insert(token);

    // Covers reloads too: from the start of any load until its successful end, runPageFunction
    // drops its calls.
    connect(page, &QWebEnginePage::loadStarted, this, [this] { m_pageReady = false; });
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        // Set before the call below, which runPageFunction would otherwise drop. That call also
        // makes up for task updates dropped during the load.
        m_pageReady = ok;
        if (ok)
            runPageFunction(PageScript::call(QStringLiteral("getInitTaskList")));
    });
    m_view->load(url);
}

void CloudDiskWindow::dropWebView()
{
    connectBridge(false);
    m_pageReady = false;
    if (m_view) {
        if (m_layout)
            m_layout->removeWidget(m_view);
        m_view->hide();
        // A page call may still be on its way out of this page.
        m_view->deleteLater();
        // Cleared at once although the view is deleted later, so that setupWebView can build a new
        // one straight away, as onLookupHost does.
        m_view = nullptr;
    }
    if (m_channel) {
        m_channel->deleteLater();
        m_channel = nullptr;
    }
}

void CloudDiskWindow::connectBridge(bool on)
{
    WkJsBridge *b = WkJsBridge::getInstance();
    if (!on) {
        // Removes all connections from the bridge to this window and leaves other receivers of the
        // bridge alone.
        disconnect(b, nullptr, this, nullptr);
        return;
    }
    // Connecting twice then adds nothing; a doubled connection would run every request of the page
    // twice. Qt can tell duplicates apart for member functions but not for lambdas, so these
    // should stay member functions.
    const auto unique = Qt::UniqueConnection;
    connect(b, &WkJsBridge::signalPlayVideo, this, &CloudDiskWindow::onPlayVideo, unique);
    connect(b, &WkJsBridge::signalDownloadFolder, this, &CloudDiskWindow::downloadFolder, unique);
    connect(b, &WkJsBridge::downloadFile, this, &CloudDiskWindow::downloadFile, unique);
    connect(b, &WkJsBridge::signalNoDiskDialog, this, &CloudDiskWindow::onNodiskDialog, unique);
    connect(b, &WkJsBridge::signalUploadFiles, this, &CloudDiskWindow::onUploadFiles, unique);
    connect(b, &WkJsBridge::signalOpenFile, this, &CloudDiskWindow::onOpenFile, unique);
    connect(b, &WkJsBridge::signalOpenFolder, this, &CloudDiskWindow::onOpenFolder, unique);
    connect(b, &WkJsBridge::signalClearFile, this, &CloudDiskWindow::onClearFile, unique);
    connect(b, &WkJsBridge::signalClearAllFile, this, &CloudDiskWindow::onClearAllFile, unique);
    connect(b, &WkJsBridge::signalDownFileFolder, this, &CloudDiskWindow::onDownloadFileFolder, unique);
    connect(b, &WkJsBridge::signalShowKeyBoard, this, &CloudDiskWindow::onShowKeyBoard, unique);
    connect(b, &WkJsBridge::signalCloudDiskTimeout, this, &CloudDiskWindow::cloudDiskTimeout, unique);
    connect(b, &WkJsBridge::signalShowMsgBox, this, &CloudDiskWindow::onShowMsgBox, unique);
}

void CloudDiskWindow::runPageFunction(const QString &script)
{
    // Calls made while no page is shown or while it loads are not kept: the page reads the
    // lists itself once it has loaded.
    if (m_view && m_pageReady)
        m_view->page()->runJavaScript(script, QWebEngineScript::MainWorld);
}

void CloudDiskWindow::runOnShow()
{
    // Takes effect when the page is already loaded, for example when a minimised window is brought
    // back. Right after the view has been built the call is dropped, and loadFinished asks for the
    // task lists instead.
    runPageFunction(PageScript::call(QStringLiteral("onShow")));
}

void CloudDiskWindow::showCloudDisk()
{
    // Opening the window allows a new connectivity check, also after one that failed and left the
    // mark set.
    m_checkMark = false;
    setupWebView();
    runOnShow();
    showNormal();
    raise();
    activateWindow();
}

void CloudDiskWindow::runGetInitTaskList()
{
    runPageFunction(PageScript::call(QStringLiteral("getInitTaskList")));
}

void CloudDiskWindow::on_btnClose_clicked()
{
    // The player is a separate top-level window and would stay on screen if just this one were
    // hidden.
    destroyPlayWindow();
    hide();
    dropWebView();
}

void CloudDiskWindow::on_btnMin_clicked()
{
    showMinimized();
}

QString CloudDiskWindow::token() const
{
    return PublicUtils::getInstance()->getUserInfo()->getToken();
}

QString CloudDiskWindow::downloadFolderPath() const
{
    return FileUtils::getDownloadDir();
}

void CloudDiskWindow::showToast(const QString &text)
{
    m_toast->showMessage(geometry(), text);
}

// --- downloads --------------------------------------------------------------------------------

QString CloudDiskWindow::uniqueDownloadName(const QString &folder, const QString &fileName)
{
    return CloudDiskRules::uniqueDownloadName(folder, fileName,
                                              [](const QString &path) { return QFileInfo::exists(path); });
}

void CloudDiskWindow::showDownloadSpaceDialog()
{
    // Built on first use and kept; the window is its parent and deletes it.
    if (!m_downloadDialog) {
        m_downloadDialog = new PublicDialog(this);
        m_downloadDialog->setKnowButton(QString::fromUtf8(kIKnow));
    }
    m_downloadDialog->showInRect(geometry(), QString::fromUtf8(kNoRoomLocal));
}

PublicDialog *CloudDiskWindow::ensureUploadDialog()
{
    // One dialog serves both the quota warning and the messages the page sends, so the text is
    // passed at each showing rather than set here.
    if (!m_uploadDialog) {
        m_uploadDialog = new PublicDialog(this);
        m_uploadDialog->setKnowButton(QString());
        m_uploadDialog->setCloseButtonVisible(true);
    }
    return m_uploadDialog;
}

void CloudDiskWindow::downloadFile(const QString &url, const QString &fileName, qlonglong fileSize)
{
    // Checked here as well because entries of a mixed selection come from onDownloadFileFolder and
    // have not passed the bridge's own check.
    if (!CloudDiskRules::isWebAddress(url))
        return;
    const QString folder = downloadFolderPath();
    // A negative size, such as -1, counts as 0 in the space check and in the task.
    const qint64 size = qMax<qint64>(0, fileSize);
    if (!CloudDiskRules::fitsOnDisk(m_freeSpace(folder), size)) {
        // Said the same way as for a folder, rather than nothing at all.
        showDownloadSpaceDialog();
        return;
    }
    // A cloud name becomes one safe name inside the download folder; an empty one leaves the
    // choice to the task (the address's own name).
    const QString name = fileName.isEmpty() ? QString() : uniqueDownloadName(folder, safeName(fileName));
    // The address doubles as the task id, as the call below shows, so a refusal by the queue is
    // reported as a download that is already listed.
    if (!DownloaderHelper::getInstance()->addNormalTask(this, url, size, name, folder, QString())) {
        showToast(QString::fromUtf8(kAlreadyQueued));
        return;
    }
    // The row is written at once: a small file can finish before a delayed write would run.
    addDownloadTaskToPage(url);
    showToast(QString::fromUtf8(kAddedToDownloads));
}

void CloudDiskWindow::downloadFolder(const QString &folderid)
{
    // Just asks for the listing. The tasks are added in onFolderFiles when the reply arrives, and
    // since nothing about the folder is kept here, several requests can be under way at once.
    m_http.postApi(QLatin1String(kFolderFilesPath), QJsonObject{{"folderId", folderid}}, token());
}

void CloudDiskWindow::onDownloadFileFolder(const QString &fileFolders)
{
    const CloudDiskRules::Selection selection = CloudDiskRules::parseSelection(fileFolders);
    // Files are queued at once, while each folder first needs its listing: three files and two
    // folders make three calls of downloadFile and two gateway requests.
    for (const CloudDiskRules::FileEntry &f : selection.files)
        downloadFile(f.url, f.name, f.size);
    for (const QString &id : selection.folders)
        downloadFolder(id);
}

void CloudDiskWindow::onFolderFiles(int code, const QJsonValue &data)
{
    if (code == 403) {
        showToast(QString::fromUtf8(kSignedInElsewhere));
        return;
    }
    // Other codes, and data that is not a list, end here without a message.
    if (code != 200 || !data.isArray())
        return;
    const QList<CloudDiskRules::FileEntry> files = CloudDiskRules::parseFolderFiles(data, m_http.gatewayBase());
    const QString folder = downloadFolderPath();
    // The sum is tested before the first task is added, so a folder is not half queued for lack of
    // room: files of 3 GB and 4 GB need 7 GB, though either alone might fit in 5 GB.
    if (!CloudDiskRules::fitsOnDisk(m_freeSpace(folder), CloudDiskRules::totalSize(files))) {
        showDownloadSpaceDialog();
        return;
    }
    if (files.isEmpty()) {
        showToast(QString::fromUtf8(kEmptyFolder));
        return;
    }
    // Shown once for the whole folder; a file the queue refuses is passed over below without a
    // message.
    showToast(QString::fromUtf8(kAddedToDownloads));
    for (const CloudDiskRules::FileEntry &f : files) {
        // Names are made safe by the task and kept apart by the queue.
        if (DownloaderHelper::getInstance()->addNormalTask(this, f.url, f.size, f.name, folder, QString()))
            addDownloadTaskToPage(f.url);
    }
}

void CloudDiskWindow::addDownloadTaskToPage(const QString &taskId)
{
    const QString text = DownloaderHelper::getInstance()->taskJson(taskId);
    // No text means the queue has nothing to show for this id, so neither the page nor the table
    // gets an entry.
    if (text.isEmpty())
        return;
    runPageFunction(PageScript::call(QStringLiteral("addDownloadTask"), {text}));
    TaskInfo row;
    // The row is filled from the same JSON the page receives, so both start from the same values.
    // The user's uuid is stored with it, and onOpenFile later selects rows by that uuid.
    CloudDiskRules::fillDownloadRow(&row, QJsonDocument::fromJson(text.toUtf8()).object(),
                                    PublicUtils::getInstance()->getUserInfo()->getUuid(), now());
    m_db->insertTask(&row);
}

void CloudDiskWindow::updateDownloadStatus(const QString &taskid, qlonglong progressSize, const QString &status,
                                           const QString &speed, bool)
{
    // Sizes travel as text, like the other arguments. With no page loaded this does nothing, and
    // the table below is still brought up to date.
    runPageFunction(PageScript::call(QStringLiteral("updateDownloadStatus"),
                                     {taskid, QString::number(progressSize), status, speed}));
    // A cancelled task leaves the table altogether, so the method returns before the progress
    // update, which needs the row.
    if (status == QLatin1String("cancel")) {
        m_db->deleteTask(taskid);
        return;
    }
    TaskInfo row;
    CloudDiskRules::fillProgressRow(&row, taskid, progressSize, status, speed, now());
    m_db->updateTaskProgress(&row);
    // A download whose name was taken on arrival is stored under another one: the row follows it.
    if (status == QLatin1String("success"))
        if (DownloadTask *task = DownloaderHelper::getInstance()->findTask(taskid))
            m_db->updateTaskFilePath(taskid, task->fullPath());
}

// --- uploads ----------------------------------------------------------------------------------

void CloudDiskWindow::onUploadFiles(const QString &folderId, const QString &suffixs, int loginFlag)
{
    // suffixs is used as the dialog's filter, so it has to be in the form QFileDialog expects,
    // such as "Images (*.png *.jpg)". Cancelling gives an empty list and ends the request.
    const QStringList paths =
        QFileDialog::getOpenFileNames(this, QString::fromUtf8(kChooseFiles), FileUtils::getUserDir(), suffixs);
    if (paths.isEmpty())
        return;
    onCheckMemory(paths, folderId, loginFlag);
}

void CloudDiskWindow::onCheckMemory(const QStringList &paths, const QString &folderId, int loginFlag)
{
    ensureUploadDialog();
    // The quota reply says nothing about the files it was asked for, so the selection waits in
    // these members until onQuota reads it. They are filled before the request goes out.
    m_pendingPaths = paths;
    m_pendingFolderId = folderId;
    m_pendingLoginFlag = loginFlag;
    m_pendingSize = FileUtils::getFilesSize(paths);
    m_http.postApi(QLatin1String(kQuotaPath), QJsonObject(), token());
}

void CloudDiskWindow::onQuota(int code, const QString &msg, const QJsonObject &data)
{
    // Taken over and reset first, so that no way out of this method leaves an old size behind.
    const qint64 pending = m_pendingSize;
    m_pendingSize = 0;
    if (code != 200) {
        showToast(code == 403 ? QString::fromUtf8(kSignedInElsewhere) : msg);
        return;
    }
    // Read as doubles because toInt gives 0 for anything above 2147483647, about 2 GB, while a
    // double holds whole byte counts exactly up to 2 to the power of 53. A missing field counts as
    // 0.
    const qint64 used = qint64(data.value(QStringLiteral("usedSize")).toDouble());
    const qint64 max = qint64(data.value(QStringLiteral("maxSize")).toDouble());
    if (CloudDiskRules::exceedsQuota(used, max, pending)) {
        ensureUploadDialog()->showInRect(geometry(), QString::fromUtf8(kNoRoomCloud));
        return;
    }
    for (const QString &path : qAsConst(m_pendingPaths)) {
        UploaderHelper::getInstance()->addNormalTask(this, path, m_pendingFolderId, m_pendingLoginFlag);
        // The id has to be put together just as the upload task does it, path then folder id:
        // /tmp/a.txt and folder 42 give /tmp/a.txt42. With any other order taskJson would not find
        // the task.
        addUploadTaskToPage(path + m_pendingFolderId, m_pendingLoginFlag);
    }
    showToast(QString::fromUtf8(kAddedToUploads));
}

void CloudDiskWindow::addUploadTaskToPage(const QString &taskId, int loginFlag)
{
    const QString text = UploaderHelper::getInstance()->taskJson(taskId);
    if (text.isEmpty())
        return;
    runPageFunction(PageScript::call(QStringLiteral("addUploadTask"), {text}));
    const QJsonObject task = QJsonDocument::fromJson(text.toUtf8()).object();
    // The path is taken from the queue's JSON, so this is emitted just for a task the queue knows.
    Q_EMIT signalJoinUploadSuccess(task.value(QStringLiteral("filePath")).toString());
    TaskInfo row;
    CloudDiskRules::fillUploadRow(&row, task, PublicUtils::getInstance()->getUserInfo()->getUuid(), loginFlag, now());
    m_db->insertTask(&row);
}

void CloudDiskWindow::updateUploadState(const QString &taskid, qlonglong UploadSize, const QString &status,
                                        const QString &speed, bool isUpdateProgress, const QString &folderId)
{
    runPageFunction(
        PageScript::call(QStringLiteral("updateUploadStatus"), {taskid, QString::number(UploadSize), status, speed}));
    if (status == QLatin1String("cancel")) {
        m_db->deleteTask(taskid);
        return;
    }
    // The flag governs the table alone: the page has been told above in either case, and a
    // cancelled task has already returned.
    if (isUpdateProgress) {
        TaskInfo row;
        CloudDiskRules::fillProgressRow(&row, taskid, UploadSize, status, speed, now());
        m_db->updateTaskProgress(&row);
    }
    // The folder id goes along so that the page can tell which folder has gained a file.
    if (status == QLatin1String("success"))
        runPageFunction(PageScript::call(QStringLiteral("uploadSuccess"), {folderId}));
}

// --- gateway replies --------------------------------------------------------------------------

void CloudDiskWindow::networkReplyResponse(QNetworkReply *reply)
{
    if (!reply)
        return;
    if (reply->error() != QNetworkReply::NoError) {
        showToast(QString::fromUtf8(kNetworkError));
        const QString url = reply->url().toString();
        // With a failed request onQuota does not run, so the size it would have reset is cleared
        // here.
        if (url == m_http.gatewayBase() + QLatin1String(kQuotaPath))
            m_pendingSize = 0;
    } else {
        handleCloudReply(reply->readAll(), reply->url().toString());
    }
    // Reached after success and failure alike, as the reply is released here. Deletion is put off
    // because this slot may still be running inside a signal of the reply.
    reply->deleteLater();
}

void CloudDiskWindow::handleCloudReply(const QByteArray &body, const QString &url)
{
    const QJsonDocument doc = JsonGuard::parse(body);
    if (!doc.isObject())
        return;
    const QJsonObject o = doc.object();
    // A missing or non-numeric code becomes 0, which both handlers treat as a failure.
    const int code = o.value(QStringLiteral("code")).toInt();
    const QString msg = o.value(QStringLiteral("msg")).toString();
    // The whole address has to match, gateway base plus path. A request sent with a query string
    // would match neither branch, and its reply would be ignored.
    if (url == m_http.gatewayBase() + QLatin1String(kFolderFilesPath))
        onFolderFiles(code, o.value(QStringLiteral("data")));
    else if (url == m_http.gatewayBase() + QLatin1String(kQuotaPath))
        onQuota(code, msg, o.value(QStringLiteral("data")).toObject());
}

// --- finished transfers -----------------------------------------------------------------------

void CloudDiskWindow::onOpenFile(const QString &id)
{
    QList<TaskInfo *> rows;
    // The rows are allocated for the caller, so they are deleted below once the path has been
    // copied out of the matching one. An unknown id leaves the path empty and nothing is opened.
    m_db->selectTasks(PublicUtils::getInstance()->getUserInfo()->getUuid(), 2, &rows);
    QString path;
    for (TaskInfo *row : qAsConst(rows))
        if (row->getTaskId() == id)
            path = row->getFilePath();
    qDeleteAll(rows);
    if (path.isEmpty())
        return;
    // A download came from the cloud: a desktop entry or program in it never runs, and the
    // desktop's default handler would start one.
    const QFileInfo file(path);
    // isFile is part of the test because folders normally carry the execute bit too and would
    // otherwise be refused.
    if (ProgramRunner::isDesktopEntry(path) || (file.isFile() && file.isExecutable())) {
        showToast(QString::fromUtf8(ItemOpenRule::kFromPeer));
        return;
    }
    FileUtils::openLocalFile(path);
}

void CloudDiskWindow::onOpenFolder(const QString &)
{
    // Whatever id the page sends, the general download folder is opened.
    FileUtils::shellOpen(FileUtils::getDownloadDir());
}

void CloudDiskWindow::onClearFile(const QString &id)
{
    m_db->deleteTask(id);
}

void CloudDiskWindow::onClearAllFile()
{
    // Works on the current user's uuid, while onClearFile goes by the task id alone.
    m_db->deleteTasksByStatus(PublicUtils::getInstance()->getUserInfo()->getUuid());
}

void CloudDiskWindow::onNodiskDialog(const QString &message)
{
    ensureUploadDialog()->showInRect(geometry(), message);
}

void CloudDiskWindow::onShowMsgBox(const QString &title)
{
    QMessageBox::aboutQt(this, title);
}

// --- connectivity check, keyboard, videos ----------------------------------------------------

void CloudDiskWindow::cloudDiskTimeout()
{
    // Keeps it to one lookup at a time: a page that reports several timeouts in a row starts a
    // single check.
    if (m_checkMark)
        return;
    m_checkMark = true;
    // The lookup runs in the background and returns through a slot named as text, so a renamed
    // onLookupHost would still compile and fail when this line runs.
    QHostInfo::lookupHost(CloudDiskSettings::connectivityHost(), this, SLOT(onLookupHost(QHostInfo)));
}

void CloudDiskWindow::onLookupHost(const QHostInfo &host)
{
    if (host.error() != QHostInfo::NoError) {
        showToast(QString::fromUtf8(kNetworkError));
        // The mark stays: no further check until the teacher opens the window again.
        QTimer::singleShot(kCloseAfterOfflineMs, this, &CloudDiskWindow::on_btnClose_clicked);
        return;
    }
    // The name resolved, so the page is built afresh, with a new channel and a token script
    // holding the current token.
    dropWebView();
    setupWebView();
    runOnShow();
    // Cleared after the rebuild, so the next timeout the page reports can start another check.
    m_checkMark = false;
}

void CloudDiskWindow::onShowKeyBoard(bool isShow)
{
    if (isShow)
        OnScreenKeyboard::open();
    else
        OnScreenKeyboard::close();
}

void CloudDiskWindow::onPlayVideo(const QString &path, int, const QString &name)
{
    // Asking again for the video already open brings its window forward instead of starting it
    // over. Another address replaces the player, so one is open at a time.
    if (m_video && m_video->videoUrl() == path) {
        m_video->raise();
        m_video->activateWindow();
        return;
    }
    destroyPlayWindow();
    // Without a parent it is a window of its own; destroyPlayWindow and the destructor see to its
    // deletion.
    m_video = new PlayVideoWindow;
    connect(m_video, &PlayVideoWindow::signalCloseVideo, this, &CloudDiskWindow::onCloseVideo);
    m_video->show();
    m_video->play(path, name);
}

PlayVideoWindow *CloudDiskWindow::videoWindow() const
{
    return m_video;
}

void CloudDiskWindow::onCloseVideo()
{
    // Waits for the event loop, so that the player is not hidden and released while it is still
    // emitting its close signal.
    QTimer::singleShot(0, this, &CloudDiskWindow::destroyPlayWindow);
}

void CloudDiskWindow::destroyPlayWindow()
{
    if (!m_video)
        return;
    PlayVideoWindow *video = m_video;
    // Cleared before the window is hidden, so a further call made meanwhile finds nothing left to
    // close.
    m_video = nullptr;
    video->hide();
    video->deleteLater();
}

void CloudDiskWindow::acceptFullScreen(QWebEngineFullScreenRequest request)
{
    // The page stays out of full screen unless the request is accepted. Leaving full screen comes
    // through here too, with toggleOn() false.
    request.accept();
    m_fullScreen = request.toggleOn();
    const QSize screen = CanvasScaler::primaryScreenSize();
    // The panel, its shadow and the web area are handed over together, with the screen size and a
    // size 10 design pixels smaller each way. leaveFullScreen gets just the window, so m_chrome
    // has to remember what to restore.
    if (m_fullScreen)
        m_chrome.enterFullScreen(this, {gbPanel, gbShadow, gbCloud}, screen,
                                 QSize(screen.width() - m_canvas.sx(10), screen.height() - m_canvas.sy(10)));
    else
        m_chrome.leaveFullScreen(this);
    // Lets the window itself take the keyboard focus by click or Tab.
    setFocusPolicy(Qt::StrongFocus);
}

// --- drawing and dragging ---------------------------------------------------------------------

bool CloudDiskWindow::eventFilter(QObject *watched, QEvent *event)
{
    return QMainWindow::eventFilter(watched, event);
}

void CloudDiskWindow::mousePressEvent(QMouseEvent *event)
{
    // Press, move and release all go to the same m_chrome object, which follows a drag across the
    // three events. A handler that stopped passing its event on would break that sequence.
    m_chrome.press(event);
    QMainWindow::mousePressEvent(event);
}

void CloudDiskWindow::mouseReleaseEvent(QMouseEvent *event)
{
    m_chrome.release(this, event);
    QMainWindow::mouseReleaseEvent(event);
}

void CloudDiskWindow::mouseMoveEvent(QMouseEvent *event)
{
    m_chrome.move(this, event);
    QMainWindow::mouseMoveEvent(event);
}

void CloudDiskWindow::paintEvent(QPaintEvent *)
{
    // With a translucent background Qt does not fill the window, so what shows around the panel is
    // what is painted here.
    FramelessChrome::paint(this, m_canvas.sx(6), m_canvas.sx(20), false);
}
