/*
 * Builds the frameless window in which the user types the last number of the Android address below
 * a prefix taken from the PC's own Ethernet address. The constructor creates the widgets at fixed
 * design coordinates, then scales and styles them, and repeats both steps on each screen resize.
 * Typing enables the bind button; a click joins prefix and number and opens a confirm dialog,
 * whose accepted address leaves through signalStartBind. The address source is shared by all
 * instances and guarded by a mutex.
 */
#include "messaging/ui/BindAndroidDialog.h"

#include "core/PublicUtils.h"
#include "messaging/ui/BindDialogStyles.h"
#include "messaging/ui/ConfirmIpDialog.h"
#include "platform/OnScreenKeyboard.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace
{
QMutex g_sourceMutex;
BindAndroidDialog::AddressSource g_source;

// Copies the source under the lock but calls it after the lock is released. QMutex is not
// recursive, so a source that itself called setAddressSource would otherwise deadlock, and a slow
// lookup would block other threads. An empty source falls back to PublicUtils.
QStringList ethernetAddress()
{
    BindAndroidDialog::AddressSource source;
    {
        QMutexLocker lock(&g_sourceMutex);
        source = g_source;
    }
    return source ? source() : PublicUtils::getEthernetAddress();
}

QLabel *label(QWidget *parent, const char *name, const QRect &rect, const QString &text)
{
    auto *l = new QLabel(text, parent);
    // connectSlotsByName finds widgets by object name, so the names passed to these helpers must
    // match the on_<name>_<signal> slots.
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(rect);
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const QRect &rect, const QString &text = QString())
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(rect);
    return b;
}
} // namespace

// setupUi comes first because everything after it uses the widgets. The prefix is read once here,
// so a later change of network or source does not reach an existing dialog.
BindAndroidDialog::BindAndroidDialog(QWidget *parent) : QDialog(parent)
{
    setupUi();
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::NoDropShadowWindowHint);
    setWindowModality(Qt::ApplicationModal);
    setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_TranslucentBackground);

    edtIp->installEventFilter(this);
    const QStringList ethernet = ethernetAddress();
    tlIp->setText(addressPrefix(ethernet));
    // The field starts empty and has not emitted textChanged, so the disabled state has to be set
    // by hand.
    btnConfirmBind->setEnabled(false);
    btnConfirmBind->setFocus();

    // Must precede the first onResolutionRatioChanged, which scales through this canvas. A widget
    // added in setupUi belongs in this list too.
    m_canvas.setChildren({gbBackground, gbPage, tlTittle, btnCloseBind, tlStep1, imvStep1, tlStep2, imvStep2, tlStep3,
                          tlIp, edtIp, tlEdtLine, tlContent, btnConfirmBind});
    onResolutionRatioChanged();
    CanvasScaler::connectScreenResized(this, [this] { onResolutionRatioChanged(); });
}

BindAndroidDialog::~BindAndroidDialog()
{
    // The confirm dialog is created without a parent, so Qt's object tree would not free it.
    // Deleting null is harmless when none is open.
    delete confirmDialog;
    confirmDialog = nullptr;
}

void BindAndroidDialog::setupUi()
{
    setObjectName(QStringLiteral("BindAndroidDialog"));
    resize(DesignSize);
    gbBackground = new QGroupBox(this);
    gbBackground->setObjectName(QStringLiteral("gbBackground"));
    gbBackground->setGeometry(0, 0, 3840, 2160);
    gbPage = new QGroupBox(gbBackground);
    gbPage->setObjectName(QStringLiteral("gbPage"));
    gbPage->setGeometry(1326, 636, 1200, 888);

    tlTittle = label(gbPage, "tlTittle", {40, 40, 131, 71}, QStringLiteral("绑定"));
    btnCloseBind = button(gbPage, "btnCloseBind", {1128, 12, 54, 54});
    tlStep1 = label(gbPage, "tlStep1", {100, 190, 531, 61}, QStringLiteral("第一步：将网线插入LAN IN网口"));
    imvStep1 = button(gbPage, "imvStep1", {625, 182, 70, 70});
    tlStep2 = label(gbPage, "tlStep2", {100, 288, 651, 61}, QStringLiteral("第二步：启动安卓系统下的禾朗学堂软件"));
    imvStep2 = button(gbPage, "imvStep2", {762, 278, 70, 70});
    tlStep3 = label(gbPage, "tlStep3", {100, 386, 1081, 61},
                    QStringLiteral("第三步：请输入安卓IP地址进行绑定，绑定后可使用双系统融合功能"));
    tlIp = label(gbPage, "tlIp", {130, 468, 491, 51}, QString::fromLatin1(kDefaultPrefix));
    // Right-aligned so that the prefix ends beside the typed number: the label stops at 130 + 491
    // = 621 and the field starts at 630.
    tlIp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtIp = new QLineEdit(gbPage);
    edtIp->setObjectName(QStringLiteral("edtIp"));
    edtIp->setGeometry(630, 458, 211, 61);
    edtIp->setMaxLength(3);
    // One number of a dotted address: anything else can only end in a timeout.
    edtIp->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^(25[0-5]|2[0-4][0-9]|1[0-9]{2}|[1-9]?[0-9])$")), edtIp));
    tlEdtLine = label(gbPage, "tlEdtLine", {629, 520, 200, 4}, QString());
    tlContent = label(gbPage, "tlContent", {0, 613, 1200, 81},
                      QStringLiteral("注：未绑定android可能导致部分android设备的功能无法使用"));
    tlContent->setAlignment(Qt::AlignCenter);
    btnConfirmBind = button(gbPage, "btnConfirmBind", {470, 772, 260, 60}, QStringLiteral("绑定"));
    // Connects by object name among existing children, so it has to stay after the last named
    // widget.
    QMetaObject::connectSlotsByName(this);
}

QString BindAndroidDialog::addressPrefix(const QStringList &ethernet)
{
    if (ethernet.size() < 2)
        return QString::fromLatin1(kDefaultPrefix);
    const QString ip = ethernet.at(1).trimmed();
    const int dot = ip.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? ip.left(dot + 1) : QString::fromLatin1(kDefaultPrefix);
}

void BindAndroidDialog::setAddressSource(AddressSource source)
{
    QMutexLocker lock(&g_sourceMutex);
    g_source = std::move(source);
}

void BindAndroidDialog::onResolutionRatioChanged()
{
    // Rescale before styling: the style sheets take their pixel sizes from the ratio set here.
    m_canvas.rescale(this, DesignSize, DesignCanvas::TallDesignHeight);
    applyStyles();
}

void BindAndroidDialog::applyStyles()
{
    using namespace BindDialogStyles;
    gbBackground->setStyleSheet(background());
    gbPage->setStyleSheet(page(m_canvas));
    tlTittle->setStyleSheet(text(m_canvas, 36, "#333333"));
    tlContent->setStyleSheet(text(m_canvas, 30, "#999999"));
    for (QLabel *step : {tlStep1, tlStep2, tlStep3})
        step->setStyleSheet(text(m_canvas, 34, "#000000"));
    tlIp->setStyleSheet(text(m_canvas, 50, "#000000"));
    edtIp->setStyleSheet(QStringLiteral("QLineEdit{font-size:%1px;color:#000000;background:transparent;border:none;}")
                             .arg(m_canvas.sy(50)));
    tlEdtLine->setStyleSheet(QStringLiteral("background-color:#000000;border:none;"));
    btnCloseBind->setStyleSheet(picture(":/res/image/btn_close_dialog.png"));
    imvStep1->setStyleSheet(picture(":/res/image/bind_step_icon_1.png"));
    imvStep2->setStyleSheet(picture(":/res/image/bind_step_icon_2.png"));
    btnConfirmBind->setStyleSheet(filledButton(m_canvas));
}

bool BindAndroidDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtIp && event->type() == QEvent::MouseButtonPress)
        OnScreenKeyboard::open();
    // The press is passed on, so the field still gets its focus and cursor.
    return QDialog::eventFilter(watched, event);
}

void BindAndroidDialog::on_edtIp_textChanged(const QString &arg1)
{
    // Non-empty is enough for typed text: whatever the validator lets through, such as "2" or
    // "25", is already a number from 0 to 255.
    btnConfirmBind->setEnabled(!arg1.isEmpty());
}

void BindAndroidDialog::on_btnConfirmBind_clicked()
{
    const QString ip = tlIp->text() + edtIp->text();
    if (!confirmDialog) {
        ConfirmIpDialog *dialog = new ConfirmIpDialog(nullptr, ip);
        confirmDialog = dialog;
        connect(dialog, &ConfirmIpDialog::signalCloseConfirmIpDialog, this, [this, dialog] {
            // Cleared before the deferred delete, so that the destructor cannot delete the dialog
            // again and the next click creates a new one.
            if (confirmDialog == dialog)
                confirmDialog = nullptr;
            // Not inside the dialog's own signal: it returns into the dialog first.
            dialog->deleteLater();
        });
        connect(dialog, &ConfirmIpDialog::signalConfirmAndroidIp, this,
                [this](const QString &confirmed) { Q_EMIT signalStartBind(confirmed); });
    }
    confirmDialog->show();
}

void BindAndroidDialog::on_btnCloseBind_clicked()
{
    // Only hidden, so the typed number is still there if the dialog is shown again.
    hide();
    Q_EMIT signalCloseBindDialog();
}
