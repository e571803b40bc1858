/*
 * Declares a window that joins a web view with its own mouse, key, paint and close handling. A
 * caller hands play() an address and a name, and can read back the address, the full-screen flag
 * and the view through the inline getters. Sizes are stated for one design size, with a
 * CanvasScaler member beside it, and signalCloseVideo() is the one signal it sends outward.
 */
#pragma once

#include "cloud/ui/FramelessChrome.h"
#include "core/ui/CanvasScaler.h"

#include <QMainWindow>
#include <QRect>
#include <QString>
#include <QWebEngineFullScreenRequest>

class QGroupBox;
class QLabel;
class QPushButton;
class QStackedLayout;
class QWebEngineProfile;
class QWebEngineView;

// One cloud video in a frameless window of its own: the address goes into a web view whose player
// may go full screen (Escape brings it back). Closing only hides it and tells the owner, who
// deletes it.
class PlayVideoWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlayVideoWindow)
public:
    static constexpr QSize kDesignSize{1918, 1334};
    static constexpr int kDpiSettleMs = 100;
    static constexpr const char *kStyleResource = ":/res/css/playVideo.css";

    explicit PlayVideoWindow(QWidget *parent = nullptr);
    ~PlayVideoWindow() override;

    void play(const QString &url, const QString &name);
    QString videoUrl() const { return m_url; }
    bool isFullScreenShown() const { return m_fullScreen; }
    // Raw member pointer, null until a view has been assigned.
    QWebEngineView *webView() const { return m_view; }

Q_SIGNALS:
    void signalCloseVideo();

public Q_SLOTS:
    void resolutionRatioChanged();
    // Taken by value because the request is a copyable handle; Qt WebEngine expects the receiver
    // to answer it with accept() or reject().
    void acceptFullScreen(QWebEngineFullScreenRequest request);
    void on_btnMin_clicked();
    void on_btnClose_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setupUi();
    void applyStyles();
    void leavePageFullScreen();
    void followScreenDpi();
    void onDpiChanged();

    QGroupBox *gbFather = nullptr;
    QGroupBox *gbTittle = nullptr;
    QLabel *tlVideoName = nullptr;
    QPushButton *btnMin = nullptr;
    QPushButton *btnClose = nullptr;
    QGroupBox *gbWebFather = nullptr;

    FramelessChrome m_chrome;
    CanvasScaler m_canvas;
    QString m_url;
    // Qt WebEngine needs a profile to outlive the pages that use it, so the order in which this
    // and m_view are destroyed matters.
    QWebEngineProfile *m_profile = nullptr;
    QWebEngineView *m_view = nullptr;
    QStackedLayout *m_layout = nullptr;
    bool m_fullScreen = false;
};
