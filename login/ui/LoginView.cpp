#include "login/ui/LoginView.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

LoginView::LoginView(QWidget *parent) : QWidget(parent)
{
    setupUi();
    for (QWidget *w :
         {static_cast<QWidget *>(groupBox), static_cast<QWidget *>(lbTitle), static_cast<QWidget *>(editPhone),
          static_cast<QWidget *>(editPassword), static_cast<QWidget *>(btnLogin), static_cast<QWidget *>(lbForget),
          static_cast<QWidget *>(lbMechanism)})
        m_children.record(w);
    editPassword->setEchoMode(QLineEdit::Password);
    btnLogin->setEnabled(false);
    auto refresh = [this] { btnLogin->setEnabled(!editPhone->text().isEmpty() && !editPassword->text().isEmpty()); };
    connect(editPhone, &QLineEdit::textChanged, this, refresh);
    connect(editPassword, &QLineEdit::textChanged, this, refresh);
    applyStyles();
    updateToastArea();
}

void LoginView::setupUi()
{
    setObjectName(QStringLiteral("LoginView"));
    resize(DesignSize);
    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setGeometry(600, 0, 1200, 1530);
    lbTitle = new QLabel(QStringLiteral("账号登录"), this);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    lbTitle->setGeometry(600, 180, 1200, 110);
    lbTitle->setAlignment(Qt::AlignCenter);
    editPhone = new QLineEdit(this);
    editPhone->setObjectName(QStringLiteral("editPhone"));
    editPhone->setGeometry(760, 420, 880, 130);
    editPhone->setPlaceholderText(QStringLiteral("请输入手机号"));
    editPhone->setMaxLength(11);
    editPassword = new QLineEdit(this);
    editPassword->setObjectName(QStringLiteral("editPassword"));
    editPassword->setGeometry(760, 620, 880, 130);
    editPassword->setPlaceholderText(QStringLiteral("请输入密码"));
    editPassword->setMaxLength(16);
    btnLogin = new QPushButton(QStringLiteral("登录"), this);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnLogin->setGeometry(760, 880, 880, 130);
    lbForget = new QLabel(QStringLiteral("忘记密码"), this);
    lbForget->setObjectName(QStringLiteral("lbForget"));
    lbForget->setGeometry(760, 1060, 400, 80);
    lbMechanism = new QLabel(QStringLiteral("机构登录"), this);
    lbMechanism->setObjectName(QStringLiteral("lbMechanism"));
    lbMechanism->setGeometry(1240, 1060, 400, 80);
    lbMechanism->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void LoginView::applyStyles()
{
    auto px = [this](int n) { return TileLayout::scaledPixels(n, xScale); };
    groupBox->setStyleSheet(
        QStringLiteral("QGroupBox{background: rgba(255,255,255,0.96); border: none; border-radius: %1px;}")
            .arg(px(30)));
    lbTitle->setStyleSheet(QStringLiteral("font-size: %1px; color: #333333; background: transparent;").arg(px(50)));
    const QString edit = QStringLiteral("QLineEdit{font-size: %1px; color: #333333; border: %2px solid #E8E8E8;"
                                        "border-radius: %3px; padding-left: %4px; background: #FFFFFF;}")
                             .arg(px(40))
                             .arg(qMax(1, px(2)))
                             .arg(px(12))
                             .arg(px(30));
    editPhone->setStyleSheet(edit);
    editPassword->setStyleSheet(edit);
    btnLogin->setStyleSheet(QStringLiteral("QPushButton{font-size: %1px; color: #FFFFFF; background: #DE6F6F;"
                                           "border: none; border-radius: %2px;}"
                                           "QPushButton:hover, QPushButton:pressed{background: #BA5757;}"
                                           "QPushButton:disabled{background: rgba(204, 204, 204, 0.97);}")
                                .arg(px(40))
                                .arg(px(12)));
    const QString link = QStringLiteral("font-size: %1px; color: #666666; background: transparent;").arg(px(32));
    lbForget->setStyleSheet(link);
    lbMechanism->setStyleSheet(link);
}

void LoginView::setWindowOffset(int dx, int dy)
{
    m_dx = dx;
    m_dy = dy;
    updateToastArea();
}

void LoginView::updateToastArea()
{
    m_toastArea = QRect(groupBox->x() + x() + m_dx, y() + m_dy + 60, groupBox->width(), height());
}

void LoginView::validateTgt(const QString &tgt)
{
    m_tgt = tgt;
}

void LoginView::ssoLogout() {}

void LoginView::clearLoginInputs()
{
    editPhone->clear();
    editPassword->clear();
    editPhone->setFocus();
}

void LoginView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_children.apply(size(), DesignSize, xScale, yScale);
    applyStyles();
    updateToastArea();
}
