#pragma once

#include "cloud/DownloadState.h"
#include "cloud/CurlTransfer.h"

#include <QNetworkReply>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>

class QNetworkAccessManager;
class UploadTaskInfo;

// One local file into a cloud folder in parts of 2048000 bytes: upload id, one part per thread
// run, then the merge. The task id is the file path followed by the folder id.
class UploaderTask final : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UploaderTask)
public:
    static constexpr const char *kInitPath = "/basic/oss/init/uploadId/oss";
    static constexpr const char *kPartPath = "/basic/oss/continue/upload/oss";
    static constexpr const char *kMergePath = "/basic/oss/merge/oss";
    static constexpr const char *kCleanupPath = "/basic/uploader/del/chunks";
    static constexpr const char *kPartFileName = "image.png";
    static constexpr int kMaxAnswer = 1024 * 1024; // a part's JSON answer; anything larger is no answer

    explicit UploaderTask(QObject *parent = nullptr);
    ~UploaderTask() override;

    // The MD5 is not worked out here but in the task's own thread when it first needs it, so a
    // large file never blocks the caller.
    void setFilePath(const QString &path);
    void setFolderId(const QString &id);
    void setLoginFlag(int flag) { m_loginFlag = flag; }
    void setSyncTask(bool on) { m_syncTask = on; }
    void setProcessSize(qint64 size) { m_processSize = size; }
    void setUploadId(const QString &id) { m_uploadId = id; }
    void setReceiver(QObject *receiver);

    QString taskId() const { return m_taskId; }
    UploadState state() const { return UploadState(m_state.load()); }
    QString fileName() const { return m_fileName; }
    qint64 fileSize() const { return m_fileSize; }
    QString filePath() const { return m_filePath; }
    QString folderId() const { return m_folderId; }
    int loginFlag() const { return m_loginFlag; }
    qint64 processSize() const { return m_processSize.load(); }
    QString uploadId() const { return m_uploadId; }
    QString fileId() const { return m_fileId; }
    QString fileUrl() const { return m_fileUrl; }
    bool isSyncTask() const { return m_syncTask; }
    // Worked out on the task's thread; read from any thread.
    QString md5() const;
    QString stateText() const { return stateWord(m_state.load()); }
    QString speedText() const;

    bool startNewTask();
    bool startTask();
    bool pauseTask();
    bool cancelTask();
    bool resetToWait();

Q_SIGNALS:
    void signalStateChange(QString url, int state);
    void signalTaskChange(QString url, qlonglong UploadSize, QString status, QString speed, bool isUpdateProgress,
                          QString folderId);
    // The gateway gave this task its upload id; the queue keeps it in the task row at once.
    void signalUploadIdChange(QString taskId, QString uploadId);

public Q_SLOTS:
    void onFinished();
    void onError(QNetworkReply::NetworkError error);
    void onProgress(qlonglong bytesSent, qlonglong bytesTotal);
    void onThreadStarted() {}
    void onThreadFinished();
    void onNetworkReplyResponse(QNetworkReply *reply);

protected:
    void run() override;

private:
    enum class RunKind { Md5, Part, Cleanup };

    void captureStart();
    void initUploadId();
    void continueUpload();
    void startRun(RunKind kind);
    void reportPair(bool progress);
    bool failIfProcessing();
    void partRun();
    void cleanupRun();
    void sendMerge();
    void dropPartLink();
    QNetworkRequest multipartRequest(const char *path) const;
    void onInitReply(QNetworkReply *reply);
    void setMd5(const QString &md5);
    void onMergeReply(QNetworkReply *reply);

    QPointer<QObject> m_receiver;
    QString m_taskId;
    std::atomic<int> m_state{Wait};
    QString m_filePath;
    QString m_folderId;
    mutable QMutex m_md5Lock;
    QString m_md5; // under m_md5Lock
    QString m_fileName;
    qint64 m_fileSize = 0;
    qint64 m_partCounted = 0;
    std::atomic<qint64> m_processSize{0};
    qint64 m_lastTick = 0;
    std::atomic<qint64> m_speed{0};
    std::atomic<bool> m_nextPart{false};
    std::atomic<bool> m_cleanupMark{false};
    bool m_syncTask = false;
    int m_loginFlag = 0;
    QString m_fileId;
    QString m_fileUrl;
    QString m_uploadId;
    UploadTaskInfo *m_holder = nullptr;
    // Kept from part to part of a chain, so the next part goes out without a new handshake.
    CurlLink m_partLink;

    UploadTaskInfo *m_initHolder = nullptr; // the upload-id request, in the owner's thread
    // Set before the thread starts, read by it: the start is a hand-over the race checker cannot see.
    std::atomic<RunKind> m_runKind{RunKind::Part};
    QString m_token;     // taken when the task starts, so a sign-out never lends another token
    QString m_gateway;
    bool m_restartPending = false;
};
