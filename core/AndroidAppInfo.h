#pragma once

#include <QObject>
#include <QString>

// One app installed on the Android side.
class AndroidAppInfo final : public QObject
{
    Q_OBJECT
public:
    explicit AndroidAppInfo(QObject *parent = nullptr) : QObject(parent) {}

    QString getPackageName() const { return packageName; }
    void setPackageName(const QString &v) { packageName = v; }

private:
    QString packageName;
};
