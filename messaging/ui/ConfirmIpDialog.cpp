#include "messaging/ui/ConfirmIpDialog.h"

#include "messaging/ui/BindDialogStyles.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

ConfirmIpDialog::ConfirmIpDialog(QWidget *parent, const QString &ip) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConfirmIpDialog"));
    resize(DesignSize);
    gbBackground = new QGroupBox(this);
    gbBackground->setObjectName(QStringLiteral("gbBackground"));
    gbBackground->setGeometry(0, 0, 3840, 2160);
    gbPage = new QGroupBox(gbBackground);
    gbPage->setObjectName(QStringLiteral("gbPage"));
    gbPage->setGeometry(1326, 636, 1200, 888);
    btnCloseIpDialog = new QPushButton(gbPage);
    btnCloseIpDialog->setObjectName(QStringLiteral("btnCloseIpDialog"));
    btnCloseIpDialog->setGeometry(1128, 12, 54, 54);
    tlContent = new QLabel(QStringLiteral("IP地址无法更改，请确认正确后绑定"), gbPage);
    tlContent->setObjectName(QStringLiteral("tlContent"));
    tlContent->setGeometry(0, 300, 1200, 81);
    tlContent->setAlignment(Qt::AlignCenter);
    tlIp = new QLabel(ip, gbPage);
    tlIp->setObjectName(QStringLiteral("tlIp"));
    tlIp->setGeometry(0, 468, 1200, 51);
    tlIp->setAlignment(Qt::AlignCenter);
    btnCancelIp = new QPushButton(QStringLiteral("取消"), gbPage);
    btnCancelIp->setObjectName(QStringLiteral("btnCancelIp"));
    btnCancelIp->setGeometry(390, 772, 200, 60);
    btnConfirmIp = new QPushButton(QStringLiteral("确定"), gbPage);
    btnConfirmIp->setObjectName(QStringLiteral("btnConfirmIp"));
    btnConfirmIp->setGeometry(610, 772, 200, 60);
    QMetaObject::connectSlotsByName(this);

    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::NoDropShadowWindowHint);
    setWindowModality(Qt::ApplicationModal);
    setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_TranslucentBackground);
    btnConfirmIp->setFocus();

    m_canvas.setChildren({gbBackground, gbPage, btnCloseIpDialog, tlContent, tlIp, btnCancelIp, btnConfirmIp});
    onResolutionRatioChanged();
    CanvasScaler::connectScreenResized(this, [this] { onResolutionRatioChanged(); });
}

ConfirmIpDialog::~ConfirmIpDialog() = default;

QString ConfirmIpDialog::ip() const
{
    return tlIp->text();
}

void ConfirmIpDialog::onResolutionRatioChanged()
{
    m_canvas.rescale(this, DesignSize, DesignCanvas::TallDesignHeight);
    applyStyles();
}

void ConfirmIpDialog::applyStyles()
{
    using namespace BindDialogStyles;
    gbBackground->setStyleSheet(background());
    gbPage->setStyleSheet(page(m_canvas));
    tlContent->setStyleSheet(text(m_canvas, 34, "#000000"));
    tlIp->setStyleSheet(text(m_canvas, 50, "#000000"));
    btnCloseIpDialog->setStyleSheet(picture(":/res/image/btn_close_dialog.png"));
    btnCancelIp->setStyleSheet(outlinedButton(m_canvas));
    btnConfirmIp->setStyleSheet(filledButton(m_canvas));
}

void ConfirmIpDialog::on_btnConfirmIp_clicked()
{
    Q_EMIT signalConfirmAndroidIp(tlIp->text());
}

void ConfirmIpDialog::on_btnCancelIp_clicked()
{
    hide();
    Q_EMIT signalCloseConfirmIpDialog();
}

void ConfirmIpDialog::on_btnCloseIpDialog_clicked()
{
    hide();
    Q_EMIT signalCloseConfirmIpDialog();
}
