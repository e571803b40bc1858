#pragma once

#include "core/ui/CanvasScaler.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class DownloadTask;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class UpdateInfo;
class UpdateSignatureFetch;

// Offers a newer version of the desktop program: downloads its installer with a progress bar,
// offers a retry when that fails, and installs on request, but only an installer whose detached
// signature the pinned update key verifies (the teacher reads why otherwise). A forced offer has
// neither ignore nor close.
class UpdateDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateDialog)
public:
    static constexpr QSize kDesignSize{1020, 760};
    static constexpr const char *kNamePrefix = "禾朗学堂  ";

    UpdateDialog(QWidget *parent, bool forceUpdate);

    void setUpdateInfo(UpdateInfo *info);

    // "50.0%": done of size with one decimal; a size of 0 or less reads as 0.
    static QString percentText(qint64 done, qint64 size);
    // The installer as it lies in the download folder once downloaded (empty before).
    QString installerPath() const { return m_installerPath; }
    DownloadTask *task() const;

Q_SIGNALS:
    void signalOnClose();

public Q_SLOTS:
    void on_btnClose_clicked();
    void resolutionRatioChanged();
    void on_btnIgnore_clicked();
    void on_btnUpdate_clicked();
    void on_btnRetry_clicked();
    void on_btnInstall_clicked();
    void onTaskChange(const QString &url, qlonglong downloadSize, const QString &status, const QString &speed,
                      bool isUpdateProgress);
    void on_btnForceUpdate_clicked();

private:
    void setupUi();
    void applyStyles();
    void startDownload();
    void onSignature(const QByteArray &signature);
    void refuseInstall(const QString &reason);

    QGroupBox *gbGroup = nullptr;
    QLabel *tvTitle = nullptr;
    QPushButton *btnClose = nullptr;
    QLabel *ivIcon = nullptr;
    QLabel *tvName = nullptr;
    QLabel *tvSzie = nullptr;
    QLabel *tvContentTilte = nullptr;
    QTextEdit *tvContent = nullptr;
    QGroupBox *gbBtnGroup = nullptr;
    QPushButton *btnIgnore = nullptr;
    QPushButton *btnUpdate = nullptr;
    QGroupBox *gbProgress = nullptr;
    QProgressBar *progressBar = nullptr;
    QLabel *tvProgress = nullptr;
    QLabel *tvState = nullptr;
    QGroupBox *gbUpdate = nullptr;
    QPushButton *btnInstall = nullptr;
    QGroupBox *gbRetry = nullptr;
    QPushButton *btnRetry = nullptr;
    QLabel *tvUpdateError = nullptr;
    // Why an installer was not started, in place of the description.
    QLabel *tvInstallError = nullptr;
    QGroupBox *gbForceUpdate = nullptr;
    QPushButton *btnForceUpdate = nullptr;

    CanvasScaler m_canvas;
    QPointer<DownloadTask> m_task;
    QPointer<UpdateInfo> m_info;
    QString m_installerPath;
    bool m_forced = false;
    UpdateSignatureFetch *m_fetch = nullptr;
    int m_barDivisor = 1;
};
