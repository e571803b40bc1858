/*
 * Carries the result of an update check as plain values, stored unchecked and without a change
 * signal, so it should be filled before it is shown to readers.
 */
#pragma once

#include <QObject>
#include <QString>

// The answer of the update check.
class UpdateInfo final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateInfo)
public:
    explicit UpdateInfo(QObject *parent = nullptr);

    QString getVersion() const { return version; }
    void setVersion(const QString &v) { version = v; }
    QString getDescription() const { return description; }
    void setDescription(const QString &v) { description = v; }
    QString getUrl() const { return url; }
    void setUrl(const QString &v) { url = v; }
    int getForceUpdate() const { return forceUpdate; }
    void setForceUpdate(int v) { forceUpdate = v; }
    qint64 getSize() const { return size; }
    void setSize(qint64 v) { size = v; }

private:
    QString version;
    QString description;
    QString url;
    // An int rather than a bool: the number set comes back unchanged, and 0 stands until then.
    int forceUpdate = 0;
    qint64 size = 0;
};
