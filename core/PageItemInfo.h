/*
 * Holds a page's index, name and two pictures as plain values behind getters and setters. No
 * setter checks its value or emits a signal, so code that changes a page has to refresh its
 * viewers itself.
 */
#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>

// One desktop page as the page manager shows it.
class PageItemInfo final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageItemInfo)
public:
    explicit PageItemInfo(QObject *parent = nullptr);

    int getIndex() const { return index; }
    void setIndex(int v) { index = v; }
    QString getPageName() const { return pageName; }
    void setPageName(const QString &v) { pageName = v; }
    QPixmap getPagePixmap() const { return pagePixmap; }
    void setPagePixmap(const QPixmap &v) { pagePixmap = v; }
    QPixmap getBackgroundPixmap() const { return backgroundPixmap; }
    void setBackgroundPixmap(const QPixmap &v) { backgroundPixmap = v; }

private:
    int index = 0;
    QString pageName;
    QPixmap pagePixmap;
    QPixmap backgroundPixmap;
};
