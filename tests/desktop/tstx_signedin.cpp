/*
 * Signs a demo teacher in by typing into the login card on a real display, then checks that the
 * desktop fills the available screen with its name, buttons and tiles in view. The cloud and the
 * settings are set up once, while every case opens its own window and signs in again. A second
 * case saves pictures of both faces, and runs only when an output folder is named in the
 * environment.
 */
#include "support/TypedSignIn.h"
#include "cloud/DownloaderHelper.h"
#include "cloud/UploaderHelper.h"
#include "core/AppSettings.h"
#include "core/DataBase.h"
#include "core/PublicUtils.h"
#include "desktop/DesktopLoader.h"
#include "desktop/DesktopSync.h"
#include "desktop/DesktopWindow.h"
#include "login/ui/LoginView.h"
#include "support/CloudFixture.h"
#include "support/LinkFixture.h"
#include "tiles/BaseItemView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The desktop on a real display: the teacher types into the login card and the signed-in
// desktop takes the screen. With LUMORA_SHOT_DIR set, pictures of both faces are left there.
class TestSignedInOnScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("xdg")).toUtf8());
        QVERIFY2(cloud.start({QStringLiteral("--demo")}), qPrintable(cloud.error()));
        writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), refusingTcpPort()},
                           {QStringLiteral("Setting/dataRoot"), dir.filePath(QStringLiteral("data"))},
                           {QStringLiteral("Setting/dataSame"), QStringLiteral("1")}});
        cloud.writeSettings(AppSettings::settingsFilePath());
        DataBase::getInstance()->setFolder(dir.path());
    }

    void cleanup()
    {
        closeSignedInDesktop(window);
    }

    void signInByTyping()
    {
        openWindow();
        QVERIFY(signIn());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The available geometry leaves out the space that panels and docks reserve.
        QCOMPARE(window->geometry(), screen);
        QLabel *name = window->userNameWidget();
        QVERIFY(name->isVisible());
        QVERIFY(!name->text().isEmpty());
        // The object name doubles as the failure message, so a failed check tells which button it
        // was.
        for (const char *b : {"btnLogout", "btnApps", "btnPageManager"}) {
            QPushButton *button = window->centralWidget()->findChild<QPushButton *>(QLatin1String(b));
            QVERIFY2(button->isVisible(), b);
            QVERIFY2(window->rect().contains(button->geometry()), b);
        }
        // Only the top-left corner of each tile is tested, mapped into window coordinates. In a
        // window 1920 wide, x = 1919 passes and 1920 fails.
        for (const BaseItemView *t : window->signedInTiles())
            QVERIFY(QRect(QPoint(0, 0), window->size()).contains(t->mapTo(window, QPoint(0, 0))));
    }

    // The folder must already exist, since saving a pixmap does not create one.
    void screenshot()
    {
        const QString shots = qEnvironmentVariable("LUMORA_SHOT_DIR");
        if (shots.isEmpty())
            QSKIP("LUMORA_SHOT_DIR not set");
        openWindow();
        QVERIFY(grab(shots + QStringLiteral("/login-page.png")));
        QVERIFY(signIn());
        QVERIFY(grab(shots + QStringLiteral("/signed-in-desktop.png")));
    }

private:
    void openWindow()
    {
        window = new DesktopWindow;
        window->showOrRelaunch(QString());
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    // Expects openWindow to have run, and the demo data the cloud was started with.
    bool signIn() { return signInAsDemoTeacher(window); }

    // Window id 0 stands for the whole screen, so anything lying over the desktop is in the
    // picture too. Returns false when the file cannot be written.
    bool grab(const QString &file)
    {
        QTest::qWait(300); // lets the tiles paint their first frame
        return QGuiApplication::primaryScreen()->grabWindow(0).save(file);
    }

    QTemporaryDir dir;
    CloudFixture cloud;
    DesktopWindow *window = nullptr;
};

QTEST_MAIN(TestSignedInOnScreen)
#include "tstx_signedin.moc"
