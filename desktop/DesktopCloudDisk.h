#pragma once

#include <QObject>

class CloudDiskWindow;
class DesktopPages;
class Toast;

// The teacher's cloud-disk window as the desktop opens it: made at sign-in (the resumed transfers
// report to it) or on the first click, shown by the cloud-disk tile, gone once closed or at
// sign-out. Owns the window; the cloud-disk tiles on the pages lose their share badge when it
// opens.
class DesktopCloudDisk final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopCloudDisk)
public:
    DesktopCloudDisk(DesktopPages *pages, Toast *toast, QObject *parent);
    ~DesktopCloudDisk() override;

    CloudDiskWindow *cloudDiskWindow() const { return m_cloudDiskWindow; }
    CloudDiskWindow *createCloudDiskWindow();
    void onCloudDiskClick();
    void onCloudWindowClose();
    // The window closes and goes on a later turn: sign-out may come from inside it.
    void signedOut();

private:
    DesktopPages *m_pages;
    Toast *m_toast;
    CloudDiskWindow *m_cloudDiskWindow = nullptr;
};
