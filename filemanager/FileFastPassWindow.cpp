/*
 * Joins the fast pass form, its two row lists, the broker link and the file transfers. A phone's
 * request arrives as signalFileFastPass and makes a TcpServerHelper, which m_transfers holds until
 * its disconnect; the phone gets its answer over the broker, and progress signals then update the
 * rows in FastPassLists. Where the rows may have changed, updateListPages works out page
 * visibility, window size and the place of the title buttons. Scaling starts from rectangles
 * recorded once in the constructor, so that recording has to come before the first scaling.
 */
#include "filemanager/FileFastPassWindow.h"

#include "core/CloudSettings.h"
#include "core/PublicUtils.h"
#include "core/ui/CanvasScaler.h"
#include "core/ui/Toast.h"
#include "filemanager/FastPassLists.h"
#include "filemanager/FileFastPassForm.h"
#include "filemanager/ItemPassFIle.h"
#include "login/ui/QrCodeWidget.h"
#include "messaging/MqttBusiness.h"
#include "messaging/TcpHelper.h"
#include "messaging/TcpServerHelper.h"
#include "platform/ProgramRunner.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QNetworkConfigurationManager>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

namespace
{
// UTF-8 bytes, so each text goes through QString::fromUtf8 before it is shown.
const char *const kHotspotTrouble = "连接异常，请检查热点状态";
const char *const kTooManyFiles = "最多可选择10个文件";
const char *const kFileGone = "文件不存在";
const char *const kFromPeer = "该文件来自外部，不能作为程序运行";
constexpr int kDeleteAfterDisconnectMs = 10;
} // namespace

FileFastPassWindow::FileFastPassWindow(QWidget *parent) : QMainWindow(parent), ui(new FileFastPassForm)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setContentsMargins(0, 0, 0, 0);
    // The style sheet leaves gbBackground transparent; with this attribute the desktop shows
    // through around the rounded page and its shadow.
    setAttribute(Qt::WA_TranslucentBackground);

    m_lists = new FastPassLists(ui, this);
    m_lists->prepareLists();
    connect(m_lists, &FastPassLists::signalCancelRequested, this, &FileFastPassWindow::onCancelFilePass);
    connect(m_lists, &FastPassLists::signalOpenFile, this, &FileFastPassWindow::onOpenFile);
    // The to-phone code depends on whether files are chosen, so it has to be drawn again when the
    // last chosen file goes.
    connect(m_lists, &FastPassLists::signalChosenFilesEmptied, this, &FileFastPassWindow::on_btnRefreshToPhone_clicked);
    // updateListPages decides again on the manage buttons and the two pages. The select-all,
    // delete and cancel buttons and the hint label are not touched there, so this is what keeps
    // them hidden at the start.
    for (QWidget *w : {static_cast<QWidget *>(ui->btnManageUpload), static_cast<QWidget *>(ui->btnManageDownload),
                       static_cast<QWidget *>(ui->gbuploadPage), static_cast<QWidget *>(ui->gbdownloadPage),
                       static_cast<QWidget *>(ui->btnSelectAllUpload), static_cast<QWidget *>(ui->btnDeleteUpload),
                       static_cast<QWidget *>(ui->btnCancelEdtUpload), static_cast<QWidget *>(ui->btnSelectAllDownload),
                       static_cast<QWidget *>(ui->btnDeleteDownload), static_cast<QWidget *>(ui->btnCancelEdtDownload),
                       static_cast<QWidget *>(ui->lbItemName)})
        w->hide();
    m_toast = new Toast;
    // Entry i of m_designRects belongs to entry i of m_scaledWidgets. Both are filled before the
    // first onResolutionRatioChanged, or an already scaled geometry would be recorded as the
    // design.
    m_scaledWidgets = ui->scaledChildren();
    for (QWidget *w : qAsConst(m_scaledWidgets))
        m_designRects.append(w->geometry());

    onResolutionRatioChanged();
    CanvasScaler::connectScreenResized(this, [this] { onResolutionRatioChanged(); });

    // The link is shared through PublicUtils. If none exists, this window makes one and registers
    // it there, so startTcpTransfer and onCancelFilePass find the same link when they look it up.
    MqttBusiness *link = PublicUtils::getInstance()->getMqttBusiness();
    if (!link) {
        m_ownLink = new MqttBusiness(QStringLiteral("127.0.0.1"), this);
        PublicUtils::getInstance()->setMqttBusiness(m_ownLink);
        link = m_ownLink;
    }
    connect(link, &MqttBusiness::signalFileFastPass, this, &FileFastPassWindow::onFileFastPass);
    connect(link, &MqttBusiness::signalPhoneCancelPass, this, &FileFastPassWindow::onPhoneCancelPass);

    // Made without a parent, so the destructor has to delete it.
    m_networkWatcher = new QNetworkConfigurationManager;
    connect(m_networkWatcher, &QNetworkConfigurationManager::configurationChanged, this,
            &FileFastPassWindow::onNetworkConfigurationChanged);
    // Connects slots named on_object_signal to child widgets by object name, which is how the
    // form's buttons reach their click slots. The widgets must exist by now, and renaming a button
    // or its slot alone breaks the pair.
    QMetaObject::connectSlotsByName(this);
}

FileFastPassWindow::~FileFastPassWindow()
{
    delete m_toast;
    delete m_networkWatcher;
    // The transfers have no parent, so the window frees them. Each pointer leaves the list before
    // its object dies, so a slot called during the deletion finds no dead entry.
    while (!m_transfers.isEmpty())
        delete m_transfers.takeLast();
    // Unregisters the link only while it is still the one made here; another may have been set
    // since. The object itself is a child of the window and dies after this body, so PublicUtils
    // must let go of it first.
    if (m_ownLink && PublicUtils::getInstance()->getMqttBusiness() == m_ownLink)
        PublicUtils::getInstance()->setMqttBusiness(nullptr);
    delete ui;
}

const QStringList &FileFastPassWindow::chosenFiles() const
{
    return m_lists->chosenFiles();
}

void FileFastPassWindow::closeEvent(QCloseEvent *event)
{
    // Only hidden: the transfers, rows and chosen files stay.
    hide();
    // Refusing the event stops Qt from going on with its own close once the window is hidden.
    event->ignore();
}

void FileFastPassWindow::refreshQrCodes()
{
    // Each call opens the hotspot and reads its details anew; the two codes do not share one
    // reading.
    on_btnRefreshToWin_clicked();
    on_btnRefreshToPhone_clicked();
}

void FileFastPassWindow::on_btnClosePass_clicked()
{
    hide();
}

void FileFastPassWindow::on_btnMinPass_clicked()
{
    showMinimized();
}

// ---- scaling -----------------------------------------------------------------------------------

void FileFastPassWindow::onResolutionRatioChanged()
{
    // The available size and the ratios are kept in members because updateListPages needs them
    // again later, when rows change but the screen does not.
    const CanvasScaler::Fitted fitted = CanvasScaler::fitCentred(this, QSize(DesignWidth, DesignHeight));
    m_screenWidth = fitted.available.width();
    m_screenHeight = fitted.available.height();
    const DesignCanvas::Ratios r = fitted.ratios;
    m_widthRatio = r.x;
    m_heightRatio = r.y;
    // The window has just been fitted to the narrow canvas. Clearing the flag makes
    // updateListPages below place it again if a list has rows.
    m_wide = false;

    CanvasScaler::setPageShadow(ui->gbPage, m_widthRatio);

    // Scales from the recorded design, not from the current geometry, so repeated screen changes
    // do not add up.
    for (int i = 0; i < m_scaledWidgets.size(); ++i)
        m_scaledWidgets.at(i)->setGeometry(DesignCanvas::scaledRect(m_designRects.at(i), r));
    // A code paints its modules from one offset on both axes: it stays square on any screen.
    for (QWidget *qr : {static_cast<QWidget *>(ui->qrViewToWin), static_cast<QWidget *>(ui->qrViewToPhone)}) {
        // The shorter side wins and the square is centred on the old rectangle. A 300 x 200 code
        // at (100, 100) has side 200 and its QRect centre at (249, 199), so the square starts at
        // (149, 99); the integer centre costs one pixel.
        const QRect g = qr->geometry();
        const int side = qMin(g.width(), g.height());
        qr->setGeometry(QRect(QPoint(0, 0), QSize(side, side)).translated(g.center() - QPoint(side / 2, side / 2)));
    }
    m_lists->setRatios(m_widthRatio, m_heightRatio);
    applyScaledStyle();
    updateListPages();
}

void FileFastPassWindow::applyScaledStyle()
{
    // Fonts, borders and radii follow the height ratio alone, so text keeps its proportions when
    // the two axes scale differently.
    auto px = [this](int v) { return DesignCanvas::scaled(v, m_heightRatio); };
    // Buttons are matched by the dynamic property redButton, not by name. Qt does not restyle a
    // widget when such a property changes, so it should be set before this sheet is applied. The
    // border is held at one pixel or more, or a small ratio could round it away.
    const QString red = QStringLiteral(
                            "QPushButton[redButton=\"true\"]{font-size:%1px;color:#DE6F6F;background:#FFFFFF;"
                            "border:%2px solid #DE6F6F;border-radius:%3px;}"
                            "QPushButton[redButton=\"true\"]:hover,QPushButton[redButton=\"true\"]:pressed{"
                            "color:#FFFFFF;background:#BA5757;}"
                            "QPushButton[redButton=\"true\"]:disabled{color:#CCCCCC;}")
                            .arg(px(28))
                            .arg(qMax(1, px(2)))
                            .arg(px(10));
    const QString image = QStringLiteral("{border:none;background:transparent;image:url(:/res/image/%1);}");
    // The arg calls fill %1 to %6 in order: page radius, window title, section headings, step
    // texts, hotspot name and password, column heads. A new size must be added in the same place
    // in both the sheet and the calls.
    const QString sheet =
        QStringLiteral("#gbBackground{background:transparent;border:none;}"
                       "#gbPage{background:#FFFFFF;border:none;border-radius:%1px;}"
                       "#gbBtnTop,#gbuploadPage,#gbdownloadPage,#gbUploadTittle,#gbDownloadTittle{"
                       "background:transparent;border:none;}"
                       "QLabel{background:transparent;color:#333333;}"
                       "#tvTittle{font-size:%2px;}"
                       "#tvPhone,#tvWin,#tvWin_2,#tvPhone_2,#tvUploadTittle,#tvDownloadTittle{font-size:%3px;}"
                       "#tvToWinStepOne,#tvToWinStepTwo,#tvToPhoneStepOne,#tvToPhoneStepTwo,#tvToPhoneStepThree{"
                       "font-size:%4px;color:#666666;}"
                       "#tvToWinSsid,#tvToWinSsidPass,#tvToPhoneSsid,#tvToPhoneSsidPass{font-size:%5px;}"
                       "QLabel[columnHead=\"true\"]{font-size:%6px;}"
                       "#lbLineH,#lbLineH_2,QLabel[headLine=\"true\"]{background:#cccccc;}"
                       "#qrViewToWin,#qrViewToPhone{background:#FFFFFF;border:none;}")
            .arg(px(16))
            .arg(px(34))
            .arg(px(40))
            .arg(px(24))
            .arg(px(28))
            .arg(px(36));
    // image is a template: arg returns a filled copy, so each selector can take its own picture
    // from it.
    setStyleSheet(sheet + QStringLiteral("#btnMinPass") + image.arg(QStringLiteral("btn_file_manage_min.png")) +
                  QStringLiteral("#btnClosePass") + image.arg(QStringLiteral("btn_file_manage_close.png")) +
                  QStringLiteral("#imgToWinArraw,#imgToPhoneArraw") +
                  image.arg(QStringLiteral("file_fast_pass_arraw.png")) +
                  QStringLiteral("#btnRefreshToWin,#btnRefreshToPhone") +
                  image.arg(QStringLiteral("file_fast_pass_refresh.png")) + red);
}

void FileFastPassWindow::updateListPages()
{
    // List 0 is the upload list and list 1 the download list. A manage button needs rows to work
    // on and gives way while its list is being edited.
    ui->btnManageUpload->setVisible(m_lists->rowCount(0) > 0 && !m_lists->isEditMode(0));
    ui->btnManageDownload->setVisible(m_lists->rowCount(1) > 0 && !m_lists->isEditMode(1));
    // The layout depends on the window's present position and the scaled width of the button
    // strip, so the scaling must have run before.
    const FastPassRules::PageLayout l =
        FastPassRules::listPageLayout(m_lists->anyRows(), {m_widthRatio, m_heightRatio},
                                      QSize(m_screenWidth, m_screenHeight), pos(), ui->gbBtnTop->width());
    ui->gbuploadPage->setVisible(l.pagesVisible);
    ui->gbdownloadPage->setVisible(l.pagesVisible);
    // Sets the minimum and maximum size together, so the user cannot resize the window and each
    // change of width comes through here.
    setFixedSize(l.window);
    // Centred as it widens; once wide it stays where the teacher put it while rows come and go.
    if (l.pagesVisible && !m_wide)
        move(l.position);
    // Remembers the state for the next call. The first row moves the window, a second one finds
    // true and leaves it in place; when the last row goes this turns false, so the next first row
    // moves it again.
    m_wide = l.pagesVisible;
    ui->gbPage->resize(l.page);
    ui->gbBtnTop->move(l.buttonsX, ui->gbBtnTop->y());
}

// ---- QR codes ----------------------------------------------------------------------------------

void FileFastPassWindow::on_btnRefreshToWin_clicked()
{
    rebuildQrCode(FastPassRules::Direction::ToWin);
}

void FileFastPassWindow::on_btnRefreshToPhone_clicked()
{
    rebuildQrCode(FastPassRules::Direction::ToPhone);
}

void FileFastPassWindow::rebuildQrCode(FastPassRules::Direction direction)
{
    const bool toWin = direction == FastPassRules::Direction::ToWin;
    // The hotspot is opened before its details are read, since they are what the code carries.
    PublicUtils::openHotspot();
    const QStringList info = PublicUtils::getHotspotInfo();
    // The address is asked for only when both the name and the password came back; otherwise an
    // empty list goes on to networkKnown and qrText.
    const QStringList address = info.size() >= 2 ? PublicUtils::getWifiDirectAddress() : QStringList();
    // If the network is not known the labels keep their former text, but the code below is still
    // rebuilt from what was found.
    if (FastPassRules::networkKnown(info, address)) {
        (toWin ? ui->tvToWinSsid : ui->tvToPhoneSsid)->setText(QStringLiteral("Wi-Fi：") + info.at(0));
        (toWin ? ui->tvToWinSsidPass : ui->tvToPhoneSsidPass)->setText(QStringLiteral("密码：") + info.at(1));
    }
    // Whether files are chosen goes into the text, so a change of the chosen files must be
    // followed by a rebuild.
    const QString text =
        FastPassRules::qrText(CloudSettings::serviceRoot(CloudSettings::gatewayBase()), direction,
                              !chosenFiles().isEmpty(), info, address, PublicUtils::getWindowsMac());
    (toWin ? ui->qrViewToWin : ui->qrViewToPhone)->setQrStr(text);
}

void FileFastPassWindow::onNetworkConfigurationChanged()
{
    // Both codes carry the hotspot's details, so a change makes both out of date.
    if (PublicUtils::isHotspotOn()) {
        on_btnRefreshToWin_clicked();
        on_btnRefreshToPhone_clicked();
    } else {
        showToast(QString::fromUtf8(kHotspotTrouble));
    }
}

void FileFastPassWindow::showToast(const QString &text)
{
    // The toast has no parent widget, so it is placed by the window's rectangle in screen
    // coordinates.
    m_toast->showMessage(geometry(), text, 0);
}

// ---- the phone's requests and the transfers ---------------------------------------------------

void FileFastPassWindow::onFileFastPass(const QString &action, qlonglong taskId, const QString &phoneMac,
                                        const QString &userName, const QString &phoneNum)
{
    // With phone2win the PC receives into a folder formed from user, phone number and time; with
    // win2phone it sends the chosen files. Another action is dropped without an answer.
    if (action == QLatin1String("phone2win")) {
        const QString folder = FastPassRules::receiveFolder(PublicUtils::getDataRoot(), userName, phoneNum,
                                                            QDateTime::currentDateTime());
        // mkpath also succeeds when the folder exists already, so only a path that cannot be made
        // ends the request.
        if (!QDir().mkpath(folder))
            return; // nowhere to write: no answer, so the phone does not start sending
        startTcpTransfer(taskId, TcpServerHelper::RecvFiles, {folder}, QString(), userName, phoneMac);
    } else if (action == QLatin1String("win2phone")) {
        // With nothing chosen there is nothing to offer, and the phone gets no answer here either.
        if (chosenFiles().isEmpty())
            return;
        // The rows exist before the transfer starts, so its first progress report already has
        // something to refer to.
        m_lists->addOfferedRows(taskId, phoneMac, userName);
        updateListPages();
        startTcpTransfer(taskId, TcpServerHelper::SendFiles, chosenFiles(), QString(), userName, phoneMac);
    }
}

void FileFastPassWindow::startTcpTransfer(qlonglong taskId, int tcpType, const QStringList &pathList,
                                          const QString &saveName, const QString &sendUserName,
                                          const QString &phoneMac)
{
    // Has no parent: m_transfers owns it until onTcpDisconnect or the destructor deletes it.
    auto *t = new TcpServerHelper(taskId, tcpType, pathList, saveName, sendUserName, phoneMac);
    // Connected before the answer goes out, because the phone may connect right after it and the
    // first signals would be lost.
    connect(t, &TcpServerHelper::signalRecvFileSuccess, this, &FileFastPassWindow::onReceiveFileSucces);
    connect(t, &TcpServerHelper::signalRecvFileProgress, this, &FileFastPassWindow::onRecvFileProgress);
    connect(t, &TcpServerHelper::signalClintConnect, this, &FileFastPassWindow::onTcpClintConnect);
    connect(t, &TcpServerHelper::signalDisconnect, this, &FileFastPassWindow::onTcpDisconnect);
    connect(t, &TcpServerHelper::signalRecvServerData, this, &FileFastPassWindow::onReveiveData);
    m_transfers.append(t);
    // The phone connects as soon as it has the answer: only a transfer that really waits on a
    // listening port gets one (too many waiting already, or the port taken, get none).
    TcpHelper *server = TcpHelper::getInstance();
    MqttBusiness *link = PublicUtils::getInstance()->getMqttBusiness();
    // The middle argument gives the direction as seen from the PC: 0 when it receives, 1 when it
    // sends.
    if (link && server->isWaiting(t) && server->isListening())
        link->sendFastPassAnswer(phoneMac, tcpType == TcpServerHelper::RecvFiles ? 0 : 1, taskId);
}

void FileFastPassWindow::onTcpClintConnect(TcpServerHelper *tcpHelper, int type, const QStringList &pathList,
                                           const QString &sendUserName)
{
    // For a send, the connection is the cue to start. A receiving transfer's pathList holds its
    // target folder, so without the type check that folder would be sent as a file.
    Q_UNUSED(sendUserName)
    if (type == TcpServerHelper::SendFiles && !pathList.isEmpty())
        tcpHelper->sendFiles(pathList);
}

void FileFastPassWindow::onTcpDisconnect(qlonglong taskId, TcpServerHelper *tcpHelper)
{
    Q_UNUSED(taskId)
    // Later, so that the transfer's own emission is over first.
    QTimer::singleShot(kDeleteAfterDisconnectMs, this, [this, tcpHelper] {
        // Deletes only what was still listed. If two disconnects were queued for one transfer, the
        // second finds the pointer gone and does not touch it; the timer itself is dropped if the
        // window dies first.
        if (m_transfers.removeOne(tcpHelper))
            delete tcpHelper;
    });
}

void FileFastPassWindow::onRecvFileProgress(qlonglong taskId, const QString &phoneMac, const QString &path,
                                            const QString &fileName, const QString &fileType, qlonglong fileSize,
                                            const QString &userName, int progress, int filePosition)
{
    m_lists->onRecvFileProgress(taskId, phoneMac, path, fileName, fileType, fileSize, userName, progress,
                                filePosition);
    // A report may have changed the row counts, so the pages are laid out again each time.
    updateListPages();
}

void FileFastPassWindow::onReceiveFileSucces(int tcpType, qlonglong taskId, const QString &allPath)
{
    Q_UNUSED(tcpType)
    Q_UNUSED(taskId)
    Q_UNUSED(allPath)
}

void FileFastPassWindow::onReveiveData(const QString &Data)
{
    Q_UNUSED(Data)
}

void FileFastPassWindow::onPhoneCancelPass(qlonglong taskId, int position)
{
    TcpServerHelper *transfer = nullptr;
    for (TcpServerHelper *t : qAsConst(m_transfers)) {
        if (t->taskId() == taskId) {
            transfer = t;
            break;
        }
    }
    // A cancel for a transfer that has already been removed, or was not started here, is ignored.
    if (!transfer)
        return;
    transfer->setCancelPosition(position);
    // The lists are named from the phone's side: what the PC receives is in the upload list, what
    // it sends is in the download list.
    if (transfer->transferType() == TcpServerHelper::RecvFiles)
        m_lists->removeRowAt(ItemPassFIle::Upload, taskId, position);
    else if (transfer->transferType() == TcpServerHelper::SendFiles)
        m_lists->removeRowAt(ItemPassFIle::Download, taskId, position);
    else
        return;
    updateListPages();
}

// ---- the lists -----------------------------------------------------------------------------------

void FileFastPassWindow::on_btnSelectFile_clicked()
{
    // The trailing slash marks the desktop path as a folder to start in.
    const QString start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QLatin1Char('/');
    const QStringList files = QFileDialog::getOpenFileNames(this, QStringLiteral("选择文件"), start, QString());
    // An empty result means the dialog was cancelled; the earlier choice stays.
    if (files.isEmpty())
        return;
    // Too large a selection is refused whole, not cut to the limit, and the earlier choice stays.
    if (files.size() > FastPassRules::kMaxChosenFiles) {
        showToast(QString::fromUtf8(kTooManyFiles));
        return;
    }
    m_lists->replaceChosenFiles(files);
    // Comes after the replacement, because the code is built from the new chosen files.
    on_btnRefreshToPhone_clicked();
    updateListPages();
}

void FileFastPassWindow::onCancelFilePass(ItemPassFIle *mItemPassFIle)
{
    // Everything needed later is copied out of the row first: removeUploadRows may take away the
    // very row passed in.
    const qlonglong taskId = mItemPassFIle->getTaskId();
    const QString phoneId = mItemPassFIle->getPhoneId();
    const int position = mItemPassFIle->getFilePosition();
    // An upload is stopped on the PC by its path and its rows go. For a download row nothing is
    // removed here; the cancel message below is all that goes out.
    if (mItemPassFIle->getKind() == ItemPassFIle::Upload) {
        const QString path = mItemPassFIle->getPath();
        for (TcpServerHelper *t : qAsConst(m_transfers)) {
            if (t->taskId() == taskId) {
                t->setCancelFileName(path);
                break;
            }
        }
        m_lists->removeUploadRows(taskId, path);
    }
    if (MqttBusiness *link = PublicUtils::getInstance()->getMqttBusiness())
        link->sendFastPassCancel(taskId, phoneId, position);
    updateListPages();
}

void FileFastPassWindow::onSelectPassFile(ItemPassFIle *mItemPassFIle, bool isSelect)
{
    Q_UNUSED(isSelect)
    m_lists->onSelectPassFile(mItemPassFIle);
}

void FileFastPassWindow::onShowHintLabel(QPoint point, QString text)
{
    m_lists->showHint(point, text);
}

void FileFastPassWindow::onHideHintLabel()
{
    m_lists->hideHint();
}

void FileFastPassWindow::onOpenFile(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        showToast(QString::fromUtf8(kFileGone));
        return;
    }
    // A phone's file lands below the data root: a program or desktop entry from there is never
    // started, not even through the desktop's default handler.
    const ProgramRunner::Launch launch = ProgramRunner::launchFor(path);
    // Both halves must hold. A document from the phone still opens, and so does a program from
    // outside the data root.
    if ((launch.kind == ProgramRunner::Launch::Program || ProgramRunner::isDesktopEntry(path)) &&
        ProgramRunner::arrivedFromPeer(path, {PublicUtils::getDataRoot()})) {
        showToast(QString::fromUtf8(kFromPeer));
        return;
    }
    PublicUtils::openLocalFile(path);
}

void FileFastPassWindow::on_btnManageUpload_clicked()
{
    m_lists->manage(ItemPassFIle::Upload);
}

void FileFastPassWindow::on_btnSelectAllUpload_clicked()
{
    m_lists->toggleSelectAll(ItemPassFIle::Upload);
}

void FileFastPassWindow::on_btnDeleteUpload_clicked()
{
    // Deleting may empty the list, which closes the pages and narrows the window in the next call.
    m_lists->deleteSelected(ItemPassFIle::Upload);
    updateListPages();
}

void FileFastPassWindow::on_btnCancelEdtUpload_clicked()
{
    // Edit mode ends first, so the layout pass that follows can bring the manage button back.
    m_lists->cancelEdit(ItemPassFIle::Upload);
    updateListPages();
}

void FileFastPassWindow::on_btnManageDownload_clicked()
{
    m_lists->manage(ItemPassFIle::Download);
}

void FileFastPassWindow::on_btnSelectAllDownload_clicked()
{
    m_lists->toggleSelectAll(ItemPassFIle::Download);
}

void FileFastPassWindow::on_btnDeleteDownload_clicked()
{
    m_lists->deleteSelected(ItemPassFIle::Download);
    updateListPages();
}

void FileFastPassWindow::on_btnCancelEdtDownload_clicked()
{
    m_lists->cancelEdit(ItemPassFIle::Download);
    updateListPages();
}

// ---- dragging the frameless window -------------------------------------------------------------

void FileFastPassWindow::mousePressEvent(QMouseEvent *event)
{
    // Global positions are used because the window moves under the pointer and local ones would
    // shift with it.
    if (!isMaximized()) {
        m_dragging = true;
        m_dragPoint = event->globalPos();
    }
    QMainWindow::mousePressEvent(event);
}

void FileFastPassWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        // Moves by the distance since the last event. From a press at (500, 300) to (510, 305) the
        // window shifts by (10, 5), and the new point becomes the base for the next step.
        move(pos() + event->globalPos() - m_dragPoint);
        m_dragPoint = event->globalPos();
    }
    QMainWindow::mouseMoveEvent(event);
}

void FileFastPassWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragging) {
        // Adds the last stretch between the final move event and the release.
        move(pos() + event->globalPos() - m_dragPoint);
        m_dragging = false;
    }
    QMainWindow::mouseReleaseEvent(event);
}
