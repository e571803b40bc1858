#include "login/ui/LogoutDialog.h"

#include <QPushButton>

LogoutDialog::LogoutDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LogoutDialog"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::Popup);
    btnLogout = new QPushButton(QStringLiteral("退出登录"), this);
    btnLogout->setObjectName(QStringLiteral("btnLogout"));
    connect(btnLogout, &QPushButton::clicked, this, &LogoutDialog::signalOnLogout);
    hide();
}

void LogoutDialog::setScaledPosition(int x, int y, float xScale, float yScale)
{
    setFixedSize(int(DesignSize.width() * xScale), int(DesignSize.height() * yScale));
    move(int(50 * xScale) + x, int(1783 * yScale) + y);
    btnLogout->setGeometry(rect());
    btnLogout->setStyleSheet(QStringLiteral("QPushButton{background: #FFFFFF; color: #333333; border: none;"
                                            "border-radius: %1px; font-size: %2px;}")
                                 .arg(int(10 * xScale))
                                 .arg(int(32 * xScale)));
}

void LogoutDialog::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    Q_EMIT signalOnLogoutClose();
}
