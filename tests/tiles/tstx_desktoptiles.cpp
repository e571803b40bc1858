/*
 * Puts content tiles on a real DesktopWindow and checks what they show for a fixed date and time,
 * then, on request, saves pictures of them. Time comes from the global g_now through the source
 * given to CalendarUtils, so a test moves the clock by assigning to it. init() builds a window for
 * a signed-in teacher with the signed-out tiles taken off, place() adds tiles by grid cell, and
 * tileOf() finds them again by type. The user, the database and the welcome record must be ready
 * before the window is made.
 */
#include "support/LinkFixture.h"
#include "core/AppFont.h"
#include "core/DataBase.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"
#include "core/SettingInfo.h"
#include "desktop/DesktopWindow.h"
#include "desktop/SmoothStackedWidget.h"
#include "login/ui/LoginView.h"
#include "schedule/BaseCalendarView.h"
#include "schedule/CalendarUtils.h"
#include "tiles/CalendarWidgets.h"
#include "tiles/ClockWidget.h"
#include "tiles/FamousQuotesTable.h"
#include "tiles/FamousQuotesWidget.h"
#include "tiles/LumoraEnum.h"
#include "tiles/WelcomeWordView.h"

#include <QDir>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
const QString kUuid = QStringLiteral("uuid-desktop-tiles");
// The time the tiles see. It stands still until a test assigns a new value, so seconds can be
// compared exactly.
QDateTime g_now;
} // namespace

// The content tiles on the teacher's desktop, on a real display.
class TestDesktopTiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void tilesShowTodayOnTheDesktop();
    void screenshot();

private:
    // Returns the first signed-in tile with this type number, or null when there is none or when
    // it is not a T. Callers check the result before using it.
    template <typename T> T *tileOf(int type) const
    {
        for (BaseItemView *t : window->signedInTiles())
            if (t->getDesktopItemInfo()->getType() == type)
                return qobject_cast<T *>(t);
        return nullptr;
    }
    bool place(int col, int row, int type, const QString &name);

    QTemporaryDir dir;
    DesktopWindow *window = nullptr;
    // Tiles taken out of the window in init(). Without a parent they are no longer deleted with
    // the window, so cleanup() has to do it.
    QList<BaseItemView *> detached;
};

void TestDesktopTiles::initTestCase()
{
    QVERIFY(dir.isValid());
    // The program's own font, as start-up installs it.
    AppFont::install(dir.filePath(QStringLiteral("no-such-font.otf")));
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("xdg")).toUtf8());
    writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), refusingTcpPort()},
                       {QStringLiteral("Setting/dataRoot"), dir.filePath(QStringLiteral("data"))}});
    DataBase::getInstance()->setFolder(dir.path());
    g_now = QDateTime(QDate(2023, 3, 23), QTime(9, 5, 7));
    CalendarUtils::setNowSource([] { return g_now; });
}

void TestDesktopTiles::init()
{
    static int run = 0;
    PublicUtils::getInstance()->setUserInfo(QStringLiteral("tok"), kUuid, QStringLiteral("王老师"),
                                            QStringLiteral("tiles%1").arg(++run), QStringLiteral("pw"), QString(),
                                            QString(), QString(), QString(), false);
    QVERIFY(DataBase::getInstance()->ensureOpen());
    SettingInfo s;
    s.setContent(QStringLiteral("欢迎来到三年二班"));
    s.setFontColor(5);
    QVERIFY(DataBase::getInstance()->insertSetting(kUuid, &s));
    window = new DesktopWindow;
    // What loading a teacher's desktop does first: the signed-out face leaves the pages.
    detached = window->signedOutTiles();
    for (BaseItemView *t : qAsConst(detached))
        t->setParent(nullptr);
    window->loginViewWidget()->setParent(nullptr);
    // Has to come last: the pages become empty only once the signed-out tiles and the login view
    // have left them.
    window->removeEmptyPages();
}

void TestDesktopTiles::cleanup()
{
    // The window goes first, while the database and the user's data it was built on are still
    // there.
    delete window;
    window = nullptr;
    qDeleteAll(detached);
    detached.clear();
    DataBase::getInstance()->closeDatabases();
    PublicUtils::getInstance()->clearUserInfo();
}

bool TestDesktopTiles::place(int col, int row, int type, const QString &name)
{
    // Aims at the middle of a 240 x 255 design cell and scales that to the window. Column 1, row 1
    // gives (360, 382) before scaling.
    const QPoint p(int((col * 240 + 120) * window->xRatio()), int((row * 255 + 127) * window->yRatio()));
    return window->addDesktopItemAt(p.x(), p.y(), name, name, type, -1);
}

void TestDesktopTiles::tilesShowTodayOnTheDesktop()
{
    QVERIFY(place(1, 1, LumoraEnum::Calendar, QStringLiteral("日历")));
    QVERIFY(place(6, 1, LumoraEnum::Clock, QStringLiteral("时钟")));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    auto *calendar = tileOf<CalendarWidgets>(LumoraEnum::Calendar);
    auto *clock = tileOf<ClockWidget>(LumoraEnum::Clock);
    QVERIFY(calendar && clock);
    QTRY_VERIFY(clock->isVisible() && calendar->isVisible());
    // 23 March 2023 is day 31 + 28 + 23 = 82 of the year, in week 12, and a Thursday, hence
    // weekday 4 on the clock. It falls in a leap second lunar month, so the 闰 prefix is covered
    // too.
    const CalendarWidgets::CardTexts t = calendar->shownTexts();
    QCOMPARE(t.date, QStringLiteral("2023年3月"));
    QCOMPARE(t.day, QStringLiteral("23"));
    QCOMPARE(t.week, QStringLiteral("闰二月初二  周四"));
    QCOMPARE(t.days, QStringLiteral("第82天  第12周"));
    QCOMPARE(calendar->monthView()->selected(), QDate(2023, 3, 23));
    QCOMPARE(clock->dateShown(), QStringLiteral("2023-03-23"));
    QCOMPARE(clock->highlightedWeekday(), 4);
    QTRY_COMPARE(clock->timeShown(), QStringLiteral("09  :  05  :  07"));
    // Scaled with the desktop: a 4 x 2 tile of the window's grid.
    QCOMPARE(clock->size(), QSize(int(960 * window->xRatio()), int(510 * window->yRatio())));

    // The next morning both follow.
    g_now = QDateTime(QDate(2023, 3, 24), QTime(7, 30, 0));
    QTRY_COMPARE(clock->dateShown(), QStringLiteral("2023-03-24"));
    QTRY_COMPARE(calendar->shownTexts().week, QStringLiteral("闰二月初三  周五"));
    // g_now is shared by the whole program, so the original moment is put back for the next test.
    g_now = QDateTime(QDate(2023, 3, 23), QTime(9, 5, 7));
}

void TestDesktopTiles::screenshot()
{
    const QByteArray shots = qgetenv("LUMORA_SHOT_DIR");
    // Makes pictures for a person to look at, so it is skipped unless a folder is named. That
    // folder must already exist, since saving does not create it.
    if (shots.isEmpty())
        QSKIP("LUMORA_SHOT_DIR is not set");
    const QDir out(QString::fromLocal8Bit(shots));
    QVERIFY(place(1, 0, LumoraEnum::WelcomeWords, QStringLiteral("欢迎词")));
    QVERIFY(place(1, 1, LumoraEnum::Calendar, QStringLiteral("日历")));
    QVERIFY(place(6, 1, LumoraEnum::Clock, QStringLiteral("时钟")));
    QVERIFY(place(11, 1, LumoraEnum::FamousQuotes, QStringLiteral("名言")));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *clock = tileOf<ClockWidget>(LumoraEnum::Clock);
    QVERIFY(clock);
    // Waits until the clock has drawn a time, or the picture could show it blank.
    QTRY_VERIFY(!clock->timeShown().isEmpty());
    QVERIFY(window->grab().save(out.filePath(QStringLiteral("desktop-tiles.png"))));

    // Each tile alone at its design size.
    for (int type : {LumoraEnum::WelcomeWords, LumoraEnum::Calendar, LumoraEnum::Clock, LumoraEnum::FamousQuotes}) {
        BaseItemView *tile = nullptr;
        for (BaseItemView *t : window->signedInTiles())
            if (t->getDesktopItemInfo()->getType() == type)
                tile = t;
        QVERIFY(tile);
        QWidget frame;
        // The selector names the frame, so the background is not inherited by the tile inside it.
        frame.setStyleSheet(QStringLiteral("QWidget#frame{background:#3A6F8F;}"));
        frame.setObjectName(QStringLiteral("frame"));
        const QSize design = type == LumoraEnum::WelcomeWords ? WelcomeWordView::DesignSize : ClockWidget::DesignSize;
        // Parent and geometry are remembered because the tile is only borrowed. The frame is
        // destroyed at the end of each pass and would delete the tile with it if it were still a
        // child.
        QWidget *oldParent = tile->parentWidget();
        const QRect oldGeometry = tile->geometry();
        tile->setParent(&frame);
        // The welcome tile is shown at half its design size; the other three use the clock's
        // design size in full.
        tile->setGeometry(QRect(QPoint(0, 0), design / (type == LumoraEnum::WelcomeWords ? 2 : 1)));
        // Changing the parent hides a widget, so it must be shown again here and once more after
        // it returns to the desktop.
        tile->show();
        frame.resize(tile->size());
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QTest::qWait(50); // let the month grid lay out its cells before the picture
        QVERIFY(frame.grab().save(out.filePath(QStringLiteral("tile-%1.png").arg(type))));
        tile->setParent(oldParent);
        tile->setGeometry(oldGeometry);
        tile->show();
    }
}

QTEST_MAIN(TestDesktopTiles)
#include "tstx_desktoptiles.moc"
