#include "messaging/ui/BindAndroidDialog.h"

// Least body: the form, the confirm dialog and the scaling come next.
BindAndroidDialog::BindAndroidDialog(QWidget *parent) : QDialog(parent) {}

BindAndroidDialog::~BindAndroidDialog() = default;

void BindAndroidDialog::onResolutionRatioChanged() {}

void BindAndroidDialog::on_btnCloseBind_clicked()
{
    hide();
    Q_EMIT signalCloseBindDialog();
}

void BindAndroidDialog::on_btnConfirmBind_clicked() {}

void BindAndroidDialog::on_edtIp_textChanged(const QString &) {}
