#pragma once

#include <QDialog>
#include <QString>

// The teacher's own binding of the Android side: the three steps and the last part of its address.
class BindAndroidDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BindAndroidDialog)
public:
    explicit BindAndroidDialog(QWidget *parent = nullptr);
    ~BindAndroidDialog() override;

Q_SIGNALS:
    void signalCloseBindDialog();
    void signalStartBind(const QString &ip);

public Q_SLOTS:
    void onResolutionRatioChanged();
    void on_btnCloseBind_clicked();
    void on_btnConfirmBind_clicked();
    void on_edtIp_textChanged(const QString &arg1);
};
