#pragma once

#include <QObject>
#include <QString>

// One entry of the recommended-apps tile; index is its row in the built-in table.
class RecommendAppInfo final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecommendAppInfo)
public:
    explicit RecommendAppInfo(QObject *parent = nullptr);

    QString getIcon() const { return icon; }
    void setIcon(const QString &v) { icon = v; }
    QString getName() const { return name; }
    void setName(const QString &v) { name = v; }
    int getIndex() const { return index; }
    void setIndex(int v) { index = v; }

private:
    QString icon;
    QString name;
    int index = 0;
};
