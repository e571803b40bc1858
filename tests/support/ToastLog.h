#pragma once

#include "core/ui/Toast.h"

#include <QObject>
#include <QStringList>
#include <QTest>

// Every text a toast put up, in order, recorded as it is shown: a toast hides itself after a few
// seconds, and a loaded machine may look later than that, so a check reads what was shown rather
// than what is on screen now.
class ToastLog final : public QObject
{
public:
    explicit ToastLog(Toast *toast)
    {
        connect(toast, &Toast::messageShown, this, [this](const QString &text) { m_texts << text; });
    }

    QStringList texts() const { return m_texts; }
    bool contains(const QString &text) const { return m_texts.contains(text); }
    // The newest text, or empty when none was shown.
    QString last() const { return m_texts.isEmpty() ? QString() : m_texts.constLast(); }
    bool isEmpty() const { return m_texts.isEmpty(); }
    void clear() { m_texts.clear(); }
    // Waits until the text has been shown, then forgets what was shown so far, so that the next
    // wait is for a later toast.
    bool waitShown(const QString &text, int ms)
    {
        if (!QTest::qWaitFor([&] { return m_texts.contains(text); }, ms))
            return false;
        m_texts.clear();
        return true;
    }

private:
    QStringList m_texts;
};
