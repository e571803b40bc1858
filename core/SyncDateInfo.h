/*
 * Carries one archive's name, size, location and id as unchecked plain values. The size is 64-bit,
 * so archives above 2 GiB keep their true length.
 */
#pragma once

#include <QObject>
#include <QString>

// One desktop archive found in the teacher's cloud sync folder.
class SyncDateInfo final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncDateInfo)
public:
    // Without a parent, whoever creates the object must delete it.
    explicit SyncDateInfo(QObject *parent = nullptr);

    QString getFileName() const { return fileName; }
    void setFileName(const QString &v) { fileName = v; }
    qint64 getTotalSize() const { return totalSize; }
    void setTotalSize(qint64 v) { totalSize = v; }
    QString getAccLocation() const { return accLocation; }
    void setAccLocation(const QString &v) { accLocation = v; }
    QString getFileId() const { return fileId; }
    void setFileId(const QString &v) { fileId = v; }

private:
    QString fileName;
    qint64 totalSize = 0;
    QString accLocation;
    QString fileId;
};
