/*
 * Shows one file as a row that is laid out at a fixed design size and scaled to whatever size the
 * row is given. The constructor builds the children and notes their design rectangles, and each
 * resize recomputes geometry, fonts and shortened texts from those notes. Full texts are kept
 * beside the labels, which may show less, and serve the hover hint and later shortening. Clicks
 * and hovering leave as signals; the row opens, cancels and removes nothing itself.
 */
#include "filemanager/ItemPassFIle.h"

#include "core/DesignCanvas.h"
#include "core/PublicUtils.h"

#include <QCursor>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>

#include <cmath>

namespace
{
const QString kTickOn = QStringLiteral(":/res/image/select_file_pass_select.png");
const QString kTickOff = QStringLiteral(":/res/image/select_file_pass_normal.png");
const QString kUserSeparator = QStringLiteral("、");
// Text size at design height. The style sheet and the shortening of names both scale it by the
// height ratio, so a text is measured at the size it is drawn; change them together.
constexpr int kTextPx = 28;

// Widths and heights round up while positions are cut down, so a scaled child does not lose its
// last pixel. At ratio 0.5 a width of 1415 gives 707.5 and so 708, while an x of 49 gives 24.
int up(float v)
{
    return int(std::ceil(v));
}

QLabel *centredLabel(QWidget *parent, const char *name, const QRect &rect)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(rect);
    label->setAlignment(Qt::AlignCenter);
    // Names come from the phone: never read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

// Sets the sheet on the button itself, so the row's own sheet need not mention it. A border image
// stretches with the button, so a resize needs no new call.
void setTickImage(QPushButton *button, bool selected)
{
    button->setStyleSheet(QStringLiteral("QPushButton{border-image:url(%1);background:transparent;border:none;"
                                         "border-radius:0px;}")
                              .arg(selected ? kTickOn : kTickOff));
}

ItemPassFIle::ItemPassFIle(int kind, qlonglong taskId, const QString &phoneId, const QString &path,
                           int filePosition, QWidget *parent)
    : QWidget(parent), m_path(path), m_kind(kind), m_taskId(taskId), m_phoneId(phoneId), m_filePosition(filePosition)
{
    setupUi();
    // Labels have no hover signal, so the row watches their enter and leave events in eventFilter.
    tvName->installEventFilter(this);
    tvUser->installEventFilter(this);
    m_scaledWidgets = {gbBackground, btnSelect, gbPage, tvName, tvType, tvSize, tvUser, progressBar, btnOpenFile,
                       btnCancelFilePass};
    // Read while the children still have their design geometry. resizeEvent always scales from
    // these values, so rounding does not add up over many resizes. Both lists must keep the same
    // order and length.
    for (QWidget *w : qAsConst(m_scaledWidgets))
        m_designRects.append(w->geometry());
    btnSelect->hide();
    // A download row has no transfer to follow, so it can be opened at once. Every other kind
    // hides the open button until setProgress reaches 100.
    if (m_kind == Download) {
        btnOpenFile->show();
        progressBar->hide();
        btnCancelFilePass->hide();
    } else {
        btnOpenFile->hide();
    }
    updateSelectIcon();
    applyScaledStyle();
    // Connects the on_<object name>_<signal> slots, so it needs the names given in setupUi and
    // must run after it. Connecting the same buttons by hand as well would run their slots twice.
    QMetaObject::connectSlotsByName(this);
}

ItemPassFIle::~ItemPassFIle() = default;

void ItemPassFIle::setupUi()
{
    setObjectName(QStringLiteral("ItemPassFIle"));
    resize(DesignWidth, DesignHeight);
    gbBackground = new QGroupBox(this);
    gbBackground->setObjectName(QStringLiteral("gbBackground"));
    gbBackground->setGeometry(0, 0, DesignWidth, DesignHeight);
    btnSelect = new QPushButton(gbBackground);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnSelect->setGeometry(0, 20, 30, 30);
    gbPage = new QGroupBox(gbBackground);
    gbPage->setObjectName(QStringLiteral("gbPage"));
    // Children of gbPage are placed relative to it, so tvType at 420 sits at 469 in the row. 49
    // plus 1415 ends exactly at the design width of 1464.
    gbPage->setGeometry(49, 0, 1415, 69);
    tvName = centredLabel(gbPage, "tvName", QRect(0, 0, 350, 69));
    tvType = centredLabel(gbPage, "tvType", QRect(420, 0, 82, 69));
    tvSize = centredLabel(gbPage, "tvSize", QRect(513, 0, 201, 69));
    tvUser = centredLabel(gbPage, "tvUser", QRect(722, 0, 238, 69));
    progressBar = new QProgressBar(gbPage);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setGeometry(1025, 24, 280, 22);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    btnOpenFile = new QPushButton(QStringLiteral("打开"), gbPage);
    btnOpenFile->setObjectName(QStringLiteral("btnOpenFile"));
    btnOpenFile->setGeometry(1135, 12, 64, 46);
    btnCancelFilePass = new QPushButton(gbPage);
    btnCancelFilePass->setObjectName(QStringLiteral("btnCancelFilePass"));
    btnCancelFilePass->setGeometry(1325, 20, 30, 30);
    for (QPushButton *b : {btnSelect, btnOpenFile, btnCancelFilePass}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::NoFocus);
    }
}

// May be called before or after the row gets its real size: the ratio of the moment is used here,
// and applyScaledStyle shortens the stored texts again on each resize.
void ItemPassFIle::setFileInfo(const QString &name, const QString &type, qlonglong size, const QString &user)
{
    m_name = name;
    m_type = type;
    m_size = size;
    m_user = user;
    PublicUtils::setElidedText(name, tvName, DesignCanvas::scaled(kTextPx, m_heightRatio));
    PublicUtils::setElidedText(user, tvUser, DesignCanvas::scaled(kTextPx, m_heightRatio));
    tvType->setText(type);
    tvSize->setText(PublicUtils::formatSizeText(size));
}

// Works on the text the label shows, not on m_user. An empty column takes the name as it is, "A"
// plus "B" becomes "A、B", and adding "A" again changes nothing.
void ItemPassFIle::addSenderName(const QString &name)
{
    QString shown = tvUser->text();
    if (shown.isEmpty())
        shown = name;
    else if (!name.isEmpty() && !shown.contains(name))
        shown += kUserSeparator + name;
    tvUser->setText(shown);
    // From now on the label holds more than m_user, so applyScaledStyle must not write m_user over
    // it.
    m_namesAdded = true;
}

// Returns the column as shown, with added names and any shortening, which can differ from the user
// given to setFileInfo.
QString ItemPassFIle::userText() const
{
    return tvUser->text();
}

void ItemPassFIle::setSelectVisible(bool visible)
{
    btnSelect->setVisible(visible);
}

// Emits nothing, unlike a click, so a list can set many rows without being called back for each.
void ItemPassFIle::setSelected(bool selected)
{
    m_selected = selected;
    updateSelectIcon();
}

void ItemPassFIle::setProgress(int progress)
{
    // 140 counts as 100 and -5 as 0, so the test for 100 below also catches values above it. The
    // change to the open button is one-way: a smaller value later does not bring the bar back.
    m_progress = qBound(0, progress, 100);
    progressBar->setValue(m_progress);
    if (m_progress == 100) {
        progressBar->hide();
        btnCancelFilePass->hide();
        btnOpenFile->show();
    }
}

void ItemPassFIle::on_btnCancelFilePass_clicked()
{
    if (m_progress != 100)
        Q_EMIT signalCancelFilePass(this);
}

void ItemPassFIle::on_btnOpenFile_clicked()
{
    Q_EMIT signalOpenFile(m_path);
}

void ItemPassFIle::on_btnSelect_clicked()
{
    // The state flips before the signal, so a receiver that asks isSelected gets the new value.
    // The icon is drawn after it, so a receiver must not delete the row directly.
    m_selected = !m_selected;
    Q_EMIT signalSelectPassFile(this, m_selected);
    updateSelectIcon();
}

void ItemPassFIle::updateSelectIcon()
{
    setTickImage(btnSelect, m_selected);
}

bool ItemPassFIle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tvName || watched == tvUser) {
        // The hint gets the stored text, which is whole even where the label is shortened. The
        // event is only observed and still goes on to the label.
        if (event->type() == QEvent::Enter)
            Q_EMIT showHintLabel(QCursor::pos(), watched == tvName ? m_name : m_user);
        else if (event->type() == QEvent::Leave)
            Q_EMIT hideHintLabel();
    }
    return QWidget::eventFilter(watched, event);
}

void ItemPassFIle::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Half the design width, 732, gives 0.5: the 30 px select button becomes 15 px wide. Children
    // of gbPage use the same ratios, since their rectangles are relative to a parent that is
    // scaled too.
    m_widthRatio = float(event->size().width()) / DesignWidth;
    m_heightRatio = float(event->size().height()) / DesignHeight;
    for (int i = 0; i < m_scaledWidgets.size(); ++i) {
        const QRect &d = m_designRects.at(i);
        m_scaledWidgets.at(i)->setGeometry(int(d.x() * m_widthRatio), int(d.y() * m_heightRatio),
                                           up(d.width() * m_widthRatio), up(d.height() * m_heightRatio));
    }
    applyScaledStyle();
}

void ItemPassFIle::applyScaledStyle()
{
    const int text = DesignCanvas::scaled(kTextPx, m_heightRatio);
    // One sheet on the row reaches the children by type and object name, so renaming an object
    // drops its style. The font size %1 fills two places, and the border stays at least 1 px on
    // narrow rows.
    setStyleSheet(QStringLiteral("#gbBackground,#gbPage{background:transparent;border:none;}"
                                 "QLabel{font-size:%1px;color:#333333;background:transparent;}"
                                 "#btnOpenFile{font-size:%1px;color:#DE6F6F;background:transparent;border:none;}"
                                 "#btnCancelFilePass{border-image:url(:/res/image/cancel_file_pass.png);"
                                 "background:transparent;border:none;}"
                                 "QProgressBar#progressBar{font-size:%2px;background:#1A000000;"
                                 "border:%3px solid #DE6F6F;border-radius:%4px;}"
                                 "QProgressBar#progressBar::chunk{background:#DE6F6F;border-radius:%5px;margin:0px;}")
                      .arg(text)
                      .arg(DesignCanvas::scaled(24, m_heightRatio))
                      .arg(qMax(1, DesignCanvas::scaled(2, m_widthRatio)))
                      .arg(DesignCanvas::scaled(11, m_widthRatio))
                      .arg(DesignCanvas::scaled(10, m_widthRatio)));
    // The shown texts follow the new label widths.
    if (!m_name.isEmpty())
        PublicUtils::setElidedText(m_name, tvName, text);
    if (!m_user.isEmpty() && !m_namesAdded)
        PublicUtils::setElidedText(m_user, tvUser, text);
}
