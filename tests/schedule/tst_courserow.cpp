/*
 * Drives a single course row as a user would and checks what it shows, how its strip slides and
 * which signals its buttons send. Each case builds a fresh row inside a host widget, gives it a
 * record of the matching kind and then presses, drags or resizes it. The schedule's clock is held
 * at one fixed moment, so whether a course has ended depends on the test's own times and not on
 * the day it runs.
 */
#include "core/CourseFarInfo.h"
#include "core/CourseLiveInfo.h"
#include "core/CourseNormalInfo.h"
#include "schedule/CalendarUtils.h"
#include "schedule/ItemCourse.h"
#include "support/PointerInput.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace
{
// Courses count as running or ended against this moment; the end times used below are chosen
// around it.
const QDateTime kNow(QDate(2024, 3, 13), QTime(10, 0));

// Only the end time and the creator flag vary, as these decide which buttons an interactive row
// shows.
CourseFarInfo *farCourse(const QString &end, int isCreator = 1)
{
    return new CourseFarInfo(QStringLiteral("section-1"), QStringLiteral("物理互动课"), 45, QStringLiteral("45分钟"), 0,
                             QStringLiteral("20240313"), QStringLiteral("2024-03-13 09:00:00"), end,
                             QStringLiteral("deliver-7"), QStringLiteral("王老师"), 1, isCreator, 1, 0, 1, 0, QString(),
                             nullptr);
}

CourseLiveInfo *liveCourse(const QDateTime &start, const QDateTime &end)
{
    return new CourseLiveInfo(nullptr, QStringLiteral("live-3"), QStringLiteral("直播：函数"), start, end,
                              QStringLiteral("高一"), QStringLiteral("数学"));
}

CourseNormalInfo *normalCourse()
{
    return new CourseNormalInfo(nullptr, QStringLiteral("regular-9"), QStringLiteral("语文第三课"),
                                QDateTime(QDate(2024, 3, 13), QTime(14, 5)), QString(), QString(), QString(), QString(),
                                0, 5, QDateTime(), {QStringLiteral("一班"), QStringLiteral("二班")},
                                {QStringLiteral("c1"), QStringLiteral("c2")});
}
} // namespace

// A course row in a host at the list's left edge, driven by pointer input on a moved clock.
class TestCourseRow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_host;
    // Belongs to m_host as its child and is deleted with it, so it is usable only between makeRow
    // and cleanup. The helpers below read it without a check, which is why each case calls makeRow
    // first.
    ItemCourse *m_row = nullptr;

    ItemCourse *makeRow(int kind, QSize size = ItemCourse::DesignSize)
    {
        m_host = std::make_unique<QWidget>();
        m_host->resize(size);
        // The 4 is the row's position, which its signals report until setPosition changes it.
        m_row = new ItemCourse(m_host.get(), kind, 4);
        m_row->setGeometry(QRect(QPoint(0, 0), size));
        m_host->show();
        // Pointer input needs a window that is really on screen. The method returns a value, so
        // QVERIFY, which returns without one, cannot be used here.
        if (!QTest::qWaitForWindowExposed(m_host.get()))
            qFatal("row not shown");
        return m_row;
    }
    // Finds a part by its object name and gives null when the row has no such child of that type.
    template <typename T> T *part(const char *name) const { return m_row->findChild<T *>(QLatin1String(name)); }
    QString text(const char *label) const { return part<QLabel>(label)->text(); }
    int stripX() const { return part<QGroupBox>("gbInfo")->x(); }

private Q_SLOTS:
    void initTestCase()
    {
        CalendarUtils::setNowSource([] { return kNow; });
        // QSignalSpy stores signal arguments as QVariant, so the pointer type must be known before
        // a signal carrying it is recorded.
        qRegisterMetaType<CourseNormalInfo *>();
    }
    // The clock source is shared by the whole process; an empty one brings back the system clock.
    void cleanupTestCase() { CalendarUtils::setNowSource({}); }
    void cleanup() { m_host.reset(); }

    void labels_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDateTime>("liveEnd");
        QTest::addColumn<QStringList>("texts"); // name, second line, time, number
        QTest::newRow("regular") << 0 << QDateTime()
                                 << QStringList{"语文第三课", "一班、二班", "2024-03-13 14:05:00", ""};
        QTest::newRow("interactive") << 1 << QDateTime()
                                     << QStringList{"物理互动课", "时长：45分钟", "2024-03-13 09:00:00",
                                                    "课程号：20240313"};
        // When start and end fall on the same day, the end shows as a clock time only.
        QTest::newRow("live on one day") << 2 << QDateTime(QDate(2024, 3, 13), QTime(21, 30))
                                         << QStringList{"直播：函数", "高一 数学", "2024-03-13 20:00-21:30", ""};
        // An end on the next day carries its date, since 00:30 alone would seem to lie before
        // 20:00.
        QTest::newRow("live past midnight") << 2 << QDateTime(QDate(2024, 3, 14), QTime(0, 30))
                                            << QStringList{"直播：函数", "高一 数学", "2024-03-13 20:00-2024-03-14 00:30", ""};
    }

    void labels()
    {
        QFETCH(int, kind);
        QFETCH(QDateTime, liveEnd);
        QFETCH(QStringList, texts);
        ItemCourse *row = makeRow(kind);
        if (kind == 0)
            row->setNormalCourse(normalCourse());
        else if (kind == 1)
            row->setFarCourse(farCourse(QStringLiteral("2024-03-13 23:00:00")));
        else
            row->setLiveCourse(liveCourse(QDateTime(QDate(2024, 3, 13), QTime(20, 0)), liveEnd));
        QCOMPARE((QStringList{text("tlCourseName"), text("tlClassSubject"), text("tlTime"), text("tlCourseNum")}), texts);
        // Each shows whole, an eight-digit course number too.
        for (const char *name : {"tlCourseName", "tlClassSubject", "tlTime", "tlCourseNum"}) {
            QLabel *l = part<QLabel>(name);
            // Style sheet fonts are applied when a widget is polished; measuring earlier could use
            // the wrong font.
            l->ensurePolished();
            QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->contentsRect().width(), name);
        }
        QCOMPARE(part<QPushButton>("btnClassOn")->text(), kind == 0 ? QStringLiteral("打开课件") : QStringLiteral("上课"));
    }

    void swipe_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("startOpen");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("whileDragging");
        QTest::addColumn<int>("afterRelease");
        const QSize full = ItemCourse::DesignSize;
        const QSize half(605, 115);
        // Rows are a drag distance, the strip's place during the drag and its place after release.
        // At full size 30 springs back and 60 opens, so the deciding distance lies between them.
        QTest::newRow("30 snaps back") << full << false << -30 << -30 << 0;
        QTest::newRow("60 opens") << full << false << -60 << -60 << -200;
        // The strip stops at -200, the width it opens by, however far the pointer goes; to the
        // right it stops at 0.
        QTest::newRow("300 stops at the button") << full << false << -300 << -200 << -200;
        QTest::newRow("right from closed") << full << false << 80 << 0 << 0;
        // An open strip starts at -200, so 100 to the right gives -100, which is not far enough to
        // close it. With 180 it reaches -20 and closes.
        QTest::newRow("back a little from open") << full << true << 100 << -100 << -200;
        QTest::newRow("back most of the way") << full << true << 180 << -20 << 0;
        // Distances scale with the row: at half of the 1210 width the strip opens by 100, and 30
        // is already enough, as 60 is at full size.
        QTest::newRow("half size: 30 opens") << half << false << -30 << -30 << -100;
        QTest::newRow("half size: 20 snaps back") << half << false << -20 << -20 << 0;
    }

    void swipe()
    {
        QFETCH(QSize, size);
        QFETCH(bool, startOpen);
        QFETCH(int, dx);
        QFETCH(int, whileDragging);
        QFETCH(int, afterRelease);
        makeRow(1, size)->setFarCourse(farCourse(QStringLiteral("2024-03-13 23:00:00")));
        QLabel *name = part<QLabel>("tlCourseName");
        // A left swipe starts right of the label's middle by a quarter of its length, 75 for a
        // swipe of 300; a right swipe starts in the middle.
        const QPoint from(name->width() / 2 + qMax(0, -dx) / 4, name->height() / 2);
        if (startOpen) {
            // A third of the width, 403 at full size, is well past the 200 at which the strip
            // stops, so this drag surely leaves it open.
            PointerInput::drag(name, from, from - QPoint(size.width() / 3, 0));
            QCOMPARE(stripX(), -200 * size.width() / 1210);
        }
        // The label moves with the strip: aim at where it is now.
        const QPoint start = name->mapTo(m_host.get(), from);
        // The pointer positions are given in the host, which stays still; measured in the label
        // they would shift as the strip moves.
        PointerInput::press(m_host.get(), start);
        // The drag is sent as ten moves, the last one at the full dx, so the strip's place can be
        // checked before the release decides where it settles.
        for (int step = 1; step <= 10; ++step)
            PointerInput::moveTo(m_host.get(), start + QPoint(dx * step / 10, 0));
        QCOMPARE(stripX(), whileDragging);
        PointerInput::release(m_host.get(), start + QPoint(dx, 0));
        QCOMPARE(stripX(), afterRelease);
    }

    void endedInteractiveCourse_data()
    {
        QTest::addColumn<int>("isCreator");
        QTest::newRow("own course") << 1;
        QTest::newRow("someone else's") << 0;
    }

    void endedInteractiveCourse()
    {
        QFETCH(int, isCreator);
        ItemCourse *row = makeRow(1);
        auto *start = part<QPushButton>("btnClassOn");
        auto *edit = part<QPushButton>("btnEdit");
        // The end is a day before the fixed clock, so the course is over from the moment it is
        // set.
        row->setFarCourse(farCourse(QStringLiteral("2024-03-12 11:00:00"), isCreator));
        QCOMPARE(edit->isVisible(), isCreator == 1); // at once
        // The start button goes only after events have run, hence the wait. The edit button's
        // visibility depends on the creator flag alone and must be the same before and after.
        QTRY_VERIFY(!start->isVisible());
        QCOMPARE(edit->isVisible(), isCreator == 1);
        // With the start button gone, the edit button moves into its column.
        QCOMPARE(edit->x(), start->x());
        QCOMPARE(edit->y(), 110);
        // A later rescale puts the edit button back in its own place; the start button stays hidden.
        m_host->resize(605, 115);
        row->resize(605, 115);
        QCOMPARE(edit->x(), 425);
        QVERIFY(!start->isVisible());
    }

    void courseEndingLater()
    {
        ItemCourse *row = makeRow(2);
        // Began ten minutes before the fixed clock and ends one minute after it, so the start
        // button works at first.
        row->setLiveCourse(liveCourse(kNow.addSecs(-600), kNow.addSecs(60)));
        auto *start = part<QPushButton>("btnClassOn");
        QSignalSpy started(row, &ItemCourse::signalCourseOnLive);
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.last().at(1).toInt(), 4);
        // The row has no timer of its own: the end counts once the owner asks again.
        CalendarUtils::setNowSource([] { return kNow.addSecs(120); });
        // Events are run to show that the button stays by itself; only refreshTimeState makes the
        // row compare the end with the clock again.
        QCoreApplication::processEvents();
        QVERIFY(start->isVisible());
        row->refreshTimeState();
        QTRY_VERIFY(!start->isVisible());
        // The clock is set once for all cases in initTestCase, so a case that moves it must put it
        // back.
        CalendarUtils::setNowSource([] { return kNow; });
    }

    void regularStartButton()
    {
        ItemCourse *row = makeRow(0);
        row->setNormalCourse(normalCourse());
        row->setStartButtonEnabled(false);
        QSignalSpy started(row, &ItemCourse::signalCourseOnNormal);
        QTest::mouseClick(part<QPushButton>("btnClassOn"), Qt::LeftButton);
        QCOMPARE(started.count(), 0);
        row->setStartButtonEnabled(true);
        QTest::mouseClick(part<QPushButton>("btnClassOn"), Qt::LeftButton);
        QCOMPARE(started.count(), 1);
        // The signal hands over the row's own record, the same pointer and not a copy.
        QCOMPARE(started.last().at(0).value<CourseNormalInfo *>(), row->normalCourse());
    }

    void buttonsReportRecordAndRow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("id");
        QTest::newRow("regular") << 0 << QStringLiteral("regular-9");
        // An interactive course is deleted by its deliverId; the record's other id, section-1,
        // must not appear.
        QTest::newRow("interactive: the deliverId") << 1 << QStringLiteral("deliver-7");
        QTest::newRow("live") << 2 << QStringLiteral("live-3");
    }

    void buttonsReportRecordAndRow()
    {
        QFETCH(int, kind);
        QFETCH(QString, id);
        ItemCourse *row = makeRow(kind);
        QSignalSpy deleted(row, &ItemCourse::signalDeleteCourse);
        // The order matches the kinds, so edits[kind] is the signal expected from the row and the
        // other two must stay at 0.
        QSignalSpy edits[] = {QSignalSpy(row, &ItemCourse::signalEditCourseNormal),
                              QSignalSpy(row, &ItemCourse::signalEditCourseFar),
                              QSignalSpy(row, &ItemCourse::signalEditCourseLive)};
        // Nothing is reported before the row has its record.
        QTest::mouseClick(part<QPushButton>("btnEdit"), Qt::LeftButton);
        // The slot is called directly because the closed strip still covers the delete button.
        row->on_btnDelete_clicked();
        QCOMPARE(deleted.count() + edits[0].count() + edits[1].count() + edits[2].count(), 0);

        if (kind == 0)
            row->setNormalCourse(normalCourse());
        else if (kind == 1)
            row->setFarCourse(farCourse(QStringLiteral("2024-03-13 23:00:00")));
        else
            row->setLiveCourse(liveCourse(kNow, kNow.addSecs(3600)));
        // Replaces the 4 given at construction, so the signals below must report 2.
        row->setPosition(2);
        QTest::mouseClick(part<QPushButton>("btnEdit"), Qt::LeftButton);
        QCOMPARE(edits[kind].count(), 1);
        QCOMPARE(edits[kind].last().at(1).toInt(), 2);
        QCOMPARE(edits[0].count() + edits[1].count() + edits[2].count(), 1);

        // The delete button lies under the strip until it is swiped open.
        QLabel *name = part<QLabel>("tlCourseName");
        // Moves 180 to the left, enough at full size for the strip to open all the way to -200.
        PointerInput::drag(name, QPoint(200, 20), QPoint(20, 20));
        QCOMPARE(stripX(), -200);
        auto *del = part<QPushButton>("btnDelete");
        QTest::mouseClick(del, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        QCOMPARE(deleted.count(), 1);
        // The arguments are the id, the kind and the current position, in that order.
        QCOMPARE(deleted.last(), (QList<QVariant>{id, kind, 2}));
    }
};

// The row is a real widget, so a full QApplication is needed here.
QTEST_MAIN(TestCourseRow)
#include "tst_courserow.moc"
