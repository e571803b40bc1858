#pragma once

#include <QMainWindow>
#include <QString>

// Progress of one transfer with the Android side, fed by the link's progress reports of its task.
class TransferProgressWindow : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransferProgressWindow)
public:
    TransferProgressWindow(QWidget *parent, const QString &taskId, const QString &fromName, const QString &toName);
    ~TransferProgressWindow() override;

    QString taskId() const { return m_taskId; }

Q_SIGNALS:
    // Emitted at 100 % and by the close button; the window hides itself right after, so a
    // receiver must not delete it inside the emitting call.
    void signalTransferWindowClose(const QString &taskId);

public Q_SLOTS:
    void onResolutionRatioChanged();
    void on_btnClose_clicked();
    void on_btnMin_clicked();
    void setTransferProgress(const QString &taskId, int totalFileCount, int progress, const QString &curFileName,
                             const QString &surplusTime, qlonglong surplusSize, qlonglong surplusFileCount);

private:
    QString m_fromName;
    QString m_toName;
    QString m_taskId;
};
