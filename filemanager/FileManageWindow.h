#pragma once

#include <QMainWindow>
#include <QString>

class DesktopItemInfo;

// Browses the Android side's storage over the link; made once, when the Android side first comes up.
class FileManageWindow : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileManageWindow)
public:
    explicit FileManageWindow(QWidget *parent = nullptr);
    ~FileManageWindow() override;

    // "dir" opens the folder, any other type asks the Android side to open the file; the next
    // listing shows the window.
    void openAndroidPath(const QString &path, const QString &type);
    void showWindow();
    void hideOnAndroidOff();

Q_SIGNALS:
    void signalCloseFileBrowse();
    void signalSendAndroidToLumoraDesktop(DesktopItemInfo *desktopItemInfo);

private:
    QString m_openType;
    bool m_showOnListing = false;
};
