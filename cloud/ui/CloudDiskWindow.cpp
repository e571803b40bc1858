#include "cloud/ui/CloudDiskWindow.h"

CloudDiskWindow::CloudDiskWindow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CloudDiskWindow"));
    setWindowTitle(QStringLiteral("我的云盘"));
}

void CloudDiskWindow::showCloudDisk()
{
    showNormal();
    raise();
    activateWindow();
}

void CloudDiskWindow::runGetInitTaskList()
{
    m_initTaskListAsked = true;
}

void CloudDiskWindow::on_btnClose_clicked()
{
    hide();
    Q_EMIT signalCloudClose();
}
