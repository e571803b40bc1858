#pragma once

#include "support/PointerInput.h"
#include "support/ToastLog.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <utility>

// The course dialog under test and the ways a test reaches its named parts, presses its
// buttons and waits for its toasts.
template <class Dialog> class DialogDriver
{
protected:
    static constexpr int kReplyMs = 10000;

    template <typename T> T *child(const char *name) const
    {
        T *w = m_dialog->template findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no child %s", name);
        return w;
    }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    QLabel *label(const char *name) const { return child<QLabel>(name); }
    // A press and release where the button shows, through the window: whatever lies on top takes it.
    void click(const char *name) const
    {
        QPushButton *b = button(name);
        PointerInput::click(b, b->rect().center());
    }
    // Makes the dialog and records its toasts from the start.
    template <typename... Args> void makeDialog(Args &&...args)
    {
        m_toasts.reset();
        m_dialog = std::make_unique<Dialog>(std::forward<Args>(args)...);
        m_toasts = std::make_unique<ToastLog>(m_dialog->toastWidget());
    }
    // Waits until the toast has shown the text, then, while it is still up, taps beside it as a
    // teacher would: a toast is a popup, so while it shows the next press only closes it.
    bool waitToast(const QString &text) const
    {
        if (!m_toasts->waitShown(text, kReplyMs))
            return false;
        Toast *toast = m_dialog->toastWidget();
        if (toast->isVisible())
            PointerInput::click(m_dialog.get(), QPoint(2, 2));
        return QTest::qWaitFor([&] { return !toast->isVisible(); }, kReplyMs);
    }

    std::unique_ptr<Dialog> m_dialog;
    std::unique_ptr<ToastLog> m_toasts;
};
