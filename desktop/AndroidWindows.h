#pragma once

#include <QObject>
#include <QString>

class DesktopItemInfo;
class FileFastPassWindow;
class FileManageWindow;
class QRect;
class Toast;

// The windows of the Android side that the desktop opens: the Android file manager, made once
// when the Android side first comes up, and the file fast-pass window, made on the first open and
// kept for the life of the program. Owns both.
class AndroidWindows final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AndroidWindows)
public:
    AndroidWindows(Toast *toast, QObject *parent);
    ~AndroidWindows() override;

    FileManageWindow *fileManager() const { return m_fileManager; }
    FileFastPassWindow *fastPassWindow() const { return m_fastPassWindow; }

    void onAndroidOn();
    void onAndroidOff();
    void showFileManager();
    // A folder ("dir") or file of the Android side in the file manager; a toast without the board.
    void openAndroidItem(const QRect &toastArea, const QString &path, const QString &kind);
    void openFileFastPass();

Q_SIGNALS:
    // The file manager sends an entry to the desktop; the sender keeps the record.
    void signalSendAndroidToLumoraDesktop(DesktopItemInfo *desktopItemInfo);

private:
    Toast *m_toast;
    FileManageWindow *m_fileManager = nullptr;
    FileFastPassWindow *m_fastPassWindow = nullptr;
};
