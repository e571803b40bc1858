#include "login/ui/HintLoginCloudDialog.h"

HintLoginCloudDialog::HintLoginCloudDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HintLoginCloudDialog"));
}
