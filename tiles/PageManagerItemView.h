/*
 * Declares the row widget that holds a page's name, index and pictures and shows them at whatever
 * size it is given. The setters change the stored value and refresh the display, and user actions
 * leave as signals carrying the page index.
 */
#pragma once

#include <QList>
#include <QPixmap>
#include <QRect>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// One page in the page manager: its two thumbnails, "N.name", rename and delete.
class PageManagerItemView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageManagerItemView)

public:
    // Longest name the editor holds, in QString characters.
    static constexpr int kNameMax = 10;
    explicit PageManagerItemView(QWidget *parent = nullptr);

    void setPageInfo(const QString &name, const QPixmap &page, const QPixmap &background, int index, bool deletable);
    QString getPageName() const { return pageName; }
    QPixmap getPagePixmap() const { return pagePixmap; }
    QPixmap getBackgroundPixmap() const { return backgroundPixmap; }
    int getPageIndex() const { return pageIndex; }
    // Rebuilds the caption with the current page index, which it leaves unchanged. Emits no
    // signal, so a swap of two rows is not reported as a rename.
    void setPageName(const QString &name);
    void setPagePixmap(const QPixmap &pixmap);
    void setBackgroundPixmap(const QPixmap &pixmap);

    QString caption() const;
    QPushButton *deleteButton() const { return btnDelete; }
    QPushButton *editButton() const { return btnEdit; }
    QPushButton *completeButton() const { return btnComplete; }
    QLineEdit *nameEdit() const { return lineEdit; }

Q_SIGNALS:
    // position is the stored page index, counted from 0.
    void signalOnItemDelete(int position);
    void signalEditName(int position, const QString &pageName);

public Q_SLOTS:
    void on_btnDelete_clicked();
    void on_btnEdit_clicked();
    void on_btnComplete_clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showPictures();

    QGroupBox *groupBox = nullptr;
    QGroupBox *gbGroup = nullptr;
    QLabel *iconBg = nullptr;
    QLabel *iconAbove = nullptr;
    QGroupBox *groupName = nullptr;
    QLabel *label = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnDelete = nullptr;
    QGroupBox *groupEdit = nullptr;
    QLineEdit *lineEdit = nullptr;
    QPushButton *btnComplete = nullptr;
    // Parallel lists: the design rectangle at an index belongs to the widget at that index.
    QList<QWidget *> scaledWidgets;
    QList<QRect> designRects;
    int pageIndex = 0;
    QString pageName;
    // Unscaled originals; the labels only show scaled copies of them.
    QPixmap pagePixmap;
    QPixmap backgroundPixmap;
    float xScale = 1.0f;
    float yScale = 1.0f;
};
