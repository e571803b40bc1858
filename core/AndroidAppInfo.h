/*
 * Holds an app's name, package name and icon behind plain getters and setters; it declares no
 * change signal, so nothing is announced when a setter runs.
 */
#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>

// One app installed on the board's Android side.
class AndroidAppInfo final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AndroidAppInfo)
public:
    // With every argument defaulted, an empty record can be made first and filled later.
    explicit AndroidAppInfo(const QString &appName = QString(), const QString &packageName = QString(),
                            const QPixmap &icon = QPixmap());

    QString getAppName() const { return appName; }
    void setAppName(const QString &v) { appName = v; }
    QString getPackageName() const { return packageName; }
    void setPackageName(const QString &v) { packageName = v; }
    QPixmap getIcon() const { return icon; }
    void setIcon(const QPixmap &v) { icon = v; }

private:
    QString appName;
    QString packageName;
    QPixmap icon;
};
