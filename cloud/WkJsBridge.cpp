/*
 * Turns script calls from the cloud-disk page into work on the two transfer queues or into signals
 * for a window. Queue commands go straight to DownloaderHelper or UploaderHelper, and lists come
 * back as text in the return value. What needs a dialog, the task table or a player is just
 * emitted, so it has no effect unless a window is connected at that moment. The object keeps no
 * state of its own, and later news about a task reaches the page through script calls made by the
 * window, not through here.
 */
#include "cloud/WkJsBridge.h"

#include "cloud/CloudDiskRules.h"
#include "cloud/DownloaderHelper.h"
#include "cloud/UploaderHelper.h"
#include "core/CloudSettings.h"
#include "core/PublicUtils.h"

#include <QJsonObject>

WkJsBridge *WkJsBridge::getInstance()
{
    // Made on the first call and never deleted, so a pointer registered with a web channel stays
    // valid when windows and channels come and go.
    static WkJsBridge *s = new WkJsBridge;
    return s;
}

QString WkJsBridge::userInfoJson()
{
    // Both values are read at each call, so a call after a sign-in or sign-out gives the token of
    // that moment.
    const QJsonObject o{{"access_token", PublicUtils::getInstance()->getUserInfo()->getToken()},
                        {"host", CloudSettings::serviceRoot(CloudSettings::gatewayBase())}};
    return PublicUtils::jsonToString(o);
}

QString WkJsBridge::isLogin()
{
    // The answer is text, not a boolean: in the page's script "0" is a non-empty string and counts
    // as true, so it has to be compared with "1".
    return PublicUtils::getInstance()->isLogin() ? QStringLiteral("1") : QStringLiteral("0");
}

void WkJsBridge::showMsgBox(const QString &str)
{
    Q_EMIT signalShowMsgBox(str);
}

QString WkJsBridge::jsCallQt(const QString &)
{
    return QString::fromLatin1(kTestText);
}

void WkJsBridge::download(const QString &url, const QString &fileName, qlonglong fileSize)
{
    // A page could otherwise have the program fetch file:// or any other scheme the engine knows.
    if (CloudDiskRules::isWebAddress(url))
        Q_EMIT downloadFile(url, fileName, fileSize);
}

void WkJsBridge::downloadFolder(const QString &folderId)
{
    Q_EMIT signalDownloadFolder(folderId);
}

void WkJsBridge::downloadFileFolder(const QString &fileFolders)
{
    Q_EMIT signalDownFileFolder(fileFolders);
}

QString WkJsBridge::getDownloadTaskList()
{
    return DownloaderHelper::getInstance()->taskListJson();
}

void WkJsBridge::startDownloadAll()
{
    DownloaderHelper::getInstance()->startAll();
}

void WkJsBridge::cancelDownloadAll()
{
    DownloaderHelper::getInstance()->cancelAll();
}

void WkJsBridge::pauseDownloadAll()
{
    DownloaderHelper::getInstance()->pauseAll();
}

void WkJsBridge::startDownload(const QString &taskId)
{
    DownloaderHelper::getInstance()->startTask(taskId);
}

void WkJsBridge::continueDownload(const QString &taskId)
{
    // Resuming takes the same path as starting, so a change to startDownload changes both.
    startDownload(taskId);
}

void WkJsBridge::pauseDownload(const QString &taskId)
{
    DownloaderHelper::getInstance()->pauseTask(taskId);
}

void WkJsBridge::cancelDownload(const QString &taskId)
{
    DownloaderHelper::getInstance()->cancelTask(taskId);
}

QString WkJsBridge::getUploadTaskList()
{
    return UploaderHelper::getInstance()->taskListJson();
}

void WkJsBridge::startUploadAll()
{
    UploaderHelper::getInstance()->startAll();
}

void WkJsBridge::cancelUploadAll()
{
    UploaderHelper::getInstance()->cancelAll();
}

void WkJsBridge::pauseUploadAll()
{
    UploaderHelper::getInstance()->pauseAll();
}

void WkJsBridge::startUpload(const QString &taskId)
{
    UploaderHelper::getInstance()->startTask(taskId);
}

void WkJsBridge::continueUpload(const QString &taskId)
{
    // As with downloads, a resume is a plain start of the same task id.
    startUpload(taskId);
}

void WkJsBridge::pauseUpload(const QString &taskId)
{
    UploaderHelper::getInstance()->pauseTask(taskId);
}

void WkJsBridge::cancelUpload(const QString &taskId)
{
    UploaderHelper::getInstance()->cancelTask(taskId);
}

void WkJsBridge::noDiskDialog(const QString &message)
{
    Q_EMIT signalNoDiskDialog(message);
}

QString WkJsBridge::getFinishList()
{
    return DownloaderHelper::getInstance()->finishedListJson();
}

void WkJsBridge::openFile(const QString &id)
{
    Q_EMIT signalOpenFile(id);
}

void WkJsBridge::openFolder(const QString &id)
{
    Q_EMIT signalOpenFolder(id);
}

void WkJsBridge::clearFile(const QString &id)
{
    Q_EMIT signalClearFile(id);
}

void WkJsBridge::clearAllFinishFile()
{
    Q_EMIT signalClearAllFile();
}

void WkJsBridge::uploadFiles(const QString &folderId, const QString &suffixs, int loginFlag)
{
    // The page supplies just the folder, the dialog filter and the flag. The local paths come from
    // the file dialog the window opens, so the page cannot name a file itself.
    Q_EMIT signalUploadFiles(folderId, suffixs, loginFlag);
}

QString WkJsBridge::getUserInfo()
{
    return userInfoJson();
}

void WkJsBridge::playVideo(const QString &path, int type, const QString &name)
{
    // Any other address is dropped without an answer to the page.
    if (CloudDiskRules::isWebAddress(path))
        Q_EMIT signalPlayVideo(path, type, name);
}

void WkJsBridge::showKeyBoard(bool isShow)
{
    Q_EMIT signalShowKeyBoard(isShow);
}

void WkJsBridge::loginSuccess(const QString &loginName, const QString &tgt)
{
    Q_EMIT signalLoginSuccess(loginName, tgt);
}

void WkJsBridge::timeout()
{
    // May be called repeatedly: the window ignores further calls while its connectivity check is
    // under way.
    Q_EMIT signalCloudDiskTimeout();
}
