/*
 * Offers a fixed list of texts, each shown by an ItemOpenFileTime inside a QListWidget row. A
 * click goes from the entry to onSelectOpenFileTimeItem(), which updates the marks and then emits
 * signalSelectOpenFileTime with text and index. The index is the position in texts, the list row
 * and the entry's own index at once, so the three orders must stay the same. The popup does not
 * close itself on a choice.
 */
#include "schedule/PopupSelectOpenFileTime.h"

#include "schedule/CalendarScaling.h"
#include "schedule/CourseStyles.h"
#include "schedule/ItemOpenFileTime.h"

#include <QGroupBox>
#include <QListWidget>
#include <QResizeEvent>
#include <QScroller>

PopupSelectOpenFileTime::PopupSelectOpenFileTime(QWidget *parent) : QWidget(parent)
{
    setupUi();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    // Lets what lies behind the popup show where its own groups paint nothing.
    setAttribute(Qt::WA_TranslucentBackground);
    texts = QStringList{QStringLiteral("上课时"), QStringLiteral("3分钟"), QStringLiteral("5分钟"),
                        QStringLiteral("10分钟")};
    listViewOpenTime->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listViewOpenTime->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listViewOpenTime->setSelectionMode(QAbstractItemView::NoSelection);
    listViewOpenTime->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Both scroll bars are hidden, so the list is made to scroll by dragging with the left button.
    QScroller::grabGesture(listViewOpenTime, QScroller::LeftMouseButtonGesture);
    childWidgets = {gbBackground, gbPage, listViewOpenTime};
    // Stored in the order of childWidgets and at design size, since resizeEvent() passes both
    // lists together for scaling.
    for (QWidget *w : childWidgets)
        childRects << w->geometry();
    for (int i = 0; i < texts.size(); ++i) {
        auto *item = new QListWidgetItem(listViewOpenTime);
        item->setFlags(Qt::ItemIsEnabled);
        item->setSizeHint(ItemOpenFileTime::DesignSize);
        auto *entry = new ItemOpenFileTime(listViewOpenTime, texts.at(i), i);
        // The first entry starts marked, so markedIndex() gives 0 before any click.
        entry->setSelected(i == 0);
        connect(entry, &ItemOpenFileTime::signalSelectOpenTime, this,
                &PopupSelectOpenFileTime::onSelectOpenFileTimeItem);
        listViewOpenTime->setItemWidget(item, entry);
    }
    restyle();
}

void PopupSelectOpenFileTime::setupUi()
{
    setObjectName(QStringLiteral("PopupSelectOpenFileTime"));
    resize(DesignSize);
    gbBackground = new QGroupBox(this);
    gbBackground->setObjectName(QStringLiteral("gbBackground"));
    gbBackground->setGeometry(0, 0, 311, 234);
    gbPage = new QGroupBox(gbBackground);
    gbPage->setObjectName(QStringLiteral("gbPage"));
    // Leaves a margin of 10 on each side: 10 + 291 + 10 is 311 and 10 + 214 + 10 is 234.
    gbPage->setGeometry(10, 10, 291, 214);
    listViewOpenTime = new QListWidget(gbPage);
    listViewOpenTime->setObjectName(QStringLiteral("listViewOpenTime"));
    // Four entries of 53 need 212, which is 5 more than the list's height at design size, so it
    // can scroll slightly.
    listViewOpenTime->setGeometry(0, 7, 291, 207);
    listViewOpenTime->setFrameShape(QFrame::NoFrame);
    listViewOpenTime->setFocusPolicy(Qt::NoFocus);
}

// Read from the list rows each time, in row order; a row without an ItemOpenFileTime is skipped.
QList<ItemOpenFileTime *> PopupSelectOpenFileTime::entries() const
{
    QList<ItemOpenFileTime *> out;
    for (int row = 0; row < listViewOpenTime->count(); ++row)
        if (auto *e = qobject_cast<ItemOpenFileTime *>(listViewOpenTime->itemWidget(listViewOpenTime->item(row))))
            out << e;
    return out;
}

int PopupSelectOpenFileTime::markedIndex() const
{
    for (ItemOpenFileTime *e : entries())
        if (e->isSelected())
            return e->index();
    // Reached only when no entry is marked.
    return -1;
}

void PopupSelectOpenFileTime::onSelectOpenFileTimeItem(int index)
{
    // Marking emits nothing, so this cannot call itself again. The signal goes out last, when
    // markedIndex() already gives the new choice. Choosing the marked entry again still reports
    // it.
    const QList<ItemOpenFileTime *> all = entries();
    if (index < 0 || index >= all.size() || index >= texts.size())
        return;
    for (int i = all.size() - 1; i >= 0; --i)
        all.at(i)->setSelected(i == index);
    emit signalSelectOpenFileTime(texts.at(index), index);
}

void PopupSelectOpenFileTime::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    CalendarScaling::apply(event->size(), DesignSize, childWidgets, childRects, xScale, yScale);
    // Set again on each resize because it takes the current horizontal factor.
    CourseStyles::setCardShadow(gbPage, xScale);
    restyle();
}

void PopupSelectOpenFileTime::restyle()
{
    gbBackground->setStyleSheet(QStringLiteral("QGroupBox#gbBackground{background:transparent;border:none;}"));
    gbPage->setStyleSheet(QStringLiteral("QGroupBox#gbPage{background:#FFFFFF;border:none;border-radius:%1px;}")
                              .arg(CalendarScaling::pixels(10, yScale)));
    // The entries' width follows the vertical factor and their height the horizontal one.
    const QSize entry(CalendarScaling::pixels(ItemOpenFileTime::DesignSize.width(), yScale),
                      CalendarScaling::pixels(ItemOpenFileTime::DesignSize.height(), xScale));
    listViewOpenTime->setStyleSheet(QStringLiteral("QListWidget{background:transparent;border:none;outline:none;}"
                                                   "QListWidget::item{width:%1px;height:%2px;outline:none;}"
                                                   "QListWidget::item:focus{background:transparent;}"
                                                   "QListWidget::item:hover{background:transparent;}"
                                                   "QListWidget::item:selected{background:transparent;}")
                                        .arg(entry.width())
                                        .arg(entry.height()));
    // The hints set at creation hold the unscaled design size, so they are replaced whenever the
    // scale may have changed.
    for (int row = 0; row < listViewOpenTime->count(); ++row)
        listViewOpenTime->item(row)->setSizeHint(entry);
}
