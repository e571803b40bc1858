#pragma once

#include "core/ui/Toast.h"
#include "support/PointerInput.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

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
    // Waits for the toast with the text, then taps beside it as a teacher would: a toast is a popup,
    // so while it shows the next press only closes it.
    bool waitToast(const QString &text) const
    {
        Toast *toast = m_dialog->toastWidget();
        if (!QTest::qWaitFor([&] { return toast->isVisible() && toast->text() == text; }, kReplyMs))
            return false;
        PointerInput::click(m_dialog.get(), QPoint(2, 2));
        return QTest::qWaitFor([&] { return !toast->isVisible(); }, kReplyMs);
    }

    std::unique_ptr<Dialog> m_dialog;
};
