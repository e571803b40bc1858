#pragma once

#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QString>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

// Progress of one transfer with the Android side, fed by the link's progress reports of its task.
class TransferProgressWindow : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransferProgressWindow)
public:
    static constexpr int DesignWidth = 868;
    static constexpr int DesignHeight = 540;

    TransferProgressWindow(QWidget *parent, const QString &taskId, const QString &fromName, const QString &toName);
    ~TransferProgressWindow() override;

    QString taskId() const { return m_taskId; }

    // The rich text of the task sentence for an item count ("未知" before the first report).
    static QString taskSentence(const QString &count, const QString &fromName, const QString &toName);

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

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void buildForm();
    QLabel *makeLabel(const char *name, const QRect &rect, const QString &text);

    QWidget *m_central = nullptr;
    QGroupBox *groupBox = nullptr;
    QGroupBox *gbGroup = nullptr;
    QPushButton *btnMin = nullptr;
    QPushButton *btnClose = nullptr;
    QLabel *lbTitle = nullptr;
    QProgressBar *progressBar = nullptr;
    QLabel *lbProgress = nullptr;
    QLabel *lbName = nullptr;
    QLabel *tvName = nullptr;
    QLabel *lbTime = nullptr;
    QLabel *tvTime = nullptr;
    QLabel *lbSize = nullptr;
    QLabel *tvSize = nullptr;

    QList<QWidget *> m_scaledWidgets;
    QList<QRect> m_designRects;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    float m_widthRatio = 1.0f;
    float m_heightRatio = 1.0f;
    bool m_dragging = false;
    QPoint m_dragPoint;

    QString m_fromName;
    QString m_toName;
    QString m_taskId;
};
