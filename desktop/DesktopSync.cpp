/*
 * Keeps a teacher's desktop and its cloud copy in step. After sign-in, a chain of posts finds or
 * makes the sync folder and lists its archives; replies are told apart by URL, and chainRunning
 * says whether they are still wanted. Accepted archives download into staging folders recorded in
 * staged, are unpacked by the worker, and end as tiles or, for the settings archive, as the local
 * store. In the other direction the store is packed and uploaded when idle or before an exit, with
 * fingerprints showing whether it changed. signalSyncSuccess tells the outside that the desktop
 * can be opened.
 */
#include "desktop/DesktopSync.h"

#include "cloud/DownloaderHelper.h"
#include "cloud/UploaderHelper.h"
#include "core/DataBase.h"
#include "core/DesktopItemInfo.h"
#include "core/JsonGuard.h"
#include "core/StoreCandidate.h"
#include "core/PublicUtils.h"
#include "core/SafeName.h"
#include "core/SyncDateInfo.h"
#include "core/ui/LoadingDialog.h"
#include "core/ui/PublicDialog.h"
#include "core/ui/Toast.h"
#include "desktop/DesktopGrid.h"
#include "desktop/DesktopPages.h"
#include "desktop/SyncDataProcThread.h"
#include "tiles/BaseItemView.h"
#include "tiles/DesktopItemView.h"
#include "tiles/LumoraEnum.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QUrl>

#include <climits>
#include <cstdio>

const char *const DesktopSync::kNewFolderPath = "/basic/uploader/newFileFolder";
const char *const DesktopSync::kIsExitPath = "/basic/uploader/select/file/list/son/isExit";
const char *const DesktopSync::kListPath = "/basic/uploader/select/file/list";
const char *const DesktopSync::kDeleteFilePath = "/basic/uploader/deleteFile";
const char *const DesktopSync::kShareListPath = "/basic/uploader/selectFileList";
const char *const DesktopSync::kUsagePath = "/basic/appUse/hero/save/soft/data";

namespace
{

const char *const kNetworkError = "网络异常，请检查网络状态";
const char *const kChainFailed = "云端同步失败，已打开本机保存的桌面";
const char *const kExitSyncTimedOut = "同步超时，内容已保存在本机，下次登录后再同步";
const char *const kRestoreTimedOut = "同步超时，已打开本机保存的桌面";
const char *const kArchiveRefused = "云端数据异常，已跳过";

// Out-of-range values give the fallback, not the nearest bound: with a max of 3600000, both -1 and
// 4000000 return the fallback. Zero is accepted.
int desktopSetting(const char *key, int fallback, int max)
{
    const int v = PublicUtils::getConfigInt(QStringLiteral("Desktop"), QLatin1String(key), fallback);
    return v >= 0 && v <= max ? v : fallback;
}

QString userUuid()
{
    return PublicUtils::getInstance()->getUserInfo()->getUuid();
}

// A cloud file name becomes a local file name: one plain component, nothing a shell or tar
// could read as more than a name.
bool isPlainFileName(const QString &name)
{
    static const QString special = QStringLiteral("&|;$`");
    // A leading dash could be read as an option by a command. A leading dot would hide the file
    // and could collide with the ".sync-" staging folders.
    if (name.isEmpty() || name.startsWith(QLatin1Char('-')) || name.startsWith(QLatin1Char('.')))
        return false;
    // safeName must leave the name unchanged, and it must have no folder part: for "a/b.tar.gz"
    // fileName() gives "b.tar.gz", so the name is refused.
    if (safeName(name) != name || QFileInfo(name).fileName() != name)
        return false;
    for (const QChar c : name)
        if (special.contains(c))
            return false;
    return true;
}

// Hidden and system entries are included so that dot files and dangling links count too;
// placeReceivedItem relies on seeing all that an archive left.
QFileInfoList entriesOf(const QString &folder)
{
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

DesktopSync::DesktopSync(DesktopPages *pages, SyncDataProcThread *worker, Toast *toast, QWidget *host, QObject *parent)
    : QObject(parent), m_pages(pages), m_worker(worker), m_toast(toast), m_host(host)
{
    usageRetry.setSingleShot(true);
    connect(&usageRetry, &QTimer::timeout, this, &DesktopSync::reportStartUsage);
    exitTimer.setSingleShot(true);
    // Running out of time counts as a failed upload: the exit goes on and the changes stay in the
    // local store.
    connect(&exitTimer, &QTimer::timeout, this, [this] { finishExit(false); });
    restoreTimer.setSingleShot(true);
    connect(&restoreTimer, &QTimer::timeout, this, &DesktopSync::restoreTimedOut);
    // The class listens to its own signal, so code that refuses an archive only has to emit it for
    // the teacher to see the message.
    connect(this, &DesktopSync::signalArchiveRefused, this, [this] { showToast(QString::fromUtf8(kArchiveRefused)); });
    if (m_worker)
        connect(m_worker, &SyncDataProcThread::signalRestorePrepared, this, &DesktopSync::onRestorePrepared);
}

DesktopSync::~DesktopSync()
{
    qDeleteAll(syncList);
    delete restoreDialog;
    delete askDialog;
    delete m_syncLoadingDialog;
    delete m_exitSyncLoadingDialog;
}

// Application-modal and deaf to presses outside it, so that the teacher can't work on the desktop
// while its store is being replaced or an exit waits for its upload.
LoadingDialog *DesktopSync::makeOverlay()
{
    auto *overlay = new LoadingDialog(m_host);
    overlay->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    overlay->setWindowModality(Qt::ApplicationModal);
    overlay->setCloseOnOutsidePress(false);
    return overlay;
}

QString DesktopSync::refusedSettingsKey()
{
    return QStringLiteral("refused_") + settingsKey();
}

// Names the ini entry holding the file id of the settings archive this PC last uploaded or
// restored. User "u7" gets "settings_u7_1", and "refused_settings_u7_1" for the last refused one.
// listingDecision compares both with the listed id.
QString DesktopSync::settingsKey()
{
    return QStringLiteral("settings_") + PublicUtils::getInstance()->getUserInfo()->getUsername() +
           QStringLiteral("_1");
}

QString DesktopSync::url(const char *path) const
{
    return m_cloudClient.gatewayBase() + QLatin1String(path);
}

void DesktopSync::post(const char *path, const QJsonObject &body, bool withToken)
{
    m_cloudClient.postApi(QLatin1String(path), body,
                          withToken ? PublicUtils::getInstance()->getUserInfo()->getToken() : QString());
}

void DesktopSync::showToast(const QString &text)
{
    if (m_toast)
        m_toast->showMessage(m_host->geometry(), text, 0);
}

// ---- usage reports and the reply slot ----

void DesktopSync::reportStartUsage()
{
    post(kUsagePath, {{"pfId", "201"}, {"type", kStartUsageType}, {"userId", userUuid()}}, false);
}

void DesktopSync::reportLoginUsage()
{
    post(kUsagePath, {{"pfId", "201"}, {"type", kLoginUsageType}, {"userId", userUuid()}}, false);
}

// However many reports fail, one retry waits at a time.
void DesktopSync::scheduleStartUsage()
{
    // Starting an active timer again would restart its countdown, so frequent failures could put
    // the retry off without end.
    if (usageReported || usageRetry.isActive())
        return;
    usageRetry.start(desktopSetting("usageRetryMs", kUsageRetryMs, 3600000));
}

void DesktopSync::onNetworkReplyResponse(QNetworkReply *reply)
{
    // The URL is the only link between a reply and its request, so the comparisons below need the
    // same string that url() builds for the post.
    const QString replyUrl = reply->url().toString();
    if (reply->error() != QNetworkReply::NoError) {
        if (replyUrl == url(kUsagePath)) {
            scheduleStartUsage();
        } else {
            // The sign-out's own requests fail quietly: the teacher is leaving.
            if (!exiting && PublicUtils::getInstance()->isLogin())
                showToast(QString::fromUtf8(kNetworkError));
            // A failed delete must not stop the settings upload, which starts only in the delete
            // branch of handleDesktopReply. That branch doesn't look at the body, so an empty
            // object is enough to get there.
            if (replyUrl == url(kDeleteFilePath))
                handleDesktopReply(QByteArrayLiteral("{}"), replyUrl);
            else if (chainRunning && (replyUrl == url(kNewFolderPath) || replyUrl == url(kIsExitPath) ||
                                      replyUrl == url(kListPath)))
                chainFailed();
        }
    } else {
        handleDesktopReply(reply->readAll(), replyUrl);
    }
    // The reply is this slot's to free; deleteLater is used because the reply's own signal may
    // still be running.
    reply->deleteLater();
}

void DesktopSync::handleDesktopReply(const QByteArray &body, const QString &replyUrl)
{
    QJsonParseError error{};
    const QJsonDocument doc = JsonGuard::parse(body, &error);
    if (error.error != QJsonParseError::NoError) {
        scheduleStartUsage();
        // An unreadable answer to a chain step ends the chain as a network error does, so the
        // teacher still gets the local desktop.
        if (chainRunning && (replyUrl == url(kNewFolderPath) || replyUrl == url(kIsExitPath) ||
                             replyUrl == url(kListPath)))
            chainFailed();
        return;
    }
    const QJsonObject root = doc.object();
    const int code = root.value(QStringLiteral("code")).toInt();
    const QJsonValue data = root.value(QStringLiteral("data"));
    // Ids arrive as numbers or as strings. toString() on a number gives an empty string, and
    // formatting the double directly would turn 12345678 into "1.23457e+07", hence the step
    // through qint64.
    const auto idText = [](const QJsonValue &v) {
        return v.isDouble() ? QString::number(qint64(v.toDouble())) : v.toString();
    };

    if (replyUrl == url(kNewFolderPath)) {
        // A reply that comes after a sign-out or after the chain has failed is dropped, as are
        // late ones in the next two branches.
        if (!chainRunning)
            return;
        // Success hands back the id of the folder just made, and the chain ends without a listing.
        // On 2004 the id is looked up by name among the entries of folder 0 instead.
        if (code == 200) {
            cloudSyncFolderId = idText(data.toObject().value(QStringLiteral("folderId")));
            chainRunning = false;
            Q_EMIT signalSyncSuccess();
        } else if (code == 2004) {
            post(kIsExitPath, {{"folderId", 0}, {"loginFlag", kSyncLoginFlag}});
        } else {
            chainFailed();
        }
    } else if (replyUrl == url(kIsExitPath)) {
        if (!chainRunning)
            return;
        if (code == 200) {
            const QJsonArray folders = data.toObject().value(QStringLiteral("tFileInfos")).toArray();
            for (const QJsonValue &v : folders) {
                const QJsonObject o = v.toObject();
                // The first folder with exactly this name wins, and the chain goes on with its
                // listing. A missing folder and a code other than 200 both fall through to
                // chainFailed.
                if (o.value(QStringLiteral("folderName")).toString() == QString::fromUtf8(kSyncFolderName)) {
                    cloudSyncFolderId = idText(o.value(QStringLiteral("folderId")));
                    post(kListPath, {{"folderId", cloudSyncFolderId}, {"loginFlag", kSyncLoginFlag}});
                    return;
                }
            }
        }
        chainFailed();
    } else if (replyUrl == url(kListPath)) {
        if (!chainRunning)
            return;
        if (code == 200) {
            // Cleared before the decision, so that a later failure on these URLs is not taken for
            // a failure of this chain.
            chainRunning = false;
            listingDecision(data.toObject());
        } else {
            chainFailed();
        }
    } else if (replyUrl == url(kDeleteFilePath)) {
        // Empty means that no packed archive waits: it was given up by finishExit, or its upload
        // has begun already.
        if (pendingSyncArchive.isEmpty())
            return;
        // Archive path plus folder id, the same text onUploadFinish builds to recognise this
        // upload: "/d/settings.tar.gz" and "42" give "/d/settings.tar.gz42".
        uploadTaskId = pendingSyncArchive + cloudSyncFolderId;
        UploaderHelper::getInstance()->addTask(this, pendingSyncArchive, cloudSyncFolderId, kSyncLoginFlag, true);
        pendingSyncArchive.clear();
    } else if (replyUrl == url(kShareListPath)) {
        if (code != 200)
            return;
        // Sums the answers to the three requests of refreshShareBadge. Totals of 0, 2 and 0 show
        // the red dot after the third reply, not before.
        shareTotal += data.toObject().value(QStringLiteral("shareList")).toArray().size();
        if (++shareReplyCount < 3)
            return;
        if (shareTotal > 0)
            for (BaseItemView *tile : m_pages->userTiles())
                if (tile->getDesktopItemInfo()->getType() == LumoraEnum::CloudDisk)
                    if (auto *view = qobject_cast<DesktopItemView *>(tile))
                        view->setRedDotVisible(true);
        shareReplyCount = 0;
        shareTotal = 0;
    } else if (replyUrl == url(kUsagePath)) {
        if (code == 200) {
            usageReported = true;
            usageRetry.stop();
        } else {
            scheduleStartUsage();
        }
    }
}

// ---- the chain after sign-in ----

void DesktopSync::beginSignIn()
{
    // Drops whatever the previous session left. With databaseFingerprint cleared, the store counts
    // as changed until an idle upload has succeeded, so content kept back at the last exit gets
    // its turn.
    pendingSyncArchive.clear();
    cloudSyncFolderId.clear();
    settingsArchiveFileId.clear();
    databaseFingerprint.clear();
    qDeleteAll(syncList);
    syncList.clear();
    shareReplyCount = 0;
    shareTotal = 0;
    desktopLoaded = false;
    chainRunning = false;
    uploadInFlight = false;
    exiting = false;
    exitTimer.stop();
    restoreTimer.stop();
}

void DesktopSync::createCloudSyncFolder()
{
    // Done before this sign-in makes staging folders of its own. Folders still listed in staged
    // are kept.
    removeLeftStaging();
    chainRunning = true;
    post(kNewFolderPath,
         {{"folderName", QString::fromUtf8(kSyncFolderName)}, {"folderParentidd", 0}, {"loginFlag", kSyncLoginFlag}});
}

// The teacher is told, and works on what this PC has rather than on an empty signed-in desktop.
void DesktopSync::chainFailed()
{
    // Only the first failure of a chain gets through, so the teacher sees one message and
    // signalSyncSuccess is emitted once for it.
    if (!chainRunning)
        return;
    chainRunning = false;
    showToast(QString::fromUtf8(kChainFailed));
    Q_EMIT signalSyncSuccess();
}

// Narrows the cloud listing down to the archives this PC lacks. With nothing left the desktop
// opens at once; otherwise the teacher is asked. The SyncDateInfo objects belong to syncList until
// startSyncDownloads or signedOut frees them.
void DesktopSync::listingDecision(const QJsonObject &data)
{
    qDeleteAll(syncList);
    syncList.clear();
    SyncDateInfo *settingsArchive = nullptr;
    const QString userDir = PublicUtils::getUserDir();
    QString storedKey;
    PublicUtils::readIniValue(QStringLiteral("sync"), settingsKey(), storedKey);
    // A settings archive refused once is not offered again at every sign-in.
    QString refusedKey;
    PublicUtils::readIniValue(QStringLiteral("sync"), refusedSettingsKey(), refusedKey);

    for (const QJsonValue &v : data.value(QStringLiteral("file")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString fileName = o.value(QStringLiteral("fileName")).toString();
        if (!fileName.endsWith(QLatin1String(".tar.gz"), Qt::CaseInsensitive))
            continue;
        const QJsonValue idValue = o.value(QStringLiteral("fileId"));
        const QString fileId = idValue.isDouble() ? QString::number(qint64(idValue.toDouble())) : idValue.toString();
        const qint64 totalSize = qint64(o.value(QStringLiteral("totalSize")).toDouble());
        QString accLocation = o.value(QStringLiteral("accLocation")).toString();
        const QString scheme = QUrl(accLocation).scheme();
        // A location without a web scheme is a path on the gateway: "/a/b.tar.gz" becomes the
        // gateway base followed by "/resDir/a/b.tar.gz".
        if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
            accLocation = m_cloudClient.gatewayBase() + QStringLiteral("/resDir") + accLocation;
        const bool isSettings = fileName.compare(QLatin1String(kSettingsArchive), Qt::CaseInsensitive) == 0;
        // Remembered even when the archive isn't offered below, because packAndUpload has this id
        // deleted before it sends a new archive.
        if (isSettings)
            settingsArchiveFileId = fileId;
        if (!isPlainFileName(fileName)) {
            Q_EMIT signalArchiveRefused(fileName);
            continue;
        }
        // The name up to its first dot: "Lesson.v2.tar.gz" gives "Lesson". If the user folder
        // already has an entry of that name, the archive is not fetched.
        const QString base = fileName.section(QLatin1Char('.'), 0, 0);
        if (QFileInfo(userDir + QLatin1Char('/') + base).exists())
            continue;
        // An id equal to the stored one means this PC already uploaded or restored that very
        // archive.
        if (isSettings && (storedKey.compare(fileId, Qt::CaseInsensitive) == 0 ||
                           refusedKey.compare(fileId, Qt::CaseInsensitive) == 0))
            continue;
        auto *info = new SyncDateInfo;
        info->setFileName(fileName);
        info->setFileId(fileId);
        info->setTotalSize(totalSize);
        info->setAccLocation(accLocation);
        if (fileName == QLatin1String(kSettingsArchive)) {
            // Should the listing hold several settings archives, the last one wins and the earlier
            // object is freed here.
            delete settingsArchive;
            settingsArchive = info;
        } else {
            syncList.append(info);
        }
    }
    // Goes to the end because startSyncDownloads walks the list backwards: the archive the desktop
    // waits for is requested first.
    if (settingsArchive)
        syncList.append(settingsArchive);
    if (syncList.isEmpty()) {
        Q_EMIT signalSyncSuccess();
        return;
    }
    showRestoreQuestion(settingsArchive);
}

void DesktopSync::showRestoreQuestion(SyncDateInfo *settingsArchive)
{
    delete restoreDialog;
    restoreDialog = new PublicDialog;
    restoreDialog->setButtonTexts(QStringLiteral("是"), QStringLiteral("否"));
    PublicDialog *dialog = restoreDialog;
    // Deletes the dialog 10 ms later, once its signal has returned, and only if no newer question
    // has replaced it. "No" passes true and opens the local desktop; "yes" passes false, since the
    // download path emits signalSyncSuccess itself.
    const auto dropLater = [this, dialog](bool load) {
        QTimer::singleShot(10, this, [this, dialog, load] {
            if (restoreDialog == dialog) {
                delete restoreDialog;
                restoreDialog = nullptr;
            }
            if (load)
                Q_EMIT signalSyncSuccess();
        });
    };
    connect(dialog, &PublicDialog::signalDialogCancel, this, [dropLater] { dropLater(true); });
    connect(dialog, &PublicDialog::signalDialogConfirm, this, [this, settingsArchive, dropLater] {
        startSyncDownloads(settingsArchive);
        dropLater(false);
    });
    dialog->showOnScreen(QStringLiteral("是否进行数据同步？"));
}

// A download cut short (a full disk, a crash) leaves its staging folder with a part file in it;
// the next sign-in removes every staging folder no download of this run still uses.
void DesktopSync::removeLeftStaging()
{
    // The names start with a dot, so QDir::Hidden is needed to find them. Paths are made absolute
    // because the keys of staged are.
    const QFileInfoList left = QDir(PublicUtils::getUserDir())
                                   .entryInfoList({QStringLiteral(".sync-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &f : left)
        if (!f.isSymLink() && !staged.contains(f.absoluteFilePath()))
            QDir(f.absoluteFilePath()).removeRecursively();
}

// Each archive lands in a fresh folder of its own inside the user folder, so that what it
// unpacks to can be checked before anything of it is kept.
QString DesktopSync::stagingFolder()
{
    // Process id and counter keep names apart between runs and within one: the third folder of
    // process 4711 is ".sync-4711-3". Leftovers under the same name are removed first, and the
    // absolute path returned serves as the key in staged.
    const QString folder = PublicUtils::getUserDir() + QStringLiteral("/.sync-%1-%2")
                                                             .arg(QCoreApplication::applicationPid())
                                                             .arg(++stagingCount);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return QFileInfo(folder).absoluteFilePath();
}

void DesktopSync::startSyncDownloads(SyncDateInfo *settingsArchive)
{
    // With a settings archive the desktop stays closed behind the overlay until onRestorePrepared
    // or restoreTimedOut opens it. Without one it opens at once and the archives turn into tiles
    // as they arrive.
    if (settingsArchive) {
        if (!m_syncLoadingDialog)
            m_syncLoadingDialog = makeOverlay();
        m_syncLoadingDialog->showInRect(m_host->geometry());
        restoreTimer.start(desktopSetting("exitSyncTimeoutMs", kExitSyncTimeoutMs, 3600000));
    } else {
        Q_EMIT signalSyncSuccess();
    }
    for (int i = syncList.size() - 1; i >= 0; --i) {
        SyncDateInfo *info = syncList.at(i);
        const QString folder = stagingFolder();
        // Recorded before the download is queued, since onDownloadFinish ignores any folder it
        // can't find here.
        staged.insert(folder, Staged{info->getFileName(), info == settingsArchive});
        DownloaderHelper::getInstance()->addTask(nullptr, info->getAccLocation(), info->getTotalSize(),
                                                 info->getFileName(), folder, info->getFileId(), true);
        delete info;
    }
    syncList.clear();
}

// A settings archive that never arrives must not keep the teacher from the desktop.
void DesktopSync::restoreTimedOut()
{
    // The download itself isn't stopped. If its result still arrives, onRestorePrepared finds the
    // timer inactive and throws it away.
    delete m_syncLoadingDialog;
    m_syncLoadingDialog = nullptr;
    showToast(QString::fromUtf8(kRestoreTimedOut));
    Q_EMIT signalSyncSuccess();
}

void DesktopSync::onDownloadFinish(const QString &fileUrl, const QString &path, const QString &fileId,
                                   bool isSyncTask)
{
    // Sync downloads are recognised by the folder they landed in. The entry stays in staged while
    // the worker runs, which keeps removeLeftStaging away from the folder.
    const auto it = staged.constFind(QFileInfo(path).absolutePath());
    if (!isSyncTask || it == staged.constEnd())
        return;
    // The settings archive takes its own job, given the path of the store it may replace and a
    // size bound; other archives are simply unpacked.
    if (it->settings)
        m_worker->addRestoreJob(fileUrl, path, fileId, DataBase::getInstance()->userDatabasePath(),
                                desktopSetting("maxRestoreBytes", int(StoreCandidate::kDefaultMaxBytes), INT_MAX));
    else
        m_worker->addDecompressJob(fileUrl, path, fileId);
}

void DesktopSync::onDecompressionSuccess(const QString &destPath, const QString &fileUrl, const QString &fullpath,
                                         const QString &fileId)
{
    const QString folder = QFileInfo(fullpath).absolutePath();
    const auto it = staged.constFind(folder);
    if (it == staged.constEnd())
        return;
    // Copied before the erase, which invalidates the iterator; the file name is still needed for
    // the refusal below.
    const Staged item = it.value();
    staged.erase(it);
    // An empty result means tar refused or failed: the archive had members it must not write.
    const bool unpacked = !destPath.isEmpty();
    if (unpacked && PublicUtils::getInstance()->isLogin())
        placeReceivedItem(folder, fileUrl, fileId);
    else
        Q_EMIT signalArchiveRefused(item.fileName);
    // placeReceivedItem has moved out whatever is kept, so the archive and all else in the folder
    // can go, whatever the result.
    QDir(folder).removeRecursively();
}

// The worker unpacked the settings archive within its bound, checked the store it holds and put
// a copy beside the teacher's (prepared, empty when refused). It replaces the local one by a
// rename, so an interruption leaves the old or the new file, never half of one.
void DesktopSync::onRestorePrepared(const QString &prepared, const QString &fileUrl, const QString &fullpath,
                                    const QString &fileId)
{
    Q_UNUSED(fileUrl)
    const QString folder = QFileInfo(fullpath).absolutePath();
    const auto it = staged.constFind(folder);
    // No download of this run is waiting for the result, so the prepared copy is removed here
    // rather than left beside the teacher's store.
    if (it == staged.constEnd()) {
        if (!prepared.isEmpty())
            QFile::remove(prepared);
        return;
    }
    const Staged item = it.value();
    staged.erase(it);
    // Too late: the teacher already works on the desktop loaded without it.
    if (desktopLoaded || !restoreTimer.isActive() || !PublicUtils::getInstance()->isLogin()) {
        if (!prepared.isEmpty())
            QFile::remove(prepared);
        QDir(folder).removeRecursively();
        return;
    }
    restoreTimer.stop();
    Restore result = Restore::Refused;
    if (!prepared.isEmpty()) {
        DataBase *db = DataBase::getInstance();
        // Closed before the file is replaced; an open connection would go on working with the old
        // file.
        db->closeDatabases();
        // std::rename is used because QFile::rename refuses to overwrite an existing target.
        result = std::rename(QFile::encodeName(prepared).constData(),
                             QFile::encodeName(db->userDatabasePath()).constData()) == 0
                     ? Restore::Done
                     : Restore::CopyFailed;
        // A failed rename writes neither ini key, so a later sign-in can offer the same archive
        // again.
        if (result != Restore::Done)
            QFile::remove(prepared);
    }
    // Marks this archive as the one already here, so listingDecision doesn't offer it at the next
    // sign-in.
    if (result == Restore::Done)
        PublicUtils::writeIniValue(QStringLiteral("sync"), settingsKey(), fileId);
    if (result == Restore::Refused) {
        // The local store stays; the teacher hears of it once, not at every sign-in.
        PublicUtils::writeIniValue(QStringLiteral("sync"), refusedSettingsKey(), fileId);
        Q_EMIT signalArchiveRefused(item.fileName);
    }
    QDir(folder).removeRecursively();
    // Reached whether the store was replaced, refused or not renamed: the overlay goes and the
    // desktop opens with the store now in place.
    delete m_syncLoadingDialog;
    m_syncLoadingDialog = nullptr;
    Q_EMIT signalSyncSuccess();
}

void DesktopSync::placeReceivedItem(const QString &stagingDir, const QString &fileUrl, const QString &fileId)
{
    const QFileInfoList top = entriesOf(stagingDir);
    // The archive must have unpacked to exactly one entry, a real folder with a plain name. Loose
    // files, several entries or a link are refused as a whole.
    if (top.size() != 1 || !top.first().isDir() || top.first().isSymLink() ||
        !isPlainFileName(top.first().fileName())) {
        Q_EMIT signalArchiveRefused(top.isEmpty() ? QString() : top.first().fileName());
        return;
    }
    const QString target = PublicUtils::getUserDir() + QLatin1Char('/') + top.first().fileName();
    // Nothing already in the user folder is overwritten. The link check is separate because
    // exists() follows links and is false for a dangling one. Staging lies inside the user folder,
    // so the rename only moves the folder up one level.
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink() ||
        !QDir().rename(top.first().absoluteFilePath(), target))
        return;
    const QFileInfoList inside = entriesOf(target);
    if (inside.isEmpty())
        return;
    // The tile stands for the first entry in the folder, not the folder itself: "Lesson" holding
    // "a.ppt" gives a tile named "a.ppt" with path ".../Lesson/a.ppt".
    const QString entry = inside.first().absoluteFilePath();
    // Captures its strings by value, because it may run long after this method has returned, from
    // desktopReady.
    const auto place = [this, entry, fileUrl, fileId] {
        for (const BaseItemView *tile : m_pages->userTiles()) {
            const DesktopItemInfo *info = tile->getDesktopItemInfo();
            // The restored store may hold this archive's tile already.
            if (info->getType() == LumoraEnum::DesktopFile &&
                (info->getPath().compare(entry, Qt::CaseInsensitive) == 0 ||
                 (!fileId.isEmpty() && info->getFileId() == fileId)))
                return;
        }
        DesktopItemInfo record;
        record.setPath(entry);
        record.setName(entry.section(QLatin1Char('/'), -1));
        record.setType(LumoraEnum::DesktopFile);
        record.setWidth(DesktopGrid::CellWidth);
        record.setHeight(DesktopGrid::CellHeight);
        record.setUrl(fileUrl);
        record.setFileId(fileId);
        m_pages->appendItem(&record);
    };
    // Before the desktop is loaded the duplicate check would have no complete set of tiles to look
    // at, so placing waits in afterLoad.
    if (desktopLoaded)
        place();
    else
        afterLoad.append(place);
}

void DesktopSync::desktopReady()
{
    // Set before the waiting tiles are placed, so an archive that arrives from now on is placed
    // directly. The list is emptied before it runs, so no entry runs twice.
    desktopLoaded = true;
    const QList<std::function<void()>> waiting = afterLoad;
    afterLoad.clear();
    for (const auto &place : waiting)
        place();
}

// ---- the settings upload ----

bool DesktopSync::databaseChanged() const
{
    // Compares with the store as last uploaded while idle. The fingerprint is empty after a
    // sign-in, so the store then counts as changed.
    return DataBase::getInstance()->databaseFileMd5() != databaseFingerprint;
}

void DesktopSync::onAppFree()
{
    // Uploads only for a signed-in teacher with syncing on, a loaded desktop and a known cloud
    // folder. During an exit, uploadBeforeExit has charge of the upload.
    if (!PublicUtils::getInstance()->isLogin() || !PublicUtils::getDataSame() || !desktopLoaded ||
        cloudSyncFolderId.isEmpty() || exiting)
        return;
    // An upload still on its way is not packed again; one that never came back is given up.
    if (uploadInFlight && uploadClock.elapsed() < desktopSetting("exitSyncTimeoutMs", kExitSyncTimeoutMs, 3600000))
        return;
    DataBase *db = DataBase::getInstance();
    // The store is closed while it is hashed and packed, so no open connection writes to it
    // meanwhile. Both ways out below must open it again.
    db->closeDatabases();
    if (!databaseChanged()) {
        db->ensureOpen();
        return;
    }
    packAndUpload(false);
    db->ensureOpen();
}

// False means there is nothing to wait for and the caller goes on itself. True means
// signalExitSyncFinished marks the end; if packing fails, it has been emitted before this returns,
// so the caller must not go on in either case.
bool DesktopSync::uploadBeforeExit()
{
    if (!PublicUtils::getInstance()->isLogin() || !PublicUtils::getDataSame() || !desktopLoaded ||
        cloudSyncFolderId.isEmpty())
        return false;
    if (!uploadInFlight && !databaseChanged())
        return false;
    if (!m_exitSyncLoadingDialog) {
        m_exitSyncLoadingDialog = makeOverlay();
        m_exitSyncLoadingDialog->setLoadingText(QStringLiteral("正在同步信息请稍等"));
    }
    m_exitSyncLoadingDialog->showInRect(m_host->geometry());
    // Set before packing starts: a failed pack calls finishExit straight away, and finishExit does
    // nothing unless exiting is set.
    exiting = true;
    exitTimer.start(desktopSetting("exitSyncTimeoutMs", kExitSyncTimeoutMs, 3600000));
    // An idle upload already on its way is waited for, not started a second time.
    if (!uploadInFlight)
        packAndUpload(true);
    return true;
}

void DesktopSync::packAndUpload(bool exitingNow)
{
    // Reached with an upload in flight when onAppFree has given up on one that exceeded its time.
    if (uploadInFlight && !uploadTaskId.isEmpty())
        UploaderHelper::getInstance()->cancelTask(uploadTaskId);
    DataBase *db = DataBase::getInstance();
    // Taken before packing and kept apart from databaseFingerprint, which takes it over only once
    // an idle upload has arrived.
    packedFingerprint = db->databaseFileMd5();
    const QString archive = PublicUtils::tarGzAs(db->userDatabasePath(), QStringLiteral("settings"));
    // Packing failed. An exit goes on without the upload; when idle, the next call of onAppFree
    // tries again because the fingerprint is unchanged.
    if (archive.isEmpty()) {
        uploadInFlight = false;
        if (exitingNow)
            finishExit(false);
        return;
    }
    uploadInFlight = true;
    uploadClock.start();
    // Must be set before the delete request, whose reply starts the upload of this archive. The
    // request goes out even when no earlier archive is known, since without a reply nothing would
    // be uploaded.
    pendingSyncArchive = archive;
    deleteCloudFile(settingsArchiveFileId);
}

void DesktopSync::deleteCloudFile(const QString &fileId)
{
    post(kDeleteFilePath, {{"fileIds", QJsonArray{fileId}}});
}

void DesktopSync::finishExit(bool uploaded)
{
    // The finished upload, the timer and a failed pack can all lead here; the first one clears
    // exiting, so signalExitSyncFinished is emitted once per exit.
    if (!exiting)
        return;
    exiting = false;
    exitTimer.stop();
    delete m_exitSyncLoadingDialog;
    m_exitSyncLoadingDialog = nullptr;
    if (!uploaded) {
        // The database stays here; the next sign-in's first idle minute uploads it.
        uploadInFlight = false;
        if (!uploadTaskId.isEmpty())
            UploaderHelper::getInstance()->cancelTask(uploadTaskId);
        // With this cleared, a delete reply that comes late starts no upload.
        pendingSyncArchive.clear();
        if (m_toast)
            m_toast->showMessage(m_host->geometry(), QString::fromUtf8(kExitSyncTimedOut), Toast::LongKind);
    }
    Q_EMIT signalExitSyncFinished();
}

bool DesktopSync::isArchiveOfFolder(const QString &archivePath, const QString &folder)
{
    // "T-2.tar.gz" starts with "T" too: the name must be the folder's whole name.
    const QFileInfo archive(archivePath);
    const QFileInfo dir(folder);
    // "/u/T.tar.gz" belongs to "/u/T", while "/v/T.tar.gz" does not, as the parents differ. A
    // folder without a name, such as the root, matches nothing.
    return !dir.fileName().isEmpty() && archive.fileName() == dir.fileName() + QStringLiteral(".tar.gz") &&
           QDir::cleanPath(archive.absolutePath()) == QDir::cleanPath(dir.absolutePath());
}

void DesktopSync::onUploadFinish(const QString &fileUrl, const QString &path, const QString &fileId, bool isSyncTask)
{
    if (!isSyncTask)
        return;
    if (QFileInfo(path).fileName() == QLatin1String(kSettingsArchive)) {
        // Ignores the end of an upload that was given up or belongs to another cloud folder.
        if (!uploadInFlight || path + cloudSyncFolderId != uploadTaskId)
            return;
        QFile::remove(path);
        uploadInFlight = false;
        settingsArchiveFileId = fileId;
        // Records the new id as this PC's own, so the next sign-in here doesn't offer to restore
        // what it has just sent.
        PublicUtils::writeIniValue(QStringLiteral("sync"), settingsKey(), fileId);
        delete m_syncLoadingDialog;
        m_syncLoadingDialog = nullptr;
        if (exiting) {
            finishExit(true);
            return;
        }
        // Edits made while the upload ran still count as changes.
        databaseFingerprint = packedFingerprint;
        return;
    }
    QFile::remove(path);
    for (BaseItemView *tile : m_pages->userTiles()) {
        DesktopItemInfo *info = tile->getDesktopItemInfo();
        if (info->getType() != LumoraEnum::DesktopFile)
            continue;
        // A tile's path names a file inside the unpacked folder, so its parent is compared:
        // "/u/T/a.ppt" gives "/u/T", which matches "/u/T.tar.gz". The first matching tile gets the
        // URL and id, on screen and in the store.
        if (!isArchiveOfFolder(path, QFileInfo(info->getPath()).path()))
            continue;
        info->setUrl(fileUrl);
        info->setFileId(fileId);
        DataBase::getInstance()->updateDesktopItemUpload(info->getId(), fileUrl, fileId);
        return;
    }
}

void DesktopSync::askSyncToCloud(const QString &path, bool noQuestion)
{
    // With syncing on, the folder is packed without asking, whatever noQuestion says; that flag
    // only suppresses the question when syncing is off.
    if (PublicUtils::getDataSame()) {
        m_worker->addCompressJob(path);
        return;
    }
    if (noQuestion)
        return;
    delete askDialog;
    askDialog = new PublicDialog;
    askDialog->setButtonTexts(QStringLiteral("是"), QStringLiteral("否"));
    PublicDialog *dialog = askDialog;
    // Waits until the dialog's signal has returned, and leaves a newer question alone if one has
    // replaced this dialog.
    const auto dropLater = [this, dialog] {
        QTimer::singleShot(10, this, [this, dialog] {
            if (askDialog == dialog) {
                delete askDialog;
                askDialog = nullptr;
            }
        });
    };
    connect(dialog, &PublicDialog::signalDialogConfirm, this, [this, path, dropLater] {
        m_worker->addCompressJob(path);
        dropLater();
    });
    connect(dialog, &PublicDialog::signalDialogCancel, this, dropLater);
    dialog->showOnScreen(QStringLiteral("是否将此数据同步至云端？"));
}

void DesktopSync::onCompressSuccess(const QString &destPath)
{
    // Packing runs in the worker, so the teacher may have signed out by the time it ends. An empty
    // path means there is no archive to send.
    if (destPath.isEmpty() || cloudSyncFolderId.isEmpty() || !PublicUtils::getInstance()->isLogin())
        return;
    UploaderHelper::getInstance()->addTask(this, destPath, cloudSyncFolderId, kSyncLoginFlag, true);
}

// ---- share badge and the cloud-disk window ----

void DesktopSync::requestShareList(int loginFlag)
{
    post(kShareListPath, {{"loginFlag", loginFlag}});
}

void DesktopSync::refreshShareBadge()
{
    // The reply branch for this path waits for exactly three answers, so a flag added or removed
    // here needs the same change there.
    for (int flag : {6, 0, 1})
        requestShareList(flag);
}

void DesktopSync::signedOut(bool quitting)
{
    // onRestorePrepared requires a running timer, so stopping it also discards a settings archive
    // that arrives after the sign-out.
    restoreTimer.stop();
    // Signed out from elsewhere while a sign-out waited for its upload: nothing is left to wait for.
    if (exiting && !quitting) {
        exiting = false;
        exitTimer.stop();
        delete m_exitSyncLoadingDialog;
        m_exitSyncLoadingDialog = nullptr;
    }
    desktopLoaded = false;
    // Replies of the old chain that still come in are ignored from here on.
    chainRunning = false;
    qDeleteAll(syncList);
    syncList.clear();
    // The question holds a pointer into syncList, just freed above, so it has to go with the list.
    delete restoreDialog;
    restoreDialog = nullptr;
    delete askDialog;
    askDialog = nullptr;
    shareReplyCount = 0;
    shareTotal = 0;
    // Tiles still waiting for the desktop belong to the teacher who left and must not land on the
    // next one's.
    afterLoad.clear();
}
