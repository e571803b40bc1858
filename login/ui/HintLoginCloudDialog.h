#pragma once

#include "login/ui/ScaledDialog.h"

class QGroupBox;
class QLabel;
class QPushButton;

// Shown when the organisation's ticket was refused: points the teacher to the cloud's portal.
class HintLoginCloudDialog final : public ScaledDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HintLoginCloudDialog)
public:
    explicit HintLoginCloudDialog(QWidget *parent = nullptr);

public Q_SLOTS:
    void on_btnClose_clicked();

protected:
    void applyStyles() override;

private:
    QGroupBox *groupBox = nullptr;
    QGroupBox *gbDialog = nullptr;
    QLabel *lbHint = nullptr;
    QPushButton *btnClose = nullptr;
};
