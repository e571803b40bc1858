/*
 * Offers cameras in a combo box and reports the device name behind the row picked. Two lists
 * matched by row number carry the data: the descriptions fill the box, and device_names turns a
 * row back into a name. setScaledPosition gives the window its place and its font sizes, while
 * setCameraList fills the box and only then connects the slot that reports choices. The close
 * button merely emits a signal and leaves the closing to the receiver.
 */
#include "login/ui/SelectCameraDialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>

SelectCameraDialog::SelectCameraDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectCameraDialog"));
    resize(DesignSize);
    setWindowOpacity(1);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setContentsMargins(0, 0, 0, 0);

    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setGeometry(0, 0, 689, 369);
    groupBox->setStyleSheet(
        QStringLiteral("QGroupBox#groupBox{background: #FFFFFF; border: none; border-radius: 16px;}"));
    gbGroup = new QGroupBox(groupBox);
    gbGroup->setObjectName(QStringLiteral("gbGroup"));
    gbGroup->setGeometry(0, 0, 689, 369);
    gbGroup->setStyleSheet(QStringLiteral("QGroupBox#gbGroup{background: transparent; border: none;}"));

    btnClose = new QPushButton(gbGroup);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(629, 24, 38, 38);
    btnClose->setCursor(Qt::PointingHandCursor);
    btnClose->setStyleSheet(QStringLiteral("QPushButton{border: none; background: transparent;"
                                           "border-image: url(:/res/image/btn_close_dialog.png);}"));
    lbTitle = new QLabel(QStringLiteral("选择摄像头"), gbGroup);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    lbTitle->setGeometry(247, 60, 180, 50);
    lbTitle->setAlignment(Qt::AlignCenter);
    lbCamera = new QLabel(QStringLiteral("摄像头"), gbGroup);
    lbCamera->setObjectName(QStringLiteral("lbCamera"));
    lbCamera->setGeometry(57, 196, 102, 48);
    comboBox = new QComboBox(gbGroup);
    comboBox->setObjectName(QStringLiteral("comboBox"));
    comboBox->setGeometry(197, 180, 360, 80);
    // Style sheet rules for the items, such as the row height, take effect with an explicit
    // QListView. The combo box takes ownership of it.
    comboBox->setView(new QListView(this));

    for (QWidget *w :
         {static_cast<QWidget *>(gbGroup), static_cast<QWidget *>(lbTitle), static_cast<QWidget *>(btnClose),
          static_cast<QWidget *>(comboBox), static_cast<QWidget *>(groupBox), static_cast<QWidget *>(lbCamera)}) {
        scaled_widgets.append(w);
        // A widget and its rectangle share one index, which setScaledPosition relies on, so both
        // lists must grow together.
        design_rects.append(w->geometry());
    }
    connect(btnClose, &QPushButton::clicked, this, &SelectCameraDialog::on_btnClose_clicked);
}

void SelectCameraDialog::setScaledPosition(int x, int y, float widthRatio, float heightRatio)
{
    width_ratio = widthRatio;
    height_ratio = heightRatio;
    setFixedSize(int(widthRatio * DesignSize.width()), int(heightRatio * DesignSize.height()));
    // The offset is in design units and gets scaled; x and y are added as they are. With both
    // ratios at 0.5 the popup measures 344 by 184 pixels and stands 807 to the right of and 484
    // below (x, y).
    move(x + int(widthRatio * 1615), y + int(heightRatio * 969));
    for (int i = 0; i < scaled_widgets.size(); ++i) {
        const QRect &r = design_rects[i];
        scaled_widgets[i]->setGeometry(int(r.x() * widthRatio), int(r.y() * heightRatio), int(r.width() * widthRatio),
                                       int(r.height() * heightRatio));
    }
    const auto px = [widthRatio](int v) { return int(v * widthRatio); };
    const QString label =
        QStringLiteral("QLabel{font-size: %1px; color: #333333; background: transparent; border: none;}");
    lbTitle->setStyleSheet(label.arg(px(36)));
    lbCamera->setStyleSheet(label.arg(px(34)));
    // Each arg() call fills the lowest-numbered marker left, wherever it occurs, so the calls must
    // keep this order: font size, corner radius, right padding, left padding, row height, arrow
    // size. The radius and the arrow size are each used three times.
    comboBox->setStyleSheet(
        QStringLiteral("QComboBox{color: #333333; font-size: %1px; background: transparent; border: none;"
                       "border-radius: %2px; padding: 1px %3px 1px %4px;}"
                       "QComboBox QAbstractItemView{background: #FFFFFF; border: none; outline: 0px;}"
                       "QComboBox QAbstractItemView::item{height: %5px; background: #FFFFFF; color: #333333;}"
                       "QComboBox QAbstractItemView::item:hover{background: #FFFFFF; color: #333333;}"
                       "QComboBox QAbstractItemView::item:selected{background: #FFFFFF; color: #333333;}"
                       "QComboBox::drop-down{subcontrol-origin: padding; subcontrol-position: top right;"
                       "width: %6px; border-left: 1px solid #eeeeee;"
                       "border-top-right-radius: %2px; border-bottom-right-radius: %2px;}"
                       "QComboBox::down-arrow{image: url(:/res/image/btn_drop_down.png); width: %6px; height: %6px;}"
                       "QComboBox::down-arrow:on{image: url(:/res/image/btn_drop_up.png);}")
            .arg(px(32))
            .arg(px(10))
            .arg(px(18))
            .arg(px(28))
            .arg(px(50))
            .arg(px(15)));
}

void SelectCameraDialog::setCameraList(const QStringList &descriptions, const QStringList &deviceNames,
                                       const QString &currentName)
{
    current_device_name = currentName;
    device_names = deviceNames;
    {
        // A second filling would otherwise report the rows it passes through as choices.
        const QSignalBlocker blocker(comboBox);
        comboBox->clear();
        comboBox->addItems(descriptions);
        const int row = device_names.indexOf(current_device_name);
        // The row comes from the device names, so it is checked against the number of descriptions
        // as well: with three names and two descriptions, row 2 cannot be selected.
        if (row >= 0 && row < comboBox->count())
            comboBox->setCurrentIndex(row);
    }
    // Connected after the filling, and a repeated call adds no second connection, so one change of
    // row runs the slot once.
    connect(comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SelectCameraDialog::onComboBox_currentIndexChanged, Qt::UniqueConnection);
}

void SelectCameraDialog::on_btnClose_clicked()
{
    Q_EMIT signalSelectCameraClose();
}

void SelectCameraDialog::onComboBox_currentIndexChanged(int index)
{
    if (index < 0 || index >= device_names.size())
        return;
    const QString name = device_names[index];
    // A choice is reported only if a name was held before and differs from the new one: while cam0
    // is held, picking cam1 emits cam1. The held name changes before the signal, so a receiver
    // that asks currentDeviceName() already gets the new camera.
    if (!current_device_name.isEmpty() && current_device_name != name) {
        current_device_name = name;
        Q_EMIT signalSelectCameraIndex(name);
    }
}

void SelectCameraDialog::mousePressEvent(QMouseEvent *event)
{
    // The click that closes the popup must not reach the widget beneath it as well.
    setAttribute(Qt::WA_NoMouseReplay);
    QDialog::mousePressEvent(event);
    // A popup's geometry is in screen coordinates, hence globalPos(). A press on a label or frame
    // can arrive here too; it lies inside and emits nothing.
    if (!geometry().contains(event->globalPos()))
        Q_EMIT signalSelectCameraClose();
}
