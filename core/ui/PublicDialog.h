#pragma once

#include "core/ui/CanvasScaler.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;

// The shared message box: a title, an optional content line and either confirm and cancel
// buttons or a single acknowledge button. Answering hides it; the owner decides when to delete it.
class PublicDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PublicDialog)
public:
    explicit PublicDialog(QWidget *parent = nullptr);

    void setButtonTexts(const QString &confirmText, const QString &cancelText);
    void setContent(const QString &content);
    void setKnowButton(const QString &text);
    void setCloseButtonVisible(bool visible);
    void setStayOnTopFlags();

    void showOnScreen(const QString &title);
    void showInRect(const QRect &area, const QString &title);
    void showWithShadow(const QString &title);

Q_SIGNALS:
    void signalDialogConfirm();
    void signalDialogCancel();
    void signalDialogIKnow();

public Q_SLOTS:
    void resolutionRatioChanged();

private Q_SLOTS:
    void on_btnConfirm_clicked();
    void on_btnCancel_clicked();
    void on_btnKnow_clicked();
    void on_btnClose_clicked();

private:
    void applyStyles();

    CanvasScaler m_canvas;
    QGroupBox *gbShadow = nullptr;
    QGroupBox *gbDialog = nullptr;
    QPushButton *btnConfirm = nullptr;
    QPushButton *btnCancel = nullptr;
    QLabel *textTittle = nullptr;
    QPushButton *btnClose = nullptr;
    QLabel *tlContent = nullptr;
    QPushButton *btnKnow = nullptr;
};
