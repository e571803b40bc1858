/*
 * Declares the cloud sync test class together with the request paths, the per-PC folders and the
 * tile snapshots its cases work with. Qt Test calls the private slots in the order they are
 * declared, with init() and cleanup() around each case, while the private functions below are
 * helpers that the cases call themselves. The cases share the state in the members at the end. The
 * namespace defines the same names as the one in CloudSyncCase.h, so a source file can include
 * only one of the two headers.
 */
#pragma once

// The signed-in desktop against a real lumora-cloud: what the test cases of this program share.
#include "cloud/DownloaderHelper.h"
#include "cloud/UploaderHelper.h"
#include "cloud/ui/CloudDiskWindow.h"
#include "core/AppSettings.h"
#include "core/DataBase.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "core/TaskInfo.h"
#include "core/ui/LoadingDialog.h"
#include "core/ui/PublicDialog.h"
#include "core/ui/Toast.h"
#include "desktop/DesktopCloudDisk.h"
#include "desktop/DesktopLoader.h"
#include "desktop/DesktopSession.h"
#include "desktop/DesktopSync.h"
#include "desktop/DesktopWindow.h"
#include "desktop/SmoothStackedWidget.h"
#include "login/MqttLogin.h"
#include "login/ui/LoginView.h"
#include "login/ui/LogoutDialog.h"
#include "support/CloudFixture.h"
#include "support/LinkFixture.h"
#include "support/WebTestMain.h"
#include "tiles/BaseItemView.h"
#include "tiles/DesktopItemView.h"
#include "tiles/ItemOpenRule.h"
#include "tiles/LumoraEnum.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace CloudSyncFixture {
inline const QString kPhone = QString::fromLatin1(CloudFixture::kDemoPhone);
inline const QString kPassword = QString::fromLatin1(CloudFixture::kDemoPassword);
inline const QString kNewFolder = QStringLiteral("/gateway/basic/uploader/newFileFolder");
inline const QString kIsExit = QStringLiteral("/gateway/basic/uploader/select/file/list/son/isExit");
// kIsExit continues this path, so a search for list requests has to test for equality and not for
// a common beginning.
inline const QString kList = QStringLiteral("/gateway/basic/uploader/select/file/list");
inline const QString kDeleteFile = QStringLiteral("/gateway/basic/uploader/deleteFile");
inline const QString kInit = QStringLiteral("/gateway/basic/oss/init/uploadId/oss");
inline const QString kPart = QStringLiteral("/gateway/basic/oss/continue/upload/oss");
inline const QString kMerge = QStringLiteral("/gateway/basic/oss/merge/oss");
inline const QString kShares = QStringLiteral("/gateway/basic/uploader/selectFileList");
inline const QString kUsage = QStringLiteral("/gateway/basic/appUse/hero/save/soft/data");

// One "PC": its own program folder (store, settings file) and data root.
struct Pc {
    // QTemporaryDir removes the folder together with the Pc, so nothing may still have a file open
    // there when the Pc goes.
    QTemporaryDir dir;
    QString ini() const { return dir.filePath(QStringLiteral("Lumora2.ini")); }
    QString dataRoot() const { return dir.filePath(QStringLiteral("data")); }
};

// Holds copies and no pointer to the tile, which lets a case compare the desktop of one window
// with that of a later one.
struct TileRow {
    int type;
    int x;
    int y;
    int page;
    QString path;
    bool operator==(const TileRow &o) const
    {
        return type == o.type && x == o.x && y == o.y && page == o.page && path == o.path;
    }
};

// Gives the signed-in tiles in a fixed order, so two desktops are equal when their lists are,
// whatever order the windows keep their tiles in.
inline QList<TileRow> tileRows(const DesktopWindow *w)
{
    QList<TileRow> out;
    for (const BaseItemView *t : w->signedInTiles()) {
        const DesktopItemInfo *i = t->getDesktopItemInfo();
        out.append({i->getType(), i->getX(), i->getY(), i->getPage(), i->getPath()});
    }
    std::sort(out.begin(), out.end(), [](const TileRow &a, const TileRow &b) {
        // std::tie compares field by field: the page decides first, then y, x and type. A tile at
        // (3600, 0) therefore comes before one at (0, 255) on the same page.
        return std::tie(a.page, a.y, a.x, a.type) < std::tie(b.page, b.y, b.x, b.type);
    });
    return out;
}

// Runs tar with an argument list; the archive's bytes.
inline QByteArray tarBytes(const QString &folder, const QStringList &args)
{
    const QString out = QDir(folder).filePath(QStringLiteral("out.tar.gz"));
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("tar"), QStringList{QStringLiteral("-czf"), out} + args);
    // A tar that cannot be started also ends up here, since waitForFinished() then returns false.
    // The empty result is the only sign of failure.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QFile f(out);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    f.close();
    // The archive is written into the folder it packs from, so it is removed again to keep it out
    // of the next archive made there.
    QFile::remove(out);
    return bytes;
}
} // namespace CloudSyncFixture

using namespace CloudSyncFixture;

// Needed at global scope so that QFETCH and QVariant can carry the type.
Q_DECLARE_METATYPE(CloudSyncFixture::TileRow)

// The signed-in desktop against a real lumora-cloud, driven through the login card and the
// desktop's own buttons: the sync folder chain, restoring on a second PC, the settings upload
// on idle, sign-out and the other-device notice, hostile archives and the usage reports.
class TestCloudSync : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before all cases. init() and cleanup() run around each case and, for a case with a
    // data table, around each of its rows.
    void initTestCase();
    void init();
    void cleanup();
    void firstSignInMakesFolderAndDesktop();
    void secondPcRestoresTileForTile();
    void idleSendsNothingWithoutCause();
    // A slot ending in _data only fills the table for the slot of the same name, which then runs
    // once for each row. The two names have to stay in step, or the case runs without its data.
    void signOutQuestionTexts_data();
    void signOutQuestionTexts();
    void signOutUploadsChangedDatabase();
    void signOutGivesUpOnSilentCloud();
    void signOutDeleteErrorIsQuiet();
    void otherDeviceSignsOutWithoutUpload();
    void quickSignInKeepsStore();
    void trayQuitUploadsFirst_data();
    void trayQuitUploadsFirst();
    void windowGoesWithUploadInFlight_data();
    void windowGoesWithUploadInFlight();
    void hostileArchivesRefused_data();
    void hostileArchivesRefused();
    void restoredStoreChecked_data();
    void restoredStoreChecked();
    void receivedEntryFromCloudNeverRuns();
    void uploadCreditedToItsOwnTile();
    void leftStagingGoesAtNextSignIn();
    void shareBadge();
    void receivedFileTravelsAsArchive_data();
    void receivedFileTravelsAsArchive();
    void brokenChainLoadsLocalDesktop_data();
    void brokenChainLoadsLocalDesktop();
    void lostRestoreDownloadLoadsLocalDesktop();
    void usageReportFields();
    void usageOutageKeepsOneRetry_data();
    void usageOutageKeepsOneRetry();

private:
    // The helpers from here on are kept out of the slots section, because Qt Test would run a
    // private slot without arguments as a case of its own.
    void usePc(Pc &pc, bool dataSame = true);
    DesktopWindow *newWindow();
    void typeSignIn(DesktopWindow *w, const QString &phone, const QString &password);
    bool signInAndLoad(DesktopWindow *w);
    PublicDialog *openSignOutQuestion();
    void clickButton(QWidget *dialog, const char *name);
    void changeDatabase();
    // The first idle minute after a first sign-in uploads the starting desktop; waits for it.
    void settle();
    // Searches the central widget of m_window, so m_window has to be set. The result is null when
    // no push button there has that name.
    QPushButton *button(const char *name) const
    {
        return m_window->centralWidget()->findChild<QPushButton *>(QLatin1String(name));
    }
    QString userDir() const { return PublicUtils::getUserDir(); }
    QString storedKey() const;

    std::unique_ptr<CloudFixture> m_cloud; // a fresh cloud for every case
    QTemporaryDir m_tmp;
    std::unique_ptr<Pc> m_pcA;
    std::unique_ptr<Pc> m_pcB;
    // A raw pointer, so the window does not go by itself when a case ends early; it has to be
    // deleted before the PC folders it works in.
    DesktopWindow *m_window = nullptr;
    quint16 m_brokerPort = 0;
    int m_quits = 0;
};
