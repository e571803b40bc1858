#pragma once

#include "core/ui/Toast.h"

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
    void click(const char *name) const { QTest::mouseClick(button(name), Qt::LeftButton); }
    bool waitToast(const QString &text) const
    {
        return QTest::qWaitFor(
            [&] { return m_dialog->toastWidget()->isVisible() && m_dialog->toastWidget()->text() == text; }, kReplyMs);
    }

    std::unique_ptr<Dialog> m_dialog;
};
