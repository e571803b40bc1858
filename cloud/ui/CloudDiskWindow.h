#pragma once

#include <QWidget>

// The cloud-disk window as the desktop knows it: made once per sign-in, the receiver of the
// teacher's restored transfers, shown from the cloud-disk tile. Its web page comes later.
class CloudDiskWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CloudDiskWindow)
public:
    explicit CloudDiskWindow(QWidget *parent = nullptr);

    void showCloudDisk();
    // The page asks for the task list once the restored transfers are queued.
    void runGetInitTaskList();
    bool initTaskListAsked() const { return m_initTaskListAsked; }

Q_SIGNALS:
    void signalCloudClose();

public Q_SLOTS:
    void on_btnClose_clicked();

private:
    bool m_initTaskListAsked = false;
};
