#include "login/ui/ForgetPasswordDialog.h"

ForgetPasswordDialog::ForgetPasswordDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ForgetPasswordDialog"));
    connect(this, &QDialog::finished, this, &ForgetPasswordDialog::signalOnClose);
}
