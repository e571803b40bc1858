#pragma once

#include <QObject>

// Local address discovery for the IP-messenger protocol.
class IpMsgUtils final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IpMsgUtils)
public:
    static IpMsgUtils *getInstance();

private:
    IpMsgUtils() = default;
};
