/*
 * Photographs the app panel and the page manager over a prepared desktop, and checks that a delete
 * button inside a scrolling list still gets its click. The screenshot test builds its own world
 * first: program entries, board apps, user data and a database in a temporary folder. It then
 * drives the window through its buttons and saves the screen after each step. The click test needs
 * none of this and works on a page manager dialog alone.
 */
#include "core/AndroidAppInfo.h"
#include "core/DataBase.h"
#include "core/PageItemInfo.h"
#include "core/PublicUtils.h"
#include "desktop/DesktopPanels.h"
#include "desktop/DesktopWindow.h"
#include "desktop/SmoothStackedWidget.h"
#include "login/ui/LoginView.h"
#include "support/LinkFixture.h"
#include "tiles/AppPanelDialog.h"
#include "tiles/BaseItemView.h"
#include "tiles/LumoraEnum.h"
#include "tiles/PageListWidget.h"
#include "tiles/PageManagerDialog.h"
#include "tiles/PageManagerItemView.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The app panel's three pages and the page manager over the signed-in desktop, on a real display.
class TestPanelScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void screenshot();
    void clickOnScrollableList();
};

// The lists scroll kinetically with the left button; a click on a row's button must still reach
// it when the list can scroll.
void TestPanelScreens::clickOnScrollableList()
{
    PageManagerDialog dialog;
    dialog.showPanel(0, 0, 0.5f, 0.5f);
    // Parent of the page items, which are freed with it when the function returns, on an early
    // failure too.
    QObject owner;
    QList<PageItemInfo *> pages;
    for (int i = 0; i < 5; ++i) {
        auto *p = new PageItemInfo(&owner);
        p->setIndex(i);
        p->setPageName(QString::number(i));
        pages << p;
    }
    dialog.setPageList(pages);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // A range above zero proves that five pages overflow the view. Without overflow there would be
    // nothing to scroll and the click would prove little.
    QTRY_VERIFY(dialog.list()->verticalScrollBar()->maximum() > 0);
    QSignalSpy asked(&dialog, &PageManagerDialog::signalOnItemDelete);
    QTest::mouseClick(dialog.row(1)->deleteButton(), Qt::LeftButton);
    // Polled, since a kinetic scroller may hold a press back for a moment before passing it on.
    QTRY_COMPARE(asked.count(), 1);
    QCOMPARE(asked.at(0).at(0).toInt(), 1);
}

void TestPanelScreens::screenshot()
{
    const QByteArray shots = qgetenv("LUMORA_SHOT_DIR");
    if (shots.isEmpty())
        QSKIP("LUMORA_SHOT_DIR is not set");
    const QDir out(QString::fromLocal8Bit(shots));
    QTemporaryDir dir;
    // Both XDG variables point into the temporary folder, so the program list comes from the
    // entries written below and not from what the machine has installed. They must be set before
    // the panel looks for programs.
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("home")).toUtf8());
    qputenv("XDG_DATA_DIRS", dir.filePath(QStringLiteral("share")).toUtf8());
    qputenv("LC_ALL", "zh_CN.UTF-8");
    writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), refusingTcpPort()},
                       {QStringLiteral("Setting/dataRoot"), dir.filePath(QStringLiteral("data"))}});
    DataBase::getInstance()->setFolder(dir.path());
    const QString icon = dir.filePath(QStringLiteral("app.png"));
    // Copied out of the Qt resources because a desktop entry's Icon needs a real file path or a
    // theme name.
    QFile::copy(QStringLiteral(":/res/icon/app.png"), icon);
    const QStringList names = {"Notepad++", "课堂计时", "金山文档", "Paint", "几何画板", "Calculator", "英语听力训练营",
                               "Music Studio", "化学实验室"};
    // Odd entries get the real icon and even ones a name that does not resolve, so of the nine
    // programs four show a picture and five the case of a missing icon.
    for (int i = 0; i < names.size(); ++i)
        writeFile(dir.filePath(QStringLiteral("share/applications/a%1.desktop").arg(i)),
                  "[Desktop Entry]\nType=Application\nName=" + names.at(i).toUtf8() +
                      "\nExec=sh\nIcon=" + (i % 2 ? icon.toUtf8() : QByteArray("no-such-icon")) + "\n");
    QList<AndroidAppInfo *> apps;
    for (const char *name : {"课堂助手", "相机", "Files", "白板同步"}) {
        auto *a = new AndroidAppInfo;
        a->setAppName(QString::fromUtf8(name));
        // The list's size before the append serves as a counter: com.example.0 to com.example.3.
        a->setPackageName(QStringLiteral("com.example.%1").arg(apps.size()));
        a->setIcon(QPixmap(QStringLiteral(":/res/image/btn_android_manager.png")));
        apps << a;
    }
    PublicUtils::getInstance()->setAndroidApps(apps);
    // Fills in the user data directly in place of a login. Folder and user are both set before the
    // database is opened.
    PublicUtils::getInstance()->setUserInfo(QStringLiteral("tok"), QStringLiteral("uuid-shots"),
                                            QStringLiteral("王老师"), QStringLiteral("shots"), QStringLiteral("pw"),
                                            QString(), QString(), QString(), QString(), false);
    QVERIFY(DataBase::getInstance()->ensureOpen());

    auto *window = new DesktopWindow;
    const QList<BaseItemView *> detached = window->signedOutTiles();
    // Taking the parent away hides a tile and ends the window's ownership, so these tiles stay out
    // of the pictures and have to be deleted at the end.
    for (BaseItemView *t : detached)
        t->setParent(nullptr);
    window->loginViewWidget()->setParent(nullptr);
    window->removeEmptyPages();
    window->addDesktopPage();
    // The position is scaled by the window's ratios: at a ratio of 0.5, 1200, 500 becomes 600,
    // 250.
    QVERIFY(window->addDesktopItemAt(int(1200 * window->xRatio()), int(500 * window->yRatio()),
                                     QStringLiteral("时钟"), QStringLiteral("时钟"), LumoraEnum::Clock, -1));
    window->onPageEditName(0, QStringLiteral("语文"));
    window->onPageEditName(1, QStringLiteral("Maths"));
    for (const char *name : {"btnApps", "btnPageManager"})
        window->findChild<QPushButton *>(QLatin1String(name))->show();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    // Handles pending events first, so that outstanding repaints reach the screen before it is
    // read. A failed save marks the test as failed, but QVERIFY returns from the lambda alone and
    // the next step still runs.
    auto grab = [&](const QString &file) {
        QCoreApplication::processEvents();
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(out.filePath(file)));
    };
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("btnApps")), Qt::LeftButton);
    AppPanelDialog *panel = window->desktopPanels()->appPanel();
    QVERIFY(panel);
    QSignalSpy filled(panel, &AppPanelDialog::signalProgramsShown);
    // If loading has already ended, the signal is gone and waiting for it would time out, so the
    // wait depends on isLoading(). No events run between the spy's creation and this check, so a
    // queued signal cannot slip through.
    if (panel->isLoading())
        QVERIFY(filled.wait(5000));
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    grab(QStringLiteral("apppanel-programs.png"));
    QTest::mouseClick(panel->tabButton(1), Qt::LeftButton);
    grab(QStringLiteral("apppanel-android.png"));
    QTest::mouseClick(panel->tabButton(2), Qt::LeftButton);
    grab(QStringLiteral("apppanel-widgets.png"));
    panel->closeButton()->click();

    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("btnPageManager")), Qt::LeftButton);
    QVERIFY(window->desktopPanels()->pageManager());
    QVERIFY(QTest::qWaitForWindowExposed(window->desktopPanels()->pageManager()));
    grab(QStringLiteral("pagemanager.png"));

    // The window goes while its database and user data still exist, then the tiles it no longer
    // owns. The database is closed before the temporary folder is removed on return.
    delete window;
    qDeleteAll(detached);
    DataBase::getInstance()->closeDatabases();
    PublicUtils::getInstance()->clearUserInfo();
}

QTEST_MAIN(TestPanelScreens)
#include "tstx_panels.moc"
