/*
 * Opens the regular-course dialog at a fixed clock time, works its widgets by object name and
 * compares what it shows and sends with what the cloud stand recorded. The stand is started once
 * and shared by the tests, and the class ids read from it at the start tell open() how many class
 * cells to wait for. A test then clicks, waits for a signal or a toast, and reads the request
 * bodies back through sent(). Recorded requests and faults are cleared before each test, so the
 * counts belong to that test alone, and the dialog is destroyed after it.
 */
#include "CourseStand.h"
#include "DialogDriver.h"

#include "core/CourseNormalInfo.h"
#include "core/ui/LoadingDialog.h"
#include "core/ui/Toast.h"
#include "schedule/BaseCalendarView.h"
#include "schedule/CreateNormalCourseDialog.h"
#include "schedule/ItemCLassRoom.h"
#include "schedule/ItemDate.h"
#include "schedule/ItemOpenFileTime.h"
#include "schedule/NumberSelectWidget.h"
#include "schedule/PopupSelectOpenFileTime.h"
#include "schedule/SelectCalendarPopup.h"
#include "schedule/TimeSelectWidget.h"
#include "support/FileDialogAnswer.h"
#include "support/KeyInput.h"
#include "support/PointerInput.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace
{
// The same strings look up recorded requests and aim faults, so they must match the paths the
// dialog calls. With a wrong upload path, the checks that expect zero uploads would pass without
// proving anything.
const QString kAdd = QStringLiteral("/gateway/basic/edu/cloud/regularCourse/add/regularCourse");
const QString kModify = QStringLiteral("/gateway/basic/edu/cloud/regularCourse/modify/regularCourse");
const QString kClasses = QStringLiteral("/gateway/basic/edu/cloud/v2/get/myself/allClass");
const QString kUpload = QStringLiteral("/gateway/basic/upload/files/used");

} // namespace

// The regular-course dialog against lumora-cloud, driven through its widgets.
class TestNormalDialog : public QObject, public DialogDriver<CreateNormalCourseDialog>
{
    Q_OBJECT

    CourseStand m_stand;
    QStringList m_classIds; // the demo teacher's classes, in the cloud's order
    // Path of the small PDF that initTestCase() writes. Its name holds Chinese characters and a
    // space, so the file label and the upload are tried with both.
    QString m_courseware;


    // The clock is set before the dialog is built, because the default course name and start time
    // come from it. The class cells arrive with a cloud reply, so the wait at the end has to
    // finish before a test may index into them.
    void open(const QDateTime &now)
    {
        CourseStand::setClock(now);
        makeDialog(nullptr, now.date());
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
        QTRY_COMPARE_WITH_TIMEOUT(m_dialog->classCells().size(), m_classIds.size(), kReplyMs);
    }
    // The index follows the cloud's order, so cell i stands for m_classIds.at(i). A second call
    // for the same cell unticks it.
    void toggleClass(int i) const
    {
        QTest::mouseClick(m_dialog->classCells().at(i)->findChild<QPushButton *>(QStringLiteral("btnClass")),
                          Qt::LeftButton);
    }
    // The index runs from 0 to 3: at the start, 3, 5 and 10 minutes before. The entry's button
    // carries the same object name as the dialog's button, so it is looked up inside the entry.
    // The btnHidePopup button has to appear and vanish together with the list.
    void chooseOpenTime(int index) const
    {
        click("btnSelectOpenTime");
        auto *popup = child<PopupSelectOpenFileTime>("popupOpenFileTime");
        QVERIFY(popup->isVisible());
        QVERIFY(button("btnHidePopup")->isVisible());
        QTest::mouseClick(popup->entries().at(index)->findChild<QPushButton *>(QStringLiteral("btnSelectOpenTime")),
                          Qt::LeftButton);
        QVERIFY(!popup->isVisible());
        QVERIFY(!button("btnHidePopup")->isVisible());
    }
    // The answer object is in place before the click, because the click is what brings up the file
    // dialog. Choosing a file sends nothing yet; the upload belongs to the create click.
    void chooseFile(const QString &path) const
    {
        FileDialogAnswer answer(path);
        click("btnSelectFile");
        QTRY_VERIFY(answer.answered());
        QCOMPARE(m_dialog->chosenFile(), path);
    }
    // Holds the bodies recorded since init() last cleared them, oldest first, so last() is the
    // newest request. Calling last() needs at least one request, which is why the tests wait for a
    // success signal first.
    QList<QJsonObject> sent(const QString &path) const { return m_stand.cloud().requestBodies(path); }

private Q_SLOTS:
    void initTestCase()
    {
        // Registering the pointer type lets it travel through queued connections and signal spies.
        qRegisterMetaType<QNetworkReply *>();
        QVERIFY2(m_stand.start(), qPrintable(m_stand.cloud().error()));
        // The ids are read with the stand's own token instead of being written into the tests, so
        // the expected request bodies follow whatever the cloud holds.
        const QJsonArray classes = m_stand.cloud().api("POST", kClasses, {}, m_stand.token).value("data").toArray();
        for (const QJsonValue &c : classes)
            m_classIds << c.toObject().value("classId").toString();
        // Later tests use indexes up to 2, and open() waits for exactly this many cells.
        QCOMPARE(m_classIds.size(), 4);
        m_courseware = m_stand.path(QStringLiteral("第一课 课件.pdf"));
        // The file is closed and its bytes are flushed when f goes out of scope, which happens
        // before the first test uploads it.
        QFile f(m_courseware);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 courseware of the first lesson");
    }
    void cleanupTestCase() { CourseStand::setClock({}); }

    // Qt Test runs this before each test function and before each data row. A fault that was not
    // used up, or a request from an earlier row, would otherwise change the next result.
    void init()
    {
        QVERIFY(m_stand.cloud().clearRequests());
        QVERIFY(m_stand.cloud().clearFaults());
    }
    void cleanup() { m_dialog.reset(); }

    // Checks the defaults taken from the clock. 20 May at 08:30 gives the name suffix 05200830,
    // and the preset of 5 minutes gives the opening time 08:25. Creating is allowed at once,
    // because the default name already satisfies the name rule.
    void opening()
    {
        open(QDateTime(QDate(2030, 5, 20), QTime(8, 30)));
        QCOMPARE(child<QLineEdit>("edtCourseName")->text(), QStringLiteral("常规课程05200830"));
        QCOMPARE(button("btnSelectDate")->text(), QStringLiteral("2030-05-20"));
        QCOMPARE(button("btnCourseTimeStart")->text(), QStringLiteral("08:30"));
        QCOMPARE(button("btnSelectOpenTime")->text(), QStringLiteral("5分钟"));
        QCOMPARE(label("tlOpenFileTime")->text(), QStringLiteral("08:25"));
        QVERIFY(!label("tlClass_2")->isVisible());
        QVERIFY(label("tlCourseName_2")->isVisible());
        QVERIFY(button("btnCreateCourse")->isEnabled());
        QVERIFY(button("btnSelectFile")->isVisible());
        QVERIFY(!label("tvFileName")->isVisible());
        QCOMPARE(m_dialog->classCells().at(0)->getClassroomName(), QStringLiteral("一年级1班"));
        // The list catcher closes the open-time list without a choice.
        click("btnSelectOpenTime");
        QVERIFY(child<PopupSelectOpenFileTime>("popupOpenFileTime")->isVisible());
        QTest::mouseClick(button("btnHidePopup"), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QVERIFY(!child<PopupSelectOpenFileTime>("popupOpenFileTime")->isVisible());
        // Index 2 is the preset of 5 minutes, so closing the list this way left the choice alone.
        QCOMPARE(m_dialog->openTimeChoice(), 2);
    }

    // The expected label is the start minus the chosen minutes: 10:00 less 3 is 09:57. A start at
    // 00:02 less 5 minutes crosses midnight and shows 23:57, as the label has no date.
    void openTimeLabel_data()
    {
        QTest::addColumn<QTime>("start");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("shown");
        QTest::newRow("at the start") << QTime(10, 0) << 0 << "10:00";
        QTest::newRow("3 minutes") << QTime(10, 0) << 1 << "09:57";
        QTest::newRow("10 minutes") << QTime(10, 0) << 3 << "09:50";
        QTest::newRow("the evening before") << QTime(0, 2) << 2 << "23:57";
    }

    void openTimeLabel()
    {
        QFETCH(QTime, start);
        QFETCH(int, choice);
        QFETCH(QString, shown);
        open(QDateTime(QDate(2030, 5, 21), start));
        // Index 2 is already chosen when the dialog opens, so that row tests the preset without
        // touching the list.
        if (choice != 2)
            chooseOpenTime(choice);
        QCOMPARE(button("btnSelectOpenTime")->text(),
                 child<PopupSelectOpenFileTime>("popupOpenFileTime")->choiceTexts().at(choice));
        QCOMPARE(label("tlOpenFileTime")->text(), shown);
        // Moving the start moves the label with it.
        click("btnCourseTimeStart");
        auto *picker = child<TimeSelectWidget>("timeSelectStart");
        QTRY_VERIFY(picker->isVisible());
        // The position is compared in screen coordinates: the picker's top left corner sits at the
        // button's bottom left corner.
        QCOMPARE(picker->pos(), button("btnCourseTimeStart")->mapToGlobal(QPoint(0, button("btnCourseTimeStart")->height())));
        // A delta of -120 is one notch towards the user, which raises the hour by one.
        PointerInput::wheel(picker->findChild<NumberSelectWidget *>(QStringLiteral("hourSelect")), -120);
        // QTime::addSecs wraps at midnight, which the last row needs: the start moves from 00:02
        // to 01:02, and the label goes from 23:57 to 00:57.
        QCOMPARE(label("tlOpenFileTime")->text(), QTime::fromString(shown, "hh:mm").addSecs(3600).toString("hh:mm"));
    }

    // The create button depends on the name and not on the classes. The first class is ticked and
    // unticked, the second stays ticked, and the button is still disabled until one character is
    // typed.
    void nameRule()
    {
        open(QDateTime(QDate(2030, 5, 20), QTime(9, 0)));
        child<QLineEdit>("edtCourseName")->clear();
        QVERIFY(!button("btnCreateCourse")->isEnabled());
        toggleClass(0);
        toggleClass(0);
        toggleClass(1);
        QVERIFY(!button("btnCreateCourse")->isEnabled());
        typeText(child<QLineEdit>("edtCourseName"), QStringLiteral("课"));
        QVERIFY(button("btnCreateCourse")->isEnabled());
    }

    // Follows a full creation: the courseware is uploaded first, and the id it receives goes into
    // the add request. The success signal therefore comes after two replies, and the dialog has
    // hidden itself and its loading display by then.
    void createWithClassesAndCourseware()
    {
        open(QDateTime(QDate(2030, 5, 20), QTime(8, 30)));
        QSignalSpy created(m_dialog.get(), &CreateNormalCourseDialog::createNormalSuccess);
        toggleClass(0);
        toggleClass(2);
        toggleClass(0); // A and C ticked, then A unticked: only C is sent
        QCOMPARE(m_dialog->selectedClasses(), QStringList{m_classIds.at(2)});
        chooseFile(m_courseware);
        QVERIFY(label("tvFileName")->isVisible());
        QCOMPARE(label("tvFileName")->text(), QStringLiteral("第一课 课件.pdf"));
        QVERIFY(!button("btnSelectFile")->isVisible());
        QVERIFY(button("btnDeleteFile")->isVisible());
        // QRect::right() is the last column inside the label, so a greater x means that the button
        // starts beyond the text and does not cover it.
        QVERIFY(button("btnDeleteFile")->x() > label("tvFileName")->geometry().right());
        chooseOpenTime(3);
        click("btnCreateCourse");
        QTRY_COMPARE_WITH_TIMEOUT(created.count(), 1, kReplyMs);
        QVERIFY(!m_dialog->isVisible());
        QVERIFY(!m_dialog->loadingDialog());

        QCOMPARE(sent(kUpload).size(), 1);
        const QJsonObject body = sent(kAdd).last();
        const QString fileId = body.value("fileId").toString();
        QVERIFY(!fileId.isEmpty());
        // The whole object is compared, so an extra or missing field fails as well. The request
        // carries minutes and not the list index: entry 3 is sent as 10.
        QCOMPARE(body, (QJsonObject{{"courseName", "常规课程05200830"},
                                    {"startTime", "2030-05-20 08:30:00"},
                                    {"autoOnTime", 10},
                                    {"fileId", fileId},
                                    {"classIdList", QJsonArray{m_classIds.at(2)}}}));
        // Looks at the cloud's stored courses too, which shows that the request was kept with this
        // file id and not merely received.
        const QJsonArray stored = m_stand.courses().value("regular").toArray();
        QVERIFY(std::any_of(stored.begin(), stored.end(), [&](const QJsonValue &v) {
            return v.toObject().value("fileId").toString() == fileId;
        }));
    }

    // Without classes or a file, the keys are still sent with empty values. A missing key would
    // read as undefined in QJsonObject, which equals neither an empty array nor an empty string,
    // so these comparisons notice a dropped field.
    void nothingChosen()
    {
        open(QDateTime(QDate(2030, 5, 22), QTime(9, 15)));
        QSignalSpy created(m_dialog.get(), &CreateNormalCourseDialog::createNormalSuccess);
        chooseFile(m_courseware);
        click("btnDeleteFile"); // chosen, then taken off again
        QVERIFY(button("btnSelectFile")->isVisible());
        chooseOpenTime(0);
        click("btnCreateCourse");
        QTRY_COMPARE_WITH_TIMEOUT(created.count(), 1, kReplyMs);
        // Removing the file before creating means that nothing is uploaded at all.
        QCOMPARE(sent(kUpload).size(), 0);
        const QJsonObject body = sent(kAdd).last();
        QCOMPARE(body.value("classIdList"), QJsonValue(QJsonArray()));
        QCOMPARE(body.value("fileId"), QJsonValue(QString()));
        QCOMPARE(body.value("autoOnTime"), QJsonValue(0));
    }

    // The fault applies once, so the first add is refused with the cloud's own message and the
    // second goes through. In between, the dialog stays open and keeps its input, so the second
    // click needs nothing entered again.
    void refusedThenResubmitted()
    {
        open(QDateTime(QDate(2030, 5, 23), QTime(13, 0)));
        QVERIFY(m_stand.cloud().setFault(kAdd, {{"code", 500}, {"msg", "服务繁忙"}, {"times", 1}}));
        QSignalSpy created(m_dialog.get(), &CreateNormalCourseDialog::createNormalSuccess);
        chooseFile(m_courseware);
        click("btnCreateCourse");
        QVERIFY(waitToast(QStringLiteral("服务繁忙")));
        QVERIFY(!m_dialog->loadingDialog());
        QVERIFY(m_dialog->isVisible());
        click("btnCreateCourse");
        QTRY_COMPARE_WITH_TIMEOUT(created.count(), 1, kReplyMs);
        // The file went up once; both tries named it by the same id.
        QCOMPARE(sent(kUpload).size(), 1);
        const QList<QJsonObject> adds = sent(kAdd);
        QCOMPARE(adds.size(), 2);
        QCOMPARE(adds.at(1).value("fileId"), adds.at(0).value("fileId"));
    }

    // The adds column tells how far the submission got. A failed upload stops it before the add
    // request, and the toast is a fixed text, not the message "x" from the reply. In the last row
    // the add request is recorded although it fails, so the count is 1.
    void failures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("adds");
        QTest::newRow("upload refused") << kUpload << QJsonObject{{"code", 500}, {"msg", "x"}} << "文件上传失败" << 0;
        QTest::newRow("upload cut") << kUpload << QJsonObject{{"status", 500}} << "文件上传失败" << 0;
        QTest::newRow("add unreachable") << kAdd << QJsonObject{{"status", 502}} << "网络异常，请检查网络设置" << 1;
    }

    void failures()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, fault);
        QFETCH(QString, toast);
        QFETCH(int, adds);
        open(QDateTime(QDate(2030, 5, 24), QTime(13, 0)));
        // Limits the fault to one request, whichever row supplied it.
        fault.insert("times", 1);
        QVERIFY(m_stand.cloud().setFault(path, fault));
        chooseFile(m_courseware);
        click("btnCreateCourse");
        QVERIFY(waitToast(toast));
        // After a failure the loading display must be gone and the dialog still open, or the user
        // could not try again.
        QVERIFY(!m_dialog->loadingDialog());
        QCOMPARE(sent(kAdd).size(), adds);
        QVERIFY(m_dialog->isVisible());
    }

    // Builds the dialog by hand, because open() waits for four class cells and none arrive here.
    // The fault has to be set before the dialog asks for the list.
    void classListRefused()
    {
        QVERIFY(m_stand.cloud().setFault(kClasses, {{"code", 500}, {"msg", "班级获取失败"}, {"times", 1}}));
        CourseStand::setClock(QDateTime(QDate(2030, 5, 20), QTime(9, 0)));
        makeDialog(nullptr, QDate(2030, 5, 20));
        m_dialog->show();
        QVERIFY(waitToast(QStringLiteral("班级获取失败")));
        QVERIFY(m_dialog->classCells().isEmpty());
    }

    // Edits one seeded course twice, first keeping its courseware and then dropping it, and
    // finally asks for its deletion. The seeded id, name, start and class have to agree with the
    // record handed to the dialog.
    void editWithCourseware()
    {
        QVERIFY(m_stand.seed(QStringLiteral("regularCourses"),
                             {QJsonObject{{"username", CloudFixture::kDemoPhone},
                                          {"id", "reg-edit-1"},
                                          {"courseName", "原来的常规课"},
                                          {"startTime", "2030-09-03 10:20:00"},
                                          {"autoOnTime", 3},
                                          {"classIds", QJsonArray{m_classIds.at(1)}},
                                          {"file", QJsonObject{{"name", "旧课件.pptx"}, {"base64", "UEsDBA=="}}}}}));
        // The seed supplies file content but no file id, so the id is read back from the stored
        // course.
        QString fileId;
        for (const QJsonValue &v : m_stand.courses().value("regular").toArray())
            if (v.toObject().value("id") == "reg-edit-1")
                fileId = v.toObject().value("fileId").toString();
        QVERIFY(!fileId.isEmpty());
        // The record the tile builds from its day list.
        CourseNormalInfo info(nullptr, QStringLiteral("reg-edit-1"), QStringLiteral("原来的常规课"),
                              QDateTime(QDate(2030, 9, 3), QTime(10, 20)), fileId, QString(),
                              QStringLiteral("旧课件.pptx"), QString(), 5, 3, QDateTime(),
                              {QStringLiteral("一年级2班")}, {m_classIds.at(1)});

        // Both passes share one info record and expect the original name, although the first pass
        // has already renamed the course in the cloud. The fields must come from the record, and
        // the dialog must not write its edits into it.
        for (bool dropFile : {false, true}) {
            // The clock is two days before the course, so a dialog still showing its own defaults
            // would fail the date check.
            open(QDateTime(QDate(2030, 9, 1), QTime(9, 0)));
            // Called after open(), when the class cells already exist and can be ticked. The last
            // argument, 2, comes back unchanged in the delete signal below.
            m_dialog->setEditMode(true, &info, 2);
            QCOMPARE(label("tlTittle")->text(), QStringLiteral("创建课程"));
            QCOMPARE(child<QLineEdit>("edtCourseName")->text(), QStringLiteral("原来的常规课"));
            QCOMPARE(button("btnSelectDate")->text(), QStringLiteral("2030-09-03"));
            QCOMPARE(button("btnCourseTimeStart")->text(), QStringLiteral("10:20"));
            QCOMPARE(button("btnSelectOpenTime")->text(), QStringLiteral("3分钟"));
            // 10:20 less the record's 3 minutes.
            QCOMPARE(label("tlOpenFileTime")->text(), QStringLiteral("10:17"));
            QCOMPARE(label("tvFileName")->text(), QStringLiteral("旧课件.pptx"));
            QVERIFY(m_dialog->classCells().at(1)->isSelected());
            QCOMPARE(m_dialog->selectedClasses(), QStringList{m_classIds.at(1)});
            QVERIFY(button("btnConfirmEditCourse")->isVisible() && !button("btnCreateCourse")->isVisible());

            // The name rule holds for editing too.
            child<QLineEdit>("edtCourseName")->clear();
            QVERIFY(!button("btnConfirmEditCourse")->isEnabled());
            typeText(child<QLineEdit>("edtCourseName"), QStringLiteral("改过的常规课"));
            if (dropFile)
                click("btnDeleteFile");
            QSignalSpy edited(m_dialog.get(), &CreateNormalCourseDialog::signalEditNormalSuccess);
            click("btnConfirmEditCourse");
            QTRY_COMPARE_WITH_TIMEOUT(edited.count(), 1, kReplyMs);
            const QJsonObject body = sent(kModify).last();
            QCOMPARE(body.value("id").toString(), QStringLiteral("reg-edit-1"));
            // Keeping the courseware sends the old id again, and dropping it sends an empty
            // string.
            QCOMPARE(body.value("fileId").toString(), dropFile ? QString() : fileId);
            QCOMPARE(body.value("startTime").toString(), QStringLiteral("2030-09-03 10:20:00"));
            QCOMPARE(body.value("autoOnTime").toInt(), 3);
            QCOMPARE(body.value("classIdList"), QJsonValue(QJsonArray{m_classIds.at(1)}));
            QCOMPARE(body.value("courseName").toString(), QStringLiteral("改过的常规课"));
        }
        // Covers both passes: courseware that is already in the cloud is not uploaded a second
        // time.
        QCOMPARE(sent(kUpload).size(), 0);

        QSignalSpy deleted(m_dialog.get(), &CreateNormalCourseDialog::signalDeleteNormalCourse);
        m_dialog->show();
        click("btnDeleteCourse");
        // The count is read right after the click without waiting, so the dialog must emit this
        // signal directly and not after a cloud reply.
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(deleted.last(), (QList<QVariant>{QStringLiteral("reg-edit-1"), 0, 2}));
    }

    // A day clicked in the calendar counts once it is confirmed. Closing the popup by clicking
    // elsewhere drops 23 May and sends the original 20 May; confirming 22 May changes both the
    // button and the request. The time 11:00 stays the same throughout.
    void confirmedDateIsSent()
    {
        const QDate today(2030, 5, 20);
        open(QDateTime(today, QTime(11, 0)));
        QSignalSpy created(m_dialog.get(), &CreateNormalCourseDialog::createNormalSuccess);
        auto *popup = child<SelectCalendarPopup>("selectDatePopup");
        // Finds the cell by its date, so the tests need not know the grid layout. A date that the
        // calendar does not show leads to no click.
        const auto clickDay = [popup](QDate d) {
            for (ItemDate *c : popup->calendar()->dateCells())
                if (c->date() == d)
                    QTest::mouseClick(c->dateButton(), Qt::LeftButton);
        };
        click("btnSelectDate");
        QTRY_VERIFY(popup->isVisible());
        clickDay(today.addDays(-1)); // refused here
        QCOMPARE(popup->selectedDate(), today);
        clickDay(today.addDays(3));
        // A point near the dialog's corner, outside the popup, closes it without confirming.
        PointerInput::click(m_dialog.get(), QPoint(5, 5));
        QTRY_VERIFY(!popup->isVisible());
        click("btnCreateCourse");
        QTRY_COMPARE_WITH_TIMEOUT(created.count(), 1, kReplyMs);
        QCOMPARE(sent(kAdd).last().value("startTime").toString(), QStringLiteral("2030-05-20 11:00:00"));

        // Success has hidden the dialog, so it is shown again. The same spy keeps counting, which
        // is why the next wait expects 2.
        m_dialog->show();
        click("btnSelectDate");
        QTRY_VERIFY(popup->isVisible());
        clickDay(today.addDays(2));
        QTest::mouseClick(popup->findChild<QPushButton *>(QStringLiteral("btnConfirmDate")), Qt::LeftButton);
        QCOMPARE(button("btnSelectDate")->text(), QStringLiteral("2030-05-22"));
        click("btnCreateCourse");
        QTRY_COMPARE_WITH_TIMEOUT(created.count(), 2, kReplyMs);
        QCOMPARE(sent(kAdd).last().value("startTime").toString(), QStringLiteral("2030-05-22 11:00:00"));
    }

    void closeReports()
    {
        open(QDateTime(QDate(2030, 5, 20), QTime(10, 0)));
        QSignalSpy closed(m_dialog.get(), &CreateNormalCourseDialog::signalCloseCreateNormal);
        click("btnClose");
        QCOMPARE(closed.count(), 1);
        QVERIFY(!m_dialog->isVisible());
    }
};

// The class uses Q_OBJECT inside a .cpp file, so its moc file has to be included after the class
// or the program would not link.
QTEST_MAIN(TestNormalDialog)
#include "tst_normaldialog.moc"
