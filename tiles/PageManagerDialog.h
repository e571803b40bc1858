#pragma once

#include <QDialog>
#include <QList>
#include <QRect>

class PageItemInfo;
class PageListWidget;
class PageManagerItemView;
class QGroupBox;
class QListWidgetItem;
class QScrollBar;

// The popup of the pages button: one row per desktop page. It changes no page itself; every
// request goes to the desktop by a signal, and the desktop sends the list again after a change.
class PageManagerDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageManagerDialog)

public:
    explicit PageManagerDialog(QWidget *parent = nullptr);

    void showPanel(int x, int y, float xScale, float yScale);
    void setPageList(const QList<PageItemInfo *> &pages);
    PageListWidget *list() const { return pageList; }
    PageManagerItemView *row(int index) const;
    QString scrollBarStyle() const;

Q_SIGNALS:
    void signalOnItemClick(int position);
    void signalOnItemDelete(int position);
    void signalPageDialogClose();
    void signalChangePage(int row1, int row2);
    void signalOnItemEditName(int position, const QString &name);

public Q_SLOTS:
    void on_pageList_itemClicked(QListWidgetItem *item);
    void onItemDelete(int position);
    void changeItem(int row1, int row2);
    void onItemEditName(int position, const QString &name);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QGroupBox *groupBox = nullptr;
    PageListWidget *pageList = nullptr;
    QList<QWidget *> scaledWidgets;
    QList<QRect> designRects;
    float xScale = 1.0f;
    float yScale = 1.0f;
    QScrollBar *pageScrollBar = nullptr;
};
