#include "filemanager/FileFastPassWindow.h"

#include <QCloseEvent>

FileFastPassWindow::FileFastPassWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FileFastPassWindow"));
    setWindowTitle(QStringLiteral("文件快传"));
}

FileFastPassWindow::~FileFastPassWindow() = default;

void FileFastPassWindow::refreshQrCodes()
{
    ++m_qrRefreshes;
}

void FileFastPassWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
    hide();
    Q_EMIT signalCloseFilePass();
}
