#include "filemanager/TransferProgressWindow.h"

// Least body: the window's form and scaling come next.
TransferProgressWindow::TransferProgressWindow(QWidget *parent, const QString &taskId, const QString &fromName,
                                               const QString &toName)
    : QMainWindow(parent), m_fromName(fromName), m_toName(toName), m_taskId(taskId)
{
    setWindowTitle(QStringLiteral("安卓文件进度"));
}

TransferProgressWindow::~TransferProgressWindow() = default;

void TransferProgressWindow::onResolutionRatioChanged() {}

void TransferProgressWindow::on_btnClose_clicked()
{
    Q_EMIT signalTransferWindowClose(m_taskId);
    hide();
}

void TransferProgressWindow::on_btnMin_clicked()
{
    showMinimized();
}

void TransferProgressWindow::setTransferProgress(const QString &taskId, int, int progress, const QString &,
                                                 const QString &, qlonglong, qlonglong)
{
    if (taskId != m_taskId)
        return;
    if (progress == 100) {
        Q_EMIT signalTransferWindowClose(m_taskId);
        hide();
    }
}
