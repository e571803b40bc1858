#pragma once

#include "cloud/ui/FramelessChrome.h"
#include "core/HttpHelper.h"
#include "core/ui/CanvasScaler.h"

#include <QHostInfo>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEngineFullScreenRequest>

#include <functional>

class DataBase;
class PlayVideoWindow;
class PublicDialog;
class QFrame;
class QGroupBox;
class QJsonObject;
class QJsonValue;
class QLabel;
class QNetworkReply;
class QPushButton;
class QStackedLayout;
class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;
class Toast;

// The teacher's cloud disk: the program's own cloud-disk page in a web view, and what the page asks
// of the program through the web-channel bridge (downloads, uploads after a quota check, the task
// table, opening finished files, videos, the on-screen keyboard, a connectivity check when a page
// request fails). The transfer tasks report to it by its object name, also while no page is shown.
//
// The page runs in an off-the-record profile of this window: its storage (the token included) goes
// with the window at sign-out. The web view is built at the first show, not before.
class CloudDiskWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CloudDiskWindow)
public:
    static constexpr QSize kDesignSize{2720, 1420};
    static constexpr const char *kPageUrl = "qrc:/res/js/online/index.html#/v1/resource/6";
    static constexpr const char *kFolderFilesPath = "/basic/uploader/get/files/byfolderId";
    static constexpr const char *kQuotaPath = "/basic/uploader/countCloudDiskSize";
    static constexpr int kAddToPageDelayMs = 10;
    static constexpr int kCloseAfterOfflineMs = 2000;

    explicit CloudDiskWindow(QWidget *parent = nullptr);
    ~CloudDiskWindow() override;

    void showCloudDisk();
    // The page reloads its transfer lists (after a sign-in, once the restored tasks are queued);
    // a page still loading does it when it has loaded.
    void runGetInitTaskList();

    // The page: a test's own page when one is set, the program argument under the debug setting,
    // else the program's cloud-disk page.
    QUrl initialUrl() const;
    static void setTestPageUrl(const QUrl &url);
    // Free bytes on the drive of a folder (tests reach the 102400-byte edge through it).
    void setFreeSpaceProbe(std::function<qint64(const QString &folder)> probe);

    QWebEngineView *webView() const { return m_view; }
    bool isPageReady() const { return m_pageReady; }
    PlayVideoWindow *videoWindow() const;
    Toast *toast() const { return m_toast; }
    PublicDialog *downloadSpaceDialog() const { return m_downloadDialog; }
    PublicDialog *uploadDialog() const { return m_uploadDialog; }
    bool isCheckingConnectivity() const { return m_checkMark; }

    // The name a download gets in folder: "name (n).ext" from n = 2 while the name is taken.
    static QString uniqueDownloadName(const QString &folder, const QString &fileName);

Q_SIGNALS:
    void signalCloudClose();
    void signalJoinUploadSuccess(QString path);

public Q_SLOTS:
    void on_btnClose_clicked();
    void on_btnMin_clicked();
    void resolutionRatioChanged();
    void networkReplyResponse(QNetworkReply *reply);

    void onPlayVideo(const QString &path, int type, const QString &name);
    void downloadFile(const QString &url, const QString &fileName, qlonglong fileSize);
    void downloadFolder(const QString &folderid);
    void onNodiskDialog(const QString &message);
    void onUploadFiles(const QString &folderId, const QString &suffixs, int loginFlag);
    void onOpenFile(const QString &id);
    void onOpenFolder(const QString &id);
    void onClearFile(const QString &id);
    void onClearAllFile();
    void onDownloadFileFolder(const QString &fileFolders);
    void onShowKeyBoard(bool isShow);
    void cloudDiskTimeout();
    void onShowMsgBox(const QString &title);

    void updateDownloadStatus(const QString &taskid, qlonglong progressSize, const QString &status,
                              const QString &speed, bool isUpdateProgress);
    void updateUploadState(const QString &taskid, qlonglong UploadSize, const QString &status, const QString &speed,
                           bool isUpdateProgress, const QString &folderId);

    void onCheckMemory(const QStringList &paths, const QString &folderId, int loginFlag);
    void onCloseVideo();
    void destroyPlayWindow();
    void acceptFullScreen(QWebEngineFullScreenRequest request);
    void onLookupHost(const QHostInfo &host);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setupUi();
    void applyStyles();
    void setupWebView();
    void dropWebView();
    void connectBridge(bool on);
    void runOnShow();
    void runPageFunction(const QString &script);
    void handleCloudReply(const QByteArray &body, const QString &url);
    void onFolderFiles(int code, const QJsonValue &data);
    void onQuota(int code, const QString &msg, const QJsonObject &data);
    void addDownloadTaskToPage(const QString &taskId);
    void addUploadTaskToPage(const QString &taskId, int loginFlag);
    void showToast(const QString &text);
    void showDownloadSpaceDialog();
    PublicDialog *ensureUploadDialog();
    QString downloadFolderPath() const;
    QString token() const;

    QWidget *gbShadow = nullptr;
    QGroupBox *gbPanel = nullptr;
    QLabel *tlTitle = nullptr;
    QPushButton *btnMin = nullptr;
    QPushButton *btnClose = nullptr;
    QFrame *lineTop = nullptr;
    QGroupBox *gbCloud = nullptr;

    CanvasScaler m_canvas;
    QWebEngineView *m_view = nullptr;
    FramelessChrome m_chrome;
    Toast *m_toast = nullptr;
    DataBase *m_db = nullptr;
    HttpHelper m_http;
    PublicDialog *m_downloadDialog = nullptr;
    PublicDialog *m_uploadDialog = nullptr;
    qint64 m_pendingSize = 0;
    QStringList m_pendingPaths;
    QString m_pendingFolderId;
    int m_pendingLoginFlag = 0;
    QPointer<PlayVideoWindow> m_video;
    bool m_fullScreen = false;
    QStackedLayout *m_layout = nullptr;
    QWebChannel *m_channel = nullptr;
    bool m_checkMark = false;

    QWebEngineProfile *m_profile = nullptr;
    bool m_pageReady = false;
    std::function<qint64(const QString &)> m_freeSpace;
};
