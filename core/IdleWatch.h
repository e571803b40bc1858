#pragma once

#include <QEvent>

// The countdown of the idle watch: 60 ticks of one second, restarted by every sign of the
// teacher at the board. Kept apart from the application object so the rule can be tested
// tick by tick.
class IdleWatch
{
public:
    static constexpr int kTicks = 60;
    static constexpr int kTickMs = 1000;

    // Mouse movement and key presses, and on a touch board also presses, the wheel and touches:
    // a tap is activity, and an upload in the middle of work would close the store under the
    // teacher.
    static bool isActivity(QEvent::Type type);

    int countdown() const { return m_countdown; }
    void restart() { m_countdown = kTicks; }
    // One tick; true when the teacher has now been idle for kTicks ticks. The countdown then
    // starts again.
    bool tick();

private:
    int m_countdown = kTicks;
};
