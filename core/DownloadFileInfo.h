/*
 * Carries the name, location and size of one listed file as plain values. Setters store their
 * input unchecked and emit no signal, so a view must learn of changes some other way.
 */
#pragma once

#include <QObject>
#include <QString>

// One file of a cloud-disk folder listing.
class DownloadFileInfo final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloadFileInfo)
public:
    explicit DownloadFileInfo(QObject *parent = nullptr);

    QString getFileName() const { return fileName; }
    void setFileName(const QString &v) { fileName = v; }
    QString getAccLocation() const { return accLocation; }
    void setAccLocation(const QString &v) { accLocation = v; }
    qint64 getTotalSize() const { return totalSize; }
    void setTotalSize(qint64 v) { totalSize = v; }

private:
    QString fileName;
    QString accLocation;
    qint64 totalSize = 0;
};
