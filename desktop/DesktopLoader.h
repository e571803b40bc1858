#pragma once

#include <QObject>
#include <QString>

class DesktopItemInfo;
class DesktopWindow;
class SettingInfo;

// Turns the signed-out desktop into the signed-in teacher's: appearance, pages and tiles from
// the local store (a starting desktop for a teacher new to this PC), restored transfers, the
// cloud-disk window and the presence link. Lives inside DesktopWindow, on the GUI thread.
class DesktopLoader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopLoader)
public:
    // Stored rows beyond this page are not trusted: they come from an archive of the cloud.
    static constexpr int kMaxPages = 50;

    explicit DesktopLoader(DesktopWindow *window);

    void onSyncSuccess();
    void applyUserSettings();
    void loadPages();
    void onSettingDialogClose(bool isNew, SettingInfo *mSettingInfo);
    void createCloudDiskWindow();

    // A stored row the desktop can show: a known kind, a page within bounds, inside the grid.
    static bool isLoadableRow(const DesktopItemInfo *row);
    // The picture of a teacher's own background: in the teacher's data folder, which is writable.
    static QString customBackgroundPath();

    // The welcome words of the signed-in teacher, indexes within their tables.
    QString welcomeText;
    int welcomeSizeIndex = 0;
    int welcomeColorIndex = 0;
    QString welcomeFont;
    bool welcomeBold = false;
    bool welcomeItalic = false;
    bool welcomeUnderline = false;
    SettingInfo *settingInfo() const { return userSetting; }

Q_SIGNALS:
    void signalDesktopLoaded();

private:
    void storeStartingDesktop(const QString &uuid);
    void restoreTransfers(const QString &uuid);

    DesktopWindow *w;
    SettingInfo *userSetting = nullptr;
};
