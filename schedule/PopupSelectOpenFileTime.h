#pragma once

#include <QList>
#include <QRect>
#include <QStringList>
#include <QWidget>

class ItemOpenFileTime;
class QGroupBox;
class QListWidget;

// How long before its start a course's courseware opens: "at the start", 3, 5 or 10 minutes.
// A child of the regular-course dialog, shown under its choice button; exactly one entry is marked.
class PopupSelectOpenFileTime final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PopupSelectOpenFileTime)
public:
    static constexpr QSize DesignSize{311, 234};

    explicit PopupSelectOpenFileTime(QWidget *parent = nullptr);

    QStringList choiceTexts() const { return texts; }
    QList<ItemOpenFileTime *> entries() const;
    // The marked entry's index.
    int markedIndex() const;

Q_SIGNALS:
    void signalSelectOpenFileTime(QString data, int index);

public Q_SLOTS:
    // Marks the entry at index and reports it; an index outside the list is ignored.
    void onSelectOpenFileTimeItem(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();
    void restyle();

    QGroupBox *gbBackground = nullptr;
    QGroupBox *gbPage = nullptr;
    QListWidget *listViewOpenTime = nullptr;
    QList<QWidget *> childWidgets;
    QList<QRect> childRects;
    float xScale = 1.0f;
    float yScale = 1.0f;
    QStringList texts;
};
