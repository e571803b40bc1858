#pragma once

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

// Answers the next file dialog as a teacher would: the file picked, then a click on the dialog's
// open button (a typed name would bring up the name completer, which takes the Enter key on a
// real display). Call it before the click that opens the dialog; it looks for the dialog once that
// click's own event loop runs.
inline void chooseFileWhenAsked(const QString &path)
{
    auto look = std::make_shared<std::function<void(int)>>();
    *look = [path, look](int triesLeft) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (dialog && dialog->isVisible()) {
                dialog->selectFile(path);
                auto *buttons = dialog->findChild<QDialogButtonBox *>();
                QPushButton *open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
                if (open && open->isEnabled())
                    QTest::mouseClick(open, Qt::LeftButton);
                else
                    QTimer::singleShot(10, [look, triesLeft] { (*look)(triesLeft - 1); });
                return;
            }
        }
        if (triesLeft > 0)
            QTimer::singleShot(10, [look, triesLeft] { (*look)(triesLeft - 1); });
    };
    QTimer::singleShot(0, [look] { (*look)(1000); });
}
