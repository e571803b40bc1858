/*
 * Holds the state of one transfer as plain values that are set and read one at a time. The setters
 * assign without checking, deriving another field or emitting a signal, so whoever changes a task
 * must keep its fields in step and tell the views itself. Being a QObject, a task cannot be
 * copied; it is handed around by pointer and deleted with its parent if it has one.
 */
#pragma once

#include <QObject>
#include <QString>

// One cloud-disk transfer kept across restarts (type 1 upload, 2 download).
class TaskInfo final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskInfo)
public:
    explicit TaskInfo(QObject *parent = nullptr);

    QString getUid() const { return uid; }
    void setUid(const QString &v) { uid = v; }
    int getType() const { return type; }
    void setType(int v) { type = v; }
    QString getTaskId() const { return taskId; }
    void setTaskId(const QString &v) { taskId = v; }
    QString getFileName() const { return fileName; }
    void setFileName(const QString &v) { fileName = v; }
    QString getFileUrl() const { return fileUrl; }
    void setFileUrl(const QString &v) { fileUrl = v; }
    qint64 getFileSize() const { return fileSize; }
    void setFileSize(qint64 v) { fileSize = v; }
    qint64 getProcessSize() const { return processSize; }
    void setProcessSize(qint64 v) { processSize = v; }
    // Widened from the int it is stored as, so a caller gets the same 64-bit type as from the size
    // getters.
    qint64 getPercent() const { return qint64(percent); }
    void setPercent(int v) { percent = v; }
    QString getSpeed() const { return speed; }
    void setSpeed(const QString &v) { speed = v; }
    QString getStatus() const { return status; }
    void setStatus(const QString &v) { status = v; }
    qint64 getCurrentPartCount() const { return currentPartCount; }
    void setCurrentPartCount(qint64 v) { currentPartCount = v; }
    QString getFolderId() const { return folderId; }
    void setFolderId(const QString &v) { folderId = v; }
    qint64 getCurrentChunkSize() const { return currentChunkSize; }
    void setCurrentChunkSize(qint64 v) { currentChunkSize = v; }
    int getLoginFlag() const { return loginFlag; }
    void setLoginFlag(int v) { loginFlag = v; }
    QString getFilePath() const { return filePath; }
    void setFilePath(const QString &v) { filePath = v; }
    QString getUpdateTime() const { return updateTime; }
    void setUpdateTime(const QString &v) { updateTime = v; }
    QString getUploadId() const { return uploadId; }
    void setUploadId(const QString &v) { uploadId = v; }

private:
    QString uid;
    int type = 0;
    QString taskId;
    QString fileName;
    QString fileUrl;
    qint64 fileSize = 0;
    qint64 processSize = 0;
    // Not worked out from the sizes: with fileSize 200 and processSize set to 50 it stays 0 until
    // setPercent(25) is called.
    int percent = 0;
    QString speed;
    QString status;
    // Starts at 1, unlike the other numbers, so a new task already reads as being at 1 before any
    // setter has run.
    qint64 currentPartCount = 1;
    QString folderId;
    qint64 currentChunkSize = 0;
    int loginFlag = 0;
    QString filePath;
    QString updateTime;
    QString uploadId;
};
