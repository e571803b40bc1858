#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

// Answers the next file dialog: the file picked in it and the dialog accepted, as its open button
// does once the folder has loaded (the button's own check would wait for that). Call it before the
// click that opens the dialog; it looks for the dialog once that click's own event loop runs.
inline void chooseFileWhenAsked(const QString &path)
{
    auto look = std::make_shared<std::function<void(int)>>();
    *look = [path, look](int triesLeft) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (dialog && dialog->isVisible()) {
                dialog->selectFile(path);
                static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
                return;
            }
        }
        if (triesLeft > 0)
            QTimer::singleShot(10, [look, triesLeft] { (*look)(triesLeft - 1); });
    };
    QTimer::singleShot(0, [look] { (*look)(1000); });
}
