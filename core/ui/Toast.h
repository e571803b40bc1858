#pragma once

#include "core/ui/CanvasScaler.h"

#include <QDialog>

class QFrame;
class QLabel;

// A short message over a window that hides itself after a few seconds.
class Toast final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Toast)
public:
    static constexpr int ShortMs = 2000;
    static constexpr int LongMs = 3500;
    static constexpr int LongKind = 1;
    static constexpr QSize DesignSize{660, 120};

    explicit Toast(QWidget *parent = nullptr);

    // Shows text centred on area (global coordinates); kind 1 stays longer.
    void showMessage(const QRect &area, const QString &text, int kind = 0);

    QString text() const;
    bool isTimerRunning() const { return m_timerId != 0; }

public Q_SLOTS:
    void resolutionRatioChanged();

Q_SIGNALS:
    // Each text as it is put up, whether or not the toast was already showing.
    void messageShown(const QString &text);

protected:
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void applyStyles();

    CanvasScaler m_canvas;
    QFrame *frameToast = nullptr;
    QLabel *tlToast = nullptr;
    int m_timerId = 0;
};

// Shows the toasts that headless code asks for (Notifier) on this toast.
void connectNotifierToast(Toast *toast);
