/*
 * Drives one update offer through a dialog that stacks its button and progress groups in the same
 * bottom area and switches between them. setUpdateInfo() has to come first, since it resets the
 * panels and the scale of the bar. A click then starts a DownloadTask, whose signal feeds
 * onTaskChange() until success records the installer's path or failure offers a retry. Installing
 * first fetches a signature, which onSignature() passes on with that path. A failed fetch and a
 * refused start both end in refuseInstall().
 */
#include "cloud/ui/UpdateDialog.h"

#include "cloud/DownloadTask.h"
#include "cloud/UpdateInstaller.h"
#include "cloud/UpdateSignatureFetch.h"
#include "cloud/UpdateVerifier.h"
#include "core/AppSettings.h"
#include "core/FileUtils.h"
#include "core/UpdateInfo.h"

#include <QGraphicsDropShadowEffect>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

#include <limits>

namespace
{
// Status texts that onTaskChange() compares with; they must match what DownloadTask sends. Any
// other text only moves the bar.
constexpr const char *kSuccess = "success";
constexpr const char *kFail = "fail";
} // namespace

// forceUpdate is only stored here; setUpdateInfo() turns it into visible or hidden buttons.
UpdateDialog::UpdateDialog(QWidget *parent, bool forceUpdate) : QDialog(parent), m_forced(forceUpdate)
{
    setupUi();
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_TranslucentBackground);
    setContentsMargins(0, 0, 0, 0);
    tvContent->setReadOnly(true);
    // Has to follow setupUi(), because findChildren() sees only widgets that already exist.
    for (QWidget *w : findChildren<QWidget *>())
        w->setFocusPolicy(Qt::NoFocus);
    // Lists the widgets made in setupUi() before resolutionRatioChanged() below does the first
    // rescale. A widget added there needs an entry here too, or the scaler is never told of it.
    m_canvas.setChildren({gbGroup,        tvTitle,       btnClose,       ivIcon,        tvName,        tvSzie,
                          tvContentTilte, tvContent,     gbBtnGroup,     btnIgnore,     btnUpdate,     gbProgress,
                          progressBar,    tvProgress,    tvState,        gbUpdate,      btnInstall,    gbRetry,
                          btnRetry,       tvUpdateError, tvInstallError, gbForceUpdate, btnForceUpdate});
    // A child of the dialog, so Qt deletes it along with the dialog.
    m_fetch = new UpdateSignatureFetch(this);
    connect(m_fetch, &UpdateSignatureFetch::signalFetched, this, &UpdateDialog::onSignature);
    connect(m_fetch, &UpdateSignatureFetch::signalFailed, this, &UpdateDialog::refuseInstall);
    resolutionRatioChanged();
    CanvasScaler::connectScreenResized(this, [this] { resolutionRatioChanged(); });
}

// Builds the widgets at unscaled design coordinates; resolutionRatioChanged() does the scaling
// later. The object names matter: the style of gbGroup, for one, selects QGroupBox#gbGroup.
void UpdateDialog::setupUi()
{
    setObjectName(QStringLiteral("UpdateDialog"));
    resize(kDesignSize);
    auto label = [](QWidget *parent, const char *name, const QRect &r, const QString &text = QString()) {
        auto *l = new QLabel(text, parent);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(r);
        return l;
    };
    auto button = [](QWidget *parent, const char *name, const QRect &r, const QString &text = QString()) {
        auto *b = new QPushButton(text, parent);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(r);
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    auto group = [](QWidget *parent, const char *name, const QRect &r) {
        auto *g = new QGroupBox(parent);
        g->setObjectName(QLatin1String(name));
        g->setGeometry(r);
        g->setFlat(true);
        return g;
    };
    // Leaves 10 units free on each side of the 1020 x 760 dialog (10 + 1000 + 10 and 10 + 740 +
    // 10), which gives the shadow room to show.
    gbGroup = group(this, "gbGroup", QRect(10, 10, 1000, 740));
    tvTitle = label(gbGroup, "tvTitle", QRect(44, 32, 160, 44), QStringLiteral("发现新版本"));
    btnClose = button(gbGroup, "btnClose", QRect(936, 30, 28, 28));
    ivIcon = label(gbGroup, "ivIcon", QRect(425, 112, 150, 150));
    ivIcon->setPixmap(QPixmap(QStringLiteral(":/res/icon/app.png")));
    ivIcon->setScaledContents(true);
    tvName = label(gbGroup, "tvName", QRect(332, 288, 240, 44));
    tvSzie = label(gbGroup, "tvSzie", QRect(616, 290, 200, 40));
    tvContentTilte = label(gbGroup, "tvContentTilte", QRect(438, 380, 120, 40), QStringLiteral("版本描述"));
    tvContent = new QTextEdit(gbGroup);
    tvContent->setObjectName(QStringLiteral("tvContent"));
    tvContent->setGeometry(160, 420, 668, 130);
    tvContent->setFrameShape(QFrame::NoFrame);

    // This group and gbProgress, gbUpdate, gbRetry and gbForceUpdate share one rectangle, so code
    // that shows one of them has to hide the one shown before.
    gbBtnGroup = group(gbGroup, "gbBtnGroup", QRect(0, 592, 1000, 148));
    btnIgnore = button(gbBtnGroup, "btnIgnore", QRect(226, 0, 242, 80), QStringLiteral("忽略"));
    btnUpdate = button(gbBtnGroup, "btnUpdate", QRect(534, 0, 242, 80), QStringLiteral("更新"));
    gbProgress = group(gbGroup, "gbProgress", QRect(0, 592, 1000, 148));
    progressBar = new QProgressBar(gbProgress);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setGeometry(64, 6, 800, 30);
    progressBar->setTextVisible(false);
    tvProgress = label(gbProgress, "tvProgress", QRect(876, 0, 100, 40));
    tvState = label(gbProgress, "tvState", QRect(458, 46, 84, 40), QStringLiteral("更新中"));
    gbUpdate = group(gbGroup, "gbUpdate", QRect(0, 592, 1000, 148));
    btnInstall = button(gbUpdate, "btnInstall", QRect(380, 0, 242, 80), QStringLiteral("安装"));
    gbRetry = group(gbGroup, "gbRetry", QRect(0, 592, 1000, 148));
    btnRetry = button(gbRetry, "btnRetry", QRect(380, 0, 242, 80), QStringLiteral("重试"));
    tvUpdateError = label(gbGroup, "tvUpdateError", QRect(436, 436, 130, 40), QStringLiteral("更新失败！"));
    // Same rectangle as tvContent: the reason for a refusal takes the place of the description, so
    // the two are swapped and not shown together.
    tvInstallError = label(gbGroup, "tvInstallError", QRect(160, 420, 668, 130));
    tvInstallError->setAlignment(Qt::AlignCenter);
    tvInstallError->setWordWrap(true);
    gbForceUpdate = group(gbGroup, "gbForceUpdate", QRect(0, 592, 1000, 148));
    btnForceUpdate = button(gbForceUpdate, "btnForceUpdate", QRect(380, 0, 242, 80), QStringLiteral("更新"));

    // gbBtnGroup is left out because setUpdateInfo() chooses between it and gbForceUpdate.
    for (QWidget *w : QList<QWidget *>{gbProgress, gbUpdate, gbRetry, tvUpdateError, tvInstallError, gbForceUpdate})
        w->hide();
    // Connected by hand. The slot and object names also fit the pattern of connectSlotsByName(),
    // so calling that as well would run each slot twice per click.
    connect(btnClose, &QPushButton::clicked, this, &UpdateDialog::on_btnClose_clicked);
    connect(btnIgnore, &QPushButton::clicked, this, &UpdateDialog::on_btnIgnore_clicked);
    connect(btnUpdate, &QPushButton::clicked, this, &UpdateDialog::on_btnUpdate_clicked);
    connect(btnRetry, &QPushButton::clicked, this, &UpdateDialog::on_btnRetry_clicked);
    connect(btnInstall, &QPushButton::clicked, this, &UpdateDialog::on_btnInstall_clicked);
    connect(btnForceUpdate, &QPushButton::clicked, this, &UpdateDialog::on_btnForceUpdate_clicked);
}

// Runs once from the constructor and again when the screen is resized. The rescale comes first
// because applyStyles() and the shadow read the new ratios from m_canvas.
void UpdateDialog::resolutionRatioChanged()
{
    m_canvas.rescale(this, kDesignSize);
    applyStyles();
    // A new effect can be made on each call without piling up, as setGraphicsEffect() deletes the
    // one it replaces.
    auto *shadow = new QGraphicsDropShadowEffect(gbGroup);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(38, 78, 119, 127));
    shadow->setBlurRadius(12 * m_canvas.xRatio());
    gbGroup->setGraphicsEffect(shadow);
}

// Writes the style sheets anew with pixel sizes taken from m_canvas, because numbers inside a Qt
// style sheet do not follow a change of geometry.
void UpdateDialog::applyStyles()
{
    const int px32 = m_canvas.sy(32);
    const int px28 = m_canvas.sy(28);
    const int radius = m_canvas.sy(12);
    gbGroup->setStyleSheet(
        QStringLiteral("QGroupBox#gbGroup{background:#FFFFFF;border:none;border-radius:%1px;}").arg(radius));
    for (QGroupBox *g : {gbBtnGroup, gbProgress, gbUpdate, gbRetry, gbForceUpdate})
        g->setStyleSheet(QStringLiteral("QGroupBox{background:transparent;border:none;}"));
    for (QLabel *l : {tvTitle, tvName})
        l->setStyleSheet(QStringLiteral("font-size:%1px;color:#333333;").arg(px32));
    for (QLabel *l : {tvSzie, tvContentTilte})
        l->setStyleSheet(QStringLiteral("font-size:%1px;color:#333333;").arg(px28));
    tvContentTilte->setAlignment(Qt::AlignCenter);
    tvContent->setStyleSheet(QStringLiteral("QTextEdit{font-size:%1px;color:#999999;background:#FFFFFF;border:none;}"
                                            "QScrollBar:vertical{background:#FFFFFF;width:%2px;}"
                                            "QScrollBar::handle:vertical{background:#D8D8D8;border-radius:%3px;}"
                                            "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}")
                                 .arg(px28)
                                 .arg(m_canvas.sx(8))
                                 .arg(m_canvas.sx(4)));
    for (QLabel *l : {tvProgress, tvState, tvUpdateError, tvInstallError})
        l->setStyleSheet(QStringLiteral("font-size:%1px;color:#DE6F6F;").arg(px28));
    const QString solid = QStringLiteral("QPushButton{background:#DE6F6F;color:#FFFFFF;font-size:%1px;border:none;"
                                         "border-radius:%2px;}QPushButton:pressed{background:#BA5757;}")
                              .arg(px28)
                              .arg(radius);
    for (QPushButton *b : {btnIgnore, btnUpdate, btnInstall, btnRetry, btnForceUpdate})
        b->setStyleSheet(solid);
    btnClose->setStyleSheet(
        QStringLiteral("QPushButton{border-image:url(:/res/image/btn_close_cloud.png);border:none;}"
                       "QPushButton:pressed{border-image:url(:/res/image/btn_close_cloud_press.png);}"));
    // qMax keeps the border at least one pixel wide when scaling would round it down to 0. The
    // second arg() fills both places marked %2, so frame and chunk get the same radius.
    progressBar->setStyleSheet(
        QStringLiteral("QProgressBar{background:#FFFFFF;border:%1px solid #DE6F6F;border-radius:%2px;}"
                       "QProgressBar::chunk{background:#DE6F6F;border-radius:%2px;}")
            .arg(qMax(1, m_canvas.sy(2)))
            .arg(m_canvas.sy(15)));
}

// The test on size avoids a division by zero. 1 of 3 gives "33.3%"; the result is not capped, so 3
// of 2 gives "150.0%".
QString UpdateDialog::percentText(qint64 done, qint64 size)
{
    const float percent = size > 0 ? float(done) / float(size) * 100.0f : 0.0f;
    return QString::number(double(percent), 'f', 1) + QLatin1Char('%');
}

// Puts the panels back to the opening state for an offer. A null info gives empty texts and size
// 0. m_info is a QPointer, so it turns null if the info is deleted elsewhere, and the methods that
// need it then return early or count with size 0.
void UpdateDialog::setUpdateInfo(UpdateInfo *info)
{
    m_info = info;
    for (QWidget *w : QList<QWidget *>{gbRetry, gbUpdate, gbProgress, tvUpdateError, tvInstallError})
        w->hide();
    tvContent->show();
    btnClose->setVisible(!m_forced);
    gbBtnGroup->setVisible(!m_forced);
    gbForceUpdate->setVisible(m_forced);
    const qint64 size = info ? info->getSize() : 0;
    tvSzie->setText(FileUtils::formatSizeShort(size));
    tvContent->setPlainText(info ? info->getDescription() : QString());
    tvName->setText(QString::fromUtf8(kNamePrefix) + (info ? info->getVersion() : QString()));
    // The bar counts in units small enough for its int range.
    m_barDivisor = int(qMax<qint64>(1, size / std::numeric_limits<int>::max() + 1));
    // For 5000000000 bytes the divisor is 2 + 1 = 3 and the range ends at 1666666666; below
    // 2147483647 bytes the divisor is 1 and the bar counts bytes. Size 0 gives the range 0 to 0,
    // which QProgressBar treats as a busy indicator.
    progressBar->setRange(0, int(qMax<qint64>(0, size) / m_barDivisor));
    progressBar->setValue(0);
    // An empty path makes on_btnInstall_clicked() return, so a file from an earlier offer cannot
    // be installed under this one.
    m_installerPath.clear();
}

DownloadTask *UpdateDialog::task() const
{
    return m_task;
}

// Common path of the normal and the forced button; without an offer it does nothing.
void UpdateDialog::startDownload()
{
    if (!m_info)
        return;
    // An earlier task is cancelled and replaced. deleteLater() puts off the deletion until control
    // is back in the event loop, so a signal of that task still being delivered does not lose its
    // sender.
    if (m_task) {
        m_task->cancelTask();
        m_task->deleteLater();
    }
    m_task = new DownloadTask(this);
    m_task->setUrl(m_info->getUrl());
    m_task->setFileSize(m_info->getSize());
    // Connected before startTask(), so that a change reported during the start is not missed.
    connect(m_task, &DownloadTask::signalTaskChange, this, &UpdateDialog::onTaskChange);
    m_task->startTask();
    gbProgress->show();
    gbBtnGroup->hide();
    gbForceUpdate->hide();
}

void UpdateDialog::on_btnUpdate_clicked()
{
    startDownload();
}

void UpdateDialog::on_btnForceUpdate_clicked()
{
    startDownload();
}

void UpdateDialog::onTaskChange(const QString &, qlonglong downloadSize, const QString &status, const QString &, bool)
{
    // A replaced task can still send until its delayed deletion; its numbers must not move the bar
    // or set the installer path.
    if (sender() != m_task)
        return;
    const qint64 size = m_info ? m_info->getSize() : 0;
    // Capped at the announced size, then divided like the range. With the divisor 3, 3000000000 of
    // 5000000000 bytes sets 1000000000 out of 1666666666.
    progressBar->setValue(int(qMin<qint64>(downloadSize, qMax<qint64>(0, size)) / m_barDivisor));
    tvProgress->setText(percentText(downloadSize, size));
    if (status == QLatin1String(kSuccess)) {
        // The file really written: a taken name makes the task store it under another one.
        m_installerPath = m_task->fullPath();
        // Success only offers the install button; starting the installer takes a separate click.
        gbProgress->hide();
        gbUpdate->show();
    } else if (status == QLatin1String(kFail)) {
        gbProgress->hide();
        // tvUpdateError lies inside the area of tvContent, so the description has to make way for
        // it.
        tvContent->hide();
        gbRetry->show();
        tvUpdateError->show();
    }
}

// Restarts the same task object instead of calling startDownload(), so its address, size and
// signal connection stay as they were. The show and hide calls undo the failure branch of
// onTaskChange().
void UpdateDialog::on_btnRetry_clicked()
{
    if (!m_task)
        return;
    gbProgress->show();
    tvContent->show();
    gbRetry->hide();
    tvUpdateError->hide();
    m_task->startTask();
}

void UpdateDialog::on_btnInstall_clicked()
{
    // Needs a finished download and an offer that still exists. A second click during a running
    // fetch is ignored.
    if (m_installerPath.isEmpty() || !m_info || m_fetch->isRunning())
        return;
    // Takes away the reason left by an earlier refusal before trying again.
    tvInstallError->hide();
    tvContent->show();
    // Only begins the work; it goes on in onSignature() or refuseInstall() when the fetcher
    // signals. The address passed is the one the installer was downloaded from.
    m_fetch->fetch(m_info->getUrl());
}

void UpdateDialog::onSignature(const QByteArray &signature)
{
    // Started, the dialog stays as it is; refused, the teacher reads why.
    QString reason;
    // The dialog makes no check itself: path, signature and a verifier built from the settings
    // file for this attempt go into one call, and a false result sends the reason to the user.
    if (!UpdateInstaller::startVerified(m_installerPath, signature,
                                        UpdateVerifier::fromSettings(AppSettings::settingsFilePath()), {}, &reason))
        refuseInstall(reason);
}

// Leaves gbUpdate as it is, so the install button stays there for another try.
void UpdateDialog::refuseInstall(const QString &reason)
{
    tvContent->hide();
    tvInstallError->setText(QStringLiteral("未安装：%1").arg(reason));
    tvInstallError->show();
}

// Only hides the dialog; unlike the close button, it does not emit signalOnClose(), and a running
// download is not cancelled.
void UpdateDialog::on_btnIgnore_clicked()
{
    hide();
}

// Cancels only a task that is still processing. The dialog does not hide itself here but leaves
// that to the receiver of signalOnClose().
void UpdateDialog::on_btnClose_clicked()
{
    if (m_task && m_task->state() == Processing)
        m_task->cancelTask();
    Q_EMIT signalOnClose();
}
