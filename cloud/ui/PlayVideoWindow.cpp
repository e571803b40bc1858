/*
 * Shows a video page in a frameless window with its own title bar. The constructor builds and
 * scales the widgets; play() creates the profile, page and view when there is no view yet, and
 * loads the address. Full-screen changes go through acceptFullScreen, which resizes the window;
 * Escape only asks the page to leave, and the page's request then arrives there too. Closing hides
 * the window and emits signalCloseVideo, leaving its deletion to the owner.
 */
#include "cloud/ui/PlayVideoWindow.h"

#include "cloud/PageScript.h"
#include "core/ui/TrustedWebPage.h"
#include "core/ui/WebViewSupport.h"

#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QWindow>

namespace
{
// There are no quotes around %1, so the style text must arrive as a complete JavaScript literal. A
// document without a head gets the style on its root element.
constexpr const char *kStyleScript =
    "(function(){var s=document.createElement('style');s.id='playVideoStyle';s.textContent=%1;"
    "(document.head||document.documentElement).appendChild(s);})();";
} // namespace

PlayVideoWindow::PlayVideoWindow(QWidget *parent) : QMainWindow(parent)
{
    setupUi();
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    // The shadow rings are partly transparent, so the window needs an alpha channel for the
    // desktop to show through them.
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    gbWebFather->setFocus();
    // The scaler gets the widgets after setupUi() has created them and before the first
    // resolutionRatioChanged() below rescales.
    m_canvas.setChildren({gbFather, gbTittle, btnMin, btnClose, gbWebFather, tlVideoName});
    resolutionRatioChanged();
    CanvasScaler::connectScreenResized(this, [this] { resolutionRatioChanged(); });
    followScreenDpi();
}

PlayVideoWindow::~PlayVideoWindow()
{
    // The page goes before its profile.
    delete m_view;
    m_view = nullptr;
}

void PlayVideoWindow::setupUi()
{
    setObjectName(QStringLiteral("PlayVideoWindow"));
    setWindowIcon(QIcon(QStringLiteral(":/res/icon/app.png")));
    resize(kDesignSize);
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralwidget"));
    setCentralWidget(central);
    gbFather = new QGroupBox(central);
    gbFather->setObjectName(QStringLiteral("gbFather"));
    gbFather->setGeometry(5, 5, 1908, 1324);
    gbTittle = new QGroupBox(gbFather);
    gbTittle->setObjectName(QStringLiteral("gbTittle"));
    gbTittle->setGeometry(0, 0, 1908, 104);
    tlVideoName = new QLabel(gbTittle);
    tlVideoName->setObjectName(QStringLiteral("tlVideoName"));
    tlVideoName->setGeometry(250, 0, 1396, 104);
    tlVideoName->setAlignment(Qt::AlignCenter);
    auto button = [this](const char *name, const QRect &r) {
        auto *b = new QPushButton(gbTittle);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(r);
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    btnMin = button("btnMin", QRect(1744, 18, 57, 57));
    btnClose = button("btnClose", QRect(1820, 18, 57, 57));
    // Created after gbTittle and so stacked above it: when full screen moves this box to (0, 0),
    // it covers the title bar.
    gbWebFather = new QGroupBox(gbFather);
    gbWebFather->setObjectName(QStringLiteral("gbWebFather"));
    gbWebFather->setGeometry(0, 104, 1908, 1220);
    connect(btnMin, &QPushButton::clicked, this, &PlayVideoWindow::on_btnMin_clicked);
    connect(btnClose, &QPushButton::clicked, this, &PlayVideoWindow::on_btnClose_clicked);
}

// Radii and font size are written into the style sheets as finished pixel values, so this has to
// run again after each rescale, as resolutionRatioChanged() does.
void PlayVideoWindow::applyStyles()
{
    const int radius = m_canvas.sy(16);
    gbFather->setStyleSheet(
        QStringLiteral("QGroupBox#gbFather{background:#FFFFFF;border:none;border-radius:%1px;}").arg(radius));
    gbTittle->setStyleSheet(QStringLiteral("QGroupBox#gbTittle{background:transparent;border:none;}"));
    gbWebFather->setStyleSheet(QStringLiteral("QGroupBox#gbWebFather{background:#000000;border:none;"
                                              "border-bottom-left-radius:%1px;border-bottom-right-radius:%1px;}")
                                   .arg(m_canvas.sy(20)));
    tlVideoName->setStyleSheet(
        QStringLiteral("font-size:%1px;color:#333333;background:transparent;border:none;").arg(m_canvas.sy(32)));
    btnMin->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/res/image/btn_min_normal.png);border:none;}"
                                         "QPushButton:pressed{border-image:url(:/res/image/btn_min_press.png);}"));
    btnClose->setStyleSheet(
        QStringLiteral("QPushButton{border-image:url(:/res/image/btn_close_cloud.png);border:none;}"
                       "QPushButton:pressed{border-image:url(:/res/image/btn_close_cloud_press.png);}"));
}

void PlayVideoWindow::resolutionRatioChanged()
{
    m_canvas.rescale(this, kDesignSize);
    applyStyles();
}

void PlayVideoWindow::followScreenDpi()
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, &PlayVideoWindow::onDpiChanged,
                Qt::UniqueConnection);
    // Forces the native window into being; before that windowHandle() is null and the screen
    // change could not be connected.
    winId();
    if (QWindow *w = windowHandle())
        connect(w, &QWindow::screenChanged, this, [this](QScreen *screen) {
            // The unique connection keeps a window that returns to an earlier screen from being
            // connected twice and rescaling twice per change.
            if (screen)
                connect(screen, &QScreen::logicalDotsPerInchChanged, this, &PlayVideoWindow::onDpiChanged,
                        Qt::UniqueConnection);
            // The new screen may already have a different DPI without sending a change signal, so
            // the move itself counts as a change.
            onDpiChanged();
        });
}

void PlayVideoWindow::onDpiChanged()
{
    // A DPI change settles before the new sizes are read.
    QTimer::singleShot(kDpiSettleMs, this, &PlayVideoWindow::resolutionRatioChanged);
}

// The view is built once: with a view in place, a further call changes only the stored address,
// the name and the title. Where web views are unavailable, the window stays with its title alone.
void PlayVideoWindow::play(const QString &url, const QString &name)
{
    m_url = url;
    tlVideoName->setText(name);
    setWindowTitle(name);
    if (m_view || !WebViewSupport::available())
        return;
    // Nothing a video page stores outlives the window.
    m_profile = new QWebEngineProfile(this);
    // addPlayerView returns just the view, so the lambda also hands the page out through this
    // variable. It runs before that call returns, which is why page is set for the connect and the
    // script below.
    TrustedWebPage *page = nullptr;
    m_view = FramelessChrome::addPlayerView(gbWebFather, m_layout, [&](QWebEngineView *view) {
        page = new TrustedWebPage(m_profile, view);
        return page;
    });
    connect(page, &QWebEnginePage::fullScreenRequested, this, &PlayVideoWindow::acceptFullScreen);
    m_view->load(QUrl(url));
    // If the style resource cannot be opened, the page still plays, with its own look.
    QFile css(QString::fromLatin1(kStyleResource));
    if (css.open(QIODevice::ReadOnly)) {
        QWebEngineScript script;
        script.setName(QStringLiteral("playVideoStyle"));
        script.setSourceCode(
            QString::fromLatin1(kStyleScript).arg(PageScript::literal(QString::fromUtf8(css.readAll()))));
        script.setWorldId(QWebEngineScript::MainWorld);
        // The script appends to the document, so it waits until the DOM is there. Being in the
        // page's collection, it runs again for each document the page loads.
        script.setInjectionPoint(QWebEngineScript::DocumentReady);
        page->scripts().insert(script);
    }
}

// Changes no state itself: m_fullScreen and the geometry follow when the page's request reaches
// acceptFullScreen with toggleOn() false.
void PlayVideoWindow::leavePageFullScreen()
{
    if (m_view && m_fullScreen)
        m_view->page()->triggerAction(QWebEnginePage::ExitFullScreen);
}

// Called for both directions, toggleOn() telling entering from leaving. The request has to be
// accepted for the page to make the switch.
void PlayVideoWindow::acceptFullScreen(QWebEngineFullScreenRequest request)
{
    request.accept();
    m_fullScreen = request.toggleOn();
    const QSize screen = CanvasScaler::primaryScreenSize();
    // Both boxes get the screen size less a scaled margin: where sx(10) and sy(10) come to 10, a
    // 1920 x 1080 screen gives 1910 x 1070.
    if (m_fullScreen)
        m_chrome.enterFullScreen(this, {gbFather, gbWebFather}, screen,
                                 QSize(screen.width() - m_canvas.sx(10), screen.height() - m_canvas.sy(10)));
    else
        m_chrome.leaveFullScreen(this);
    setFocusPolicy(Qt::StrongFocus);
}

void PlayVideoWindow::on_btnMin_clicked()
{
    showMinimized();
}

// Ends the same way as closeEvent(), so the owner has one signal to handle for both.
void PlayVideoWindow::on_btnClose_clicked()
{
    hide();
    Q_EMIT signalCloseVideo();
}

// The two buttons take their own presses; a drag starts from areas that pass the event up to the
// window, such as the title label.
void PlayVideoWindow::mousePressEvent(QMouseEvent *event)
{
    m_chrome.press(event);
    QMainWindow::mousePressEvent(event);
}

void PlayVideoWindow::mouseReleaseEvent(QMouseEvent *event)
{
    m_chrome.release(this, event);
    QMainWindow::mouseReleaseEvent(event);
}

void PlayVideoWindow::mouseMoveEvent(QMouseEvent *event)
{
    m_chrome.move(this, event);
    QMainWindow::mouseMoveEvent(event);
}

void PlayVideoWindow::keyPressEvent(QKeyEvent *event)
{
    // Catches Escape when the key reaches the window and not the view, whose own shortcut handles
    // it there. Outside full screen the key goes on to the base class.
    if (event->key() == Qt::Key_Escape && m_fullScreen) {
        leavePageFullScreen();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void PlayVideoWindow::paintEvent(QPaintEvent *)
{
    // Ring corners grow outward with the index: where sx(6) comes to 6, the radii run from 1 to 6
    // and the alpha falls from 75 to 38.
    FramelessChrome::paint(this, m_canvas.sx(6), 0, true);
}

void PlayVideoWindow::closeEvent(QCloseEvent *event)
{
    // The owner deletes the window on the next turn of the loop.
    hide();
    Q_EMIT signalCloseVideo();
    // An ignored close event makes Qt drop the close, so the window object stays valid until its
    // owner deletes it.
    event->ignore();
}
