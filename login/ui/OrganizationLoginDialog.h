#pragma once

#include <QDialog>

// The organisation's single sign-on page.
class OrganizationLoginDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrganizationLoginDialog)
public:
    explicit OrganizationLoginDialog(QWidget *parent = nullptr);

Q_SIGNALS:
    void signalOrganLogin(const QString &loginName, const QString &tgt);
    void signalClose();
};
