#pragma once

#include <QColor>
#include <QWidget>

// A vertical wheel of integers: five rows, the chosen value in the highlighted middle band. A drag
// or the mouse wheel moves it; the value steps in the input handlers, and a step is reported once.
class NumberSelectWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NumberSelectWidget)
public:
    explicit NumberSelectWidget(QWidget *parent = nullptr);

    // Clamps the value into the range; no repaint.
    void setRange(int min, int max);
    // Stores the value as it is: no clamp, no repaint, no signal.
    void setValue(int v) { value = v; }
    // Roles: 1 background, 2 band, 3 the number resting in the band, 4 every other number.
    void setColor(const QColor &color, int role);
    // Only the vertical factor is used: it scales the font.
    void setScale(float xScale, float yScale);

    int currentValue() const { return value; }
    int minimumValue() const { return minimum; }
    int maximumValue() const { return maximum; }
    int currentOffset() const { return offset; }
    int rowHeight() const { return height() / rows; }
    // The colour the middle number is drawn in now: the centre colour only while the wheel rests.
    QColor middleTextColor() const { return offset == 0 ? centreTextColor : otherTextColor; }
    // The numbers drawn now, top to bottom; empty while the range is a single value.
    QList<int> visibleNumbers() const;

Q_SIGNALS:
    void signal_currentValueChange(int nValue, QString viewId);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // One step towards smaller (-1) or larger (+1) values, unless the wheel is at that end.
    bool stepBy(int direction);
    // The wheel never shows a displacement past its ends.
    void clampOffsetAtEnds();
    struct Row {
        int number;
        int displacement;
        int pixelSize;
    };
    // What a paint draws: the value first, then its neighbours within the range, the font
    // shrinking by 2 pixels per row away from the middle.
    QList<Row> rowsToDraw() const;

    int value = 0;
    int offset = 0;
    int maximum = 0;
    int minimum = 0;
    int pressY = 0;
    int rows = 5;
    int step = 1;
    QColor backgroundColor;
    QColor centreTextColor;
    QColor otherTextColor;
    QColor bandColor;
    float yScale = 1.0f;
};
