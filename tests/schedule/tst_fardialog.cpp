#include "CourseStand.h"
#include "DialogDriver.h"

#include "core/CourseFarInfo.h"
#include "core/ui/LoadingDialog.h"
#include "core/ui/PublicDialog.h"
#include "core/ui/Toast.h"
#include "schedule/BaseCalendarView.h"
#include "schedule/CreateFarCourseDialog.h"
#include "schedule/ItemDate.h"
#include "schedule/NumberSelectWidget.h"
#include "schedule/SelectCalendarPopup.h"
#include "schedule/TimeSelectWidget.h"
#include "support/KeyInput.h"
#include "support/PointerInput.h"
#include "tiles/SwitchButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace
{
// Serves both to pick the dialog's requests out of the log and to place a fault on them.
const QString kOperate = QStringLiteral("/gateway/basic/pairCourse/client/operate");

// Local date and time as milliseconds since the epoch, built from whole seconds, so the last three
// digits are zero.
qint64 ms(QDate d, QTime t)
{
    return QDateTime(d, t).toSecsSinceEpoch() * 1000;
}
} // namespace

// The interactive-course dialog against lumora-cloud, driven through its widgets.
class TestFarDialog : public QObject, public DialogDriver<CreateFarCourseDialog>
{
    Q_OBJECT

    CourseStand m_stand;
    // The day the dialog was last opened on, kept so that expected times can be worked out from
    // it.
    QDate m_day;


    // The clock must be set before the dialog is built, because the dialog takes its first start
    // and end times from it. Waiting for exposure lets the later visibility and position checks
    // see a window that is really on screen.
    void open(const QDateTime &now)
    {
        m_day = now.date();
        CourseStand::setClock(now);
        makeDialog(nullptr, m_day);
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    }
    void typeName(const QString &name)
    {
        // The field is emptied first, so that in edit mode the new name replaces the loaded one;
        // an empty name leaves the field blank.
        auto *edit = child<QLineEdit>("edtCourseName");
        edit->clear();
        typeText(edit, name);
    }
    // Opens a picker under its button and turns one of its wheels by whole steps.
    void turn(const char *timeButton, const char *picker, const char *wheel, int steps)
    {
        click(timeButton);
        auto *p = child<TimeSelectWidget>(picker);
        QTRY_VERIFY(p->isVisible());
        // The picker's top left corner must meet the button's bottom left corner, compared in
        // screen coordinates.
        QCOMPARE(p->pos(), button(timeButton)->mapToGlobal(QPoint(0, button(timeButton)->height())));
        // One step is a wheel delta of 120, and the minus sign makes positive steps raise the
        // value. Five steps take the minutes from 40 to 45; minus 40 steps take them from 40 to 0.
        PointerInput::wheel(p->findChild<NumberSelectWidget *>(QLatin1String(wheel)), -120 * steps);
        // Closed by hand so that the next click goes to the dialog and a second turn can open the
        // picker again. The turned value stays on the button.
        p->hide();
    }
    // Bodies logged since init, oldest first, which lets tests address a request by its position.
    QList<QJsonObject> sent() const { return m_stand.cloud().requestBodies(kOperate); }
    // Gives the first course with that name, or an empty object if there is none, so names must
    // differ between tests that look a course up.
    QJsonObject storedCourse(const QString &name) const
    {
        for (const QJsonValue &v : m_stand.courses().value("interactive").toArray())
            if (v.toObject().value("courseName").toString() == name)
                return v.toObject();
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Registers the pointer type so that signals carrying it can be queued or recorded.
        qRegisterMetaType<QNetworkReply *>();
        QVERIFY2(m_stand.start(), qPrintable(m_stand.cloud().error()));
    }
    void cleanupTestCase() { CourseStand::setClock({}); }

    // Runs before each data row too, so the request counts cover one row only.
    void init()
    {
        QVERIFY(m_stand.cloud().clearRequests());
        QVERIFY(m_stand.cloud().clearFaults());
    }
    void cleanup() { m_dialog.reset(); }

    // The start time is the clock's 10:00 and the end is 40 minutes later. A new dialog is in
    // create mode, with the edit and delete buttons hidden and no warning showing.
    void startState()
    {
        open(QDateTime(QDate(2030, 5, 20), QTime(10, 0)));
        QCOMPARE(label("tlTittle")->text(), QStringLiteral("创建课程"));
        QCOMPARE(button("btnSelectDate")->text(), QStringLiteral("2030-05-20"));
        QCOMPARE(button("btnCourseTimeStart")->text(), QStringLiteral("10:00"));
        QCOMPARE(button("btnCourseTimeEnd")->text(), QStringLiteral("10:40"));
        QCOMPARE(label("tlSwitchStage")->text(), QStringLiteral("开启"));
        QCOMPARE(label("tlSwitchMute")->text(), QStringLiteral("关闭"));
        QCOMPARE(label("tlSwitchPass")->text(), QStringLiteral("关闭"));
        QVERIFY(child<SwitchButton>("switchBtnStage")->isToggle());
        QVERIFY(!child<QLineEdit>("edtCoursePassword")->isEnabled());
        QVERIFY(child<QRadioButton>("rbTypeCourse")->isChecked());
        QVERIFY(button("btnCreateCourse")->isVisible());
        QVERIFY(!button("btnConfirmEditCourse")->isVisible());
        QVERIFY(!button("btnDeleteCourse")->isVisible());
        for (const char *warning : {"tvWarnCourseName", "tvWarnTime", "tvWarnPassword"})
            QVERIFY(!label(warning)->isVisible());
        QCOMPARE(child<QLineEdit>("edtCourseName")->maxLength(), 25);
    }

    // Follows one course from the form to the store. The name has spaces inside and at both ends,
    // to show that it is sent untrimmed.
    void createSendsTheForm()
    {
        open(QDateTime(QDate(2030, 5, 20), QTime(10, 0)));
        QSignalSpy done(m_dialog.get(), &CreateFarCourseDialog::signalCreateFarSuccess);
        typeName(QStringLiteral(" 物理 课 "));
        turn("btnCourseTimeEnd", "timeSelectEnd", "minuteSelect", 5);
        QCOMPARE(button("btnCourseTimeEnd")->text(), QStringLiteral("10:45"));
        QTest::mouseClick(child<SwitchButton>("switchBtnMute"), Qt::LeftButton);
        QCOMPARE(label("tlSwitchMute")->text(), QStringLiteral("开启"));
        QTest::mouseClick(child<QRadioButton>("rbTypeMetting"), Qt::LeftButton);
        click("btnCreateCourse");
        // Looked at straight after the click, while the request is still under way.
        QVERIFY(m_dialog->loadingDialog() && m_dialog->loadingDialog()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, kReplyMs);
        // The flag tells an edit from a creation: false here, true after an edit.
        QCOMPARE(done.last().at(0).toBool(), false);
        QVERIFY(!m_dialog->isVisible());
        QVERIFY(!m_dialog->loadingDialog());

        QCOMPARE(sent().size(), 1);
        const QJsonObject body = sent().first();
        // The whole body is compared, so a missing or extra key fails as well as a wrong value.
        // The stage flag is 1 from the default, the silent flag is 1 from the click on its switch,
        // and course type 2 comes from the second radio button.
        const QJsonObject expected{{"courseName", " 物理 课 "},
                                   {"teachStime", double(ms(m_day, QTime(10, 0)))},
                                   {"teachEtime", double(ms(m_day, QTime(10, 45)))},
                                   {"autoOnstageFlag", 1},
                                   {"autoSilentFlag", 1},
                                   {"passwordFlag", 0},
                                   {"coursePassword", "***"}, // the stand-in's log masks it
                                   {"courseType", 2},
                                   {"courseSourceType", 2},
                                   {"violenceType", 0}};
        QCOMPARE(body, expected);
        // The time has to travel as a JSON number, not as a string of digits.
        QVERIFY(body.value("teachStime").isDouble());
        // The log cannot show the password, so the store is asked. An empty string is expected; an
        // absent field would read as undefined and fail.
        QCOMPARE(storedCourse(QStringLiteral(" 物理 课 ")).value("coursePassword"), QJsonValue(QString()));
    }

    // Each row breaks one rule of the form and names the label that must then appear. The times
    // start as 10:00 to 10:40, and the steps change them from there.
    void refusedLocally_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("startHours");   // steps of the start's hour wheel
        QTest::addColumn<int>("endMinutes");   // steps of the end's minute wheel
        QTest::addColumn<bool>("password");    // the password switch on, nothing typed
        QTest::addColumn<QString>("warning");
        QTest::newRow("empty name") << QString() << 0 << 0 << false << "tvWarnCourseName";
        // Forty minutes back from 10:40 make the end 10:00, the same as the start, so a course of
        // no length is refused.
        QTest::newRow("equal times") << "课" << 0 << -40 << false << "tvWarnTime";
        // One hour on makes the start 11:00, later than the untouched end of 10:40.
        QTest::newRow("start after end") << "课" << 1 << 0 << false << "tvWarnTime";
        QTest::newRow("password on, empty") << "课" << 0 << 0 << true << "tvWarnPassword";
    }

    void refusedLocally()
    {
        QFETCH(QString, name);
        QFETCH(int, startHours);
        QFETCH(int, endMinutes);
        QFETCH(bool, password);
        QFETCH(QString, warning);
        open(QDateTime(QDate(2030, 5, 20), QTime(10, 0)));
        typeName(name);
        // Zero steps leave the picker unopened, so the row keeps the default time.
        if (startHours)
            turn("btnCourseTimeStart", "timeSelectStart", "hourSelect", startHours);
        if (endMinutes)
            turn("btnCourseTimeEnd", "timeSelectEnd", "minuteSelect", endMinutes);
        if (password)
            QTest::mouseClick(child<SwitchButton>("switchBtnPass"), Qt::LeftButton);
        click("btnCreateCourse");
        QVERIFY(label(qPrintable(warning))->isVisible());
        // No loading dialog means that the form was stopped before a request began.
        QVERIFY(!m_dialog->loadingDialog());
        QVERIFY(m_dialog->isVisible());
        // A round trip to the stand-in, so that a request sent by mistake would be in its log.
        QVERIFY(m_stand.cloud().api("GET", QStringLiteral("/__standin/ping")).value("code").toInt() == 200);
        QCOMPARE(sent().size(), 0);
    }

    // From 23:30, forty minutes more pass midnight. Only the time of day is kept, so the end reads
    // 00:10, earlier than the start, and the form is refused until the end is moved back before
    // midnight.
    void lateEveningEndReadsEarlier()
    {
        open(QDateTime(QDate(2030, 5, 20), QTime(23, 30)));
        QCOMPARE(button("btnCourseTimeEnd")->text(), QStringLiteral("00:10"));
        typeName(QStringLiteral("晚课"));
        click("btnCreateCourse");
        QVERIFY(label("tvWarnTime")->isVisible());
        // Twenty-three hours on from 00:10 give 23:10, still before the start; the forty minutes
        // of the next turn give 23:50.
        turn("btnCourseTimeEnd", "timeSelectEnd", "hourSelect", 23);
        turn("btnCourseTimeEnd", "timeSelectEnd", "minuteSelect", 40);
        QCOMPARE(button("btnCourseTimeEnd")->text(), QStringLiteral("23:50"));
        QSignalSpy done(m_dialog.get(), &CreateFarCourseDialog::signalCreateFarSuccess);
        click("btnCreateCourse");
        // The warning of the refused attempt must go once the times are in order.
        QVERIFY(!label("tvWarnTime")->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, kReplyMs);
    }

    // The typed text and the expected password differ where the field filters its input.
    void passwords_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("switchOff");
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("password");
        QTest::newRow("two characters") << "a1" << false << 1 << "a1";
        // The # is dropped and the rest is cut after four characters, so aB#3x9 becomes aB3x.
        QTest::newRow("only letters and digits, at most 4") << "aB#3x9" << false << 1 << "aB3x";
        // The switch decides, not the text: with it off, the flag is 0 and an empty password is
        // sent, though the field still holds what was typed.
        QTest::newRow("switched off again") << "ab12" << true << 0 << "";
    }

    void passwords()
    {
        QFETCH(QString, typed);
        QFETCH(bool, switchOff);
        QFETCH(int, flag);
        QFETCH(QString, password);
        // Counts the rows across calls. The first row opens on 1 June and names its course with 1,
        // the next on 2 June with 2, so no row's course overlaps another's and each is found under
        // its own name.
        static int day = 0;
        open(QDateTime(QDate(2030, 6, 1).addDays(day++), QTime(8, 0)));
        typeName(QStringLiteral("密码课") + QString::number(day));
        auto *sw = child<SwitchButton>("switchBtnPass");
        QTest::mouseClick(sw, Qt::LeftButton);
        QVERIFY(child<QLineEdit>("edtCoursePassword")->isEnabled());
        // Typed key by key, so that the field's own input limits apply; setting the text directly
        // could pass them by.
        QTest::keyClicks(child<QLineEdit>("edtCoursePassword"), typed);
        if (switchOff) {
            QTest::mouseClick(sw, Qt::LeftButton);
            QVERIFY(!child<QLineEdit>("edtCoursePassword")->isEnabled());
            QCOMPARE(child<QLineEdit>("edtCoursePassword")->text(), typed); // kept
        }
        QSignalSpy done(m_dialog.get(), &CreateFarCourseDialog::signalCreateFarSuccess);
        click("btnCreateCourse");
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, kReplyMs);
        QCOMPARE(sent().last().value("passwordFlag").toInt(), flag);
        // The log masks passwords; the stored course keeps what was sent.
        QCOMPARE(storedCourse(QStringLiteral("密码课") + QString::number(day)).value("coursePassword").toString(),
                 password);
    }

    // Cancels the conflict question once and confirms it once. The cloud decides that there is a
    // conflict; the dialog asks only after the reply.
    void conflictAsksAndResends()
    {
        const QDate day(2030, 7, 1);
        // The stored course runs from 10:20 to 11:00 and the dialog's default from 10:00 to 10:40,
        // so they overlap by twenty minutes.
        QVERIFY(m_stand.seed(QStringLiteral("interactiveCourses"),
                             {QJsonObject{{"username", CloudFixture::kDemoPhone},
                                          {"courseName", "已有的课"},
                                          {"teachStime", "2030-07-01 10:20:00"},
                                          {"teachEtime", "2030-07-01 11:00:00"}}}));
        open(QDateTime(day, QTime(10, 0)));
        typeName(QStringLiteral("冲突课"));
        QSignalSpy done(m_dialog.get(), &CreateFarCourseDialog::signalCreateFarSuccess);

        // Cancelled: nothing more is sent.
        click("btnCreateCourse");
        // The pointer is null while no question is open, so it is tested before the visibility.
        QTRY_VERIFY_WITH_TIMEOUT(m_dialog->conflictQuestion() && m_dialog->conflictQuestion()->isVisible(), kReplyMs);
        QCOMPARE(m_dialog->conflictQuestion()->findChild<QLabel *>("textTittle")->text(),
                 QStringLiteral("所选时间段与其他课程存在冲突，是否继续创建？"));
        QVERIFY(!m_dialog->loadingDialog());
        QTest::mouseClick(m_dialog->conflictQuestion()->findChild<QPushButton *>("btnCancel"), Qt::LeftButton);
        QVERIFY(!m_dialog->conflictQuestion());
        // Cancelling must leave the force flag at 0, or the next attempt would skip the question.
        QCOMPARE(m_dialog->currentViolenceType(), 0);
        QCOMPARE(sent().size(), 1);

        // Confirmed: the same body again with violenceType 1, and the cloud takes it.
        click("btnCreateCourse");
        QTRY_VERIFY_WITH_TIMEOUT(m_dialog->conflictQuestion() && m_dialog->conflictQuestion()->isVisible(), kReplyMs);
        QTest::mouseClick(m_dialog->conflictQuestion()->findChild<QPushButton *>("btnConfirm"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, kReplyMs);
        const QList<QJsonObject> bodies = sent();
        // Three requests in all: the cancelled attempt, the second attempt and its forced repeat.
        QCOMPARE(bodies.size(), 3);
        QJsonObject forced = bodies.at(2);
        QCOMPARE(forced.value("violenceType").toInt(), 1);
        // With the flag set back to 0, the forced body must equal the one before it, which proves
        // that nothing else changed between them.
        forced.insert("violenceType", 0);
        QCOMPARE(forced, bodies.at(1));
        // The force flag holds for one resend only, so a later course is checked for conflicts
        // again.
        QCOMPARE(m_dialog->currentViolenceType(), 0);
    }

    // Covers which text the user sees when the cloud says no. An empty expected toast means that
    // none may appear.
    void refusals_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("toast");
        QTest::newRow("errorMsg first")
            << QJsonObject{{"body", R"({"code":500,"msg":"普通说明","errorMsg":"详细原因"})"}} << "详细原因";
        // An empty errorMsg counts as absent, so the text of msg is used.
        QTest::newRow("msg when errorMsg is empty")
            << QJsonObject{{"body", R"({"code":500,"msg":"普通说明","errorMsg":""})"}} << "普通说明";
        QTest::newRow("transport error") << QJsonObject{{"status", 502}} << "网络异常，请检查网络设置";
        QTest::newRow("not JSON") << QJsonObject{{"body", "<html>busy</html>"}} << QString();
    }

    void refusals()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, toast);
        open(QDateTime(QDate(2030, 8, 1), QTime(9, 0)));
        fault.insert("times", 1);
        // Placed after init has cleared the faults and before the click that is to meet it.
        QVERIFY(m_stand.cloud().setFault(kOperate, fault));
        typeName(QStringLiteral("被拒的课"));
        QSignalSpy done(m_dialog.get(), &CreateFarCourseDialog::signalCreateFarSuccess);
        click("btnCreateCourse");
        // The success signal never comes in this test, so the end of the loading dialog marks the
        // handled reply.
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->loadingDialog(), kReplyMs);
        if (!toast.isEmpty())
            QVERIFY(waitToast(toast));
        else
            QVERIFY(!m_dialog->toastWidget()->isVisible());
        // After a refusal the dialog stays open with the name still in it, so the user can try
        // again without retyping.
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(child<QLineEdit>("edtCourseName")->text(), QStringLiteral("被拒的课"));
        QCOMPARE(done.count(), 0);
    }

    // Loads a stored course into the dialog, asks for its deletion, then saves it under a new
    // name. The deletion request only signals the owner and leaves the dialog open, which is why
    // the edit can follow in the same dialog.
    void editSendsDeliverId()
    {
        QVERIFY(m_stand.seed(QStringLiteral("interactiveCourses"),
                             {QJsonObject{{"username", CloudFixture::kDemoPhone},
                                          {"deliverId", "far-edit-1"},
                                          {"courseName", "原来的课"},
                                          {"teachStime", "2030-09-02 14:00:00"},
                                          {"teachEtime", "2030-09-02 15:00:00"},
                                          {"autoOnstageFlag", 0},
                                          {"autoSilentFlag", 1},
                                          {"passwordFlag", 1},
                                          {"coursePassword", "ab12"},
                                          {"courseType", 2}}}));
        // What the tile reads from the course's details before it opens the dialog.
        CourseFarInfo info(QStringLiteral("section"), QStringLiteral("原来的课"), 60, QStringLiteral("60分钟"), 0,
                           QStringLiteral("123"), QStringLiteral("2030-09-02 14:00:00"),
                           QStringLiteral("2030-09-02 15:00:00"), QStringLiteral("far-edit-1"), QStringLiteral("演示"),
                           1, 1, 0, 1, 2, 1, QStringLiteral("ab12"), nullptr);
        open(QDateTime(QDate(2030, 9, 1), QTime(9, 0)));
        // Called after opening, so the course's values replace the defaults: the dialog opens on 1
        // September at 9:00 but must then show 2 September, 14:00 to 15:00. The 3 comes back as
        // the last argument of the delete signal.
        m_dialog->setEditMode(true, &info, 3);
        QVERIFY(button("btnConfirmEditCourse")->isVisible());
        QVERIFY(button("btnDeleteCourse")->isVisible());
        QVERIFY(!button("btnCreateCourse")->isVisible());
        QCOMPARE(child<QLineEdit>("edtCourseName")->text(), QStringLiteral("原来的课"));
        QCOMPARE(button("btnSelectDate")->text(), QStringLiteral("2030-09-02"));
        QCOMPARE(button("btnCourseTimeStart")->text(), QStringLiteral("14:00"));
        QCOMPARE(button("btnCourseTimeEnd")->text(), QStringLiteral("15:00"));
        QCOMPARE(label("tlSwitchStage")->text(), QStringLiteral("关闭"));
        QCOMPARE(label("tlSwitchMute")->text(), QStringLiteral("开启"));
        QCOMPARE(label("tlSwitchPass")->text(), QStringLiteral("开启"));
        QCOMPARE(child<QLineEdit>("edtCoursePassword")->text(), QStringLiteral("ab12"));
        QVERIFY(child<QRadioButton>("rbTypeMetting")->isChecked());

        QSignalSpy deleted(m_dialog.get(), &CreateFarCourseDialog::signalDeleteFarCourse);
        click("btnDeleteCourse");
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(deleted.last(), (QList<QVariant>{QStringLiteral("far-edit-1"), 1, 3}));
        QVERIFY(m_dialog->isVisible());

        QSignalSpy done(m_dialog.get(), &CreateFarCourseDialog::signalCreateFarSuccess);
        typeName(QStringLiteral("改过的课"));
        click("btnConfirmEditCourse");
        // Its own time is no conflict with itself.
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, kReplyMs);
        QCOMPARE(done.last().at(0).toBool(), true);
        const QJsonObject body = sent().last();
        QCOMPARE(body.value("deliverId").toString(), QStringLiteral("far-edit-1"));
        // Only the name was changed, so the start must go out exactly as it was loaded.
        QCOMPARE(body.value("teachStime").toDouble(), double(ms(QDate(2030, 9, 2), QTime(14, 0))));
        QCOMPARE(body.value("courseType").toInt(), 2);
        const QJsonArray stored = m_stand.courses().value("interactive").toArray();
        // The id and the new name must be in the same entry: the stored course was changed under
        // its own id.
        QVERIFY(std::any_of(stored.begin(), stored.end(), [](const QJsonValue &v) {
            return v.toObject().value("deliverId") == "far-edit-1" && v.toObject().value("courseName") == "改过的课";
        }));
    }

    // Checks that only a confirmed day reaches the request, once by leaving the popup without
    // confirming and once by confirming.
    void confirmedDateIsSent()
    {
        open(QDateTime(QDate(2030, 5, 20), QTime(16, 0)));
        typeName(QStringLiteral("日期课"));
        auto *popup = child<SelectCalendarPopup>("selectDatePopup");
        // A day outside the grid clicks nothing and shows up in the checks that follow. Both uses
        // pick a day of the month on show, so the grid is not turned during the loop.
        const auto clickDay = [popup](QDate d) {
            for (ItemDate *c : popup->calendar()->dateCells())
                if (c->date() == d)
                    QTest::mouseClick(c->dateButton(), Qt::LeftButton);
        };
        // A day clicked but never confirmed changes nothing.
        click("btnSelectDate");
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(popup->pos(), button("btnSelectDate")->mapToGlobal(QPoint(0, button("btnSelectDate")->height())));
        clickDay(QDate(2030, 5, 25));
        // A press on the dialog, outside the popup, closes it and drops the 25th.
        PointerInput::click(m_dialog.get(), QPoint(5, 5));
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(button("btnSelectDate")->text(), QStringLiteral("2030-05-20"));
        QSignalSpy done(m_dialog.get(), &CreateFarCourseDialog::signalCreateFarSuccess);
        click("btnCreateCourse");
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, kReplyMs);
        QCOMPARE(sent().last().value("teachStime").toDouble(), double(ms(QDate(2030, 5, 20), QTime(16, 0))));

        // Reopened, the popup starts from the confirmed day; this dialog takes past days.
        m_dialog->show();
        // The icon beside the date opens the same popup as the date button.
        click("btnDateIcon");
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(popup->selectedDate(), QDate(2030, 5, 20));
        clickDay(QDate(2030, 5, 18));
        QTest::mouseClick(popup->findChild<QPushButton *>("btnConfirmDate"), Qt::LeftButton);
        // The popup does not close itself on confirming; here the dialog, as its owner, hides it.
        QVERIFY(!popup->isVisible());
        QCOMPARE(button("btnSelectDate")->text(), QStringLiteral("2030-05-18"));
        click("btnCreateCourse");
        // The spy is still the one from the first creation, so the second success makes the count
        // 2.
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 2, kReplyMs);
        QCOMPARE(sent().last().value("teachStime").toDouble(), double(ms(QDate(2030, 5, 18), QTime(16, 0))));
    }

    // Closing hides the dialog and tells the owner exactly once.
    void closeReports()
    {
        open(QDateTime(QDate(2030, 5, 20), QTime(10, 0)));
        QSignalSpy closed(m_dialog.get(), &CreateFarCourseDialog::signalCloseCreateFar);
        click("btnClose");
        QCOMPARE(closed.count(), 1);
        QVERIFY(!m_dialog->isVisible());
    }
};

QTEST_MAIN(TestFarDialog)
#include "tst_fardialog.moc"
