/*
 * Draws a three-row wheel of names and steps through it by drag or mouse wheel. The input handlers
 * turn movement into a pixel offset, and settle converts whole rows of it into steps of current,
 * repaints and reports a changed entry. A positive offset moves the rows down, towards earlier
 * entries. Each handler saves current beforehand, so settle can tell whether it changed.
 */
#include "tiles/CitySelectWidget.h"

#include <QApplication>
#include <QFontMetrics>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

CitySelectWidget::CitySelectWidget(QWidget *parent) : QWidget(parent) {}

// Goes back to the first entry without a signal; the owner has to read currentName() itself.
void CitySelectWidget::setData(const QJsonArray &list)
{
    entries = list;
    first = 0;
    count = list.size();
    current = 0;
    update();
}

void CitySelectWidget::setCurrentIndex(int index)
{
    // With no entries the range first to count - 1 would be empty and qBound would have no valid
    // bounds.
    if (count <= first)
        return;
    current = qBound(first, index, count - 1);
    update();
}

void CitySelectWidget::setCurrentName(const QString &text)
{
    for (int i = first; i < count; ++i) {
        const QString name = entries.at(i).toObject().value(QLatin1String("name")).toString();
        if (!name.isEmpty() && text.contains(name)) {
            setCurrentIndex(i);
            return;
        }
    }
}

void CitySelectWidget::setColor(const QColor &colour, int role)
{
    switch (role) {
    case 1:
        backgroundColour = colour;
        break;
    case 2:
        lineColour = colour;
        break;
    case 3:
        centreTextColour = colour;
        break;
    case 4:
        otherTextColour = colour;
        break;
    default:
        return;
    }
    update();
}

void CitySelectWidget::setScale(float horizontal, float vertical)
{
    xScale = horizontal;
    yScale = vertical;
    update();
}

QString CitySelectWidget::currentName() const
{
    if (current < first || current >= count)
        return QString();
    return entries.at(current).toObject().value(QLatin1String("name")).toString();
}

// With rows of 95 pixels, an offset of 190 at entry 3 takes two steps and ends at entry 1 with
// offset 0. pressY moves along with each step, so that a drag in progress goes on measuring from
// the new row.
void CitySelectWidget::settle(int before)
{
    const int r = rowHeight();
    if (r > 0) {
        while (offset >= r && current > first) {
            offset -= r;
            pressY += r;
            --current;
        }
        while (offset <= -r && current < count - 1) {
            offset += r;
            pressY -= r;
            ++current;
        }
    }
    // Rows beyond either end have nothing to step to.
    if (r <= 0 || offset >= r || offset <= -r)
        offset = 0;
    update();
    if (current != before && count > first)
        Q_EMIT signalCityValueChange(currentName(), objectName());
}

void CitySelectWidget::mousePressEvent(QMouseEvent *event)
{
    pressY = event->pos().y();
    update();
}

void CitySelectWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::NoButton || count <= first)
        return;
    const int r = rowHeight();
    const int before = current;
    // At most one row per event: with rows of 95, a jump of 250 steps once, pressY moves by 95,
    // and the next event still finds the remaining 155.
    int shift = qBound(-r, event->pos().y() - pressY, r);
    // Nothing comes down past the first entry, nor up past the last.
    if (current == first && shift > 0)
        shift = 0;
    if (current == count - 1 && shift < 0)
        shift = 0;
    offset = shift;
    settle(before);
}

void CitySelectWidget::mouseReleaseEvent(QMouseEvent *)
{
    const int r = rowHeight();
    // Half a row decides: at height 285 that is 47, so an offset of 46 springs back and one of 47
    // completes the step.
    const int half = height() / (2 * visibleRows);
    const int before = current;
    if (qAbs(offset) < half)
        offset = 0;
    else
        offset = offset > 0 ? r : -r;
    settle(before);
}

void CitySelectWidget::wheelEvent(QWheelEvent *event)
{
    event->accept();
    // A wheel notch is 120 units; smaller deltas give 0 steps and are dropped, not added up. The
    // event is accepted before this, so it does not reach the parent either way.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0 || count <= first)
        return;
    const int before = current;
    const int shift = rowHeight() * steps;
    if (shift > 0 && current == first)
        return;
    offset = shift;
    settle(before);
}

void CitySelectWidget::paintEvent(QPaintEvent *)
{
    if (count == first)
        return;
    const int h = height();
    const int w = width();
    const int r = h / visibleRows;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColour.isValid() ? backgroundColour : QColor(Qt::white));
    painter.drawRect(rect());

    QPen line(lineColour.isValid() ? lineColour : QColor(Qt::lightGray));
    // A scale below 1 gives width 0, which Qt draws as a line one pixel wide.
    line.setWidth(int(xScale));
    line.setCapStyle(Qt::RoundCap);
    painter.setPen(line);
    painter.drawLine(0, h / 3, w, h / 3);
    painter.drawLine(0, 2 * h / 3, w, 2 * h / 3);

    int size = int(36 * yScale);
    drawRow(&painter, current, offset, size);
    for (int i = 1; i <= visibleRows / 2; ++i) {
        size -= 2;
        if (current - i * step >= first)
            drawRow(&painter, current - i * step, offset - i * r, size);
        if (current + i * step <= count)
            drawRow(&painter, current + i * step, offset + i * r, size);
    }
}

void CitySelectWidget::drawRow(QPainter *painter, int index, int shift, int pixelSize)
{
    // The loop in paintEvent lets index reach count, one past the last entry; that row stays
    // blank.
    if (index == count)
        return;
    QFont font = QApplication::font();
    font.setPixelSize(qMax(1, pixelSize));
    painter->setFont(font);
    // Only a row resting exactly on the centre gets the centre colour; while a drag is under way
    // the middle row takes the other one.
    const QColor colour = shift == 0 ? centreTextColour : otherTextColour;
    painter->setPen(colour.isValid() ? colour : QColor(Qt::black));
    painter->setBrush(Qt::NoBrush);
    const int h = QFontMetrics(font).height();
    const QRect row(0, height() / 2 + shift - h / 2, width(), h);
    painter->drawText(row, Qt::AlignCenter, entries.at(index).toObject().value(QLatin1String("name")).toString());
}
