/*
 * Declares the colour popup together with the preset list it is filled from. The dialog copies the
 * presets into colors and makes one swatch for each entry, and a pick leaves through
 * signalOnColorItemClick for the owner to apply.
 */
#pragma once

#include "core/ui/CanvasScaler.h"

#include <QDialog>
#include <QStringList>

class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The plain background colours, in the order the chooser shows them.
inline const QStringList PresetBackgroundColorList = {
    QStringLiteral("#000000"), QStringLiteral("#4A5459"), QStringLiteral("#555555"), QStringLiteral("#4C4A48"),
    QStringLiteral("#7E735F"), QStringLiteral("#525E54"), QStringLiteral("#486860"), QStringLiteral("#038387"),
    QStringLiteral("#8764B8"), QStringLiteral("#8E8CD8"), QStringLiteral("#6B69D6"), QStringLiteral("#0063B1"),
    QStringLiteral("#2D7D9A"), QStringLiteral("#018574"), QStringLiteral("#107C10"), QStringLiteral("#10893E"),
    QStringLiteral("#744DA9"), QStringLiteral("#881798"), QStringLiteral("#9A0089"), QStringLiteral("#BF0077"),
    QStringLiteral("#C30052"), QStringLiteral("#D13438"), QStringLiteral("#E81123"), QStringLiteral("#FF8C00")};

// The popup of plain background colours; a pick is reported and the popup stays open.
class SetColorDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SetColorDialog)
public:
    static constexpr QSize DesignSize{964, 494};

    explicit SetColorDialog(QWidget *parent = nullptr);

    QListWidget *colorList() const { return listWidget; }

Q_SIGNALS:
    // Carries the picked colour as text; SettingDialog stores it as the background with type 1.
    void signalOnColorItemClick(const QString &color);

public Q_SLOTS:
    void onColorItemClick(const QString &color, int colorIndex);
    // Connected by its name to the object called listWidget, so the two names have to change
    // together.
    void on_listWidget_itemClicked(QListWidgetItem *item);
    void on_btnClose_clicked();
    void resolutionRatioChanged();

private:
    // Gives sizes at the current screen ratios, which the constructor needs for the swatch cells.
    CanvasScaler canvas;
    QGroupBox *gbGroup = nullptr;
    QGroupBox *groupBox = nullptr;
    QPushButton *btnClose = nullptr;
    QListWidget *listWidget = nullptr;
    // A copy for each dialog; its order is the order of the swatches.
    QStringList colors = PresetBackgroundColorList;
};
