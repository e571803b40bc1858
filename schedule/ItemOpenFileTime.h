/*
 * Declares a list entry that knows its text, its index and whether it is marked, but nothing of
 * its neighbours. Keeping one entry marked at a time is left to the owner.
 */
#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

class QPushButton;

// One choice of the courseware open-time list.
class ItemOpenFileTime final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemOpenFileTime)
public:
    // The basis for scaling the button, and also the first size hint of the rows in
    // PopupSelectOpenFileTime.
    static constexpr QSize DesignSize{291, 53};

    ItemOpenFileTime(QWidget *parent, QString text, int index);

    // Marks or unmarks the entry; no signal.
    void setSelected(bool on);
    bool isSelected() const { return selected; }
    QString text() const { return m_text; }
    int index() const { return m_index; }

Q_SIGNALS:
    void signalSelectOpenTime(int index);

public Q_SLOTS:
    void on_btnSelectOpenTime_clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle();

    QPushButton *btnSelectOpenTime = nullptr;
    QList<QWidget *> childWidgets;
    QList<QRect> childRects;
    float xScale = 1.0f;
    float yScale = 1.0f;
    bool selected = false;
    QString m_text;
    int m_index = 0;
};
