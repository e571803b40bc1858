/*
 * Carries one desktop item as plain values, for example between the DataBase calls that store and
 * load it and their callers. Setters keep what they are given without checking it and emit no
 * signal, so neither the stored row nor a view follows a change by itself.
 */
#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>

// One icon or tile of a desktop page; positions and sizes are in design pixels.
class DesktopItemInfo final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopItemInfo)
public:
    explicit DesktopItemInfo(QObject *parent = nullptr);

    QString getName() const { return name; }
    void setName(const QString &v) { name = v; }
    QPixmap getIcon() const { return icon; }
    void setIcon(const QPixmap &v) { icon = v; }
    QString getPath() const { return path; }
    void setPath(const QString &v) { path = v; }
    QString getUrl() const { return url; }
    void setUrl(const QString &v) { url = v; }
    QString getFileId() const { return fileId; }
    void setFileId(const QString &v) { fileId = v; }
    int getType() const { return type; }
    void setType(int v) { type = v; }
    int getX() const { return x; }
    void setX(int v) { x = v; }
    int getY() const { return y; }
    void setY(int v) { y = v; }
    int getWidth() const { return width; }
    void setWidth(int v) { width = v; }
    int getHeight() const { return height; }
    void setHeight(int v) { height = v; }
    int getPage() const { return page; }
    void setPage(int v) { page = v; }
    qint64 getId() const { return id; }
    void setId(qint64 v) { id = v; }

private:
    QString name;
    QPixmap icon;
    QString path;
    QString url;
    QString fileId;
    int type = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int page = 0;
    // Stays 0 until set. DataBase finds the row to update or delete by such an id, so it must be
    // filled in before those calls.
    qint64 id = 0;
};
