#pragma once

#include <QObject>
#include <QRect>
#include <QString>

// Headless code asks for a toast through this object; the widget layer shows it.
class Notifier final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Notifier)
public:
    static Notifier *instance();

    void toast(const QRect &area, const QString &text, int kind = 0) { Q_EMIT signalToast(area, text, kind); }

Q_SIGNALS:
    void signalToast(const QRect &area, const QString &text, int kind);

private:
    Notifier() = default;
};
