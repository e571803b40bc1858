/*
 * Draws one selectable line of text as a flat button and reports clicks by index. A click only
 * emits signalSelectOpenTime; the look changes when the owner calls setSelected(), so the owner
 * decides which entry is marked. Both setSelected() and a resize end in restyle(), which rebuilds
 * the whole style sheet from the flag and the two scale factors.
 */
#include "schedule/ItemOpenFileTime.h"

#include "schedule/CalendarScaling.h"

#include <QPushButton>
#include <QResizeEvent>

ItemOpenFileTime::ItemOpenFileTime(QWidget *parent, QString text, int index)
    : QWidget(parent), m_text(std::move(text)), m_index(index)
{
    setObjectName(QStringLiteral("ItemOpenFileTime"));
    resize(DesignSize);
    btnSelectOpenTime = new QPushButton(m_text, this);
    btnSelectOpenTime->setObjectName(QStringLiteral("btnSelectOpenTime"));
    btnSelectOpenTime->setGeometry(10, 5, 270, 44);
    btnSelectOpenTime->setCursor(Qt::PointingHandCursor);
    connect(btnSelectOpenTime, &QPushButton::clicked, this, &ItemOpenFileTime::on_btnSelectOpenTime_clicked);
    // The two lists are paired by position, and the rectangle is taken at design size, before
    // anything is scaled.
    childWidgets << btnSelectOpenTime;
    childRects << btnSelectOpenTime->geometry();
    // A hidden widget may get its first resize event only when shown, so the style is set here
    // too, with both factors still 1.0.
    restyle();
}

void ItemOpenFileTime::setSelected(bool on)
{
    selected = on;
    restyle();
}

void ItemOpenFileTime::on_btnSelectOpenTime_clicked()
{
    emit signalSelectOpenTime(m_index);
}

void ItemOpenFileTime::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    CalendarScaling::apply(event->size(), DesignSize, childWidgets, childRects, xScale, yScale);
    restyle();
}

void ItemOpenFileTime::restyle()
{
    btnSelectOpenTime->setStyleSheet(QStringLiteral("QPushButton{font-size:%1px;border:none;border-radius:%2px;"
                                                    "padding-left:%3px;text-align:left;color:%4;background:%5;}")
                                         .arg(CalendarScaling::pixels(28, yScale))
                                         .arg(CalendarScaling::pixels(10, xScale))
                                         .arg(CalendarScaling::pixels(14, xScale))
                                         .arg(selected ? QStringLiteral("#FFFFFF") : QStringLiteral("#666666"))
                                         .arg(selected ? QStringLiteral("#DE6F6F") : QStringLiteral("transparent")));
}
