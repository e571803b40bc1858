#pragma once

#include <QObject>

// The download queue: at most three downloads run at once.
class DownloaderHelper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloaderHelper)
public:
    static DownloaderHelper *getInstance();

private:
    DownloaderHelper() = default;
};
