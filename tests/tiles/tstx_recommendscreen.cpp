#include "core/DataBase.h"
#include "core/PublicUtils.h"
#include "core/ui/Toast.h"
#include "desktop/DesktopWindow.h"
#include "desktop/SmoothStackedWidget.h"
#include "platform/Registry.h"
#include "support/LinkFixture.h"
#include "tiles/NotInstallAppDialog.h"
#include "tiles/RecommendApp.h"
#include "tiles/RecommendItemView.h"

#include <QApplication>
#include <QGroupBox>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

// The recommended-apps tile on the signed-out desktop of a real 1920 x 1080 display, and the
// hint it opens for a program that is not installed: where they land, and with LUMORA_SHOT_DIR
// set, pictures of both.
class TestRecommendScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void layoutOnScreen();
    void screenshot();

private:
    RecommendApp *tile() const
    {
        for (BaseItemView *t : window->signedOutTiles())
            if (auto *r = qobject_cast<RecommendApp *>(t))
                return r;
        return nullptr;
    }
    NotInstallAppDialog *openHint(int row);

    QTemporaryDir dir;
    DesktopWindow *window = nullptr;
};

void TestRecommendScreen::initTestCase()
{
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080));
    QVERIFY(dir.isValid());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("xdg")).toUtf8());
    Registry::setDirectory(dir.filePath(QStringLiteral("registry")));
    writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), freeTcpPort()},
                       {QStringLiteral("Setting/dataRoot"), dir.filePath(QStringLiteral("data"))},
                       {QStringLiteral("Cloud/gatewayBase"),
                        QStringLiteral("https://127.0.0.1:%1/gateway").arg(freeTcpPort())},
                       {QStringLiteral("Cloud/webRoot"), QStringLiteral("https://127.0.0.1:9")}});
    DataBase::getInstance()->setFolder(dir.path());
    window = new DesktopWindow;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->pageStackWidget()->jumpToPage(1);
    QVERIFY(tile());
    QTRY_VERIFY(tile()->isVisible());
}

void TestRecommendScreen::cleanupTestCase()
{
    delete window;
}

NotInstallAppDialog *TestRecommendScreen::openHint(int row)
{
    RecommendItemView *view = tile()->itemViews().at(row);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      view->mapTo(window, view->rect().center()));
    const QList<NotInstallAppDialog *> hints = window->findChildren<NotInstallAppDialog *>();
    return hints.size() == 1 ? hints.first() : nullptr;
}

void TestRecommendScreen::layoutOnScreen()
{
    RecommendApp *t = tile();
    // The tile follows the window's scale; its views keep their places on it.
    QCOMPARE(t->size(), QSize(int(1440 * window->xRatio()), int(1020 * window->yRatio())));
    const float x = float(t->width()) / 1440;
    const float y = float(t->height()) / 1020;
    RecommendItemView *last = t->itemViews().at(5);
    QCOMPARE(last->geometry().topLeft(), QPoint(int(980 * x), int(454 * y)));
    QVERIFY(t->rect().contains(last->mapTo(t, last->rect().bottomRight())));

    NotInstallAppDialog *hint = openHint(4);
    QVERIFY(hint);
    QVERIFY(QTest::qWaitForWindowExposed(hint));
    // Full screen, overhanging top and bottom alike, the panel in the middle.
    QCOMPARE(hint->geometry(), QRect(0, -31, 1920, 1143));
    QCOMPARE(hint->findChild<QGroupBox *>(QStringLiteral("gbGroup"))->geometry(), QRect(663, 336, 600, 470));
    QTest::mouseClick(hint->findChild<QWidget *>(QStringLiteral("pushButton")), Qt::LeftButton);
    QTRY_VERIFY(window->findChildren<NotInstallAppDialog *>().isEmpty());
}

void TestRecommendScreen::screenshot()
{
    const QString shots = qEnvironmentVariable("LUMORA_SHOT_DIR");
    if (shots.isEmpty())
        QSKIP("LUMORA_SHOT_DIR not set");
    QVERIFY(QDir().mkpath(shots));
    QTRY_VERIFY_WITH_TIMEOUT(!window->desktopToast()->isVisible(), 8000);
    QVERIFY(window->grab().save(shots + QStringLiteral("/desktop-recommend-page.png")));
    QVERIFY(tile()->grab().save(shots + QStringLiteral("/recommend-tile.png")));
    // Signed out, a row that needs the teacher answers with the tile's toast.
    RecommendItemView *view = tile()->itemViews().at(3);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      view->mapTo(window, view->rect().center()));
    QTRY_VERIFY(tile()->tileToast()->isVisible());
    QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(shots + QStringLiteral("/recommend-sign-in-toast.png")));
    QTRY_VERIFY_WITH_TIMEOUT(!tile()->tileToast()->isVisible(), 8000);

    // Row 4 starts without a teacher; row 2's hint (no download page) is asked of the window
    // directly, as a signed-in press on it would.
    for (int row : {4, 2}) {
        if (row == 2)
            window->onNotInstallAppDialog(row);
        NotInstallAppDialog *hint = row == 2 ? window->findChild<NotInstallAppDialog *>() : openHint(row);
        QVERIFY(hint);
        QVERIFY(QTest::qWaitForWindowExposed(hint));
        // Without a compositor the dimming shows black on screen; drawn over the desktop it dims it.
        QPixmap composed = window->grab();
        {
            QPainter painter(&composed);
            painter.drawPixmap(hint->geometry().topLeft() - window->geometry().topLeft(), hint->grab());
        }
        QVERIFY(composed.save(shots + QStringLiteral("/not-installed-row%1.png").arg(row)));
        QTest::mouseClick(hint->findChild<QWidget *>(QStringLiteral("pushButton")), Qt::LeftButton);
        QTRY_VERIFY(window->findChildren<NotInstallAppDialog *>().isEmpty());
    }
}

QTEST_MAIN(TestRecommendScreen)
#include "tstx_recommendscreen.moc"
