#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// The animated on/off switch: a pill-shaped track whose knob slides right when on. A press by
// the user reports the new state with the switch's object name, so one slot serves many switches.
class SwitchButton final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SwitchButton)
public:
    static constexpr int PressTickMs = 15;
    static constexpr int SetTickMs = 2;
    static constexpr float RestLeft = 2.0f;

    explicit SwitchButton(QWidget *parent = nullptr);

    // Sets the state from code: no signal, the knob goes straight to its rest position.
    void setToggle(bool on);
    bool isToggle() const { return state; }

    float knobPosition() const { return knobX; }
    float stepSize() const { return step; }
    int knobDiameter() const { return diameter; }
    int trackSpan() const { return trackLength; }
    bool isAnimating() const { return timer.isActive(); }
    int tickInterval() const { return timer.interval(); }

Q_SIGNALS:
    void signalSwitchState(const QString &btnId, bool state);

public Q_SLOTS:
    void SwitchAnimation();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateGeometryValues();
    float restPosition() const { return state ? float(width() - diameter) : RestLeft; }

    bool state = false;
    float step = 0.0f;
    float knobX = RestLeft;
    int diameter = 0;
    int trackLength = 0;
    QColor onColor{QStringLiteral("#DE6F6F")};
    QColor offColor{QStringLiteral("#EFEFEF")};
    QColor knobColor{Qt::white};
    QTimer timer;
};
