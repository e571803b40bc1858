#pragma once

#include "core/HttpHelper.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class DesktopPages;
class LoadingDialog;
class PublicDialog;
class QJsonObject;
class QNetworkReply;
class QWidget;
class SyncDataProcThread;
class SyncDateInfo;
class Toast;

// The teacher's desktop in step with the cloud sync folder: the folder chain after sign-in, the
// restore question, downloads and unpacking, the settings archive upload on idle, sign-out and
// quit, received items as archives, the share badge, and the window's usage reports and reply
// router. Owns the window's cloud client and the two overlays it shows over host (the restore's
// and the one before sign-out or quit); the archive worker packs and unpacks. On the GUI thread.
class DesktopSync final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopSync)
public:
    static constexpr const char *kSyncFolderName = "禾朗学堂";
    static constexpr const char *kSettingsArchive = "settings.tar.gz";
    static constexpr int kSyncLoginFlag = 6;
    // "Desktop"/"usageRetryMs"
    static constexpr int kUsageRetryMs = 10000;
    // "Desktop"/"exitSyncTimeoutMs": how long sign-out or quit waits for the settings upload, and
    // a restore for the settings archive.
    static constexpr int kExitSyncTimeoutMs = 120000;
    static constexpr int kStartUsageType = 200200004;
    static constexpr int kLoginUsageType = 200200005;

    DesktopSync(DesktopPages *pages, SyncDataProcThread *worker, Toast *toast, QWidget *host, QObject *parent);
    ~DesktopSync() override;

    // All cloud requests of the desktop window.
    HttpHelper &cloudClient() { return m_cloudClient; }
    LoadingDialog *syncLoadingDialog() const { return m_syncLoadingDialog; }
    LoadingDialog *exitSyncLoadingDialog() const { return m_exitSyncLoadingDialog; }

    // Usage reports.
    void reportStartUsage();
    void reportLoginUsage();
    bool isUsageReported() const { return usageReported; }
    bool isUsageRetryPending() const { return usageRetry.isActive(); }

    void onNetworkReplyResponse(QNetworkReply *reply);
    void handleDesktopReply(const QByteArray &body, const QString &url);

    // The chain of one sign-in: every field of the last one is forgotten first.
    void beginSignIn();
    void createCloudSyncFolder();
    void startSyncDownloads(SyncDateInfo *settingsArchive);
    void onDownloadFinish(const QString &url, const QString &path, const QString &fileId, bool isSyncTask);
    void onDecompressionSuccess(const QString &destPath, const QString &fileUrl, const QString &fullpath,
                                const QString &fileId);

    // The settings upload.
    void onAppFree();
    bool databaseChanged() const;
    // Sign-out or quit: starts (or joins) the upload under the overlay; false when there is
    // nothing to upload and the caller goes on at once.
    bool uploadBeforeExit();
    void onUploadFinish(const QString &fileUrl, const QString &path, const QString &fileId, bool isSyncTask);
    void deleteCloudFile(const QString &fileId);

    void askSyncToCloud(const QString &path, bool noQuestion);
    void onCompressSuccess(const QString &destPath);

    void requestShareList(int loginFlag);
    void refreshShareBadge();

    // The desktop of the signed-in teacher is on screen (set by loading, cleared at sign-out).
    void setDesktopLoaded(bool on) { desktopLoaded = on; }
    // Loading finished: received items that arrived before it are placed now.
    void desktopReady();
    bool isDesktopLoaded() const { return desktopLoaded; }
    void setDatabaseFingerprint(const QString &md5) { databaseFingerprint = md5; }
    // quitting: the sign-out is the program's quit, whose overlay stays until the program ends.
    void signedOut(bool quitting);

    QString syncFolderId() const { return cloudSyncFolderId; }
    QString settingsFileId() const { return settingsArchiveFileId; }
    QString fingerprint() const { return databaseFingerprint; }
    bool isUploadInFlight() const { return uploadInFlight; }
    PublicDialog *restoreQuestion() const { return restoreDialog; }
    PublicDialog *syncQuestion() const { return askDialog; }

    // "sync"/"settings_<username>_1"
    static QString settingsKey();
    // "sync"/"refused_settings_<username>_1": the id of a settings archive that was refused.
    static QString refusedSettingsKey();
    // Whether archivePath is the upload archive of folder: "<parent>/<folder name>.tar.gz".
    static bool isArchiveOfFolder(const QString &archivePath, const QString &folder);
    // The gateway's reply paths, as the router compares them.
    static const char *const kNewFolderPath;
    static const char *const kIsExitPath;
    static const char *const kListPath;
    static const char *const kDeleteFilePath;
    static const char *const kShareListPath;
    static const char *const kUsagePath;

Q_SIGNALS:
    // A restored or received archive was refused; nothing of it was kept.
    void signalArchiveRefused(const QString &fileName);
    // The chain after sign-in is through (or gave up): the teacher's desktop may be loaded.
    void signalSyncSuccess();
    // The settings upload before sign-out or quit has ended (or was given up).
    void signalExitSyncFinished();

private:
    struct Staged {
        QString fileName;
        bool settings = false;
    };

    QString url(const char *path) const;
    void post(const char *path, const QJsonObject &body, bool withToken = true);
    void scheduleStartUsage();
    void listingDecision(const QJsonObject &data);
    void showRestoreQuestion(SyncDateInfo *settingsArchive);
    void chainFailed();
    void restoreTimedOut();
    void packAndUpload(bool exiting);
    void finishExit(bool uploaded);
    enum class Restore { Done, Refused, CopyFailed };
    void onRestorePrepared(const QString &prepared, const QString &fileUrl, const QString &fullpath,
                           const QString &fileId);
    void removeLeftStaging();
    void placeReceivedItem(const QString &stagingDir, const QString &fileUrl, const QString &fileId);
    QString stagingFolder();
    void showToast(const QString &text);
    LoadingDialog *makeOverlay();

    DesktopPages *m_pages;
    SyncDataProcThread *m_worker;
    Toast *m_toast;
    QWidget *m_host;
    HttpHelper m_cloudClient;
    LoadingDialog *m_syncLoadingDialog = nullptr;
    LoadingDialog *m_exitSyncLoadingDialog = nullptr;
    QString cloudSyncFolderId;
    QString settingsArchiveFileId;
    QString pendingSyncArchive;
    QString databaseFingerprint;
    QList<SyncDateInfo *> syncList;
    int shareReplyCount = 0;
    int shareTotal = 0;
    bool usageReported = false;
    QTimer usageRetry;

    bool desktopLoaded = false;
    bool chainRunning = false;
    // The settings archive being uploaded, the MD5 it was packed with and since when.
    bool uploadInFlight = false;
    QString packedFingerprint;
    QString uploadTaskId;
    QElapsedTimer uploadClock;
    bool exiting = false;
    QTimer exitTimer;
    QTimer restoreTimer; // the settings archive being restored, under its overlay
    QHash<QString, Staged> staged; // staging folder -> what was listed
    int stagingCount = 0;
    PublicDialog *restoreDialog = nullptr;
    PublicDialog *askDialog = nullptr;
    QList<std::function<void()>> afterLoad;
};
