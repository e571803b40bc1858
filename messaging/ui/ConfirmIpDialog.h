#pragma once

#include "core/ui/CanvasScaler.h"

#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QPushButton;

// Shows the whole Android address once more before binding: the binding cannot be changed later.
class ConfirmIpDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConfirmIpDialog)
public:
    static constexpr QSize DesignSize{3840, 2160};

    ConfirmIpDialog(QWidget *parent, const QString &ip);
    ~ConfirmIpDialog() override;

    QString ip() const;

Q_SIGNALS:
    void signalConfirmAndroidIp(const QString &ip);
    void signalCloseConfirmIpDialog();

public Q_SLOTS:
    void onResolutionRatioChanged();
    void on_btnConfirmIp_clicked();
    void on_btnCancelIp_clicked();
    void on_btnCloseIpDialog_clicked();

private:
    void applyStyles();

    CanvasScaler m_canvas;
    QGroupBox *gbBackground = nullptr;
    QGroupBox *gbPage = nullptr;
    QPushButton *btnCloseIpDialog = nullptr;
    QLabel *tlContent = nullptr;
    QLabel *tlIp = nullptr;
    QPushButton *btnCancelIp = nullptr;
    QPushButton *btnConfirmIp = nullptr;
};
