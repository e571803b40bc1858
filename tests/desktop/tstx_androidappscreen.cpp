/*
 * Runs the desktop window against a local broker and a simulated board, then photographs the page
 * holding the board's apps. The board gets its app list from a JSON file and the window gets the
 * broker port from the settings, so both are written before their readers start. Once the link is
 * up, the board's address is set and its status subscribed to, and the apps arrive as tiles. A
 * click on a page dot then brings up the page to capture.
 */
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "desktop/DesktopWindow.h"
#include "desktop/SmoothStackedWidget.h"
#include "desktop/SwipeRules.h"
#include "messaging/MqttBusiness.h"
#include "support/LinkFixture.h"
#include "support/MosquittoFixture.h"
#include "tiles/BaseItemView.h"
#include "tiles/LumoraEnum.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

// The signed-out desktop's first page of board apps, on a real display.
class TestAndroidAppScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void screenshot();
};

void TestAndroidAppScreens::screenshot()
{
    const QByteArray shots = qgetenv("LUMORA_SHOT_DIR");
    if (shots.isEmpty())
        QSKIP("LUMORA_SHOT_DIR is not set");
    const QDir out(QString::fromLocal8Bit(shots));
    QTemporaryDir dir;
    MosquittoFixture broker;
    QVERIFY(broker.start());
    const QString pcMac = QStringLiteral("00:E0:4C:68:01:23");
    const QString boardMac = QStringLiteral("0A:1B:2C:3D:4E:5F");
    // The same pcMac goes into these settings and to the board as --pc-mac, so both ends name the
    // same PC.
    writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), broker.port()},
                       {QStringLiteral("BindAndroid/windowsMac"), pcMac},
                       {QStringLiteral("Setting/dataRoot"), dir.filePath(QStringLiteral("data"))}});

    const QStringList names = {"课堂助手",   "相机",         "文件管理",   "白板同步", "英语听力训练营",  "计算器",
                               "几何画板",   "Music Studio", "化学实验室", "设置",     "浏览器",          "日历",
                               "录音机",     "图库",         "时钟",       "天气预报", "Classroom Timer", "地图",
                               "视频播放器", "备忘录",       "电子书包",   "口算练习", "古诗词",          "物理仿真"};
    QJsonArray apps;
    // Package names are numbered from the index, com.example.app0 to com.example.app23, so
    // equal-looking apps would still differ.
    for (int i = 0; i < names.size(); ++i)
        apps.append(QJsonObject{{QStringLiteral("appname"), names.at(i)},
                                {QStringLiteral("packagename"), QStringLiteral("com.example.app%1").arg(i)}});
    const QString appsFile = dir.filePath(QStringLiteral("apps.json"));
    writeFile(appsFile, QJsonDocument(apps).toJson());
    BoardFixture board(
        broker, dir.filePath(QStringLiteral("storage")),
        {QStringLiteral("--mac"), boardMac, QStringLiteral("--pc-mac"), pcMac, QStringLiteral("--apps"), appsFile});
    QVERIFY(board.waitConnected());

    auto *window = new DesktopWindow;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    MqttBusiness *link = PublicUtils::getInstance()->getMqttBusiness();
    QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), 10000);
    QVERIFY(link->setAndroidMac(boardMac));
    link->subscribeAndroidStatus();
    // Counts the tiles of type AndroidApp among the signed-out ones; the comparison adds 1 or 0
    // per tile.
    auto appTiles = [window] {
        int n = 0;
        for (const BaseItemView *t : window->signedOutTiles())
            n += t->getDesktopItemInfo()->getType() == LumoraEnum::AndroidApp;
        return n;
    };
    QTRY_COMPARE_WITH_TIMEOUT(appTiles(), names.size(), 10000);

    // The teacher presses the third page dot.
    SmoothStackedWidget *stack = window->pageStackWidget();
    QCOMPARE(stack->count(), 3);
    // Pages count from zero, so 2 is the third dot. Its centre is in the stack's coordinates and
    // is mapped to the window's for the click.
    const QPoint dot = SwipeRules::dotCentre(stack->dotLayout(), 2);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, stack->mapTo(window, dot));
    QTRY_COMPARE(stack->currentIndex(), 2);
    // The index can already be 2 while the pages still slide; waiting for the stack to settle
    // keeps a half-moved page out of the picture.
    QTRY_VERIFY(!stack->isSettling());
    QCoreApplication::processEvents();
    QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(out.filePath(QStringLiteral("android-apps.png"))));
    // Deleted by hand while the board and broker still run; those leave scope afterwards, in
    // reverse order of declaration.
    delete window;
}

QTEST_MAIN(TestAndroidAppScreens)
#include "tstx_androidappscreen.moc"
