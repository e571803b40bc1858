/*
 * Drives the course dialogs as real windows with simulated mouse and key input. One case checks
 * where each drop-down opens and that a press on the backdrop dismisses it. The other walks
 * through creating and editing an interactive course, creating a normal one and a list of course
 * rows, and saves a picture of the whole screen at each stage. Both need the shared stand, started
 * once before the cases, and a fixed clock, so times and texts come out alike on each run. A
 * window has to be exposed before its position or picture means anything, hence the waits after
 * show() and after most clicks.
 */
#include "CourseStand.h"

#include "core/CourseFarInfo.h"
#include "core/CourseLiveInfo.h"
#include "core/CourseNormalInfo.h"
#include "schedule/CreateFarCourseDialog.h"
#include "schedule/CreateNormalCourseDialog.h"
#include "schedule/ItemCLassRoom.h"
#include "schedule/ItemCourse.h"
#include "schedule/SelectCalendarPopup.h"
#include "schedule/TimeSelectWidget.h"
#include "support/FileDialogAnswer.h"
#include "support/KeyInput.h"
#include "support/PointerInput.h"

#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <memory>

// The course dialogs on a real display: the drop-down pickers open right under their buttons and
// close on a press beside them. With LUMORA_SHOT_DIR set, pictures of the dialogs, the pickers
// and course rows.
class TestCourseShots : public QObject
{
    Q_OBJECT

    CourseStand m_stand;

    // Screen coordinates, because a popup reports its frame that way. A button 40 high with its
    // corner at (100, 200) gives (100, 240), the first row below it.
    static QPoint underButton(QWidget *button) { return button->mapToGlobal(QPoint(0, button->height())); }
    // Searches by object name at any depth, so the names used in the cases must match those the
    // dialogs set.
    static QPushButton *button(QWidget *dialog, const char *name)
    {
        return dialog->findChild<QPushButton *>(QLatin1String(name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A queued connection or a signal spy can carry this pointer type as an argument only once
        // it is registered.
        qRegisterMetaType<QNetworkReply *>();
        // Qt's own file dialog, whatever the desktop around the display offers, so the test can type into it.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        // A failure here makes Qt Test skip all the cases, and the message shows the cloud's own
        // error text.
        QVERIFY2(m_stand.start(), qPrintable(m_stand.cloud().error()));
        CourseStand::setClock(QDateTime(QDate(2030, 5, 20), QTime(9, 30)));
    }
    void cleanupTestCase() { CourseStand::setClock({}); }

    void dropDownsOnTheScreen()
    {
        CreateFarCourseDialog dialog(nullptr, QDate(2030, 5, 20));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The display must be large enough for the dialog to take this width.
        QCOMPARE(dialog.geometry().width(), 1920);
        const QList<QPair<const char *, const char *>> pairs{{"btnSelectDate", "selectDatePopup"},
                                                             {"btnCourseTimeStart", "timeSelectStart"},
                                                             {"btnCourseTimeEnd", "timeSelectEnd"}};
        for (const auto &pair : pairs) {
            QPushButton *b = button(&dialog, pair.first);
            QTest::mouseClick(b, Qt::LeftButton);
            // Looked up after the click, so a picker that is only built on first opening is found
            // too.
            auto *popup = dialog.findChild<QWidget *>(QLatin1String(pair.second));
            QVERIFY(QTest::qWaitForWindowExposed(popup));
            // Retried, since a window can still be moved into place after it is first exposed.
            QTRY_COMPARE(popup->frameGeometry().topLeft(), underButton(b));
            // A press on the backdrop closes it, and it reports nothing.
            PointerInput::click(&dialog, QPoint(40, 40));
            QTRY_VERIFY(!popup->isVisible());
        }
        // Still the date given to the constructor, so dismissing the date picker left the choice
        // alone.
        QCOMPARE(button(&dialog, "btnSelectDate")->text(), QStringLiteral("2030-05-20"));
    }

    void screenshot()
    {
        // The folder must exist already, as saving a picture does not create it. The file names
        // bring their own leading slash.
        const QString dir = qEnvironmentVariable("LUMORA_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("LUMORA_SHOT_DIR not set");
        // Pending paint events run first, or the picture could show an older state. Window 0
        // stands for the whole screen, which brings popups that are windows of their own into the
        // picture. A file that can't be written returns false and fails the case.
        auto save = [&](const char *name) {
            QCoreApplication::processEvents();
            return QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QLatin1String(name));
        };

        {
            // The inner block destroys both interactive course dialogs before the normal one
            // opens, which keeps them out of the later pictures.
            CreateFarCourseDialog far(nullptr, QDate(2030, 5, 20));
            far.show();
            QVERIFY(QTest::qWaitForWindowExposed(&far));
            typeText(far.findChild<QLineEdit *>("edtCourseName"), QStringLiteral("八年级物理：浮力"));
            QVERIFY(save("/course-far-create.png"));
            QTest::mouseClick(button(&far, "btnSelectDate"), Qt::LeftButton);
            QVERIFY(QTest::qWaitForWindowExposed(far.findChild<QWidget *>("selectDatePopup")));
            QVERIFY(save("/course-far-date-popup.png"));
            // The same point that dropDownsOnTheScreen shows to close a picker; the next button is
            // pressed after it.
            PointerInput::click(&far, QPoint(40, 40));
            QTest::mouseClick(button(&far, "btnCourseTimeEnd"), Qt::LeftButton);
            QVERIFY(QTest::qWaitForWindowExposed(far.findChild<QWidget *>("timeSelectEnd")));
            QVERIFY(save("/course-far-time-picker.png"));
            PointerInput::click(&far, QPoint(40, 40));
            // The dialog hides itself when creating is done. The wait allows ten seconds, where
            // the plain macro would give five.
            far.findChild<QPushButton *>("btnCreateCourse")->click();
            QTRY_VERIFY_WITH_TIMEOUT(!far.isVisible(), 10000);

            // Declared before the edit dialog, which takes its address, so it is destroyed after
            // it. The times agree with the length: 09:30 plus 40 minutes is 10:10.
            CourseFarInfo info(QStringLiteral("s"), QStringLiteral("八年级物理：浮力"), 40, QStringLiteral("40分钟"), 0,
                               QStringLiteral("351208"), QStringLiteral("2030-05-20 09:30:00"),
                               QStringLiteral("2030-05-20 10:10:00"), QStringLiteral("d"), QStringLiteral("演示老师"),
                               1, 1, 1, 1, 1, 1, QStringLiteral("8ab2"), nullptr);
            CreateFarCourseDialog edit(nullptr, QDate(2030, 5, 20));
            edit.setEditMode(true, &info, 0);
            edit.show();
            QVERIFY(QTest::qWaitForWindowExposed(&edit));
            QVERIFY(save("/course-far-edit.png"));
        }

        const QString courseware = m_stand.path(QStringLiteral("浮力实验 课件.pptx"));
        QFile f(courseware);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("slides");
        f.close();
        CreateNormalCourseDialog normal(nullptr, QDate(2030, 5, 20));
        normal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&normal));
        // The class cells fill in after the dialog shows. Without this wait, at(1) below could
        // reach past the end of the list.
        QTRY_COMPARE_WITH_TIMEOUT(normal.classCells().size(), 4, 10000);
        QTest::mouseClick(normal.classCells().at(1)->findChild<QPushButton *>("btnClass"), Qt::LeftButton);
        {
            // Set up before the click, because a modal file dialog would hold mouseClick until
            // something answers it.
            FileDialogAnswer answer(courseware);
            QTest::mouseClick(button(&normal, "btnSelectFile"), Qt::LeftButton);
            QTRY_VERIFY(answer.answered());
        }
        QVERIFY(save("/course-normal-create.png"));
        QTest::mouseClick(button(&normal, "btnSelectOpenTime"), Qt::LeftButton);
        QVERIFY(save("/course-normal-open-time.png"));
        // Without a point, mouseClick aims at the middle of the widget; this one lands near the
        // top left corner.
        QTest::mouseClick(button(&normal, "btnHidePopup"), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QTest::mouseClick(button(&normal, "btnCourseTimeStart"), Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(normal.findChild<QWidget *>("timeSelectStart")));
        QVERIFY(save("/course-normal-time-picker.png"));
        PointerInput::click(&normal, QPoint(40, 40));
        // The dialog lives until the end of the case, so it is hidden to stay out of the last
        // picture.
        normal.hide();

        QWidget host;
        host.setStyleSheet(QStringLiteral("background:#3A4A5C;"));
        host.setGeometry(0, 0, 1920, 1080);
        // Read once, so the rows are placed around one instant: the first starts in 30 minutes,
        // the third ran from two hours ago to one hour ago.
        const QDateTime now = CalendarUtils::now();
        auto *regular = new ItemCourse(&host, 0, 0);
        regular->setNormalCourse(new CourseNormalInfo(nullptr, "r", QStringLiteral("语文：春晓"), now.addSecs(1800),
                                                      "f", "u", "a.pptx", "", 5, 5, now,
                                                      {QStringLiteral("一年级1班"), QStringLiteral("一年级2班")}, {}));
        auto *interactive = new ItemCourse(&host, 1, 1);
        interactive->setFarCourse(new CourseFarInfo("s", QStringLiteral("八年级物理：浮力"), 40, QStringLiteral("40分钟"), 0,
                                                    "351208", "2030-05-20 09:30:00", "2030-05-20 10:10:00", "d",
                                                    "", 1, 1, 1, 1, 1, 0, "", nullptr));
        auto *ended = new ItemCourse(&host, 2, 2);
        ended->setLiveCourse(new CourseLiveInfo(nullptr, "l", QStringLiteral("直播：二次函数"), now.addSecs(-7200),
                                                now.addSecs(-3600), QStringLiteral("高一"), QStringLiteral("数学")));
        // Stacks the rows at y 40, 290 and 540; at 230 high each, that leaves a gap of 20.
        for (int i = 0; i < 3; ++i)
            host.findChildren<ItemCourse *>().at(i)->setGeometry(40, 40 + 250 * i, 1210, 230);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Meaningful only now that the host is on the screen, since a child of a hidden window
        // never counts as visible.
        QTRY_VERIFY(!ended->findChild<QPushButton *>("btnClassOn")->isVisible());
        // Drags the second row 120 pixels to the left, so the picture shows it after the swipe.
        PointerInput::drag(interactive, QPoint(500, 60), QPoint(380, 60));
        QVERIFY(save("/course-rows.png"));
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestCourseShots)
#include "tstx_courseshots.moc"
