#pragma once

#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "support/KeyInput.h"

// Answers the next file dialog that opens the way a teacher would: the names typed into its name
// field, then a click on "Open". The dialog runs its own loop, so the answer is set up before it
// opens; the dialog may still be filling its list and clear the field, so the answer is given
// again until the dialog has gone.
class FileDialogAnswer : public QObject
{
public:
    static constexpr int kRetryMs = 50;
    static constexpr int kMaxTries = 200;

    explicit FileDialogAnswer(const QString &typed) : m_typed(typed) { qApp->installEventFilter(this); }
    ~FileDialogAnswer() override { qApp->removeEventFilter(this); }
    bool answered() const { return m_answered; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QFileDialog *>(watched);
        if (dialog && event->type() == QEvent::Show && !m_dialog) {
            m_dialog = dialog;
            QTimer::singleShot(0, this, [this] { answer(); });
        }
        return false;
    }

private:
    void answer()
    {
        if (!m_dialog || !m_dialog->isVisible()) {
            m_answered = true;
            return;
        }
        auto *edit = m_dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        auto *buttons = m_dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QPushButton *open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        if (!edit || !open || ++m_tries > kMaxTries) {
            m_dialog->reject();
            return;
        }
        if (edit->text() != m_typed) {
            edit->clear();
            typeText(edit, m_typed); // any name, not only what keyClicks can spell
        }
        // The name completer's list would take the click otherwise.
        if (edit->completer() && edit->completer()->popup())
            edit->completer()->popup()->hide();
        if (edit->text() == m_typed)
            QTest::mouseClick(open, Qt::LeftButton);
        QTimer::singleShot(kRetryMs, this, [this] { answer(); });
    }

    QString m_typed;
    QPointer<QFileDialog> m_dialog;
    int m_tries = 0;
    bool m_answered = false;
};
