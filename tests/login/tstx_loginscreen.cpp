#include "core/ui/Toast.h"
#include "desktop/DesktopWindow.h"
#include "login/ui/LoginView.h"
#include "support/LinkFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

// The sign-in page on the signed-out desktop of a real 1920 x 1080 display.
class TestLoginScreen : public QObject
{
    Q_OBJECT
private:
    DesktopWindow *window = nullptr;

    template <typename T> T *child(const char *name) const
    {
        return window->loginViewWidget()->findChild<T *>(QLatin1String(name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080));
        // The window's Android link dials the local broker: a loopback port nobody listens on.
        writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), refusingTcpPort()}});
        window = new DesktopWindow;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void cleanupTestCase() { delete window; }

    // At the display's scale the editor buttons stay inside their editors and all tabs fit.
    void formFitsAtScreenScale()
    {
        LoginView *view = window->loginViewWidget();
        QVERIFY(view->isVisible());
        QVERIFY(view->width() < 1920);
        auto *phone = child<QLineEdit>("editPhone");
        auto *password = child<QLineEdit>("editPwd");
        QTest::keyClicks(phone, QStringLiteral("138"));
        QTest::keyClicks(password, QStringLiteral("secret"));
        for (const char *name : {"btnPhoneClear"})
            QVERIFY2(phone->geometry().contains(child<QPushButton>(name)->geometry()), name);
        for (const char *name : {"btnEye", "btnPwdClear"})
            QVERIFY2(password->geometry().contains(child<QPushButton>(name)->geometry()), name);
        QVERIFY(!child<QPushButton>("btnEye")->geometry().intersects(child<QPushButton>("btnPwdClear")->geometry()));
        QTabBar *bar = child<QTabWidget>("tabLogin")->tabBar();
        QVERIFY(bar->tabRect(bar->count() - 1).right() < bar->width());
        // The toast area lies on the screen, under the page's card.
        QVERIFY(QRect(0, 0, 1920, 1080).contains(view->toastArea().topLeft()));
        view->clearLoginInputs();
    }

    // With LUMORA_SHOT_DIR set, leaves pictures of the page empty, filled in with a message, and on its QR tab.
    void screenshot()
    {
        const QString dir = qEnvironmentVariable("LUMORA_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("LUMORA_SHOT_DIR not set");
        LoginView *view = window->loginViewWidget();
        auto save = [&](const char *name) {
            QCoreApplication::processEvents();
            return QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QLatin1String(name));
        };
        QVERIFY(save("/login-empty.png"));
        QTest::keyClicks(child<QLineEdit>("editPhone"), QStringLiteral("1380000000"));
        QTest::keyClicks(child<QLineEdit>("editPwd"), QStringLiteral("demo1234"));
        QTest::mouseClick(child<QPushButton>("btnLogin"), Qt::LeftButton);
        QTRY_VERIFY(view->toastWidget()->isVisible());
        QVERIFY(save("/login-filled.png"));
        auto *tabs = child<QTabWidget>("tabLogin");
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(1).center());
        QVERIFY(save("/login-qr.png"));
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(2).center());
        QVERIFY(save("/login-organisation.png"));
    }
};

QTEST_MAIN(TestLoginScreen)
#include "tstx_loginscreen.moc"
