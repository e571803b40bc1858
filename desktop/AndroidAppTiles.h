#pragma once

#include <QObject>
#include <QString>

class AndroidAppInfo;
class BaseItemView;
class DesktopPages;

// The Android apps as tiles of the signed-out desktop (pages from the third on), kept in step
// with the board's app list, its installs and uninstalls, and its going away.
class AndroidAppTiles final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AndroidAppTiles)
public:
    AndroidAppTiles(DesktopPages *pages, QObject *parent);

    // The board's full list arrived.
    void onGetAnAppSuccess();
    void onInstallAnAppSuccess(AndroidAppInfo *anAppInfo);
    void onUninstallAnAppSuccess(const QString &packagename);
    // The board went away.
    void onAndroidOff();
    // The signed-out desktop is back with the board connected.
    void onSignedOut();
    // The package of the Android side's settings app, which the settings tile opens.
    QString androidSettingsPackage() const { return m_androidSettingsPackage; }

private:
    BaseItemView *makeTile(const AndroidAppInfo *app, int slot, qint64 id);
    void removeSignedOutAppTiles();
    void removeAppPages();

    DesktopPages *m_pages;
    QString m_androidSettingsPackage;
    // The app tiles of the signed-out desktop were laid out from the list the board holds now.
    // A list that comes while a teacher is signed in is laid out at sign-out.
    bool listPlaced = false;
};
