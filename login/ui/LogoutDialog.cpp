/*
 * Builds a one-button popup at its design size; setScaledPosition then fits size, place, corner
 * radius and font to the desktop's scale. The popup ends in one of two ways, a click on the button
 * or a press outside, and both hide it before the matching signal goes out, so a receiver finds it
 * already gone from the screen.
 */
#include "login/ui/LogoutDialog.h"

#include <QMouseEvent>
#include <QPushButton>

LogoutDialog::LogoutDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LogoutDialog"));
    resize(DesignSize);
    btnLogout = new QPushButton(QStringLiteral("退出登录"), this);
    btnLogout->setObjectName(QStringLiteral("btnLogout"));
    btnLogout->setGeometry(0, 0, DesignSize.width(), DesignSize.height());
    btnLogout->setStyleSheet(
        QStringLiteral("background: #cc000000;\nborder-radius: 10px;\nfont-size: 32px;\ncolor: #FFFFFF;"));
    btnLogout->setFocusPolicy(Qt::NoFocus);
    // Keeps the design geometry set above. setScaledPosition reads it back as entry 0, so this
    // button has to stay the first one recorded.
    scaled.record(btnLogout);

    setWindowOpacity(1.0);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setContentsMargins(0, 0, 0, 0);
    connect(btnLogout, &QPushButton::clicked, this, &LogoutDialog::on_btnLogout_clicked);
}

void LogoutDialog::setScaledPosition(int x, int y, float xs, float ys)
{
    xScale = xs;
    yScale = ys;
    setFixedSize(int(DesignSize.width() * xScale), int(DesignSize.height() * yScale));
    // Only the design offset is scaled, not x and y. With both scales at 0.5 the popup is 88 by 43
    // pixels and stands 25 to the right of and 891 below the given corner.
    move(int(50 * xScale) + x, int(1783 * yScale) + y);
    // Truncated like the popup's own size, so the button fills it exactly.
    const QRect design = scaled.rects().at(0);
    btnLogout->setGeometry(int(design.x() * xScale), int(design.y() * yScale), int(design.width() * xScale),
                           int(design.height() * yScale));
    btnLogout->setStyleSheet(QStringLiteral("background: #cc000000;border-radius: %1px;font-size: %2px;color: #FFFFFF;")
                                 .arg(int(10 * yScale))
                                 .arg(int(32 * yScale)));
}

void LogoutDialog::on_btnLogout_clicked()
{
    hide();
    Q_EMIT signalOnLogout();
}

void LogoutDialog::mousePressEvent(QMouseEvent *event)
{
    // The press that dismisses the popup must not reach the desktop below it.
    setAttribute(Qt::WA_NoMouseReplay);
    QDialog::mousePressEvent(event);
    if (!geometry().contains(event->globalPos())) {
        hide();
        Q_EMIT signalOnLogoutClose();
    }
}
