#pragma once

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

// Answers the next file dialog as a teacher would: the files picked, then a click on the dialog's
// open button (a typed name would bring up the name completer, which takes the Enter key on a
// real display). Call it before the click that opens the dialog; it looks for the dialog once that
// click's own event loop runs. Several files must share one folder.
inline void chooseFilesWhenAsked(const QStringList &paths)
{
    // The look holds itself only weakly: each timer that calls it again holds it, so it goes
    // with the last of them.
    using Look = std::function<void(int)>;
    auto look = std::make_shared<Look>();
    *look = [paths, self = std::weak_ptr<Look>(look)](int triesLeft) {
        const auto again = [look = self.lock(), triesLeft] {
            QTimer::singleShot(10, [look, triesLeft] { (*look)(triesLeft - 1); });
        };
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (dialog && dialog->isVisible()) {
                if (paths.size() == 1) {
                    dialog->selectFile(paths.first());
                } else {
                    // Several names go into the name field quoted, as the dialog writes them itself.
                    dialog->setDirectory(QFileInfo(paths.first()).absolutePath());
                    QStringList quoted;
                    for (const QString &p : paths)
                        quoted << QLatin1Char('"') + QFileInfo(p).fileName() + QLatin1Char('"');
                    if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                        name->setText(quoted.join(QLatin1Char(' ')));
                }
                auto *buttons = dialog->findChild<QDialogButtonBox *>();
                QPushButton *open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
                if (open && open->isEnabled())
                    QTest::mouseClick(open, Qt::LeftButton);
                else
                    again();
                return;
            }
        }
        if (triesLeft > 0)
            again();
    };
    QTimer::singleShot(0, [look] { (*look)(1000); });
}

inline void chooseFileWhenAsked(const QString &path)
{
    chooseFilesWhenAsked({path});
}
