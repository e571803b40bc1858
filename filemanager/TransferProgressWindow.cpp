/*
 * Shows the progress of one copy task in a frameless window. The constructor builds the form at
 * design size, notes each widget's rectangle, scales everything to the screen and then listens for
 * progress messages. These reach setTransferProgress, which drops those of other tasks and fills
 * in the labels and the bar. At 100, or when the user closes it, the window announces its task id
 * and hides; it does not delete itself. Without a system frame, moving the window is done in the
 * mouse handlers.
 */
#include "filemanager/TransferProgressWindow.h"

#include "core/DesignCanvas.h"
#include "core/PublicUtils.h"
#include "core/ui/CanvasScaler.h"
#include "messaging/MqttBusiness.h"

#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>

namespace
{
// Rich text pieces for the title. Whatever is put into them must be HTML-escaped first, as
// taskSentence does.
const QString Dark = QStringLiteral("<font color = #333333 >%1</font>");
const QString Accent = QStringLiteral("<font color = #DE6F6F >%1</font>");
// Stands in the title until the first progress message brings the real count.
const QString UnknownCount = QStringLiteral("未知");

// A scaled line width that still shows on screens smaller than the design canvas.
int visible(int design, float ratio)
{
    return qMax(1, DesignCanvas::scaled(design, ratio));
}
} // namespace

TransferProgressWindow::TransferProgressWindow(QWidget *parent, const QString &taskId, const QString &fromName,
                                               const QString &toName)
    : QMainWindow(parent), m_fromName(fromName), m_toName(toName), m_taskId(taskId)
{
    buildForm();
    // Qt::Window keeps this a window of its own even with a parent. The frameless flag removes the
    // system title bar, which btnMin, btnClose and the mouse handlers replace.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setContentsMargins(0, 0, 0, 0);
    // Leaves the 10 px beside groupBox and its rounded corners see-through, so the shadow set on
    // it can show there.
    setAttribute(Qt::WA_TranslucentBackground);

    m_scaledWidgets = {groupBox, gbGroup, btnMin, btnClose, lbTitle, progressBar, lbProgress,
                       lbName,   tvName,  lbTime, tvTime,   lbSize,  tvSize};
    // Must come before the first onResolutionRatioChanged, which overwrites the geometry.
    // Rectangle i belongs to widget i, so a widget added to the list is covered without further
    // code.
    for (QWidget *w : qAsConst(m_scaledWidgets))
        m_designRects.append(w->geometry());
    progressBar->setTextVisible(false);
    lbTitle->setText(taskSentence(UnknownCount, m_fromName, m_toName));

    onResolutionRatioChanged();
    CanvasScaler::connectScreenResized(this, [this] { onResolutionRatioChanged(); });

    // Without a link the window keeps its starting texts unless setTransferProgress is called
    // directly. The connection has this window as its context, so it ends when the window is
    // destroyed.
    if (MqttBusiness *link = PublicUtils::getInstance()->getMqttBusiness())
        connect(link, &MqttBusiness::signalFileProgress, this,
                [this](const QString &id, qlonglong totalNum, int progress, const QString &filename,
                       const QString &surplusTime, qlonglong surplusSize, int surplusNum) {
                    setTransferProgress(id, int(totalNum), progress, filename, surplusTime, surplusSize, surplusNum);
                });
    // Connects on_btnClose_clicked and on_btnMin_clicked by object name, so the names set in
    // buildForm must match the slots.
    QMetaObject::connectSlotsByName(this);
}

TransferProgressWindow::~TransferProgressWindow() = default;

void TransferProgressWindow::buildForm()
{
    setObjectName(QStringLiteral("TransferProgressWindow"));
    setWindowTitle(QStringLiteral("安卓文件进度"));
    setWindowIcon(QIcon(QStringLiteral(":/res/icon/app.png")));
    resize(DesignWidth, DesignHeight);

    m_central = new QWidget(this);
    m_central->setObjectName(QStringLiteral("centralwidget"));
    setCentralWidget(m_central);

    groupBox = new QGroupBox(m_central);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setGeometry(10, 10, 848, 520);
    gbGroup = new QGroupBox(groupBox);
    gbGroup->setObjectName(QStringLiteral("gbGroup"));
    // Covers groupBox exactly, so positions inside it are also positions on the white page. The
    // window adds the offset of 10: btnClose at 795 starts at 805 in the window.
    gbGroup->setGeometry(0, 0, 848, 520);

    btnMin = new QPushButton(gbGroup);
    btnMin->setObjectName(QStringLiteral("btnMin"));
    btnMin->setGeometry(745, 10, 40, 40);
    btnClose = new QPushButton(gbGroup);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(795, 10, 40, 40);
    for (QPushButton *b : {btnMin, btnClose}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::NoFocus);
    }

    lbTitle = makeLabel("lbTitle", QRect(30, 108, 770, 34), QString());
    // Overrides the plain text format that makeLabel sets, because the title carries font tags. It
    // is the only label here that reads markup.
    lbTitle->setTextFormat(Qt::RichText);
    progressBar = new QProgressBar(gbGroup);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setGeometry(58, 218, 684, 24);
    // setTransferProgress reads these limits back when it bounds a value, so they are set in this
    // one place.
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    lbProgress = makeLabel("lbProgress", QRect(761, 212, 80, 34), QStringLiteral("0%"));

    lbName = makeLabel("lbName", QRect(58, 291, 60, 34), QStringLiteral("名称:"));
    tvName = makeLabel("tvName", QRect(130, 291, 641, 34), QString());
    lbTime = makeLabel("lbTime", QRect(58, 346, 111, 34), QStringLiteral("剩余时间:"));
    tvTime = makeLabel("tvTime", QRect(180, 346, 500, 34), QStringLiteral("正在计算剩余时间..."));
    lbSize = makeLabel("lbSize", QRect(58, 401, 111, 34), QStringLiteral("剩余项目:"));
    tvSize = makeLabel("tvSize", QRect(180, 401, 500, 34), QStringLiteral("正在计算剩余文件大小..."));
}

QLabel *TransferProgressWindow::makeLabel(const char *name, const QRect &rect, const QString &text)
{
    auto *label = new QLabel(gbGroup);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(rect);
    // Names and times come from the Android side: never read them as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

// Count "3", "A" and "B" give "正在将3个项目从A复制到B" with both names in the accent colour. Escaping turns
// "<" in a name into "&lt;", so it is shown and not read as a tag. Each piece is filled by its own
// arg call and then joined, so a "%1" inside a name stays as it is.
QString TransferProgressWindow::taskSentence(const QString &count, const QString &fromName, const QString &toName)
{
    return Dark.arg(QStringLiteral("正在将") + count.toHtmlEscaped() + QStringLiteral("个项目从")) +
           Accent.arg(fromName.toHtmlEscaped()) + Dark.arg(QStringLiteral("复制到")) + Accent.arg(toName.toHtmlEscaped());
}

// Runs once at construction and again for each screen change. Everything is computed from the
// design values, never from the current geometry, so repeated changes do not drift.
void TransferProgressWindow::onResolutionRatioChanged()
{
    const CanvasScaler::Fitted fitted = CanvasScaler::fitCentred(this, QSize(DesignWidth, DesignHeight));
    m_screenWidth = fitted.available.width();
    m_screenHeight = fitted.available.height();
    const DesignCanvas::Ratios r = fitted.ratios;
    m_widthRatio = r.x;
    m_heightRatio = r.y;

    CanvasScaler::setPageShadow(groupBox, m_widthRatio);

    // The same ratios go to parents and children, whose rectangles are relative to their parents,
    // so the layout keeps its proportions.
    for (int i = 0; i < m_scaledWidgets.size(); ++i)
        m_scaledWidgets.at(i)->setGeometry(DesignCanvas::scaledRect(m_designRects.at(i), r));

    const int font = DesignCanvas::scaled(24, m_heightRatio);
    const int radius = visible(6, m_heightRatio);
    const int border = visible(1, m_heightRatio);
    const int margin = visible(2, m_heightRatio);
    // %1 rounds both the page and the bar. The filled part lies inside the bar by the margin, so
    // its radius is smaller by that much: 6 less 2 gives 4 at design size. qMax keeps it from
    // going below 0.
    setStyleSheet(
        QStringLiteral("#groupBox{background:#FFFFFF;border:none;border-radius:%1px;}"
                       "#gbGroup{background:transparent;border:none;}"
                       "#btnMin{border:none;background:transparent;image:url(:/res/image/btn_file_manage_min.png);}"
                       "#btnClose{border:none;background:transparent;image:url(:/res/image/btn_file_manage_close.png);}"
                       "QLabel{font-size:%2px;color:#666666;background:transparent;}"
                       "#lbProgress{color:#DE6F6F;}"
                       "#lbName,#tvName,#lbTime,#tvTime,#lbSize,#tvSize{font-family:\"PingFang SC-Regular\",\"PingFang "
                       "SC\";font-weight:400;}"
                       "QProgressBar#progressBar{background:#FFFFFF;border:%3px solid #DE6F6F;border-radius:%1px;}"
                       "QProgressBar#progressBar::chunk{background:#DE6F6F;margin:%4px;border-radius:%5px;}")
            .arg(radius)
            .arg(font)
            .arg(border)
            .arg(margin)
            .arg(qMax(0, radius - margin)));
}

// Only reports and hides; nothing here stops the task. A window that lives on still receives
// progress and emits the signal again at 100, so receivers must cope with getting it twice.
void TransferProgressWindow::on_btnClose_clicked()
{
    Q_EMIT signalTransferWindowClose(m_taskId);
    hide();
}

void TransferProgressWindow::on_btnMin_clicked()
{
    showMinimized();
}

void TransferProgressWindow::setTransferProgress(const QString &taskId, int totalFileCount, int progress,
                                                 const QString &curFileName, const QString &surplusTime,
                                                 qlonglong surplusSize, qlonglong surplusFileCount)
{
    // The progress signal is not bound to one window, so each window picks out its own task by id.
    if (taskId != m_taskId)
        return;
    lbTitle->setText(taskSentence(QString::number(totalFileCount), m_fromName, m_toName));
    // QProgressBar ignores a value outside its range and would stay where it was, so the value is
    // bounded first: 120 fills the bar and -1 empties it.
    progressBar->setValue(qBound(progressBar->minimum(), progress, progressBar->maximum()));
    lbProgress->setText(QString::number(progress) + QLatin1Char('%'));
    tvName->setText(curFileName);
    tvTime->setText(QStringLiteral("大约") + surplusTime);
    // The number of files left, followed by their size in brackets.
    tvSize->setText(QString::number(surplusFileCount) + QLatin1Char('(') + PublicUtils::formatSizeShort(surplusSize) +
                    QLatin1Char(')'));
    // Paints at once instead of waiting for the event loop, so the last figures are drawn before
    // the window may hide below.
    repaint();
    if (progress == 100) {
        // hide() still runs after the receivers return, so one that wants to remove the window
        // should use deleteLater, not delete.
        Q_EMIT signalTransferWindowClose(m_taskId);
        hide();
    }
}

void TransferProgressWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // Kept in screen coordinates, because the window moves along with the pointer and
        // positions inside it would hardly change.
        m_dragPoint = event->globalPos();
    }
    event->accept();
}

void TransferProgressWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        // Moves by the step since the last event and then stores the new point. From (500, 300) to
        // (510, 305) a window at (100, 100) goes to (110, 105). Without the update each step would
        // be counted again.
        move(pos() + event->globalPos() - m_dragPoint);
        m_dragPoint = event->globalPos();
    }
    event->accept();
}

void TransferProgressWindow::mouseReleaseEvent(QMouseEvent *event)
{
    // Only the left button ends the move; releasing another one leaves it running. The last step
    // is applied first, in case no move event came for it.
    if (m_dragging && event->button() == Qt::LeftButton) {
        move(pos() + event->globalPos() - m_dragPoint);
        m_dragging = false;
    }
    event->accept();
}
