#pragma once

#include "core/HttpHelper.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

class QLabel;
class QNetworkReply;
class QPushButton;
class QWidget;
class Toast;
class UpdateDialog;

// The about page of the settings window: which program and version runs, and the update check
// against the cloud's application manager, which offers a newer version in the update dialog.
class SettingAboutPage final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingAboutPage)
public:
    static constexpr const char *kUpdatePath = "/classroom/v1/appmanager/getupdate";
    static constexpr const char *kLatest = "已是最新版本";
    static constexpr const char *kNetworkError = "网络异常，请检查网络状态";
    // A closed update dialog goes this long after its close signal.
    static constexpr int kUpdateCloseDelayMs = 500;

    // Builds the page's widgets on page; window parents the update dialog and places the toasts.
    SettingAboutPage(QWidget *page, QWidget *window, Toast *toast, QObject *parent);

    QList<QWidget *> scaledWidgets() const;
    // The label sizes of the page for the window's ratios (x for text, y for the button).
    void updateStyles(float xRatio, float yRatio);
    UpdateDialog *updateDialog() const;
    QPushButton *updateButton() const { return btnUpdate; }
    // The client of the update check; every reply passes its signalNetworkReply.
    HttpHelper *updateClient() { return &httpHelper; }

    void on_btnUpdate_clicked();
    void networkReplyResponse(QNetworkReply *mIpReply);
    void handleUpdateReply(const QByteArray &body);
    void onUpdateClose();

private:
    void buildForm(QWidget *page);

    QWidget *m_window;
    Toast *m_toast;
    HttpHelper httpHelper;
    QPointer<UpdateDialog> m_updateDialog;

    QLabel *ivIcon = nullptr;
    QLabel *lbName = nullptr;
    QLabel *lbVersion = nullptr;
    QLabel *lbBuildTime = nullptr;
    QPushButton *btnUpdate = nullptr;
    QLabel *textContent = nullptr;
};
