/*
 * Works through the settings window with simulated clicks and compares the geometry it finds with
 * fixed pixel values. The setup slot prepares a temporary folder, a user and a DesktopWindow that
 * the later slots share. The layout check uses a dialog of its own, while the picture run takes
 * the one the desktop opens from its button. That run ends by changing flags in the shared
 * PublicUtils, so a test added after it would meet the changed state.
 */
#include "core/DataBase.h"
#include "core/PublicUtils.h"
#include "core/ui/Toast.h"
#include "desktop/DesktopLoader.h"
#include "desktop/DesktopWindow.h"
#include "support/LinkFixture.h"
#include "tiles/ListItemBackground.h"
#include "tiles/SetColorDialog.h"
#include "core/ui/PublicDialog.h"
#include "tiles/SettingDialog.h"
#include "tiles/WelcomeWordsPage.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

// The settings window on a real 1920 x 1080 display over the signed-in desktop: where its parts
// land, and with LUMORA_SHOT_DIR set, pictures of each page, the chooser and every wallpaper.
class TestSettingScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void layoutOnScreen();
    void screenshot();

private:
    // A check that fails in here leaves this helper only; the caller goes on, with the test
    // already marked as failed.
    void shoot(const QString &name);
    void press(QWidget *w)
    {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() / 2, w->height() / 2));
    }
    QWidget *tileFace(SettingDialog *dialog, int position) const;

    QTemporaryDir dir;
    QString shots;
    DesktopWindow *window = nullptr;
};

void TestSettingScreen::initTestCase()
{
    // The rectangles expected below are pixels of exactly this screen, so another size stops the
    // run before anything is built.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080));
    QVERIFY(dir.isValid());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("xdg")).toUtf8());
    writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), refusingTcpPort()},
                       {QStringLiteral("Setting/dataRoot"), dir.filePath(QStringLiteral("data"))}});
    DataBase::getInstance()->setFolder(dir.path());
    // Settings, database folder and user are set before the window is constructed, so its
    // constructor already finds them.
    PublicUtils::getInstance()->setUserInfo(QStringLiteral("tok"), QStringLiteral("uuid-shot"),
                                            QStringLiteral("周老师"), QStringLiteral("settingshot"),
                                            QStringLiteral("pw"), QString(), QString(), QString(), QString(), false);
    QVERIFY(DataBase::getInstance()->ensureOpen());
    window = new DesktopWindow;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Called by hand, so the desktop gets its sync result without a server having to deliver one.
    window->desktopLoader()->onSyncSuccess();
    shots = qEnvironmentVariable("LUMORA_SHOT_DIR");
}

void TestSettingScreen::cleanupTestCase()
{
    // A dialog opened by the desktop is not kept in a member, so it is looked up by type.
    // topLevelWidgets() returns a copy, which lets the loop delete widgets while it runs.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<SettingDialog *>(w))
            delete w;
    delete window;
}

// Gives the part of a tile to click on: the child named icon for positions 0 to 6, gbGroup from 7
// on. The position must exist in the list, as the tile is used without a null check.
QWidget *TestSettingScreen::tileFace(SettingDialog *dialog, int position) const
{
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("listBg"));
    auto *tile = qobject_cast<ListItemBackground *>(list->itemWidget(list->item(position)));
    return position < 7 ? tile->findChild<QWidget *>(QStringLiteral("icon"))
                        : tile->findChild<QWidget *>(QStringLiteral("gbGroup"));
}

void TestSettingScreen::layoutOnScreen()
{
    SettingDialog dialog;
    dialog.showPage(0, true);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // 1920 / 3840 across, 1080 / 2040 down: the 2160 high form overhangs the screen by 31 px each way.
    QCOMPARE(dialog.geometry(), QRect(0, -31, 1920, 1143));
    // These rectangles are relative to each group's parent, not to the screen.
    QCOMPARE(dialog.findChild<QGroupBox *>(QStringLiteral("gbGroup"))->geometry(), QRect(578, 284, 762, 574));
    QCOMPARE(dialog.findChild<QGroupBox *>(QStringLiteral("gbBackground"))->geometry(), QRect(15, 62, 106, 37));
    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("listBg"));
    QCOMPARE(list->geometry(), QRect(10, 13, 609, 481));
    // Three tiles to a row, all nine in view without scrolling.
    for (int i = 0; i < 9; ++i) {
        const QRect r = list->visualItemRect(list->item(i));
        QVERIFY2(list->viewport()->rect().contains(r), qPrintable(QStringLiteral("tile %1").arg(i)));
        // Integer division turns the top edge into a line number, provided there is a small gap
        // between lines. Tiles 150 high at 0, 155 and 310, for example, give 0, 1 and 2 when
        // divided by 151.
        QCOMPARE(r.top() / (r.height() + 1), i / 3);
    }
}

void TestSettingScreen::shoot(const QString &name)
{
    // The desktop's own messages (its cloud is not reachable here) are let go first.
    QTRY_VERIFY_WITH_TIMEOUT(!window->desktopToast() || !window->desktopToast()->isVisible(), 8000);
    // Lets pending repaints run first, because the grab takes what the screen shows at that
    // moment, popups and other windows included.
    QApplication::processEvents();
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    QVERIFY(screen.save(shots + QLatin1Char('/') + name + QStringLiteral(".png")));
}

void TestSettingScreen::screenshot()
{
    if (shots.isEmpty())
        QSKIP("LUMORA_SHOT_DIR not set");
    QVERIFY(QDir().mkpath(shots));

    auto *button = window->findChild<QPushButton *>(QStringLiteral("btnSetting"));
    press(button);
    // The click returns no pointer, so the dialog is found by type among the top-level widgets; a
    // hidden one would be found too.
    SettingDialog *dialog = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<SettingDialog *>(w))
            dialog = d;
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    shoot(QStringLiteral("settings-background"));
    // Without a compositor the backdrop shows black on screen; drawn over the desktop it dims it.
    QPixmap composed = window->grab();
    {
        // The painter has a block of its own because it must be finished before the pixmap is
        // saved.
        QPainter painter(&composed);
        painter.drawPixmap(dialog->geometry().topLeft() - window->geometry().topLeft(), dialog->grab());
    }
    QVERIFY(composed.save(shots + QStringLiteral("/settings-over-desktop.png")));
    const QList<QPair<QString, QString>> pages = {{QStringLiteral("btnWelcome"), QStringLiteral("settings-welcome")},
                                                  {QStringLiteral("btnDataSame"), QStringLiteral("settings-datasame")},
                                                  {QStringLiteral("btnStartup"), QStringLiteral("settings-startup")},
                                                  {QStringLiteral("btnAboutUs"), QStringLiteral("settings-about")}};
    for (const auto &page : pages) {
        press(dialog->findChild<QPushButton *>(page.first));
        shoot(page.second);
        if (page.first == QLatin1String("btnWelcome")) {
            // The welcome page's three popups, each opened by its control.
            WelcomeWordsPage *welcome = dialog->welcomeWordsPage();
            press(welcome->typefaceLabel());
            shoot(QStringLiteral("settings-welcome-fonts"));
            press(welcome->textSizeLabel());
            shoot(QStringLiteral("settings-welcome-sizes"));
            press(dialog->findChild<QPushButton *>(QStringLiteral("btnColor")));
            shoot(QStringLiteral("settings-welcome-colours"));
            press(dialog->findChild<QPushButton *>(QStringLiteral("btnColor")));
        } else if (page.first == QLatin1String("btnDataSame")) {
            press(dialog->findChild<QWidget *>(QStringLiteral("switchBtnDataSame")));
            QVERIFY(dialog->dataSameDialog());
            QVERIFY(QTest::qWaitForWindowExposed(dialog->dataSameDialog()));
            shoot(QStringLiteral("settings-datasame-question"));
            // The question is answered here so that it does not stand over the start-up page,
            // which comes next in the loop.
            press(dialog->dataSameDialog()->findChild<QPushButton *>(QStringLiteral("btnCancel")));
        }
    }
    press(dialog->findChild<QPushButton *>(QStringLiteral("btnBackground")));
    // Position 7 is the first tile beyond the seven wallpapers; pressing it has to bring up the
    // colour chooser.
    press(tileFace(dialog, 7));
    QVERIFY(dialog->lastColorDialog());
    shoot(QStringLiteral("settings-colour-chooser"));
    dialog->lastColorDialog()->hide();
    for (int i = 0; i < 7; ++i) {
        press(tileFace(dialog, i));
        // A wallpaper is identified by its position written as text, "0" to "6".
        QCOMPARE(window->currentBackground(), QString::number(i));
        // The picture is of the whole screen, so the dialog steps aside for it and returns for the
        // next tile's click.
        dialog->hide();
        shoot(QStringLiteral("desktop-wallpaper%1").arg(i));
        dialog->show();
    }
    press(dialog->findChild<QPushButton *>(QStringLiteral("btnClose")));

    // Signed out: start-up and about only, with the bind entry.
    PublicUtils::getInstance()->setSerialUnused(true);
    // Both flags are set before the second dialog is built and are not put back afterwards.
    PublicUtils::getInstance()->setBindSuccess(false);
    SettingDialog out;
    out.showPage(2, false);
    QVERIFY(QTest::qWaitForWindowExposed(&out));
    shoot(QStringLiteral("settings-signed-out-startup"));
    press(out.findChild<QWidget *>(QStringLiteral("lbAbout")));
    shoot(QStringLiteral("settings-signed-out-about"));
}

QTEST_MAIN(TestSettingScreen)
#include "tstx_settingscreen.moc"
