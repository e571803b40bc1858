/*
 * Draws a colour swatch as a button inside a slightly larger grey box and emits its colour and
 * index when clicked. The constructor keeps the design geometry, and resizeEvent scales both
 * widgets from it and rewrites their style sheets, so the colour first appears with the first
 * resize event.
 */
#include "tiles/ListItemColor.h"

#include "core/DesignCanvas.h"

#include <QGroupBox>
#include <QPushButton>

ListItemColor::ListItemColor(QWidget *parent, const QString &color) : QWidget(parent), color(color)
{
    setObjectName(QStringLiteral("ListItemColor"));
    resize(DesignSize);
    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setGeometry(0, 0, 70, 70);
    pushButton = new QPushButton(groupBox);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    pushButton->setGeometry(2, 2, 66, 66);
    pushButton->setFocusPolicy(Qt::NoFocus);
    pushButton->setCursor(Qt::PointingHandCursor);
    scaledWidgets = {groupBox, pushButton};
    for (QWidget *w : qAsConst(scaledWidgets))
        designRects.append(w->geometry());
    // Links on_pushButton_clicked to the child named pushButton, so the names must already be set.
    QMetaObject::connectSlotsByName(this);
}

void ListItemColor::on_pushButton_clicked()
{
    Q_EMIT onItemClick(color, colorIndex);
}

void ListItemColor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    xRatio = float(width()) / DesignSize.width();
    yRatio = float(height()) / DesignSize.height();
    const QList<QRect> rects = DesignCanvas::scaledRects(designRects, {xRatio, yRatio});
    for (int i = 0; i < scaledWidgets.size(); ++i)
        scaledWidgets.at(i)->setGeometry(rects.at(i));
    const QString style = QStringLiteral("background: %1;border-radius: %2px;");
    // The grey box shows only as a rim, because the button leaves 2 design pixels free on each
    // side.
    groupBox->setStyleSheet(QStringLiteral("#groupBox{") + style.arg(QStringLiteral("#999999")).arg(cornerRadius()) +
                            QStringLiteral("border:none;}"));
    pushButton->setStyleSheet(QStringLiteral("#pushButton{") + style.arg(color).arg(cornerRadius()) +
                              QStringLiteral("border:none;}"));
}
