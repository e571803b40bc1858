#include "cloud/ui/PlayVideoWindow.h"
#include "core/ui/CanvasScaler.h"
#include "support/WebPageDriver.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using WebPageDriver::click;
using WebPageDriver::run;

// The video window on a real display: the page's player goes full screen and Escape brings it
// back; closing hides it and tells the owner once.
class TestVideoWindow : public QObject
{
    Q_OBJECT

    const QString m_page = QStringLiteral("qrc:/videowindow-test/videowindow_page/index.html");

    std::unique_ptr<PlayVideoWindow> open()
    {
        auto w = std::make_unique<PlayVideoWindow>();
        w->show();
        w->play(m_page, QStringLiteral("第一课 导入"));
        if (!QTest::qWaitForWindowExposed(w.get()) || !w->webView())
            return nullptr;
        bool ok = false;
        if (!WebPageDriver::waitLoaded(w->webView(), &ok) || !ok)
            return nullptr;
        return w;
    }

private Q_SLOTS:
    void playShowsTheName()
    {
        auto w = open();
        QVERIFY(w);
        QCOMPARE(w->videoUrl(), m_page);
        QCOMPARE(w->windowTitle(), QStringLiteral("第一课 导入"));
        // The window's own style makes the player fill the page.
        QTRY_COMPARE(run(w->webView()->page(), QStringLiteral("!!document.getElementById('playVideoStyle')")).toBool(),
                     true);
        QCOMPARE(run(w->webView()->page(), QStringLiteral("getComputedStyle(document.getElementById('player')).width"))
                     .toString(),
                 run(w->webView()->page(), QStringLiteral("getComputedStyle(document.body).width")).toString());
    }

    void fullScreenAndEscape()
    {
        auto w = open();
        QVERIFY(w);
        const QRect normal = w->geometry();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClick(w->webView()->focusProxy(), Qt::Key_Escape);
        QCOMPARE(w->geometry(), normal); // Escape in the window does nothing
        QVERIFY(w->isVisible());

        click(w->webView(), QStringLiteral("full"));
        QTRY_VERIFY(w->isFullScreenShown());
        QTRY_COMPARE(w->geometry(), QRect(QPoint(0, 0), CanvasScaler::primaryScreenSize()));
        QTRY_VERIFY(run(w->webView()->page(), QStringLiteral("document.fullscreenElement !== null")).toBool());

        // The teacher's key goes to the window in front.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClick(w->webView()->focusProxy(), Qt::Key_Escape);
        QTRY_VERIFY(!w->isFullScreenShown());
        QTRY_COMPARE(w->geometry(), normal);
        QTRY_VERIFY(run(w->webView()->page(), QStringLiteral("document.fullscreenElement === null")).toBool());
    }

    // The system's close and the close button: hidden, reported once each, the window kept for
    // its owner to delete.
    void closing_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("close button") << true;
        QTest::newRow("system close") << false;
    }
    void closing()
    {
        QFETCH(bool, byButton);
        auto w = open();
        QVERIFY(w);
        QSignalSpy closed(w.get(), &PlayVideoWindow::signalCloseVideo);
        if (byButton)
            QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
        else
            QVERIFY(!w->close()); // the close event is refused: the owner deletes the window
        QCOMPARE(closed.size(), 1);
        QVERIFY(!w->isVisible());
    }

    void screenshot()
    {
        const QString dir = qEnvironmentVariable("LUMORA_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("LUMORA_SHOT_DIR not set");
        auto w = open();
        QVERIFY(w);
        QTest::qWait(600); // let the page paint; a picture, not a check
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QStringLiteral("/video-window.png")));
    }
};

QTEST_MAIN(TestVideoWindow)
#include "tstx_videowindow.moc"
