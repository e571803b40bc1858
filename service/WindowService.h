#pragma once

#include <QObject>

namespace service {

class ServieceUtil;

// The service itself, as the service shell starts and stops it: keeps the local broker running
// and owns the controller while it runs.
class WindowService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowService)
public:
    static constexpr const char *kServiceName = "HmMsgCenterService";
    static constexpr const char *kDescription = "QtService Demo";

    explicit WindowService(QObject *parent = nullptr);
    ~WindowService() override;

    // A second start keeps the controller it has.
    void start();
    void stop();
    // Pausing changes nothing; a user command does nothing.
    void pause() {}
    void resume() {}
    void processCommand(int code) { Q_UNUSED(code) }

    ServieceUtil *controller() const { return m_controller; }

private:
    ServieceUtil *m_controller = nullptr;
};

} // namespace service
