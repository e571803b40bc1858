/*
 * Builds a dimming layer over the whole design area with a small panel that shows the portal
 * address and one button. Geometry is written in design pixels and recorded with the base class,
 * while font sizes and radii live in style sheets and are rebuilt from yScale in applyStyles().
 * The button only hides the dialog, so the same instance can be shown again.
 */
#include "login/ui/HintLoginCloudDialog.h"

#include "login/LoginSettings.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

HintLoginCloudDialog::HintLoginCloudDialog(QWidget *parent) : ScaledDialog(parent, 2040)
{
    setObjectName(QStringLiteral("HintLoginCloudDialog"));
    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setGeometry(0, 0, 3840, 2160);
    gbDialog = new QGroupBox(groupBox);
    gbDialog->setObjectName(QStringLiteral("gbDialog"));
    // Centred in the 3840 x 2160 layer: 1570 + 700 / 2 = 1920 and 850 + 460 / 2 = 1080.
    gbDialog->setGeometry(1570, 850, 700, 460);
    lbHint = new QLabel(gbDialog);
    lbHint->setObjectName(QStringLiteral("lbHint"));
    lbHint->setGeometry(36, 160, 628, 90);
    lbHint->setAlignment(Qt::AlignCenter);
    lbHint->setWordWrap(true);
    // The address is read once, here; a dialog that already exists keeps showing this text.
    lbHint->setText(QStringLiteral("请前往禾朗云平台登录网址：\n") + LoginSettings::portalAddress());
    btnClose = new QPushButton(QStringLiteral("知道了"), gbDialog);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(230, 340, 240, 60);
    btnClose->setCursor(Qt::PointingHandCursor);
    for (QWidget *w : QList<QWidget *>{groupBox, gbDialog, lbHint, btnClose})
        record(w);
    connect(btnClose, &QPushButton::clicked, this, &HintLoginCloudDialog::on_btnClose_clicked);
    followScreen();
}

void HintLoginCloudDialog::applyStyles()
{
    // The first byte of the colour is its alpha: 4d is 77 of 255, so about 30 % black lies over
    // what is behind.
    groupBox->setStyleSheet(QStringLiteral("QGroupBox#groupBox{background: #4d000000; border: none;}"));
    gbDialog->setStyleSheet(QStringLiteral("QGroupBox#gbDialog{background: #FFFFFF; border: none;"
                                           " border-radius: %1px;}")
                                .arg(TileLayout::scaledPixels(16, yScale)));
    lbHint->setStyleSheet(QStringLiteral("font-size: %1px;                color:%2;")
                              .arg(TileLayout::scaledPixels(34, yScale))
                              .arg(QStringLiteral("#333333")));
    btnClose->setStyleSheet(QStringLiteral("QPushButton{font-size: %1px; color: #FFFFFF; background: #DE6F6F;"
                                           " border: none; border-radius: %2px;}"
                                           "QPushButton:hover, QPushButton:pressed{background: #BA5757;}"
                                           "QPushButton:disabled{background: rgba(204, 204, 204, 0.97);}")
                                .arg(TileLayout::scaledPixels(28, yScale))
                                .arg(TileLayout::scaledPixels(10, yScale)));
}

void HintLoginCloudDialog::on_btnClose_clicked()
{
    hide();
}
