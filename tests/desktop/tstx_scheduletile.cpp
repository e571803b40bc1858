/*
 * Signs a demo teacher in on the real desktop window and works the schedule tile through its own
 * buttons, with a local cloud, a replaceable clock and recorders standing in for the outside
 * world. Settings, data folder and registry folder are prepared once, before a window exists; each
 * test opens its own window and cleanup() closes it. teachersDay() is one long chain in which the
 * rows left by a step are the start of the next. Replies arrive asynchronously, so results are
 * polled for.
 */
#include "support/TypedSignIn.h"
#include "cloud/DownloaderHelper.h"
#include "cloud/UploaderHelper.h"
#include "core/AppSettings.h"
#include "core/CourseNormalInfo.h"
#include "core/DataBase.h"
#include "core/FileUtils.h"
#include "core/PublicUtils.h"
#include "core/ui/PublicDialog.h"
#include "desktop/DesktopWindow.h"
#include "platform/Registry.h"
#include "schedule/CalendarUtils.h"
#include "schedule/CreateNormalCourseDialog.h"
#include "schedule/ItemCourse.h"
#include "schedule/ItemDate.h"
#include "schedule/BaseCalendarView.h"
#include "schedule/ScheduleView.h"
#include "support/CloudFixture.h"
#include "support/LinkFixture.h"
#include "support/PointerInput.h"
#include "support/ProgramRecorder.h"
#include "support/UrlRecorder.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
// An upper limit in milliseconds: the polling macros go on as soon as the condition holds, so a
// generous value costs time only on failure.
constexpr int kReplyMs = 20000;

// Date and time in the text form used for the seeded courses, for example 2031-03-10 10:00:00.
QString at(const QDate &d, const QTime &t)
{
    return QDateTime(d, t).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}
} // namespace

// The schedule tile on the signed-in desktop of a real display: the demo teacher typed in, the
// courses of a day listed from the stand-in cloud, a course made in its dialog and deleted from its
// row, courseware fetched ahead and opened at its time, and the remote-classroom program started.
// With LUMORA_SHOT_DIR set, a picture of the desktop with the demo teacher's day.
class TestScheduleTile : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    CloudFixture cloud;
    DesktopWindow *window = nullptr;
    // Records opened URLs with the file scheme. The list is compared as a whole, so an extra
    // opening would fail the test as well.
    std::unique_ptr<UrlRecorder> opened;

    // The first signed-in tile that is a ScheduleView, or null when there is none; callers check
    // it before use.
    ScheduleView *tile() const
    {
        for (BaseItemView *t : window->signedInTiles())
            if (auto *s = qobject_cast<ScheduleView *>(t))
                return s;
        return nullptr;
    }
    // Course names in row order, so comparisons also cover the sorting. Kind 0 is the regular
    // lessons, kind 1 the interactive courses.
    QStringList names(ScheduleView *s, int kind) const
    {
        QStringList out;
        for (ItemCourse *row : s->rows(kind))
            out << row->findChild<QLabel *>(QStringLiteral("tlCourseName"))->text();
        return out;
    }
    // Null when the calendar has no cell for the date. The tests ask for the seeded day and the
    // day after it.
    ItemDate *cell(ScheduleView *s, QDate d) const
    {
        for (ItemDate *c : s->calendar()->dateCells())
            if (c->date() == d)
                return c;
        return nullptr;
    }
    void openWindow()
    {
        window = new DesktopWindow;
        window->showOrRelaunch(QString());
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

private Q_SLOTS:
    // The cloud has to be running before its settings are written, and the variables and folders
    // are in place before the first window reads them.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("xdg")).toUtf8());
        QVERIFY2(cloud.start({QStringLiteral("--demo"), QStringLiteral("--demo-courses")}), qPrintable(cloud.error()));
        writeLinkSettings({{QStringLiteral("Mqtt/brokerPort"), freeTcpPort()},
                           {QStringLiteral("Setting/dataRoot"), dir.filePath(QStringLiteral("data"))},
                           {QStringLiteral("Setting/dataSame"), QStringLiteral("1")}});
        cloud.writeSettings(AppSettings::settingsFilePath());
        DataBase::getInstance()->setFolder(dir.path());
        // Keeps registry values under the temporary folder, so the program path registered by the
        // test stays out of the user's own data.
        Registry::setDirectory(dir.filePath(QStringLiteral("registry")));
        opened = std::make_unique<UrlRecorder>(QStringList{QStringLiteral("file")});
    }

    // Runs after a failed test too. Dropping the clock source matters because teachersDay() sets
    // it to a day in 2031, which the next test must not inherit.
    void cleanup()
    {
        closeSignedInDesktop(window);
        CalendarUtils::setNowSource({});
    }

    void cleanupTestCase() { opened.reset(); }

    void teachersDay()
    {
        // A fixed day keeps the expected folder name and times constant, whatever the date of the
        // run.
        const QDate day(2031, 3, 10);
        const QString demo = QLatin1String(CloudFixture::kDemoPhone);
        // One regular lesson at 10:00 with a file and an autoOnTime of 5, and one interactive
        // course from 9:00 to 9:40. The times below are chosen around these.
        QVERIFY(cloud.seed({{"regularCourses",
                             QJsonArray{QJsonObject{{"username", demo},
                                                    {"id", "desk-lesson"},
                                                    {"courseName", "语文：静夜思"},
                                                    {"startTime", at(day, QTime(10, 0))},
                                                    {"autoOnTime", 5},
                                                    {"file", QJsonObject{{"name", "静夜思.pdf"},
                                                                         {"base64", QString::fromLatin1(QByteArray("poem").toBase64())}}}}}},
                            {"interactiveCourses",
                             QJsonArray{QJsonObject{{"username", demo},
                                                    {"courseName", "物理：杠杆"},
                                                    {"teachStime", at(day, QTime(9, 0))},
                                                    {"teachEtime", at(day, QTime(9, 40))}}}}}));
        const QString log = dir.filePath(QStringLiteral("far-link.log"));
        // The script takes the place of the remote-classroom program and writes its arguments to
        // the log. It is registered before the window opens.
        const QString program = writeRecorder(dir.filePath(QStringLiteral("far-link.sh")), log);
        QVERIFY(!program.isEmpty());
        Registry::setValue(QString::fromLatin1(Registry::kAppPathsKey) + QStringLiteral("\\HmFarLink"),
                           QStringLiteral("Name"), program);

        // Set before the window exists, so that the tile starts on the seeded day at 9:00.
        CalendarUtils::setNowSource([day] { return QDateTime(day, QTime(9, 0)); });
        openWindow();
        QVERIFY(signInAsDemoTeacher(window));
        ScheduleView *s = tile();
        QVERIFY(s);
        QVERIFY(s->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(names(s, 0), QStringList{"语文：静夜思"}, kReplyMs);
        // One regular and one interactive course are seeded for the day, and the badge is expected
        // to read 1: it counts the regular lesson.
        QTRY_COMPARE_WITH_TIMEOUT(cell(s, day)->courseBadge()->text(), QStringLiteral("1节"), kReplyMs);
        // Its slides come ahead of the lesson.
        const QString slides = FileUtils::getCourseDir() + "/语文：静夜思_20310310100000/静夜思.pdf";
        // The folder name joins the course name and the start time: 10:00:00 on 2031-03-10 becomes
        // 20310310100000.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(slides), kReplyMs);

        // A lesson made in the dialog shows on the day, and goes again from its row.
        QTest::mouseClick(s->findChild<QPushButton *>("btnCreateCourse"), Qt::LeftButton);
        CreateNormalCourseDialog *dialog = s->normalCourseDialog();
        QVERIFY(dialog && QTest::qWaitForWindowExposed(dialog));
        auto *name = dialog->findChild<QLineEdit *>("edtCourseName");
        // Clearing first makes the typed text the whole name, whatever the field held before.
        name->clear();
        QTest::keyClicks(name, QStringLiteral("Music"));
        QTest::mouseClick(dialog->findChild<QPushButton *>("btnCreateCourse"), Qt::LeftButton);
        // The order is part of the check: the new lesson must come first, since the next step
        // takes row 0 as the one to delete.
        QTRY_COMPARE_WITH_TIMEOUT(names(s, 0), (QStringList{"Music", "语文：静夜思"}), kReplyMs);
        QTRY_COMPARE_WITH_TIMEOUT(cell(s, day)->courseBadge()->text(), QStringLiteral("2节"), kReplyMs);
        ItemCourse *music = s->rows(0).at(0);
        QLabel *musicName = music->findChild<QLabel *>("tlCourseName");
        // A drag to the left, from 5 pixels inside the label's right edge to x = 5; a label 200
        // wide gives 195 to 5. It comes before the click on the row's delete button.
        PointerInput::drag(musicName, QPoint(musicName->width() - 5, 10), QPoint(5, 10));
        QTest::mouseClick(music->findChild<QPushButton *>("btnDelete"), Qt::LeftButton);
        // The question may not exist yet right after the click, so the pointer is tested before
        // its visibility.
        QTRY_VERIFY(s->deleteQuestion() && s->deleteQuestion()->isVisible());
        QTest::mouseClick(s->deleteQuestion()->findChild<QPushButton *>("btnConfirm"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(names(s, 0), QStringList{"语文：静夜思"}, kReplyMs);

        // The clock a second before the slides' time, the day listed again: they open then.
        CalendarUtils::setNowSource([day] { return QDateTime(day, QTime(9, 54, 59)); });
        // Going to the next day and back makes the tile list the day again under the new clock.
        // Waiting for the empty list in between shows that the first change has arrived, so old
        // rows cannot be taken for new ones.
        QTest::mouseClick(cell(s, day.addDays(1))->dateButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(s->rows(0).isEmpty(), kReplyMs);
        QTest::mouseClick(cell(s, day)->dateButton(), Qt::LeftButton);
        // The lesson starts at 10:00 and autoOnTime is 5 minutes, so the slides are due at
        // 9:55:00, one second after the set time. The clock source itself stands still at 9:54:59.
        QTRY_COMPARE_WITH_TIMEOUT(opened->urls, QList<QUrl>{QUrl::fromLocalFile(slides)}, kReplyMs);

        // The interactive course starts the remote-classroom program with the teacher's account.
        QTabBar *tabs = s->findChild<QTabWidget *>("twCourse")->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
        QTRY_COMPARE_WITH_TIMEOUT(names(s, 1), QStringList{"物理：杠杆"}, kReplyMs);
        // The clock still stood at 9:54:59, past the course's end at 9:40; 9:30 puts it back
        // inside the course.
        CalendarUtils::setNowSource([day] { return QDateTime(day, QTime(9, 30)); });
        QTest::mouseClick(s->rows(1).at(0)->findChild<QPushButton *>("btnClassOn"), Qt::LeftButton);
        // The script runs as a process of its own and may write after the click returns, hence the
        // polling. The single expected line holds the account and then the password, and a second
        // start would add another line.
        QTRY_COMPARE_WITH_TIMEOUT(readLines(log), QStringList{"[13800000000][demo1234]"}, kReplyMs);
    }

    // Sets no clock source, so the courses shown are those the demo cloud has for the current day.
    void screenshot()
    {
        const QString shots = qEnvironmentVariable("LUMORA_SHOT_DIR");
        if (shots.isEmpty())
            QSKIP("LUMORA_SHOT_DIR not set");
        openWindow();
        QVERIFY(signInAsDemoTeacher(window));
        ScheduleView *s = tile();
        QVERIFY(s);
        // The demo teacher's day: a lesson with slides and an interactive course going on.
        QTRY_VERIFY_WITH_TIMEOUT(!s->rows(0).isEmpty(), kReplyMs);
        QTest::qWait(300); // lets the tiles paint their first frame
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(shots + "/schedule-tile.png"));
        QTabBar *tabs = s->findChild<QTabWidget *>("twCourse")->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
        QTRY_VERIFY_WITH_TIMEOUT(!s->rows(1).isEmpty(), kReplyMs);
        // The rows exist before they are painted, so the interactive tab needs its own pause
        // before the screen is read.
        QTest::qWait(300);
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(shots + "/schedule-tile-interactive.png"));
    }
};

QTEST_MAIN(TestScheduleTile)
#include "tstx_scheduletile.moc"
