#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

// Types text into a widget one character at a time, each as a key press and release carrying the
// character, the way a keyboard or an input method hands over text QTest::keyClicks cannot spell.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}
