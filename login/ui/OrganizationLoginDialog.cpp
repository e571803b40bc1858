/*
 * Shows a web page in a white panel over a dimmed backdrop and turns the page's sign-in report
 * into a Qt signal. The report travels from the page's script through the web channel to the
 * bridge object, whose signal runs onLoginSuccess; that slot checks the address shown in the view
 * before it emits signalOrganLogin. The dialog does not hide or delete itself: a sign-in and a
 * click on the close button are only signalled, and the receiver has to act.
 */
#include "login/ui/OrganizationLoginDialog.h"

#include "core/ui/TrustedWebPage.h"
#include "login/LoginSettings.h"
#include "login/ui/OrganLoginBridge.h"

#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QUrlQuery>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace
{
// %1 is the style element's id and %2 the style text, which lands inside a single-quoted
// JavaScript string. That text must therefore be one line without single quotes; buildWebView
// removes the line breaks with simplified().
const char *const kScrollbarScript =
    "(function() {    css = document.createElement('style');    css.type = 'text/css';    css.id = '%1';    "
    "document.head.appendChild(css);    css.innerText = '%2';})()\n";

} // namespace

OrganizationLoginDialog::OrganizationLoginDialog(QWidget *parent) : ScaledDialog(parent, 2160)
{
    setObjectName(QStringLiteral("OrganizationLoginDialog"));
    resize(3840, 2160);
    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setGeometry(0, 0, 3840, 2160);
    gbDialog = new QGroupBox(groupBox);
    gbDialog->setObjectName(QStringLiteral("gbDialog"));
    // The panel's middle is 443 + 1274 / 2 = 1080, half of the 2160 canvas, so it stays in the
    // middle of the screen even where the dialog is taller than the screen.
    gbDialog->setGeometry(870, 443, 2100, 1274);
    btnClose = new QPushButton(gbDialog);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(2020, 30, 40, 40);
    btnClose->setCursor(Qt::PointingHandCursor);
    lbTitle = new QLabel(QStringLiteral("第三方登录"), gbDialog);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    lbTitle->setGeometry(40, 24, 200, 43);
    gbWebview = new QGroupBox(gbDialog);
    gbWebview->setObjectName(QStringLiteral("gbWebview"));
    gbWebview->setGeometry(0, 92, 2100, 1182);
    for (QWidget *w : QList<QWidget *>{groupBox, gbDialog, btnClose, lbTitle, gbWebview})
        record(w);
    connect(btnClose, &QPushButton::clicked, this, &OrganizationLoginDialog::on_btnClose_clicked);
    buildWebView();
    // Comes last because it ends in applyStyles, which uses the widgets created above. The web
    // view is not recorded: the layout in gbWebview sizes it.
    followScreen();
}

QUrl OrganizationLoginDialog::loginPageUrl()
{
    QUrl url(LoginSettings::ssoRoot() + QLatin1String(kLoginPath));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("deviceId"), LoginSettings::appGuid());
    query.addQueryItem(QStringLiteral("themeType"), QStringLiteral("2"));
    url.setQuery(query);
    return url;
}

QUrl OrganizationLoginDialog::startUrl(const QStringList &arguments)
{
    // mid(1) skips the program's own path: the arguments app, -v, host/page open host/page. A page
    // of another origin is loaded too, but onLoginSuccess drops its report.
    for (const QString &arg : arguments.mid(1)) {
        if (!arg.startsWith(QLatin1Char('-')))
            return QUrl::fromUserInput(arg);
    }
    return loginPageUrl();
}

bool OrganizationLoginDialog::isServiceUrl(const QUrl &url)
{
    const QUrl root(LoginSettings::ssoRoot());
    // A missing port counts as 443 for https and as 80 otherwise, so an https address with :443
    // written out matches a root without it. The path plays no part, and an invalid root makes
    // every address fail.
    return url.isValid() && root.isValid() && url.scheme() == root.scheme() && url.host() == root.host() &&
           url.port(url.scheme() == QLatin1String("https") ? 443 : 80) ==
               root.port(root.scheme() == QLatin1String("https") ? 443 : 80);
}

void OrganizationLoginDialog::buildWebView()
{
    // The web engine reads this variable when it starts, so it has to be set before the view below
    // is created.
    if (LoginSettings::webRemoteDebug())
        qputenv("QTWEBENGINE_REMOTE_DEBUGGING", "7777");
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("webView"));
    auto *layout = new QStackedLayout(gbWebview);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    channel = new QWebChannel(this);
    bridge = new OrganLoginBridge(this);
    channel->registerObject(QStringLiteral("WkJsBridge"), bridge);
    auto *page = new TrustedWebPage(m_view);
    m_view->setPage(page);
    page->setWebChannel(channel);
    connect(bridge, &OrganLoginBridge::signalLoginSuccess, this, &OrganizationLoginDialog::onLoginSuccess);

    // Scripts go into this page's own collection: the shared profile would carry them into every
    // other web view of the program.
    QFile channelJs(QCoreApplication::applicationDirPath() + QStringLiteral("/qwebchannel.js"));
    if (channelJs.open(QIODevice::ReadOnly)) {
        QWebEngineScript script;
        script.setName(QStringLiteral("organLoginBridge"));
        // The library text has to come first, since kBootstrap uses the QWebChannel type it
        // defines.
        script.setSourceCode(QString::fromUtf8(channelJs.readAll()) + QLatin1String(kBootstrap));
        // The page's own scripts run in the main world; from any other world window.WkJsBridge
        // would stay invisible to them.
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setInjectionPoint(QWebEngineScript::DocumentReady);
        page->scripts().insert(script);
    }
    QFile css(QStringLiteral(":/res/css/scrollbarstyle.css"));
    if (css.open(QIODevice::ReadOnly)) {
        const QString source =
            QString::fromLatin1(kScrollbarScript)
                .arg(QStringLiteral("scrollbarStyle"), QString::fromUtf8(css.readAll()).simplified());
        QWebEngineScript script;
        script.setName(QStringLiteral("scrollbarStyle"));
        script.setSourceCode(source);
        script.setWorldId(QWebEngineScript::MainWorld);
        page->scripts().insert(script);
        page->runJavaScript(source, QWebEngineScript::ApplicationWorld);
    }
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    // Loading starts only once the channel and the scripts are in place, so the first page already
    // gets them.
    m_view->load(startUrl(QCoreApplication::arguments()));
}

void OrganizationLoginDialog::applyStyles()
{
    groupBox->setStyleSheet(QStringLiteral("QGroupBox#groupBox{background: #4d000000; border: none;}"));
    gbDialog->setStyleSheet(QStringLiteral("QGroupBox#gbDialog{background: #FFFFFF; border: none;}"));
    gbWebview->setStyleSheet(QStringLiteral("QGroupBox#gbWebview{background: #FFFFFF; border: none;}"));
    btnClose->setStyleSheet(QStringLiteral("QPushButton{border-image: url(:/res/image/btn_close_dialog.png);"
                                           "background: transparent; border: none;}"));
    lbTitle->setStyleSheet(QStringLiteral("font-size: %1px;                color:%2;")
                               .arg(TileLayout::scaledPixels(34, xScale))
                               .arg(QStringLiteral("#333333")));
}

void OrganizationLoginDialog::onLoginSuccess(const QString &loginName, const QString &tgt)
{
    // Only the sign-on service's own pages may hand over a ticket.
    if (!isServiceUrl(m_view->url()))
        return;
    Q_EMIT signalOrganLogin(loginName, tgt);
}

void OrganizationLoginDialog::on_btnClose_clicked()
{
    Q_EMIT signalClose();
}
