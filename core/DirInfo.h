/*
 * Holds one listing entry as plain values, with a second set of values to sort by. Setters neither
 * check their input nor emit a signal. Since a QObject cannot be copied, an entry is duplicated
 * through the constructor that takes another entry, and the duplicate gets a parent of its own.
 */
#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>

// One file or folder of the Android storage. "dir" in type marks a folder.
class DirInfo final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DirInfo)
public:
    DirInfo(QObject *parent, const QString &name, const QString &type, qint64 size, qint64 time, const QString &path,
            const QString &icon);
    // A copy of other's entry without its sort keys; a null other gives an empty entry.
    DirInfo(QObject *parent, const DirInfo *other);

    QString getName() const { return name; }
    void setName(const QString &v) { name = v; }
    QString getType() const { return type; }
    void setType(const QString &v) { type = v; }
    qint64 getSize() const { return size; }
    void setSize(qint64 v) { size = v; }
    qint64 getTime() const { return time; }
    void setTime(qint64 v) { time = v; }
    QString getPath() const { return path; }
    void setPath(const QString &v) { path = v; }
    QString getIcon() const { return icon; }
    void setIcon(const QString &v) { icon = v; }
    QPixmap getPixmap() const { return pixmap; }
    void setPixmap(const QPixmap &v) { pixmap = v; }
    QString getSortName() const { return sortName; }
    void setSortName(const QString &v) { sortName = v; }
    qint64 getSortSize() const { return sortSize; }
    void setSortSize(qint64 v) { sortSize = v; }
    qint64 getSortTime() const { return sortTime; }
    void setSortTime(qint64 v) { sortTime = v; }

private:
    QString name;
    QString type;
    qint64 size = 0;
    qint64 time = 0;
    QString path;
    QString icon;
    // No constructor argument sets it: it stays null until setPixmap() or a copy from another
    // entry, and setIcon() leaves it alone.
    QPixmap pixmap;
    // The sort keys are not derived from name, size and time; whoever sorts by them must set them
    // first.
    QString sortName;
    qint64 sortSize = 0;
    qint64 sortTime = 0;
};
