#pragma once

#include <QDialog>

// Password reset for a teacher who forgot it.
class ForgetPasswordDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ForgetPasswordDialog)
public:
    explicit ForgetPasswordDialog(QWidget *parent = nullptr);

Q_SIGNALS:
    // The dialog is finished and may be deleted.
    void signalOnClose();
};
