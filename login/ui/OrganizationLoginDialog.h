#pragma once

#include "login/ui/ScaledDialog.h"

#include <QString>
#include <QUrl>

class OrganLoginBridge;
class QGroupBox;
class QLabel;
class QPushButton;
class QWebChannel;
class QWebEngineView;

// The organisation's single sign-on page in a web view. The page reports the sign-in through the
// web channel object "WkJsBridge", which offers loginSuccess only and is heard only while the view
// shows a page of the sign-on service's own origin.
class OrganizationLoginDialog final : public ScaledDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrganizationLoginDialog)
public:
    static constexpr const char *kLoginPath = "/sso-oauth/client/login";
    static constexpr const char *kBootstrap =
        "\nnew QWebChannel(qt.webChannelTransport,function(channel){     window.WkJsBridge = "
        "channel.objects.WkJsBridge;     window.oauthCall = {loginSuccess:window.WkJsBridge.loginSuccess}});";

    explicit OrganizationLoginDialog(QWidget *parent = nullptr);

    // The service's login page: root + path + "?deviceId=" + GUID + "&themeType=2".
    static QUrl loginPageUrl();
    // The first program argument that does not begin with "-", read as a user-entered address;
    // otherwise the service's login page.
    static QUrl startUrl(const QStringList &arguments);
    // True for an address of the sign-on service's origin.
    static bool isServiceUrl(const QUrl &url);

    QWebEngineView *webView() const { return m_view; }

Q_SIGNALS:
    void signalOrganLogin(const QString &loginName, const QString &tgt);
    void signalClose();

public Q_SLOTS:
    void onLoginSuccess(const QString &loginName, const QString &tgt);
    void on_btnClose_clicked();

protected:
    void applyStyles() override;

private:
    void buildWebView();

    QGroupBox *groupBox = nullptr;
    QGroupBox *gbDialog = nullptr;
    QPushButton *btnClose = nullptr;
    QLabel *lbTitle = nullptr;
    QGroupBox *gbWebview = nullptr;
    QWebEngineView *m_view = nullptr;
    QWebChannel *channel = nullptr;
    OrganLoginBridge *bridge = nullptr;
};
