#include "BoardDesktop.h"
#include "desktop/DesktopTransfers.h"
#include "filemanager/TransferProgressWindow.h"
#include "support/ToastLog.h"
#include "tiles/DesktopItemView.h"
#include "tiles/ItemOpenRule.h"
#include "tiles/LumoraEnum.h"

#include <QScreen>
#include <QtTest>

// An Android copy onto the desktop on a real display: the progress window over the desktop while
// the bytes come, then the item's tile where it was dropped. With LUMORA_SHOT_DIR set, pictures
// of both are left there.
class TestAndroidTransfersOnScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        env.start({{QStringLiteral("期中复习 课件.pptx"), patternBytes(2 * 1024 * 1024, 8)},
                   {QStringLiteral("作业/第一题.txt"), QByteArray("一")},
                   {QStringLiteral("工具.desktop"), QByteArray("[Desktop Entry]\nType=Application\nName=工具\nExec=/bin/true\n")}});
        QVERIFY(!QTest::currentTestFailed());
    }
    void cleanupTestCase() { env.close(); }

    void dropShowsProgressThenTile()
    {
        QVERIFY(env.board->send(QStringLiteral("transfer rate 1000000")));
        QVERIFY(!env.dropText(BoardDesktop::kRoot + QStringLiteral("期中复习 课件.pptx"), 15, 1));
        QCOMPARE(env.window->desktopTransfers()->transferWindows().size(), 1);
        TransferProgressWindow *progress = env.window->desktopTransfers()->transferWindows().constBegin().value();
        QVERIFY(progress->isVisible());
        QVERIFY(env.window->rect().intersects(progress->geometry()));
        shot(QStringLiteral("android-copy-progress.png"));

        BaseItemView *tile = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tile = env.tileAt(3600, 255)), 20000);
        QVERIFY(tile->isVisible());
        QCOMPARE(tile->getDesktopItemInfo()->getType(), int(LumoraEnum::DesktopFile));
        // The tile sits in the cell it was dropped on.
        const QPoint centre = tile->mapTo(env.window, tile->rect().center());
        QVERIFY(QRect(env.cellPoint(15, 1) - QPoint(60, 60), QSize(120, 120)).contains(centre));
        QTRY_VERIFY_WITH_TIMEOUT(env.window->desktopTransfers()->transferWindows().isEmpty(), 15000);
        shot(QStringLiteral("android-copy-tile.png"));
    }

    // A desktop entry from the board is a tile like any file; a click on it says where it came from.
    void receivedEntryRefusedOnScreen()
    {
        QVERIFY(!env.dropText(BoardDesktop::kRoot + QStringLiteral("工具.desktop"), 14, 2));
        BaseItemView *tile = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tile = env.tileAt(3360, 510)), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(env.window->desktopTransfers()->transferWindows().isEmpty(), 15000);
        auto *view = qobject_cast<DesktopItemView *>(tile);
        QVERIFY(view && tile->isVisible());
        ToastLog toasts(view->itemToast());
        QTest::mouseClick(env.window->windowHandle(), Qt::LeftButton, {}, tile->mapTo(env.window, tile->rect().center()));
        QTRY_COMPARE(toasts.texts(), QStringList{QString::fromUtf8(ItemOpenRule::kFromPeer)});
        shot(QStringLiteral("received-entry-refused.png"));
    }

private:
    void shot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("LUMORA_SHOT_DIR");
        if (dir.isEmpty())
            return;
        QTest::qWait(300); // lets the tiles paint their first frame
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QLatin1Char('/') + name));
    }

    BoardDesktop env;
};

QTEST_MAIN(TestAndroidTransfersOnScreen)
#include "tstx_transferscreen.moc"
