#pragma once

#include <QObject>
#include <QString>

class DesktopCloudDisk;
class DesktopItemInfo;
class DesktopPages;
class DesktopSync;
class SettingInfo;

// Turns the signed-out desktop into the signed-in teacher's: appearance, pages and tiles from
// the local store (a starting desktop for a teacher new to this PC), restored transfers and the
// cloud-disk window. What the window and the session do around it hangs on its signals. On the
// GUI thread.
class DesktopLoader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopLoader)
public:
    // Stored rows beyond this page are not trusted: they come from an archive of the cloud.
    static constexpr int kMaxPages = 50;

    DesktopLoader(DesktopPages *pages, DesktopSync *sync, DesktopCloudDisk *cloudDisk, QObject *parent);

    void onSyncSuccess();
    void applyUserSettings();
    void onSettingDialogClose(bool isNew, SettingInfo *mSettingInfo);

    // A stored row the desktop can show: a known kind, a page within bounds, inside the grid.
    static bool isLoadableRow(const DesktopItemInfo *row);
    // The picture of a teacher's own background: in the teacher's data folder, which is writable.
    static QString customBackgroundPath();
    // Where a file tile's file is on this PC: a row restored from another PC names that PC's user
    // folder, and the receive folder it names is the one of the same name in userDir here.
    static QString localFilePath(const QString &storedPath, const QString &userDir);

    // The welcome words of the signed-in teacher, indexes within their tables.
    QString welcomeText;
    int welcomeSizeIndex = 0;
    int welcomeColorIndex = 0;
    QString welcomeFont;
    bool welcomeBold = false;
    bool welcomeItalic = false;
    bool welcomeUnderline = false;
    SettingInfo *settingInfo() const { return userSetting; }

    // The settings window's welcome-words page: each value is kept and the band shows it at once.
    void onWelcomeTextChange(const QString &text);
    void onWelcomeFontSizeChange(int sizeIndex);
    void onWelcomeFontColorChange(int colorIndex);
    void onWelcomeFontNameChange(const QString &fontName);
    void onWelcomeFontBoldChange(bool bold);
    void onWelcomeFontItalicChange(bool italic);
    void onWelcomeFontUnderlineChange(bool underline);
    // The welcome band (when the desktop has one) in the words, size, colour and font above.
    void updateWelcomeWords();

Q_SIGNALS:
    // The teacher's settings and page rows are read; the signed-out desktop is about to go.
    void signalSigningIn();
    void signalBackgroundChange(int type, const QString &background);
    void signalDesktopLoaded();

private:
    void storeStartingDesktop(const QString &uuid);
    void restoreTransfers(const QString &uuid);

    DesktopPages *m_pages;
    DesktopSync *m_sync;
    DesktopCloudDisk *m_cloudDisk;
    SettingInfo *userSetting = nullptr;
};
