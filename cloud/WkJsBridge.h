#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The object the cloud-disk page reaches through the web channel under the name "WkJsBridge".
// Its slots drive the download and upload queues and hand out the finished list, the token and
// the cloud's address; what only a window can do leaves as a signal for the cloud-disk window.
// It holds the token, so it is registered on the program's own cloud-disk page only.
class WkJsBridge final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WkJsBridge)
public:
    // What jsCallQt answers, whatever it is asked.
    static constexpr const char *kTestText = "WkJsBridgeReady01";

    static WkJsBridge *getInstance();

    // {"access_token", "host"}: the token (empty when signed out) and the cloud's web root.
    static QString userInfoJson();

public Q_SLOTS:
    QString isLogin();
    void showMsgBox(const QString &str);
    QString jsCallQt(const QString &str);
    void download(const QString &url, const QString &fileName, qlonglong fileSize);
    void downloadFolder(const QString &folderId);
    void downloadFileFolder(const QString &fileFolders);
    QString getDownloadTaskList();
    void startDownloadAll();
    void cancelDownloadAll();
    void pauseDownloadAll();
    void startDownload(const QString &taskId);
    void continueDownload(const QString &taskId);
    void pauseDownload(const QString &taskId);
    void cancelDownload(const QString &taskId);
    QString getUploadTaskList();
    void startUploadAll();
    void cancelUploadAll();
    void pauseUploadAll();
    void startUpload(const QString &taskId);
    void continueUpload(const QString &taskId);
    void pauseUpload(const QString &taskId);
    void cancelUpload(const QString &taskId);
    void noDiskDialog(const QString &message);
    QString getFinishList();
    void openFile(const QString &id);
    void openFolder(const QString &id);
    void clearFile(const QString &id);
    void clearAllFinishFile();
    void uploadFiles(const QString &folderId, const QString &suffixs, int loginFlag);
    QString getUserInfo();
    void playVideo(const QString &path, int type, const QString &name);
    void showKeyBoard(bool isShow);
    void loginSuccess(const QString &loginName, const QString &tgt);
    void timeout();

Q_SIGNALS:
    void signalPlayVideo(QString path, int type, QString name);
    void signalOpenDownlaodList();
    void signalOpenUplaodList();
    void signalOpenLogin();
    void signalDownloadFolder(QString folderId);
    void signalCheckmemory(QStringList paths, QStringList folders, QString folderId);
    void downloadFile(QString url, QString fileName, qlonglong fileSize);
    void signalNoDiskDialog(QString message);
    void signalUploadFiles(QString folderId, QString suffixs, int loginFlag);
    void signalOpenFile(QString id);
    void signalOpenFolder(QString id);
    void signalClearFile(QString id);
    void signalClearAllFile();
    void signalDownFileFolder(QString fileFolders);
    void signalShowKeyBoard(bool isShow);
    void signalLoginSuccess(QString loginName, QString tgt);
    void signalCloudDiskTimeout();
    // The about box showMsgBox asks for; a window shows it (the bridge itself has no widgets).
    void signalShowMsgBox(QString title);

private:
    WkJsBridge() = default;
};
