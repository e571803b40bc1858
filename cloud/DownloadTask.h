#pragma once

#include "cloud/CurlTransfer.h"
#include "cloud/DownloadState.h"


#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>

class DownloadTaskInfo;

// One file over HTTP(S) in a worker thread of its own, into "<final path>.tmp", resumed from the
// bytes already there. The task id is the URL.
class DownloadTask final : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloadTask)
public:
    static constexpr int kProgressIntervalMs = 500;

    explicit DownloadTask(QObject *parent = nullptr);
    ~DownloadTask() override;

    void setUrl(const QString &url);
    void setFileSize(qint64 size) { m_fileSize = size; }
    void setProcessSize(qint64 size) { m_processSize = size; }
    void setFileName(const QString &name);
    void setSaveDir(const QString &dir);
    void setFileId(const QString &id) { m_fileId = id; }
    void setSyncTask(bool on) { m_syncTask = on; }
    void setReceiver(QObject *receiver);

    QString taskId() const { return m_taskId; }
    DownloadState state() const { return DownloadState(m_state.load()); }
    qint64 fileSize() const { return m_fileSize; }
    qint64 processSize() const { return m_processSize.load(); }
    QString fileId() const { return m_fileId; }
    bool isSyncTask() const { return m_syncTask; }
    QString saveDir() const { return m_saveDir; }

    // The local name: the explicit one, else the URL's, made unique against the target folder.
    // Either passes through safeName(); it is worked out once and then kept.
    QString fileName();
    // Target folder + "/" + fileName(); after a run that had to store the file under
    // "<ms>_name" it names that file.
    QString fullPath();
    QString speedText() const;
    QString stateText() const { return stateWord(m_state.load()); }

    bool startTask();
    bool stopTask();
    bool cancelTask();
    bool setWaiting();

Q_SIGNALS:
    void signalStateChange(QString url, DownloadState state);
    void signalTaskChange(QString url, qlonglong downloadSize, QString status, QString speed, bool isUpdateProgress);

public Q_SLOTS:
    void onFinished();
    void onReadReady();
    void onError(CurlTransfer::Error error);
    void onThreadStarted() {}
    void onThreadFinished();

protected:
    void run() override;

private:
    QString targetFolder() const;
    void reportPair(bool progress);
    bool judgeReply();
    void endRun(DownloadState state);
    void tick();

    QPointer<QObject> m_receiver;
    QString m_taskId;
    std::atomic<int> m_state{Wait};
    QString m_url;
    qint64 m_fileSize = 0;
    std::atomic<qint64> m_processSize{0};
    qint64 m_lastTick = 0;
    std::atomic<qint64> m_speed{0};
    qint64 m_bytesSinceTick = 0;
    QString m_fileName;
    QString m_saveDir;
    QString m_tmpPath;
    QString m_fileId;
    QString m_fullPath;
    bool m_syncTask = false;
    DownloadTaskInfo *m_info = nullptr;
    DownloadTaskInfo *m_ended = nullptr; // the run state of a run that has ended, freed after the loop

    QString m_resolvedName;      // fileName() once worked out
    QString m_runPath;           // the target of the current run, set before it starts
    QString m_runName;
    QString m_finalPath;         // written by the worker when the file is in place
    bool m_stored = false;       // m_fullPath names the finished file
    bool m_restartPending = false; // started again while the previous run was still ending
};
