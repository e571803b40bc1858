/*
 * Turns drags and wheel turns into steps of a bounded integer and paints the numbers around it.
 * Input handlers move value through stepBy() and keep the part of a row not yet travelled in
 * offset; rowsToDraw() turns these two into rows for both painting and visibleNumbers(). A handler
 * compares value before and after, so one event emits at most one signal, even if it covers
 * several steps. A range of a single value turns off dragging, the wheel and drawing.
 */
#include "schedule/NumberSelectWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace
{
constexpr int kWheelNotch = 120;
constexpr int kBaseFontPx = 24;
constexpr int kFontShrinkPx = 2;
} // namespace

NumberSelectWidget::NumberSelectWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NumberSelectWidget"));
}

void NumberSelectWidget::setRange(int min, int max)
{
    minimum = min;
    maximum = max;
    // std::clamp needs its lower bound not above its upper one. The inner max ensures that:
    // setRange(5, 3) leaves the value at 5.
    value = std::clamp(value, min, std::max(min, max));
}

void NumberSelectWidget::setColor(const QColor &color, int role)
{
    switch (role) {
    case 1:
        backgroundColor = color;
        break;
    case 2:
        bandColor = color;
        break;
    case 3:
        centreTextColor = color;
        break;
    case 4:
        otherTextColor = color;
        break;
    default:
        break;
    }
}

void NumberSelectWidget::setScale(float, float y)
{
    yScale = y;
    update();
}

bool NumberSelectWidget::stepBy(int direction)
{
    // Returning false at an end is what stops the callers' loops. The max and min keep a step from
    // passing the limit.
    if (direction < 0 && value > minimum) {
        value = std::max(minimum, value - step);
        return true;
    }
    if (direction > 0 && value < maximum) {
        value = std::min(maximum, value + step);
        return true;
    }
    return false;
}

void NumberSelectWidget::clampOffsetAtEnds()
{
    // A positive offset shows smaller values coming down; there are none below the minimum.
    if (value <= minimum && offset > 0)
        offset = 0;
    if (value >= maximum && offset < 0)
        offset = 0;
}

void NumberSelectWidget::mousePressEvent(QMouseEvent *event)
{
    pressY = event->pos().y();
    update();
}

void NumberSelectWidget::mouseMoveEvent(QMouseEvent *event)
{
    const int rowH = rowHeight();
    if (maximum == minimum || rowH <= 0)
        return;
    const int before = value;
    const int y = event->pos().y();
    // Each full row the pointer travels is one step; the press point follows, so a long drag
    // keeps stepping and the wheel stays under the finger.
    while (y - pressY >= rowH && stepBy(-1))
        pressY += rowH;
    while (pressY - y >= rowH && stepBy(1))
        pressY -= rowH;
    // With rows of 50 pixels, a press at 100 and a move to 220 take two steps down; pressY becomes
    // 200 and the offset 20. At the minimum the loop stops early and the offset left over is set
    // to 0 below.
    offset = std::clamp(y - pressY, -rowH, rowH);
    clampOffsetAtEnds();
    update();
    if (value != before)
        emit signal_currentValueChange(value, objectName());
}

void NumberSelectWidget::mouseReleaseEvent(QMouseEvent *)
{
    const int before = value;
    // Half a row decides: at height 250 it is 25, so an offset of 30 steps and 20 springs back.
    // Below height 10 it is 0, and the sign tests then keep a resting wheel still.
    const int half = height() / (2 * rows);
    if (offset > 0 && offset >= half)
        stepBy(-1);
    else if (offset < 0 && offset <= -half)
        stepBy(1);
    offset = 0;
    update();
    if (value != before)
        emit signal_currentValueChange(value, objectName());
}

void NumberSelectWidget::wheelEvent(QWheelEvent *event)
{
    // Integer division drops partial notches: 240 gives 2, while 60 gives 0 and is ignored.
    const int notches = event->angleDelta().y() / kWheelNotch;
    if (notches == 0 || maximum == minimum)
        return;
    const int before = value;
    // Turning away from the user lowers the value, one step per notch.
    for (int i = 0; i < std::abs(notches); ++i)
        if (!stepBy(notches > 0 ? -1 : 1))
            break;
    offset = 0;
    update();
    if (value != before)
        emit signal_currentValueChange(value, objectName());
}

QList<NumberSelectWidget::Row> NumberSelectWidget::rowsToDraw() const
{
    QList<Row> out;
    if (maximum == minimum)
        return out;
    const int rowH = rowHeight();
    int px = int(float(kBaseFontPx) * yScale);
    // Value 10 in the range 0 to 11, at rest with 50-pixel rows, gives 10 at 0, 9 at -50, 11 at 50
    // and 8 at -100; 12 is left out.
    out.append({value, offset, px});
    for (int i = 1; i <= rows / 2; ++i) {
        px -= kFontShrinkPx;
        if (value - i * step >= minimum)
            out.append({value - i * step, offset - i * rowH, px});
        if (value + i * step <= maximum)
            out.append({value + i * step, offset + i * rowH, px});
    }
    return out;
}

QList<int> NumberSelectWidget::visibleNumbers() const
{
    QList<Row> rowsNow = rowsToDraw();
    std::sort(rowsNow.begin(), rowsNow.end(), [](const Row &a, const Row &b) { return a.displacement < b.displacement; });
    QList<int> out;
    for (const Row &r : rowsNow)
        out.append(r.number);
    return out;
}

void NumberSelectWidget::paintEvent(QPaintEvent *)
{
    const QList<Row> toDraw = rowsToDraw();
    if (toDraw.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColor);
    painter.drawRect(rect());
    painter.setBrush(bandColor);
    // The 5 here has to agree with rows, or the band no longer frames the middle number.
    painter.drawRect(0, (height() / 5) * 2, width(), height() / 5);
    painter.setBrush(Qt::NoBrush);
    for (const Row &r : toDraw) {
        QFont font = painter.font();
        // The shrink per row is not scaled, so a small yScale can bring the size to zero or below,
        // which QFont does not accept.
        font.setPixelSize(std::max(1, r.pixelSize));
        painter.setFont(font);
        painter.setPen(r.displacement == 0 ? centreTextColor : otherTextColor);
        const int textHeight = painter.fontMetrics().height();
        painter.drawText(QRect(0, height() / 2 + r.displacement - textHeight / 2, width(), textHeight),
                         Qt::AlignCenter, QString::number(r.number));
    }
}
