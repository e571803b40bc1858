/*
 * Builds one frameless message box from fixed design geometry and reuses it for several kinds of
 * prompt. The constructor creates every control, hides the optional ones and hooks up screen-size
 * changes. An owner then picks texts and buttons, and finally calls one of the three show methods,
 * which differ in how far the backdrop gbShadow reaches around the white box gbDialog. Pixel sizes
 * come from the shared m_canvas, so each rescale is followed by a rebuild of the style sheets. A
 * button press hides the box before its answer goes out as a signal.
 */
#include "core/ui/PublicDialog.h"

#include <QGraphicsDropShadowEffect>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

PublicDialog::PublicDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PublicDialog"));
    resize(740, 462);
    gbShadow = new QGroupBox(this);
    gbShadow->setObjectName(QStringLiteral("gbShadow"));
    gbShadow->setGeometry(0, 0, 740, 462);
    gbShadow->setStyleSheet(QStringLiteral("background-color:#B3000000;\nborder-radius: 10px;"));
    gbDialog = new QGroupBox(gbShadow);
    gbDialog->setObjectName(QStringLiteral("gbDialog"));
    gbDialog->setGeometry(0, 0, 740, 462);
    btnConfirm = new QPushButton(QStringLiteral("确定"), gbDialog);
    btnConfirm->setObjectName(QStringLiteral("btnConfirm"));
    btnConfirm->setGeometry(410, 308, 200, 80);
    btnCancel = new QPushButton(QStringLiteral("取消"), gbDialog);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(130, 308, 200, 80);
    textTittle = new QLabel(QStringLiteral("确认退出"), gbDialog);
    textTittle->setObjectName(QStringLiteral("textTittle"));
    textTittle->setGeometry(0, 75, 740, 220);
    textTittle->setAlignment(Qt::AlignCenter);
    btnClose = new QPushButton(gbDialog);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(690, 30, 28, 28);
    tlContent = new QLabel(gbDialog);
    tlContent->setObjectName(QStringLiteral("tlContent"));
    tlContent->setGeometry(0, 220, 740, 60);
    tlContent->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    btnKnow = new QPushButton(QStringLiteral("我知道了"), gbDialog);
    btnKnow->setObjectName(QStringLiteral("btnKnow"));
    btnKnow->setGeometry(250, 308, 242, 80);
    // The on_<object name>_<signal> slots are matched by name, so this has to run after the
    // children exist and carry their object names. Renaming a control or a slot breaks the link
    // without a compile error.
    QMetaObject::connectSlotsByName(this);

    setWindowOpacity(1);
    // The flags and the modality are set while the dialog is still hidden; changing window flags
    // on a visible widget hides it, and modality takes effect only at the next show.
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::NoDropShadowWindowHint);
    setWindowModality(Qt::ApplicationModal);
    // Without this the area around the rounded box, and the alpha of the backdrop colour, would be
    // painted on an opaque window.
    setAttribute(Qt::WA_TranslucentBackground);
    setContentsMargins(0, 0, 0, 0);

    // These start explicitly hidden, so showing the dialog does not bring them up;
    // setCloseButtonVisible, setContent and setKnowButton reveal them one by one.
    btnClose->hide();
    tlContent->hide();
    btnKnow->hide();

    // The children are registered before the first resolutionRatioChanged, because rescale is not
    // told about them itself.
    m_canvas.setChildren({gbShadow, gbDialog, btnConfirm, btnCancel, textTittle, btnClose, btnKnow, tlContent});
    // The dialog keeps its size here: each show operation sizes it.
    resolutionRatioChanged();
    CanvasScaler::connectScreenResized(this, [this] { resolutionRatioChanged(); });
}

// Runs once from the constructor and again on each screen change. The order matters: applyStyles
// reads factors from m_canvas, so it must follow the rescale.
void PublicDialog::resolutionRatioChanged()
{
    m_canvas.rescale(nullptr);
    applyStyles();
}

void PublicDialog::applyStyles()
{
    // Style sheets hold plain pixel numbers and do not follow a rescale, so each size is computed
    // anew here and written into the text.
    const int font28 = m_canvas.sy(28);
    const int radius = m_canvas.sy(10);
    // Each arg call replaces every occurrence of the lowest remaining marker, so font28 fills all
    // the %1 places and radius all the %2 places.
    const QString solid = QStringLiteral("QPushButton{font-size:%1px;border-radius:%2px;color:#FFFFFF;"
                                         "background-color:#DE6F6F;border:none;}"
                                         "QPushButton:pressed,QPushButton:hover{font-size:%1px;border-radius:%2px;"
                                         "background-color:#BA5757;}"
                                         "QPushButton:disabled{font-size:%1px;border-radius:%2px;"
                                         "background-color:#CCCCCC;}")
                              .arg(font28)
                              .arg(radius);
    btnConfirm->setStyleSheet(solid);
    btnKnow->setStyleSheet(solid);
    btnCancel->setStyleSheet(
        QStringLiteral("QPushButton{font-size:%1px;border-radius:%2px;border:%3px solid #DE6F6F;"
                       "color:#DE6F6F;background-color:#FFFFFF;}"
                       "QPushButton:pressed,QPushButton:hover{font-size:%1px;border-radius:%2px;"
                       "border:%3px solid #BA5757;color:#FFFFFF;background-color:#BA5757;}"
                       "QPushButton:disabled{font-size:%1px;border-radius:%2px;border:%3px solid #DE6F6F;"
                       "color:#CCCCCC;background-color:#FFFFFF;}")
            .arg(font28)
            .arg(radius)
            .arg(m_canvas.sy(2)));
    // The style of gbShadow has no selector and therefore reaches its descendants too; the fully
    // transparent background (the leading 00 is alpha) keeps the backdrop colour from being
    // painted behind the labels.
    textTittle->setStyleSheet(
        QStringLiteral("font-size:%1px;font-weight:400;color:#333333;background:#00FFFFFF;").arg(m_canvas.sy(32)));
    tlContent->setStyleSheet(
        QStringLiteral("font-size:%1px;font-weight:400;color:#999999;background:#00FFFFFF;").arg(font28));
    // The #gbDialog selector limits the white fill and the rounding to the box, so they do not
    // spread to the controls inside it.
    gbDialog->setStyleSheet(
        QStringLiteral("#gbDialog{background-color:#FFFFFF;border:none;border-radius:%1px;}").arg(m_canvas.sy(16)));
    btnClose->setStyleSheet(
        QStringLiteral("QPushButton{border-image:url(:/res/image/btn_close_cloud.png);"
                       "background:transparent;border:none;}"
                       "QPushButton:pressed{border-image:url(:/res/image/btn_close_cloud_press.png);}"));
}

void PublicDialog::setButtonTexts(const QString &confirmText, const QString &cancelText)
{
    btnConfirm->setText(confirmText);
    btnCancel->setText(cancelText);
}

void PublicDialog::setContent(const QString &content)
{
    // Empty content changes nothing: a line set earlier stays visible with its old text.
    if (content.isEmpty())
        return;
    tlContent->setText(content);
    tlContent->show();
    // The shorter title makes room for the content line. In design pixels the title starts at 75,
    // so cutting its height from 220 to 180 moves its centred text from 185 up to 165.
    textTittle->setFixedHeight(m_canvas.sy(180));
}

void PublicDialog::setKnowButton(const QString &text)
{
    // An empty text keeps the current caption of the button. No method of this class shows confirm
    // and cancel again, so the switch to a single button is lasting.
    if (!text.isEmpty())
        btnKnow->setText(text);
    btnKnow->show();
    btnConfirm->hide();
    btnCancel->hide();
}

void PublicDialog::setCloseButtonVisible(bool visible)
{
    btnClose->setVisible(visible);
}

void PublicDialog::setStayOnTopFlags()
{
    // This replaces the whole flag set, so the frameless hints must be repeated. Since
    // setWindowFlags hides a visible widget, call it before one of the show methods.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::NoDropShadowWindowHint);
}

// Covers the primary screen with a dimmed backdrop and puts the box in its middle. On a 1920 x
// 1080 screen an unscaled box of 740 x 462 lands at 590, 309.
void PublicDialog::showOnScreen(const QString &title)
{
    const QSize screen = CanvasScaler::primaryScreenSize();
    setFixedSize(screen);
    move(0, 0);
    gbShadow->setStyleSheet(QStringLiteral("background: #4D000000;            border:null;"));
    gbShadow->setFixedSize(screen);
    gbShadow->move(0, 0);
    gbDialog->move(screen.width() / 2 - gbDialog->width() / 2, screen.height() / 2 - gbDialog->height() / 2);
    textTittle->setText(title);
    show();
}

void PublicDialog::showInRect(const QRect &area, const QString &title)
{
    setFixedSize(area.size());
    // The size is fixed first because centredOn is given size(), which must already be that of the
    // area.
    move(DesignCanvas::centredOn(area, size()));
    gbShadow->setFixedSize(area.size());
    gbShadow->move(0, 0);
    gbDialog->move(gbShadow->width() / 2 - gbDialog->width() / 2, gbShadow->height() / 2 - gbDialog->height() / 2);
    textTittle->setText(title);
    show();
}

// Shows the box without a backdrop around it, in a window just large enough for the soft shadow.
// With both ratios at 1 the margin is 24 on each side, so a 740 x 462 box gets a 788 x 510 window
// and sits at 24, 24.
void PublicDialog::showWithShadow(const QString &title)
{
    const QSize box = gbDialog->size();
    const float across = m_canvas.xRatio() * 24.0f;
    const float down = m_canvas.yRatio() * 24.0f;
    const QSize outer(int(float(box.width()) + 2.0f * across), int(float(box.height()) + 2.0f * down));
    setFixedSize(outer);
    move(DesignCanvas::centredOnScreen(CanvasScaler::primaryScreenSize(), outer));
    gbShadow->setFixedSize(box);
    gbShadow->move(int(across), int(down));
    gbDialog->move(0, 0);
    textTittle->setText(title);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(38, 78, 119, 127));
    // The blur equals the horizontal margin; a larger radius would be cut off at the window edge.
    shadow->setBlurRadius(across);
    // The widget takes ownership of the effect and deletes the one it had, so repeated calls do
    // not pile up effects.
    gbShadow->setGraphicsEffect(shadow);
    show();
}

void PublicDialog::on_btnConfirm_clicked()
{
    // Hiding first ends the application-wide modality, so a receiver may open another window at
    // once. The cancel and acknowledge slots keep the same order.
    hide();
    Q_EMIT signalDialogConfirm();
}

void PublicDialog::on_btnCancel_clicked()
{
    hide();
    Q_EMIT signalDialogCancel();
}

void PublicDialog::on_btnKnow_clicked()
{
    hide();
    Q_EMIT signalDialogIKnow();
}

void PublicDialog::on_btnClose_clicked()
{
    // Closing this way emits none of the answer signals, so an owner waiting for one hears
    // nothing.
    hide();
}
