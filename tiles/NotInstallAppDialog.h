#pragma once

#include "core/ui/CanvasScaler.h"

#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QPushButton;

// The hint that a recommended application is not installed: its picture and name over a dimmed
// screen, and the address of its download page when it has one. It goes when closed.
class NotInstallAppDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotInstallAppDialog)
public:
    static constexpr QSize DesignSize{3840, 2160};
    static constexpr const char *kDownloadHint = "应用未安装,请进入官网后下载使用";
    static constexpr const char *kContactHint = "应用未安装，请联系售后人员获取下载地址";

    // index is the row of the recommended-apps table.
    NotInstallAppDialog(QWidget *parent, int index);

    // A non-empty url becomes the link; without one the teacher is asked to contact after-sales.
    void setDownloadUrl(const QString &url);

    int appIndex() const { return m_index; }
    QString downloadUrl() const { return m_url; }
    QLabel *hintLabel() const { return lbHint; }
    QLabel *nameLabel() const { return lbName; }
    QLabel *iconLabel() const { return icon; }
    QPushButton *addressButton() const { return btnAddress; }

public Q_SLOTS:
    void resolutionRatioChanged();
    void on_pushButton_clicked();
    void on_btnAddress_clicked();

private:
    void setupUi();

    QGroupBox *groupBox = nullptr;
    QGroupBox *gbGroup = nullptr;
    QPushButton *pushButton = nullptr;
    QLabel *icon = nullptr;
    QLabel *lbName = nullptr;
    QLabel *lbHint = nullptr;
    QPushButton *btnAddress = nullptr;
    CanvasScaler canvas;
    int m_index = 0;
    QString m_url;
};
