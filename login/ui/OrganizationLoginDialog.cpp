#include "login/ui/OrganizationLoginDialog.h"

OrganizationLoginDialog::OrganizationLoginDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OrganizationLoginDialog"));
    connect(this, &QDialog::finished, this, &OrganizationLoginDialog::signalClose);
}
