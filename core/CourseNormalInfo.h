/*
 * Holds one course together with the details of its courseware file and the classes it belongs to.
 * The constructor sets the whole record, and each setter later replaces one value without a check
 * or a signal. The file fields are independent of each other: a new fileUrl changes neither
 * localFilePath nor fileSize. Copying is disabled, so records are shared by pointer.
 */
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

// One regular course of a day with its courseware; classNames and classIds run in the same order.
class CourseNormalInfo final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CourseNormalInfo)
public:
    // parent may be nullptr, but then no QObject deletes the record for the caller.
    CourseNormalInfo(QObject *parent, const QString &id, const QString &courseName, const QDateTime &startTime,
                     const QString &fileId, const QString &fileUrl, const QString &fileName,
                     const QString &localFilePath, qint64 fileSize, int autoOnTime, const QDateTime &autoOpenTime,
                     const QStringList &classNames, const QStringList &classIds);

    QString getId() const { return id; }
    void setId(const QString &v) { id = v; }
    QString getCourseName() const { return courseName; }
    void setCourseName(const QString &v) { courseName = v; }
    QDateTime getStartTime() const { return startTime; }
    void setStartTime(const QDateTime &v) { startTime = v; }
    QString getFileId() const { return fileId; }
    void setFileId(const QString &v) { fileId = v; }
    QString getFileUrl() const { return fileUrl; }
    void setFileUrl(const QString &v) { fileUrl = v; }
    QString getFileName() const { return fileName; }
    void setFileName(const QString &v) { fileName = v; }
    QString getLocalFilePath() const { return localFilePath; }
    void setLocalFilePath(const QString &v) { localFilePath = v; }
    qint64 getFileSize() const { return fileSize; }
    // qint64 rather than int, so sizes above 2147483647 are kept whole.
    void setFileSize(qint64 v) { fileSize = v; }
    int getAutoOnTime() const { return autoOnTime; }
    void setAutoOnTime(int v) { autoOnTime = v; }
    QDateTime getAutoOpenTime() const { return autoOpenTime; }
    void setAutoOpenTime(const QDateTime &v) { autoOpenTime = v; }
    QStringList getClassNames() const { return classNames; }
    // Replaces the names only. Call setClassIds with it, or index i of one list no longer belongs
    // to index i of the other.
    void setClassNames(const QStringList &v) { classNames = v; }
    QStringList getClassIds() const { return classIds; }
    void setClassIds(const QStringList &v) { classIds = v; }

private:
    QString id;
    QString courseName;
    QDateTime startTime;
    QString fileId;
    QString fileUrl;
    QString fileName;
    QString localFilePath;
    qint64 fileSize = 0;
    int autoOnTime = 0;
    QDateTime autoOpenTime;
    QStringList classNames;
    QStringList classIds;
};
