/*
 * Drives a schedule tile through real widget events against a local cloud stand and checks what
 * the user sees, what the server was asked and what was stored. A test seeds courses on the stand,
 * calls openTile with a moved clock, then clicks, drags or types and waits until rows, badges,
 * toasts or logged requests match. The tile sits on a fresh page per test, while the stand, the
 * registry directory and the URL recorder live for the whole run. Seeding has to come before
 * openTile, because opening already asks for the day's list and the month's counts.
 */
#include "CourseStand.h"

#include "cloud/DownloaderHelper.h"
#include "core/CourseFarInfo.h"
#include "core/CourseNormalInfo.h"
#include "core/DesktopItemInfo.h"
#include "core/FileUtils.h"
#include "core/HttpHelper.h"
#include "core/UserInfo.h"
#include "core/ui/PublicDialog.h"
#include "core/ui/Toast.h"
#include "platform/Registry.h"
#include "schedule/BaseCalendarView.h"
#include "schedule/CourseApi.h"
#include "schedule/CreateFarCourseDialog.h"
#include "schedule/CreateNormalCourseDialog.h"
#include "schedule/ItemCourse.h"
#include "schedule/ItemDate.h"
#include "schedule/ScheduleView.h"
#include "support/PointerInput.h"
#include "support/ProgramRecorder.h"
#include "support/ToastLog.h"
#include "support/UrlRecorder.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace
{
// Upper limit for waits that depend on a reply. The waits poll and end as soon as their condition
// holds, so a generous limit costs time only when a test fails.
constexpr int kReplyMs = 10000;
// Stands before the CourseApi paths wherever a full path is needed: in faults, in logged requests
// and in the paths watchReplies collects.
const QString kGateway = QStringLiteral("/gateway");

// The time format of seeded courses, the same pattern seedRegular uses: 9:30 on 5 August 2030
// becomes "2030-08-05 09:30:00".
QString at(const QDate &d, const QTime &t)
{
    return QDateTime(d, t).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}
} // namespace

// The schedule tile against lumora-cloud, on a moved clock, driven through its widgets.
class TestScheduleView : public QObject
{
    Q_OBJECT

    CourseStand m_stand;
    std::unique_ptr<UrlRecorder> m_opened;
    // Owns the tile through Qt's parent link, so resetting it in cleanup deletes the tile and its
    // children too.
    std::unique_ptr<QWidget> m_page;
    // Not an owner. It is valid between openTile and cleanup, and the helpers below dereference it
    // without a check, so openTile has to run first.
    ScheduleView *m_tile = nullptr;
    std::unique_ptr<ToastLog> m_toasts;
    QString m_recorder;
    QString m_recorded;

    // A tile on a page of its own, at half its design size, on the clock's day.
    void openTile(const QDateTime &now, bool liveMenu = true)
    {
        // Clock and menu flag are set before the tile is constructed, so it can't start out with
        // the values of the test before. Tests move the clock again later, without a new tile, to
        // reach the end of a course or its open time.
        CourseStand::setClock(now);
        PublicUtils::getInstance()->getUserInfo()->setHasLiveCourseMenu(liveMenu);
        m_page = std::make_unique<QWidget>();
        m_page->resize(1200, 765);
        // Has no parent at first because the tile takes it as a constructor argument; once the
        // tile exists it becomes the parent and deletes it.
        auto *info = new DesktopItemInfo(nullptr);
        info->setType(12);
        m_tile = new ScheduleView(m_page.get(), info);
        // Attached before the page is shown and before the event loop runs, so that toasts raised
        // early on are recorded as well.
        m_toasts = std::make_unique<ToastLog>(m_tile->toastWidget());
        info->setParent(m_tile);
        m_tile->setGeometry(0, 0, 1200, 765);
        m_page->show();
        // PointerInput goes through the window, so presses make sense only once it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }
    // The paths of the replies the tile has handled, from now on: its own slot runs first.
    std::shared_ptr<QStringList> watchReplies() const
    {
        // Shared between the caller and the connected lambda, so the list stays valid whichever of
        // the two goes first. The paths leave out the query, so an entry compares equal to the
        // gateway plus a CourseApi path. Waiting for an entry is the way to prove that a reply
        // changed nothing, since then no row or badge changes to wait for.
        auto seen = std::make_shared<QStringList>();
        connect(m_tile->findChild<HttpHelper *>(), &HttpHelper::signalNetworkReply, m_tile,
                [seen](QNetworkReply *r) { seen->append(r->url().path()); });
        return seen;
    }
    // Searches all descendants by object name and gives null when none matches or the type
    // differs. Callers use the result unchecked, so a renamed widget crashes the test instead of
    // failing a comparison.
    template <typename T> T *part(const char *name) const { return m_tile->findChild<T *>(QLatin1String(name)); }
    // A press and release where the button shows, through the window: whatever lies on top takes it.
    void click(const char *name) const
    {
        QPushButton *b = part<QPushButton>(name);
        PointerInput::click(b, b->rect().center());
    }
    // Clicks the tab itself rather than setting the index, so the tile reacts as it does to a
    // user. Index 0 is the regular list, 1 the interactive one and 2 the live one, the same
    // numbers rows and currentKind use.
    void chooseTab(int index) const
    {
        QTabBar *bar = part<QTabWidget>("twCourse")->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    }
    // Finds a date on the grid now showing, including grey days of a neighbouring month. It gives
    // null when the date isn't there, and callers don't check, so turn the calendar first if
    // needed.
    ItemDate *cell(QDate d) const
    {
        for (ItemDate *c : m_tile->calendar()->dateCells())
            if (c->date() == d)
                return c;
        return nullptr;
    }
    // Texts come in row order, so comparing the list checks the sorting as well as the content.
    QStringList names(int kind) const
    {
        QStringList out;
        for (ItemCourse *row : m_tile->rows(kind))
            out << row->findChild<QLabel *>(QStringLiteral("tlCourseName"))->text();
        return out;
    }
    // Returns at once if the count already holds. It proves that a new list arrived only when the
    // count before was different, which is why tests pick days with differing numbers of courses
    // or wait on something else.
    bool waitRows(int kind, int count) const
    {
        return QTest::qWaitFor([&] { return m_tile->rows(kind).size() == count; }, kReplyMs);
    }
    // Waits until the toast has shown the text, then, while it is still up, taps beside it as a
    // teacher would: a toast is a popup, so while it shows the next press only closes it.
    bool waitToast(const QString &text) const
    {
        if (!m_toasts->waitShown(text, kReplyMs))
            return false;
        Toast *toast = m_tile->toastWidget();
        // The toast may have closed by itself already. A tap then would reach the page instead of
        // the popup, so it is sent only while the toast is visible.
        if (toast->isVisible())
            PointerInput::click(m_page.get(), QPoint(2, 2));
        return QTest::qWaitFor([&] { return !toast->isVisible(); }, kReplyMs);
    }
    // The JSON bodies of the logged requests for one path, with the newest last. The log is
    // emptied before each test, so sizes count from the opening of the tile.
    QList<QJsonObject> bodies(const char *path) const
    {
        return m_stand.cloud().requestBodies(kGateway + QLatin1String(path));
    }
    // Opens a row's delete button by swiping it, presses it and confirms.
    void deleteRow(ItemCourse *row) const
    {
        // The swipe starts on the name label and runs 150 pixels to the left, from x 200 to x 50
        // in the label's own coordinates. The function returns once the confirm button is pressed
        // and doesn't wait for the server, so callers follow it with waitRows, or act while the
        // delete is still under way.
        QLabel *name = row->findChild<QLabel *>(QStringLiteral("tlCourseName"));
        PointerInput::drag(name, QPoint(200, 10), QPoint(50, 10));
        QTest::mouseClick(row->findChild<QPushButton *>(QStringLiteral("btnDelete")), Qt::LeftButton);
        QTRY_VERIFY(m_tile->deleteQuestion() && m_tile->deleteQuestion()->isVisible());
        QTest::mouseClick(m_tile->deleteQuestion()->findChild<QPushButton *>(QStringLiteral("btnConfirm")),
                          Qt::LeftButton);
    }
    QString courseDir() const { return FileUtils::getCourseDir(); }
    // Stores one regular course for the demo user. The minutes say how long before the start its
    // courseware should open, 0 meaning at the start itself. Without a file name the file entry is
    // left out and the course has no courseware.
    bool seedRegular(const QString &id, const QString &name, const QDateTime &start, int minutes,
                     const QString &fileName = QString()) const
    {
        QJsonObject o{{"username", CloudFixture::kDemoPhone},
                      {"id", id},
                      {"courseName", name},
                      {"startTime", start.toString("yyyy-MM-dd hh:mm:ss")},
                      {"autoOnTime", minutes}};
        // The content is "lesson " plus the id, so a test can tell from the downloaded bytes which
        // course they belong to.
        if (!fileName.isEmpty())
            o.insert("file", QJsonObject{{"name", fileName}, {"base64", QString::fromLatin1(QByteArray("lesson " + id.toUtf8()).toBase64())}});
        return m_stand.seed(QStringLiteral("regularCourses"), {o});
    }

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<QNetworkReply *>();
        QVERIFY2(m_stand.start(), qPrintable(m_stand.cloud().error()));
        // Has to follow the start of the stand, whose directory it uses. The keys remoteClassroom
        // writes and removes then stay among the stand's files.
        Registry::setDirectory(m_stand.path(QStringLiteral("registry")));
        m_opened = std::make_unique<UrlRecorder>(QStringList{QStringLiteral("file"), QStringLiteral("https")});
        // The remote-classroom program: a script that writes its arguments down.
        m_recorded = m_stand.path(QStringLiteral("far-link.log"));
        // The script's name has a space in it, so starting it also checks that the path is passed
        // on whole. An empty result means that it couldn't be written.
        m_recorder = writeRecorder(m_stand.path(QStringLiteral("far link.sh")), m_recorded);
        QVERIFY(!m_recorder.isEmpty());
    }
    void cleanupTestCase()
    {
        m_opened.reset();
        CourseStand::setClock({});
    }
    // Runs before every test and every data row. It clears requests, faults and opened URLs but
    // not the seeded courses, so each test uses days of its own; a new test has to pick unused
    // ones or its row counts will be off.
    void init()
    {
        QVERIFY(m_stand.cloud().clearRequests());
        QVERIFY(m_stand.cloud().clearFaults());
        m_opened->urls.clear();
    }
    // Runs after a failed test too. The tile goes first and then the download tasks, since the
    // downloader is a singleton that outlives the tile and would carry a running fetch into the
    // next test.
    void cleanup()
    {
        m_page.reset();
        m_tile = nullptr;
        DownloaderHelper::getInstance()->clearTasks();
    }

    // Covers opening, paging and picking days on the regular tab. The list and the badges come
    // from separate requests, so each is waited for by itself.
    void listsAndBadges()
    {
        const QDate day(2030, 5, 20);
        QVERIFY(seedRegular("b-1", "语文", QDateTime(day, QTime(10, 0)), 5, "a.pdf"));
        QVERIFY(seedRegular("b-2", "数学", QDateTime(day, QTime(8, 0)), 0));
        QVERIFY(seedRegular("b-3", "英语", QDateTime(day.addDays(2), QTime(8, 0)), 0));
        openTile(QDateTime(day, QTime(7, 0)));
        QVERIFY(waitRows(0, 2));
        // Seeded as 10:00 and then 8:00 but listed by start time, so 数学 comes first.
        QCOMPARE(names(0), (QStringList{"数学", "语文"}));
        // The 8:00 course was seeded without a file, so there is nothing to open and its button is
        // off; the 10:00 one has a.pdf.
        QVERIFY(!m_tile->rows(0).at(0)->findChild<QPushButton *>("btnClassOn")->isEnabled());
        QVERIFY(m_tile->rows(0).at(1)->findChild<QPushButton *>("btnClassOn")->isEnabled());
        QVERIFY(!part<QLabel>("tlNoCrouseNormal")->isVisible());
        QCOMPARE(part<QLabel>("tvDate")->text(), QStringLiteral("2030年05月"));
        // Only this first badge is polled. The counts of a month come in one reply, so the other
        // days can be checked directly after it.
        QTRY_COMPARE_WITH_TIMEOUT(cell(day)->courseBadge()->text(), QStringLiteral("2节"), kReplyMs);
        QVERIFY(cell(day)->courseBadge()->isVisible());
        QCOMPARE(cell(day.addDays(2))->courseBadge()->text(), QStringLiteral("1节"));
        QVERIFY(!cell(day.addDays(1))->courseBadge()->isVisible());
        // Local midnights, in milliseconds.
        QCOMPARE(bodies(CourseApi::kRegularDayPath).last().value("timeStamp").toDouble(),
                 double(QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch()));
        // Counts are asked for by the first of the month, not by the listed day: 1 May for a tile
        // opened on 20 May.
        QCOMPARE(bodies(CourseApi::kRegularCountPath).last().value("timeStamp").toDouble(),
                 double(QDateTime(QDate(2030, 5, 1), QTime(0, 0)).toMSecsSinceEpoch()));

        // The next month: title and badges change, the listed day stays.
        click("btnNextMonth");
        QCOMPARE(part<QLabel>("tvDate")->text(), QStringLiteral("2030年06月"));
        // One count request came from opening the tile, the second from turning the page.
        QTRY_COMPARE_WITH_TIMEOUT(bodies(CourseApi::kRegularCountPath).size(), 2, kReplyMs);
        QCOMPARE(m_tile->listedDate(), day);
        QCOMPARE(names(0), (QStringList{"数学", "语文"}));
        click("btnBackToday");
        QCOMPARE(part<QLabel>("tvDate")->text(), QStringLiteral("2030年05月"));

        // An empty day shows the empty label.
        QTest::mouseClick(cell(day.addDays(1))->dateButton(), Qt::LeftButton);
        // Two rows were listed before, so reaching zero shows that the new day's list has arrived.
        QVERIFY(waitRows(0, 0));
        QVERIFY(part<QLabel>("tlNoCrouseNormal")->isVisible());
        QVERIFY(!part<QListWidget>("listNormalView")->isVisible());
        // A grey day of the next month turns the calendar and lists that day.
        QTest::mouseClick(cell(QDate(2030, 6, 1))->dateButton(), Qt::LeftButton);
        // 1 June 2030 is a Saturday in the same week as 31 May, so it already has a cell on the
        // May page.
        QCOMPARE(part<QLabel>("tvDate")->text(), QStringLiteral("2030年06月"));
        QCOMPARE(m_tile->listedDate(), QDate(2030, 6, 1));
    }

    // Switches between regular and interactive courses, whose rows and badges must not mix, first
    // on the month of the listed day and then on another month.
    void tabs()
    {
        const QDate day(2030, 6, 10);
        QVERIFY(seedRegular("t-1", "常规", QDateTime(day, QTime(9, 0)), 0));
        QJsonArray far;
        // The array's size serves as the minute: the starts are 13:00, 13:01 and 13:02, which
        // gives the rows a definite order.
        for (const char *name : {"互动一", "互动二", "互动三"})
            far.append(QJsonObject{{"username", CloudFixture::kDemoPhone},
                                   {"courseName", name},
                                   {"teachStime", at(day, QTime(13, far.size()))},
                                   {"teachEtime", at(day, QTime(14, far.size()))}});
        const QDate nextMonth(2030, 7, 15);
        far.append(QJsonObject{{"username", CloudFixture::kDemoPhone},
                               {"courseName", "下月"},
                               {"teachStime", at(nextMonth, QTime(9, 0))},
                               {"teachEtime", at(nextMonth, QTime(10, 0))}});
        QVERIFY(m_stand.seed("interactiveCourses", far));
        openTile(QDateTime(day, QTime(8, 0)));
        // The regular badge has to be up before the switch; otherwise the check that it vanishes
        // would pass without having tested anything.
        QTRY_COMPARE_WITH_TIMEOUT(cell(day)->courseBadge()->text(), QStringLiteral("1节"), kReplyMs);
        chooseTab(1);
        // The badges go at once; the interactive ones follow.
        QVERIFY(!cell(day)->courseBadge()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(cell(day)->courseBadge()->text(), QStringLiteral("3节"), kReplyMs);
        QVERIFY(waitRows(1, 3));
        QCOMPARE(names(1), (QStringList{"互动一", "互动二", "互动三"}));
        QCOMPARE(m_tile->currentKind(), 1);
        QCOMPARE(part<QTabWidget>("twCourse")->count(), 3);

        // Tabs switched while another month shows than the listed day's: the badges are that
        // month's, and the rows stay the listed day's.
        click("btnNextMonth");
        QTRY_COMPARE_WITH_TIMEOUT(cell(nextMonth)->courseBadge()->text(), QStringLiteral("1节"), kReplyMs);
        chooseTab(0);
        QVERIFY(!cell(nextMonth)->courseBadge()->isVisible());
        // The first regular count request was for June, at opening. Turning to July happened on
        // the interactive tab and asked for interactive counts, so the switch back makes the
        // second one, for 1 July.
        QTRY_COMPARE_WITH_TIMEOUT(bodies(CourseApi::kRegularCountPath).size(), 2, kReplyMs);
        QCOMPARE(bodies(CourseApi::kRegularCountPath).last().value("timeStamp").toDouble(),
                 double(QDateTime(QDate(2030, 7, 1), QTime(0, 0)).toMSecsSinceEpoch()));
        chooseTab(1);
        QTRY_COMPARE_WITH_TIMEOUT(cell(nextMonth)->courseBadge()->text(), QStringLiteral("1节"), kReplyMs);
        QCOMPARE(m_tile->listedDate(), day);
        QVERIFY(waitRows(1, 3));
    }

    // Without the live menu the third tab is missing, while index 1 still means interactive
    // courses and still loads their list.
    void withoutLiveMenu()
    {
        openTile(QDateTime(QDate(2030, 6, 11), QTime(8, 0)), false);
        QCOMPARE(part<QTabWidget>("twCourse")->count(), 2);
        chooseTab(1);
        QCOMPARE(m_tile->currentKind(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(bodies(CourseApi::kFarDayPath).size(), 1, kReplyMs);
    }

    // A late reply for a tab the user has left must not paint its badges. The day has one regular
    // course and no interactive one, so any visible badge would come from the wrong reply.
    void staleCountsAreDropped()
    {
        const QDate day(2030, 6, 12);
        QVERIFY(seedRegular("s-1", "常规", QDateTime(day, QTime(9, 0)), 0));
        // Set before the tile opens, since opening sends the request to be held back. It applies
        // once and delays the reply by 1.5 seconds, which leaves time to attach the watcher and
        // switch tabs.
        QVERIFY(m_stand.cloud().setFault(kGateway + CourseApi::kRegularCountPath, {{"delayMs", 1500}, {"times", 1}}));
        openTile(QDateTime(day, QTime(8, 0)));
        const auto seen = watchReplies();
        chooseTab(1); // before the regular counts come
        QTRY_VERIFY_WITH_TIMEOUT(seen->contains(kGateway + CourseApi::kFarCountPath), kReplyMs);
        // The delayed regular reply has now been handled by the tile too, so the badge check below
        // sees its final effect.
        QTRY_VERIFY_WITH_TIMEOUT(seen->contains(kGateway + CourseApi::kRegularCountPath), kReplyMs);
        QVERIFY(!cell(day)->courseBadge()->isVisible());
    }

    // The three kinds differ in how the server is asked: regular courses send their ids in a POST
    // body, interactive ones name the course in the query of a POST, and live ones in the query of
    // a DELETE. The ids in the targets belong to the middle row deletes() seeds.
    void deletes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("target");
        QTest::newRow("regular") << 0 << "POST" << QString(CourseApi::kRegularRemovePath);
        QTest::newRow("interactive") << 1 << "POST" << QString(CourseApi::kFarDeletePath) + "?deliverId=del-1-1";
        QTest::newRow("live") << 2 << "DELETE" << QString(CourseApi::kLiveDeletePath) + "?liveId=del-2-1";
    }

    void deletes()
    {
        QFETCH(int, kind);
        QFETCH(QString, method);
        QFETCH(QString, target);
        // Each kind gets its own day: 1, 2 or 3 July.
        const QDate day = QDate(2030, 7, 1).addDays(kind);
        // Starts at 9:00, 10:00 and 11:00 keep the rows in the order of i, so row 1 is the course
        // whose id ends in 1.
        for (int i = 0; i < 3; ++i) {
            const QString id = QStringLiteral("del-%1-%2").arg(kind).arg(i);
            const QString name = QStringLiteral("课%1").arg(i);
            if (kind == 0)
                QVERIFY(seedRegular(id, name, QDateTime(day, QTime(9 + i, 0)), 0));
            else if (kind == 1)
                QVERIFY(m_stand.seed("interactiveCourses", {QJsonObject{{"username", CloudFixture::kDemoPhone},
                                                                         {"deliverId", id}, {"courseName", name},
                                                                         {"teachStime", at(day, QTime(9 + i, 0))},
                                                                         {"teachEtime", at(day, QTime(9 + i, 30))}}}));
            else
                QVERIFY(m_stand.seed("liveCourses", {QJsonObject{{"username", CloudFixture::kDemoPhone},
                                                                  {"liveId", id}, {"liveName", name},
                                                                  {"startTime", at(day, QTime(9 + i, 0))},
                                                                  {"endTime", at(day, QTime(9 + i, 30))}}}));
        }
        openTile(QDateTime(day, QTime(7, 0)));
        if (kind)
            chooseTab(kind);
        QVERIFY(waitRows(kind, 3));
        // The middle one; the rows after it take its place and number.
        deleteRow(m_tile->rows(kind).at(1));
        QVERIFY(waitRows(kind, 2));
        QCOMPARE(names(kind), (QStringList{"课0", "课2"}));
        // The course that was row 2 has moved up and must know its new place, or a later action on
        // it could hit the wrong row.
        QCOMPARE(m_tile->rows(kind).at(1)->position(), 1);
        const QJsonArray log = m_stand.cloud().requests();
        QVERIFY(std::any_of(log.begin(), log.end(), [&](const QJsonValue &v) {
            return v.toObject().value("method") == method && v.toObject().value("target") == kGateway + target;
        }));
        // Only the regular request carries its id in the body, so the target compared above says
        // nothing about which course was meant.
        if (kind == 0)
            QCOMPARE(bodies(CourseApi::kRegularRemovePath).last(),
                     (QJsonObject{{"regularCourseIdList", QJsonArray{"del-0-1"}}}));
        // Then the new last one, and the first: the empty label stays.
        deleteRow(m_tile->rows(kind).at(1));
        QVERIFY(waitRows(kind, 1));
        QCOMPARE(names(kind), QStringList{"课0"});
        deleteRow(m_tile->rows(kind).at(0));
        QVERIFY(waitRows(kind, 0));
        QVERIFY(part<QLabel>(kind == 0 ? "tlNoCrouseNormal" : kind == 1 ? "tlNoCrouseFar" : "tlNoCrouseLive")
                    ->isVisible());
        // The view could drop rows without the server knowing, so the stand's own store is checked
        // as well. The prefix limits the check to the courses of this data row.
        const QJsonArray stored = m_stand.courses().value(kind == 0 ? "regular" : kind == 1 ? "interactive" : "live").toArray();
        QVERIFY(std::none_of(stored.begin(), stored.end(), [&](const QJsonValue &v) {
            return v.toObject().value(kind == 0 ? "id" : kind == 1 ? "deliverId" : "liveId").toString().startsWith(
                QStringLiteral("del-%1-").arg(kind));
        }));
    }

    // A delete has to stay tied to its course, not to a row number that may mean something else by
    // the time the reply comes.
    void deleteActsOnTheCourse()
    {
        const QDate day(2030, 7, 10);
        QVERIFY(seedRegular("id-a", "甲", QDateTime(day, QTime(9, 0)), 0));
        QVERIFY(seedRegular("id-b", "乙", QDateTime(day.addDays(1), QTime(9, 0)), 0));
        QVERIFY(seedRegular("id-c", "丙", QDateTime(day.addDays(1), QTime(10, 0)), 0));
        openTile(QDateTime(day, QTime(7, 0)));
        QVERIFY(waitRows(0, 1));
        // The delay keeps the delete's reply back until the other day is listed.
        QVERIFY(m_stand.cloud().setFault(kGateway + CourseApi::kRegularRemovePath, {{"delayMs", 1500}, {"times", 1}}));
        const auto seen = watchReplies();
        deleteRow(m_tile->rows(0).at(0));
        // Another day is listed while the delete is on its way; its row 0 is another course.
        QTest::mouseClick(cell(day.addDays(1))->dateButton(), Qt::LeftButton);
        QVERIFY(waitRows(0, 2));
        QTRY_VERIFY_WITH_TIMEOUT(seen->contains(kGateway + CourseApi::kRegularRemovePath), kReplyMs);
        // Removing "row 0" on the late reply would have taken 乙 and left 丙 alone.
        QCOMPARE(names(0), (QStringList{"乙", "丙"}));
    }

    void refusedLists()
    {
        const QDate day(2030, 7, 20);
        QVERIFY(seedRegular("r-1", "留着", QDateTime(day, QTime(9, 0)), 0));
        openTile(QDateTime(day, QTime(7, 0)));
        QVERIFY(waitRows(0, 1));
        // A regular list refused: the rows stay, nothing is said.
        QVERIFY(m_stand.cloud().setFault(kGateway + CourseApi::kRegularDayPath, {{"code", 500}, {"msg", "忙"}}));
        const auto seen = watchReplies();
        QTest::mouseClick(cell(day.addDays(1))->dateButton(), Qt::LeftButton);
        // A refused list leaves the rows as they are, so there is no change to wait for, only the
        // reply itself.
        QTRY_VERIFY_WITH_TIMEOUT(seen->contains(kGateway + CourseApi::kRegularDayPath), kReplyMs);
        QCOMPARE(names(0), QStringList{"留着"});
        QVERIFY(!m_tile->toastWidget()->isVisible());
        // A live list refused: its msg is shown.
        QVERIFY(m_stand.cloud().setFault(kGateway + CourseApi::kLiveDayPath, {{"code", 500}, {"msg", "直播服务繁忙"}}));
        chooseTab(2);
        QVERIFY(waitToast(QStringLiteral("直播服务繁忙")));
        // The network down: the network message.
        QVERIFY(m_stand.cloud().setFault(kGateway + CourseApi::kFarDayPath, {{"status", 502}}));
        chooseTab(1);
        // A failed HTTP status carries no msg from the server, so the tile shows its general
        // network text instead.
        QVERIFY(waitToast(QStringLiteral("网络异常，请检查网络状态")));
    }

    // Walks through both dialogs from the tile's buttons to the refreshed list. The dialog
    // pointers have to be fetched again after each opening, because the tile drops a dialog once
    // it is done.
    void createAndEditThroughTheDialogs()
    {
        const QDate day(2030, 8, 1);
        openTile(QDateTime(day, QTime(9, 0)));
        QVERIFY(waitRows(0, 0));
        click("btnCreateCourse");
        CreateNormalCourseDialog *normal = m_tile->normalCourseDialog();
        QVERIFY(normal && normal->isVisible());
        QTest::mouseClick(normal->findChild<QPushButton *>("btnCreateCourse"), Qt::LeftButton);
        QVERIFY(waitToast(QStringLiteral("创建成功")));
        QVERIFY(waitRows(0, 1));
        // The suggested name ends in month, day, hour and minute of the moved clock: 1 August,
        // 9:00 gives 08010900.
        QCOMPARE(names(0), QStringList{"常规课程08010900"});
        QTRY_VERIFY(!m_tile->normalCourseDialog());

        // The interactive tab: made in its dialog, then edited from its row after its details came.
        chooseTab(1);
        QVERIFY(waitRows(1, 0));
        click("btnCreateCourse");
        CreateFarCourseDialog *far = m_tile->farCourseDialog();
        QVERIFY(far && far->isVisible());
        auto *name = far->findChild<QLineEdit *>("edtCourseName");
        QTest::keyClicks(name, QStringLiteral("Physics"));
        QTest::mouseClick(far->findChild<QPushButton *>("btnCreateCourse"), Qt::LeftButton);
        QVERIFY(waitToast(QStringLiteral("创建成功")));
        QVERIFY(waitRows(1, 1));
        // The create dialog has to be gone before the edit button is pressed, or the wait for the
        // edit dialog would be met by the old one.
        QTRY_VERIFY(!m_tile->farCourseDialog());
        QTest::mouseClick(m_tile->rows(1).at(0)->findChild<QPushButton *>("btnEdit"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_tile->farCourseDialog() && m_tile->farCourseDialog()->isVisible(), kReplyMs);
        far = m_tile->farCourseDialog();
        QVERIFY(far->isEditMode());
        QCOMPARE(far->findChild<QLineEdit *>("edtCourseName")->text(), QStringLiteral("Physics"));
        QCOMPARE(far->findChild<QPushButton *>("btnCourseTimeStart")->text(), QStringLiteral("09:00"));
        // The field holds the old name, so without clearing it the typed text would be added to
        // "Physics".
        far->findChild<QLineEdit *>("edtCourseName")->clear();
        QTest::keyClicks(far->findChild<QLineEdit *>("edtCourseName"), QStringLiteral("Chemistry"));
        QTest::mouseClick(far->findChild<QPushButton *>("btnConfirmEditCourse"), Qt::LeftButton);
        QVERIFY(waitToast(QStringLiteral("编辑成功")));
        // Editing leaves the number of rows at one, so waitRows would return at once; the new name
        // shows that the list was reloaded.
        QTRY_COMPARE_WITH_TIMEOUT(names(1), QStringList{"Chemistry"}, kReplyMs);

        // Deleting from the edit dialog asks too, and the dialog goes with the course.
        QTest::mouseClick(m_tile->rows(1).at(0)->findChild<QPushButton *>("btnEdit"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_tile->farCourseDialog() && m_tile->farCourseDialog()->isVisible(), kReplyMs);
        QTest::mouseClick(m_tile->farCourseDialog()->findChild<QPushButton *>("btnDeleteCourse"), Qt::LeftButton);
        QTRY_VERIFY(m_tile->deleteQuestion());
        QTest::mouseClick(m_tile->deleteQuestion()->findChild<QPushButton *>("btnConfirm"), Qt::LeftButton);
        QVERIFY(waitRows(1, 0));
        QTRY_VERIFY(!m_tile->farCourseDialog());
    }

    // Live courses are created, edited and watched on web pages, so the recorded URLs are compared
    // instead of dialogs. The id contains an ampersand, which has to arrive as live%261 or it
    // would split the query.
    void livePages()
    {
        const QDate day(2030, 8, 5);
        QVERIFY(m_stand.seed("liveCourses", {QJsonObject{{"username", CloudFixture::kDemoPhone},
                                                          {"liveId", "live&1"}, {"liveName", "直播"},
                                                          {"startTime", at(day, QTime(9, 0))},
                                                          {"endTime", at(day, QTime(10, 0))}}}));
        openTile(QDateTime(day, QTime(9, 30)));
        chooseTab(2);
        QVERIFY(waitRows(2, 1));
        const QString root = m_stand.cloud().webRoot();
        const QString key = QString::fromLatin1(QUrl::toPercentEncoding(m_stand.token));
        click("btnCreateCourse");
        QTest::mouseClick(m_tile->rows(2).at(0)->findChild<QPushButton *>("btnEdit"), Qt::LeftButton);
        QTest::mouseClick(m_tile->rows(2).at(0)->findChild<QPushButton *>("btnClassOn"), Qt::LeftButton);
        // Create, edit and start each opened one page, in that order. Creating passes an empty
        // liveId and term=0, editing the id and term=1.
        QCOMPARE(m_opened->urls.size(), 3);
        QCOMPARE(m_opened->urls.at(0).toString(QUrl::FullyEncoded),
                 root + "/tutornest/#/group/add_curriculum?liveId=&term=0&key=" + key);
        QCOMPARE(m_opened->urls.at(1).toString(QUrl::FullyEncoded),
                 root + "/tutornest/#/group/add_curriculum?liveId=live%261&term=1&key=" + key);
        QCOMPARE(m_opened->urls.at(2).toString(QUrl::FullyEncoded),
                 root + "/tutornest/#front/liveDetail?liveId=live%261&key=" + key);
        // Over: no page, the message, and the row loses its start button.
        CourseStand::setClock(QDateTime(day, QTime(10, 1)));
        // A minute past the 10:00 end. The tile checks the clock at the press, not just when it
        // lists the row.
        QTest::mouseClick(m_tile->rows(2).at(0)->findChild<QPushButton *>("btnClassOn"), Qt::LeftButton);
        QVERIFY(waitToast(QStringLiteral("课程已结束")));
        QTRY_VERIFY(!m_tile->rows(2).at(0)->findChild<QPushButton *>("btnClassOn")->isVisible());
        QCOMPARE(m_opened->urls.size(), 3);
    }

    // Starting an interactive course launches a separate program found through the registry. The
    // courses run from 9:00 to 10:00 and from 10:00 to 11:00, so one moment can be past the first
    // and within the second.
    void remoteClassroom()
    {
        const QDate day(2030, 8, 6);
        QJsonArray far;
        for (int i = 0; i < 2; ++i)
            far.append(QJsonObject{{"username", CloudFixture::kDemoPhone},
                                   {"courseName", QStringLiteral("远程%1").arg(i)},
                                   {"teachStime", at(day, QTime(9 + i, 0))},
                                   {"teachEtime", at(day, QTime(10 + i, 0))}});
        QVERIFY(m_stand.seed("interactiveCourses", far));
        const QString key = QString::fromLatin1(Registry::kAppPathsKey) + QStringLiteral("\\HmFarLink");
        Registry::setValue(key, QStringLiteral("Name"), m_recorder);
        // Removes what an earlier start may have written, so the log can only hold the line from
        // this press.
        QFile::remove(m_recorded);
        openTile(QDateTime(day, QTime(9, 59)));
        chooseTab(1);
        QVERIFY(waitRows(1, 2));
        // The first ends in a minute: the program starts with the teacher's name and password.
        QTest::mouseClick(m_tile->rows(1).at(0)->findChild<QPushButton *>("btnClassOn"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(readLines(m_recorded), QStringList{"[13800000000][demo1234]"}, kReplyMs);
        // Ended a minute ago: the message, and that row alone loses its start button.
        CourseStand::setClock(QDateTime(day, QTime(10, 1)));
        QTest::mouseClick(m_tile->rows(1).at(0)->findChild<QPushButton *>("btnClassOn"), Qt::LeftButton);
        QVERIFY(waitToast(QStringLiteral("课程已结束")));
        QTRY_VERIFY(!m_tile->rows(1).at(0)->findChild<QPushButton *>("btnClassOn")->isVisible());
        QVERIFY(m_tile->rows(1).at(1)->findChild<QPushButton *>("btnClassOn")->isVisible());
        // Not installed.
        Registry::removeKey(key);
        // The second course is still running at 10:01, so the missing registry key is the only
        // reason left for refusing.
        QTest::mouseClick(m_tile->rows(1).at(1)->findChild<QPushButton *>("btnClassOn"), Qt::LeftButton);
        QVERIFY(waitToast(QStringLiteral("该应用未安装")));
    }

    // Courseware is fetched when a day is listed, and for today a timer is set to open it. The
    // test follows both through a change of day, a timer that fires and one whose time has passed.
    void coursewareAhead()
    {
        const QDate day(2030, 9, 2);
        QVERIFY(seedRegular("cw-today", "语文", QDateTime(day, QTime(10, 0)), 5, "春晓 课件.pdf"));
        QVERIFY(seedRegular("cw-later", "数学", QDateTime(day, QTime(11, 0)), 0, "b.pptx"));
        QVERIFY(seedRegular("cw-tomorrow", "英语", QDateTime(day.addDays(1), QTime(10, 0)), 5, "c.pdf"));
        // At 9:00 the first course is due at 9:55, which is 55 minutes or 3300000 ms away, and the
        // second at 11:00, two hours or 7200000 ms away.
        openTile(QDateTime(day, QTime(9, 0)));
        QVERIFY(waitRows(0, 2));
        // The folder joins the course name and its start time, so courses with the same name on
        // different days don't share files.
        const QString today = courseDir() + "/语文_20300902100000/春晓 课件.pdf";
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(today), kReplyMs);
        QCOMPARE(m_tile->rows(0).at(0)->normalCourse()->getLocalFilePath(), today);
        // 10:00 less five minutes, listed at 9:00; the course at 11:00 opens at its start.
        QCOMPARE(m_tile->autoOpenIntervals(), (QHash<QString, int>{{"cw-today", 3300000}, {"cw-later", 7200000}}));
        QFile lesson(today);
        QVERIFY(lesson.open(QIODevice::ReadOnly));
        QCOMPARE(lesson.readAll(), QByteArray("lesson cw-today"));

        // Tomorrow's courseware comes ahead too, with no timer.
        QTest::mouseClick(cell(day.addDays(1))->dateButton(), Qt::LeftButton);
        QVERIFY(waitRows(0, 1));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(courseDir() + "/英语_20300903100000/c.pdf"), kReplyMs);
        QVERIFY(m_tile->autoOpenIntervals().isEmpty()); // another day cancelled today's

        // Back to today a second before the open time: armed again, and it opens the file then.
        CourseStand::setClock(QDateTime(day, QTime(9, 54, 59)));
        QTest::mouseClick(cell(day)->dateButton(), Qt::LeftButton);
        // 9:54:59 is one second before 9:55:00, hence 1000. The entry disappears when the timer
        // fires, so it can be seen only during that second.
        QTRY_COMPARE_WITH_TIMEOUT(m_tile->autoOpenIntervals().value("cw-today"), 1000, kReplyMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_opened->urls, QList<QUrl>{QUrl::fromLocalFile(today)}, kReplyMs);
        QVERIFY(!m_tile->autoOpenIntervals().contains("cw-today"));

        // Listed after its open time: no timer.
        CourseStand::setClock(QDateTime(day, QTime(9, 56)));
        QTest::mouseClick(cell(day.addDays(1))->dateButton(), Qt::LeftButton);
        // Waiting for the other day's single row matters: without it the two old rows would
        // satisfy the next wait before today was listed again.
        QVERIFY(waitRows(0, 1));
        QTest::mouseClick(cell(day)->dateButton(), Qt::LeftButton);
        QVERIFY(waitRows(0, 2));
        // At 9:56 the 9:55 opening is past, and only the 11:00 course still gets a timer.
        QCOMPARE(m_tile->autoOpenIntervals().keys(), QStringList{"cw-later"});
    }

    // A press during the advance download must neither be lost nor open a file that is incomplete.
    // The course starts at 15:00, six hours after the clock, so its own timer can't be what opens
    // the file.
    void openWhileFetching()
    {
        const QDate day(2030, 9, 10);
        QVERIFY(seedRegular("slow", "慢", QDateTime(day, QTime(15, 0)), 0, "slow.mp4"));
        // Slows transfers so that the file is still incomplete when the button is pressed; the
        // same call with an empty body lifts the limit again.
        QVERIFY(m_stand.cloud().api("POST", "/__standin/transfer/mode", {{"throttle", 20}}).value("code").toInt() == 200);
        openTile(QDateTime(day, QTime(9, 0)));
        QVERIFY(waitRows(0, 1));
        const QString path = courseDir() + "/慢_20300910150000/slow.mp4";
        QVERIFY(!QFile::exists(path));
        // Pressed while the advance download runs: the file opens as soon as it is there, once.
        QTest::mouseClick(m_tile->rows(0).at(0)->findChild<QPushButton *>("btnClassOn"), Qt::LeftButton);
        QVERIFY(m_opened->urls.isEmpty());
        QVERIFY(m_stand.cloud().api("POST", "/__standin/transfer/mode", {}).value("code").toInt() == 200);
        // Comparing the whole list shows that the file was opened once, not once for the press and
        // again for the finished download.
        QTRY_COMPARE_WITH_TIMEOUT(m_opened->urls, QList<QUrl>{QUrl::fromLocalFile(path)}, kReplyMs);
        QVERIFY(QFile::exists(path));
        // Now it is on disk: it opens at once.
        QTest::mouseClick(m_tile->rows(0).at(0)->findChild<QPushButton *>("btnClassOn"), Qt::LeftButton);
        QCOMPARE(m_opened->urls.size(), 2);
    }

    // Course and file names come from the server and end up in local paths, and the file type
    // decides whether a course may be opened at all. One course tries to climb out of the course
    // directory, the other carries a script.
    void hostileNames()
    {
        const QDate day(2030, 9, 20);
        QVERIFY(seedRegular("evil", "../../逃出", QDateTime(day, QTime(9, 30)), 0, "../../a.exe"));
        QVERIFY(seedRegular("script", "脚本", QDateTime(day, QTime(9, 40)), 0, "run.sh"));
        // One second before the first course starts, so a timer wrongly set would show up as an
        // interval and soon fire.
        openTile(QDateTime(day, QTime(9, 29, 59)));
        QVERIFY(waitRows(0, 2));
        const QString evil = m_tile->rows(0).at(0)->normalCourse()->getLocalFilePath();
        // The slashes in the name become underscores, so "../../逃出" is a single folder name
        // instead of two steps upwards.
        QCOMPARE(QFileInfo(evil).dir().dirName(), QStringLiteral(".._.._逃出_20300920093000"));
        QCOMPARE(QFileInfo(QFileInfo(evil).path()).path(), courseDir());
        // Neither is fetched, armed or opened: no program or script is ever started from a course.
        QVERIFY(m_tile->autoOpenIntervals().isEmpty());
        // waitToast also closes the toast, so the press for the second row isn't swallowed by the
        // popup of the first.
        for (ItemCourse *row : m_tile->rows(0)) {
            QTest::mouseClick(row->findChild<QPushButton *>("btnClassOn"), Qt::LeftButton);
            QVERIFY(waitToast(QStringLiteral("不支持打开此类课件")));
        }
        QCOMPARE(DownloaderHelper::getInstance()->runningCount(), 0);
        QVERIFY(m_opened->urls.isEmpty());
        QVERIFY(!QFile::exists(evil));
        // From a course's folder, "../../a.exe" taken literally would lead to the parent of the
        // course directory, so that is where a stray file would turn up.
        QVERIFY(QDir(courseDir() + "/..").entryList({"a.exe"}, QDir::Files).isEmpty());
    }
};

// Supplies main with a QApplication, which the widgets need. The moc output is included below it
// because the Q_OBJECT class is declared in a .cpp file rather than in a header.
QTEST_MAIN(TestScheduleView)
#include "tst_scheduleview.moc"
