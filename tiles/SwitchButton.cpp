/*
 * Paints a two-state switch and slides its knob with a timer. A press or setToggle() changes the
 * state first, and the timer then calls SwitchAnimation() until the knob reaches the end that
 * state selects. Step, diameter and track length come from the widget's size and are recomputed on
 * every resize.
 */
#include "tiles/SwitchButton.h"

#include <QPainter>
#include <QPainterPath>

SwitchButton::SwitchButton(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    updateGeometryValues();
    connect(&timer, &QTimer::timeout, this, &SwitchButton::SwitchAnimation);
}

void SwitchButton::updateGeometryValues()
{
    // At 150 by 60 the step is 10 and the right end 90, so a press moves the knob from 2 to 90 in
    // nine ticks.
    step = width() / 15.0f;
    diameter = qMin(height(), width());
    trackLength = width() - diameter;
}

void SwitchButton::setToggle(bool on)
{
    if (on == state)
        return;
    state = on;
    // With the knob already at rest, the first tick overshoots, is clamped back and stops the
    // timer.
    knobX = restPosition();
    update();
    timer.start(SetTickMs);
}

void SwitchButton::SwitchAnimation()
{
    const float right = float(width() - diameter);
    if (state) {
        knobX += step;
        if (knobX >= right) {
            knobX = right;
            timer.stop();
        }
    } else {
        knobX -= step;
        if (knobX <= RestLeft) {
            knobX = RestLeft;
            timer.stop();
        }
    }
    update();
}

void SwitchButton::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // The state flips before the signal, so a slot calling isToggle() reads the new value.
    state = !state;
    Q_EMIT signalSwitchState(objectName(), state);
    timer.start(PressTickMs);
}

void SwitchButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(state ? onColor : offColor);

    QPainterPath track;
    track.addEllipse(0, 0, diameter, diameter);
    QPainterPath middle;
    middle.addRect(diameter / 2, 0, trackLength, diameter);
    QPainterPath end;
    end.addEllipse(trackLength, 0, diameter, diameter);
    painter.drawPath(track.united(middle).united(end));

    painter.setBrush(knobColor);
    painter.drawEllipse(int(knobX), 1, diameter - 2, diameter - 2);
}

void SwitchButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateGeometryValues();
    knobX = restPosition();
    update();
}
