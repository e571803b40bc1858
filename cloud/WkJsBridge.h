#pragma once

#include <QObject>

// The object the cloud-disk web page calls through the web channel.
class WkJsBridge final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WkJsBridge)
public:
    static WkJsBridge *getInstance();

private:
    WkJsBridge() = default;
};
