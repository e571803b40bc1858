#pragma once

#include <QObject>

// The upload queue: at most three uploads run at once.
class UploaderHelper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UploaderHelper)
public:
    static UploaderHelper *getInstance();

private:
    UploaderHelper() = default;
};
