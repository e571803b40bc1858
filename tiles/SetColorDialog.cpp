/*
 * Builds a frameless popup with one swatch for each preset colour and reports a pick through
 * signalOnColorItemClick. A pick can come from the swatch's own signal or from the list's
 * itemClicked, and both ways end in that signal. The canvas must know its children and be rescaled
 * before the swatches are made, because their cells are measured with its ratios. Later screen
 * changes go through resolutionRatioChanged.
 */
#include "tiles/SetColorDialog.h"

#include "tiles/ListItemColor.h"
#include "tiles/TouchList.h"

#include <QGraphicsDropShadowEffect>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>

SetColorDialog::SetColorDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetColorDialog"));
    resize(DesignSize);
    gbGroup = new QGroupBox(this);
    gbGroup->setObjectName(QStringLiteral("gbGroup"));
    gbGroup->setGeometry(0, 0, 964, 494);
    gbGroup->setStyleSheet(QStringLiteral("#gbGroup{background:#4d000000;border:none;border-radius:10px;}"));
    auto *shadow = new QGraphicsDropShadowEffect(gbGroup);
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(20);
    shadow->setColor(QColor(0, 0, 0, 80));
    gbGroup->setGraphicsEffect(shadow);
    groupBox = new QGroupBox(gbGroup);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    // Two pixels in from gbGroup on each side, 964 - 4 = 960 and 494 - 4 = 490, which leaves a
    // thin dark rim around the white panel.
    groupBox->setGeometry(2, 2, 960, 490);
    btnClose = new QPushButton(groupBox);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(910, 20, 40, 40);
    btnClose->setStyleSheet(QStringLiteral("#btnClose{image: url(:/res/image/btn_close_dialog.png);border:none;}"));
    btnClose->setCursor(Qt::PointingHandCursor);
    listWidget = new QListWidget(groupBox);
    listWidget->setObjectName(QStringLiteral("listWidget"));
    listWidget->setGeometry(60, 100, 840, 300);
    listWidget->setStyleSheet(QStringLiteral("#listWidget{background:#FFFFFF;border-radius:0px;border:none;}"));

    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::NoDropShadowWindowHint);
    setWindowModality(Qt::ApplicationModal);
    setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_TranslucentBackground);

    for (QWidget *w : QList<QWidget *>{groupBox, btnClose, listWidget, gbGroup})
        w->setFocusPolicy(Qt::NoFocus);
    canvas.setChildren({groupBox, btnClose, listWidget, gbGroup});

    setUpTouchList(listWidget, 8);

    // The first scaling has to happen before the cell size below is taken from sx and sy.
    resolutionRatioChanged();
    CanvasScaler::connectScreenResized(this, [this] { resolutionRatioChanged(); });

    const QSize cell(canvas.sx(70), canvas.sy(70));
    for (const QString &color : qAsConst(colors)) {
        auto *item = new QListWidgetItem(listWidget);
        item->setSizeHint(cell);
        // An item that cannot be selected shows no selection highlight behind its swatch, yet it
        // stays enabled and can still report clicks.
        item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
        auto *swatch = new ListItemColor(listWidget, color);
        connect(swatch, &ListItemColor::onItemClick, this, &SetColorDialog::onColorItemClick);
        // The list takes ownership of the swatch and deletes it together with the item.
        listWidget->setItemWidget(item, swatch);
        swatch->resize(cell);
    }
    listWidget->setCurrentRow(0);
    listWidget->show();
    // Wires the on_name_signal slots by object name, so renaming listWidget or btnClose also means
    // renaming its slot.
    QMetaObject::connectSlotsByName(this);
}

void SetColorDialog::onColorItemClick(const QString &color, int)
{
    Q_EMIT signalOnColorItemClick(color);
}

void SetColorDialog::on_listWidget_itemClicked(QListWidgetItem *item)
{
    if (auto *swatch = qobject_cast<ListItemColor *>(listWidget->itemWidget(item)))
        Q_EMIT signalOnColorItemClick(swatch->getColor());
}

void SetColorDialog::on_btnClose_clicked()
{
    hide();
}

void SetColorDialog::resolutionRatioChanged()
{
    // A child dialog needs its position in the parent's coordinates: with the parent's origin at
    // (100, 50) on the screen, a position of (300, 250) becomes (200, 200).
    canvas.rescale(this, DesignSize);
    // Inside the settings window the centre is on the screen, not on the window, which overhangs it.
    if (!isWindow() && parentWidget())
        move(parentWidget()->mapFromGlobal(pos()));
    // The corner radius is text inside the style sheet, so it has to be written anew after each
    // rescale.
    groupBox->setStyleSheet(
        QStringLiteral("#groupBox{background: #FFFFFF;border-radius: %1px;border:none;}").arg(canvas.sx(10)));
}
