/*
 * Shows one centred text in a cell that scales with its size. The constructor records the label's
 * rectangle at the design size, and each resize scales from that record rather than from the last
 * size, so rounding does not add up. restyle() then sets the font from the vertical factor.
 */
#include "schedule/ItemWeek.h"

#include "schedule/CalendarScaling.h"

#include <QLabel>
#include <QResizeEvent>

ItemWeek::ItemWeek(QWidget *parent, QSize size, int fontPx, QString color)
    : QWidget(parent), designWidth(size.width()), designHeight(size.height()), fontPx(fontPx), color(std::move(color))
{
    setObjectName(QStringLiteral("ItemWeek"));
    setWindowTitle(QStringLiteral("Form"));
    setStyleSheet(QStringLiteral("background:#00000000;"));
    tvWeek = new QLabel(this);
    tvWeek->setObjectName(QStringLiteral("tvWeek"));
    tvWeek->setAlignment(Qt::AlignCenter);
    // Plain text keeps characters such as < from being read as markup.
    tvWeek->setTextFormat(Qt::PlainText);
    // The label fills the cell at its design size.
    tvWeek->setGeometry(0, 0, designWidth, designHeight);
    childWidgets << tvWeek;
    childRects << tvWeek->geometry();
    resize(designWidth, designHeight);
    restyle();
}

void ItemWeek::setText(const QString &text)
{
    tvWeek->setText(text);
}

QString ItemWeek::text() const
{
    return tvWeek->text();
}

void ItemWeek::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    CalendarScaling::apply(event->size(), QSize(designWidth, designHeight), childWidgets, childRects, xScale, yScale);
    restyle();
}

void ItemWeek::restyle()
{
    tvWeek->setStyleSheet(QStringLiteral("font-size:%1px;color:%2;background:#00000000;border:none;border-radius:0px;")
                              .arg(CalendarScaling::pixels(fontPx, yScale))
                              .arg(color));
}
