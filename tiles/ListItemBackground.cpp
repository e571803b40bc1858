/*
 * Shows either a wallpaper picture or one of two special entries, and reports its position when
 * clicked. Two layers share the same area: icon for wallpapers, groupBox with its children for the
 * colour and own-picture entries, and setBackgroundItem shows one and hides the other. Call
 * setPosition first, because the position is compared with the item count to choose the layer.
 */
#include "tiles/ListItemBackground.h"

#include "core/DesignCanvas.h"

#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

ListItemBackground::ListItemBackground(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ListItemBackground"));
    resize(DesignSize);
    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setGeometry(0, 0, 384, 216);
    gbGroup = new QGroupBox(groupBox);
    gbGroup->setObjectName(QStringLiteral("gbGroup"));
    gbGroup->setGeometry(2, 2, 380, 212);
    gbGroup->setStyleSheet(QStringLiteral("#gbGroup{background:#FFFFFF;border:none;}"));
    lbName = new QLabel(QStringLiteral("本地"), gbGroup);
    lbName->setObjectName(QStringLiteral("lbName"));
    lbName->setGeometry(142, 149, 96, 34);
    lbName->setAlignment(Qt::AlignCenter);
    btnChange = new QPushButton(gbGroup);
    btnChange->setObjectName(QStringLiteral("btnChange"));
    btnChange->setGeometry(156, 72, 68, 58);
    btnChange->setFlat(true);
    btnChange->setFocusPolicy(Qt::NoFocus);
    lbColor = new QLabel(gbGroup);
    lbColor->setObjectName(QStringLiteral("lbColor"));
    lbColor->setGeometry(193, 81, 12, 12);
    icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setGeometry(0, 0, 384, 216);

    // These widgets cover the whole tile and would take the press before it reached the tile
    // itself. The button has its own slot instead.
    for (QWidget *w : QList<QWidget *>{icon, gbGroup, groupBox})
        w->installEventFilter(this);
    scaledWidgets = {groupBox, gbGroup, btnChange, lbName, lbColor, icon};
    for (QWidget *w : qAsConst(scaledWidgets))
        designRects.append(w->geometry());
    // Connects on_btnChange_clicked through the object name btnChange, so it has to run after the
    // names are set, and renaming either side breaks the link.
    QMetaObject::connectSlotsByName(this);
}

void ListItemBackground::setBackgroundItem(const QString &itemId, int count)
{
    itemCount = count;
    // With 10 items, positions 0 to 7 are wallpapers, 8 is the colour entry and 9 the own picture.
    if (position > itemCount - 3) {
        icon->hide();
        groupBox->show();
        const bool custom = position == itemCount - 1;
        btnChange->setStyleSheet(
            QStringLiteral("image: url(:/res/image/%1.png);")
                .arg(custom ? QStringLiteral("btn_change_bg_custom") : QStringLiteral("btn_chang_bg_color")));
        lbName->setText(custom ? QStringLiteral("本地图片") : QStringLiteral("颜色"));
        lbColor->setVisible(!custom);
    } else {
        icon->setStyleSheet(QStringLiteral("image: url(:/res/image/wallpaper%1.jpg);").arg(itemId));
        icon->show();
        groupBox->hide();
    }
}

void ListItemBackground::on_btnChange_clicked()
{
    Q_EMIT onItemClickSignal(position);
}

bool ListItemBackground::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
        (watched == icon || watched == gbGroup || watched == groupBox)) {
        Q_EMIT onItemClickSignal(position);
        // Ends the press here. Passed on, it could travel from gbGroup up to groupBox and be
        // reported a second time.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ListItemBackground::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    xRatio = float(width()) / DesignSize.width();
    yRatio = float(height()) / DesignSize.height();
    const QList<QRect> rects = DesignCanvas::scaledRects(designRects, {xRatio, yRatio});
    for (int i = 0; i < scaledWidgets.size(); ++i)
        scaledWidgets.at(i)->setGeometry(rects.at(i));
    // Truncated to whole pixels: 2 at the design width, 1 at half of it and 0 below that, and the
    // corner radius shrinks with it.
    const int border = int(2 * xRatio);
    groupBox->setStyleSheet(
        QStringLiteral("#groupBox{border: %1px solid #999999;border-radius:%2px;}").arg(border).arg(3 * border));
    lbName->setStyleSheet(QStringLiteral("font-size: %1px;color:#999999;").arg(int(24 * xRatio)));
    // The radius is half of the dot's 12 design pixels, which makes it round.
    lbColor->setStyleSheet(QStringLiteral("background:#DE6F6F;border-radius:%1px;").arg(int(6 * xRatio)));
}
