/*
 * Pins down the pure data side of the schedule: the request bodies and page addresses built for
 * the cloud, and the records, counts and rules read from its replies. No request is sent; inputs
 * are literal dates, forms and JSON, and results are compared directly. Most cases are tables in
 * which a _data method fills the rows and the method of the same name runs once per row. In the
 * calls that take a kind, 0 is regular, 1 interactive and 2 live. Records come back as raw
 * pointers that the caller deletes.
 */
#include "core/CourseFarInfo.h"
#include "core/CourseLiveInfo.h"
#include "core/CourseNormalInfo.h"
#include "schedule/CourseApi.h"
#include "schedule/CourseReplies.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(QJsonObject)

// The course calls' bodies, the schedule's reading of the cloud's replies and its courseware
// rules, as tables of cases.
class TestCourseApi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timeStamps()
    {
        const QDate d(2024, 3, 13);
        // Midnight is taken in local time, as the expected stamps are, so the comparison does not
        // depend on the machine's time zone.
        const qint64 midnight = QDateTime(d, QTime(0, 0)).toSecsSinceEpoch() * 1000;
        QCOMPARE(CourseApi::dayStartMs(d), midnight);
        QCOMPARE(CourseApi::monthStartMs(d), QDateTime(QDate(2024, 3, 1), QTime(0, 0)).toSecsSinceEpoch() * 1000);
        // The 999 milliseconds are cut off, not rounded: 10 hours are 10 * 3600 * 1000 = 36000000
        // ms after midnight.
        QCOMPARE(CourseApi::epochMs(QDateTime(d, QTime(10, 0, 0, 999))), midnight + 36000000);
        // The same month start goes out under a different key for each kind: "timeStamp" for 0 and
        // "date" for 1. The numbers are doubles because that is how JSON values hold them;
        // millisecond stamps of this size still fit exactly.
        QCOMPARE(CourseApi::monthCountBody(0, d), (QJsonObject{{"timeStamp", double(CourseApi::monthStartMs(d))}}));
        QCOMPARE(CourseApi::monthCountBody(1, d), (QJsonObject{{"date", double(CourseApi::monthStartMs(d))}}));
        QCOMPARE(CourseApi::dayListBody(1, d), (QJsonObject{{"date", double(midnight)}}));
        // The live list asks for a range of text times that ends at the next day's midnight.
        // February 29 checks that the end comes from calendar arithmetic: in the leap year 2024
        // the next day is March 1.
        QCOMPARE(CourseApi::dayListBody(2, QDate(2024, 2, 29)),
                 (QJsonObject{{"startTime", "2024-02-29 00:00:00"},
                              {"endTime", "2024-03-01 00:00:00"},
                              {"pageNum", 1},
                              {"pageSize", 10000}}));
    }

    void openTimes_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("shown");
        QTest::newRow("at the start") << 0 << 0 << "10:00" << "10:00";
        QTest::newRow("3") << 1 << 3 << "10:00" << "09:57";
        // 00:02 less 5 minutes falls on the day before; only the clock time is shown, so the text
        // is 23:57 with no date.
        QTest::newRow("5 over midnight") << 2 << 5 << "00:02" << "23:57";
        QTest::newRow("10") << 3 << 10 << "08:05" << "07:55";
        // An index beyond the list counts as 0 minutes, which leaves the start time unchanged.
        QTest::newRow("outside the list") << 7 << 0 << "08:05" << "08:05";
    }

    void openTimes()
    {
        QFETCH(int, index);
        QFETCH(int, minutes);
        QFETCH(QString, clock);
        QFETCH(QString, shown);
        QCOMPARE(CourseApi::autoOnMinutes(index), minutes);
        // The way back from minutes to index is checked only for listed indexes. Index 7 gives 0
        // minutes, and 0 minutes leads back to index 0, not to 7.
        if (index <= 3)
            QCOMPARE(CourseApi::openTimeIndex(minutes), index);
        QCOMPARE(CourseApi::openTimeText(QDate(2024, 3, 13), clock, index), shown);
    }

    void pairCourseBody()
    {
        CourseApi::PairCourseForm form;
        form.courseName = QStringLiteral(" 课 ");
        form.start = QDateTime(QDate(2024, 3, 13), QTime(10, 0));
        form.end = form.start.addSecs(2400);
        form.coursePassword = QStringLiteral("ab"); // the switch is off: not sent
        form.meetingMode = true;
        QJsonObject body = CourseApi::pairCourseBody(form);
        // toString gives an empty string for an absent key as well, so this holds whether the
        // field is left out or sent empty. What matters is that "ab" does not go out while the
        // switch is off.
        QCOMPARE(body.value("coursePassword").toString(), QString());
        QCOMPARE(body.value("courseType").toInt(), 2);
        // A new course has no deliverId yet, and the key must then be absent; it appears below
        // once the form holds one.
        QVERIFY(!body.contains("deliverId"));
        // The 2400 seconds between start and end become 2400000, since both times are sent in
        // milliseconds.
        QCOMPARE(body.value("teachEtime").toDouble() - body.value("teachStime").toDouble(), 2400000.0);
        form.password = true;
        form.deliverId = QStringLiteral("d-1");
        form.violenceType = 1;
        body = CourseApi::pairCourseBody(form);
        QCOMPARE(body.value("coursePassword").toString(), QStringLiteral("ab"));
        QCOMPARE(body.value("passwordFlag").toInt(), 1);
        QCOMPARE(body.value("deliverId").toString(), QStringLiteral("d-1"));
        QCOMPARE(body.value("violenceType").toInt(), 1);
    }

    void idsAreEncoded_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("query");
        QTest::newRow("plain") << "abc-123" << "?liveId=abc-123";
        // Left as they are, the ampersand and equals sign would end the id and start a second
        // parameter named key.
        QTest::newRow("ampersand") << "a&key=b" << "?liveId=a%26key%3Db";
        // Dots may stand in a query as they are, while the slash becomes %2F and the hash %23. An
        // unencoded hash would cut off the rest as a fragment.
        QTest::newRow("slash and hash") << "../x#y" << "?liveId=..%2Fx%23y";
    }

    void idsAreEncoded()
    {
        QFETCH(QString, id);
        QFETCH(QString, query);
        QCOMPARE(CourseApi::deleteQuery(2, id), query);
        // The kind picks the parameter name, liveId for 2 and deliverId for 1; the encoding of the
        // value is the same.
        QCOMPARE(CourseApi::deleteQuery(1, id), QString(query).replace("?liveId=", "?deliverId="));
        // The token goes through the same encoding as the id: "t&k" becomes t%26k.
        QCOMPARE(CourseApi::liveDetailPage("https://r", id, "t&k"),
                 "https://r/tutornest/#front/liveDetail" + query + "&key=t%26k");
    }

    void portalPages()
    {
        // Creating and editing share one page: term=0 with an empty liveId makes a new course,
        // term=1 with an id opens that course.
        QCOMPARE(CourseApi::liveCreatePage("https://r", "tok"),
                 QStringLiteral("https://r/tutornest/#/group/add_curriculum?liveId=&term=0&key=tok"));
        QCOMPARE(CourseApi::liveEditPage("https://r", "L1", "tok"),
                 QStringLiteral("https://r/tutornest/#/group/add_curriculum?liveId=L1&term=1&key=tok"));
    }

    void monthCounts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QJsonArray>("data");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("on13");
        // The 13th comes twice, once with a time and once without, and the later count replaces
        // the earlier: 3, not 2 + 3 = 5. The entry with an unreadable date is dropped. The 20th
        // stays in the table although its count is 0, which makes two days.
        const QJsonArray regular{QJsonObject{{"date", "2024-03-13 00:00:00"}, {"regularCourseCount", 2}},
                                 QJsonObject{{"date", "2024-03-13"}, {"regularCourseCount", 3}},
                                 QJsonObject{{"date", "bad"}, {"regularCourseCount", 9}},
                                 QJsonObject{{"date", "2024-03-20 00:00:00"}, {"regularCourseCount", 0}}};
        QTest::newRow("regular: a later day replaces") << 0 << regular << 2 << 3;
        QTest::newRow("interactive")
            << 1 << QJsonArray{QJsonObject{{"courseDate", "2024-03-13"}, {"courseNum", 4}}} << 1 << 4;
        QTest::newRow("live: the date of a time")
            << 2 << QJsonArray{QJsonObject{{"date", "2024-03-13 19:00:00"}, {"liveCourseCount", 1}}} << 1 << 1;
        // Kind 1 looks for courseDate and courseNum, so entries with the regular keys add no day.
        // The 0 for the 13th is then the default that QHash::value gives for an absent key.
        QTest::newRow("keys of another kind") << 1 << regular << 0 << 0;
    }

    void monthCounts()
    {
        QFETCH(int, kind);
        QFETCH(QJsonArray, data);
        QFETCH(int, days);
        QFETCH(int, on13);
        const QHash<QDate, int> counts = CourseReplies::monthCounts(kind, data);
        QCOMPARE(counts.size(), days);
        QCOMPARE(counts.value(QDate(2024, 3, 13)), on13);
    }

    void sectionsEndedFirst()
    {
        const auto section = [](const char *name) {
            return QJsonObject{{"courseSectionName", name}, {"deliverId", QString("d-") + name}, {"isCreator", 1},
                               {"periodStime", "2024-03-13 08:00:00"}, {"periodEtime", "2024-03-13 09:00:00"}};
        };
        const QJsonObject data{{"endList", QJsonArray{section("a"), section("b")}},
                               {"noEndList", QJsonArray{section("c")}}};
        // Ended sections come before the others, each list in its own order, hence a, b, c.
        const QList<CourseFarInfo *> list = CourseReplies::farSections(data);
        QStringList names;
        for (CourseFarInfo *f : list)
            names << f->getCourseSectionName();
        // The records are freed before the comparison because a failing QCOMPARE returns from the
        // method at once; the names have been copied out by then.
        qDeleteAll(list);
        QCOMPARE(names, (QStringList{"a", "b", "c"}));

        // Details arrive under other keys than list sections: courseName fills the section name
        // and teachEtime the period end.
        std::unique_ptr<CourseFarInfo> details(CourseReplies::farDetails(
            {{"courseName", "详"}, {"teachStime", "2024-03-13 08:00:00"}, {"teachEtime", "2024-03-13 09:30:00"},
             {"deliverId", 77}, {"passwordFlag", 1}, {"coursePassword", "x1"}}));
        QCOMPARE(details->getCourseSectionName(), QStringLiteral("详"));
        QCOMPARE(details->getPeriodEtime(), QStringLiteral("2024-03-13 09:30:00"));
        QCOMPARE(details->getDeliverId(), QStringLiteral("77")); // an id sent as a number still reads
        QCOMPARE(details->getCoursePassword(), QStringLiteral("x1"));
    }

    void longListsAreCut()
    {
        QJsonArray many;
        // Twenty entries over the limit make the cut visible whatever the limit's value is.
        for (int i = 0; i < CourseReplies::kMaxCoursesPerDay + 20; ++i)
            many.append(QJsonObject{{"liveId", QString::number(i)}});
        const QList<CourseLiveInfo *> live = CourseReplies::liveCourses({{"list", many}});
        QCOMPARE(live.size(), CourseReplies::kMaxCoursesPerDay);
        qDeleteAll(live);
        // The limit covers both lists together: each alone is already too long, yet the result
        // holds kMaxCoursesPerDay records, not twice that.
        const QList<CourseFarInfo *> far = CourseReplies::farSections({{"endList", many}, {"noEndList", many}});
        QCOMPARE(far.size(), CourseReplies::kMaxCoursesPerDay);
        qDeleteAll(far);
    }

    void regularCourses_data()
    {
        QTest::addColumn<QJsonObject>("course");
        QTest::addColumn<QString>("localPath");
        QTest::addColumn<QString>("fileUrl");
        // The local folder is the course name, an underscore and the digits of the start time:
        // 10:00 on March 13 gives 语文_20240313100000. The download address is the gateway followed
        // by accessUrl.
        QTest::newRow("with courseware")
            << QJsonObject{{"id", "r1"}, {"courseName", "语文"}, {"startTime", "2024-03-13 10:00:00"},
                           {"autoOnTime", 5},
                           {"uploadFile", QJsonObject{{"id", "f1"}, {"accessUrl", "/resDir/courseware/f1"},
                                                      {"fileName", "春晓.pdf"}, {"fileSize", 1234}}},
                           {"regularCourseClassList", QJsonArray{QJsonObject{{"className", "一班"}, {"classId", "c1"}}}}}
            << "/course/语文_20240313100000/春晓.pdf"
            << "https://g/gateway/resDir/courseware/f1";
        // An empty uploadFile object means no courseware, and both paths stay empty.
        QTest::newRow("without") << QJsonObject{{"id", "r2"}, {"courseName", "数学"},
                                                {"startTime", "2024-03-13 11:00:00"}, {"uploadFile", QJsonObject()}}
                                 << QString() << QString();
        // Slashes in both names turn into underscores, so "../../x" becomes the single folder name
        // .._.._x_20240313120000 and the path stays below /course. The dots may remain, as without
        // slashes they no longer step upwards.
        QTest::newRow("names that climb out")
            << QJsonObject{{"id", "r3"}, {"courseName", "../../x"}, {"startTime", "2024-03-13 12:00:00"},
                           {"uploadFile", QJsonObject{{"id", "f3"}, {"accessUrl", "/resDir/f3"},
                                                      {"fileName", "../../a.exe"}, {"fileSize", 1}}}}
            << "/course/.._.._x_20240313120000/.._.._a.exe"
            << "https://g/gateway/resDir/f3";
    }

    void regularCourses()
    {
        QFETCH(QJsonObject, course);
        QFETCH(QString, localPath);
        QFETCH(QString, fileUrl);
        std::unique_ptr<CourseNormalInfo> r(
            CourseReplies::regularCourse(course, QStringLiteral("https://g/gateway"), QStringLiteral("/course")));
        QCOMPARE(r->getLocalFilePath(), localPath);
        QCOMPARE(r->getFileUrl(), fileUrl);
        // The open time is the start less autoOnTime minutes; a course without that field counts
        // as 0 and opens at its start.
        QCOMPARE(r->getAutoOpenTime(), r->getStartTime().addSecs(-60 * course.value("autoOnTime").toInt()));
        if (!localPath.isEmpty())
            QVERIFY(!QFileInfo(localPath).fileName().contains('/'));
    }

    void classesOfARegularCourse()
    {
        std::unique_ptr<CourseNormalInfo> r(CourseReplies::regularCourse(
            {{"id", "r"}, {"startTime", "2024-03-13 10:00:00"},
             {"regularCourseClassList", QJsonArray{QJsonObject{{"className", "一班"}, {"classId", "c1"}},
                                                   QJsonObject{{"className", "二班"}, {"classId", "c2"}}}}},
            "g", "/c"));
        // Names and ids are two parallel lists, so entry i of one must belong to entry i of the
        // other.
        QCOMPARE(r->getClassNames(), (QStringList{"一班", "二班"}));
        QCOMPARE(r->getClassIds(), (QStringList{"c1", "c2"}));
        QCOMPARE(r->getFileSize(), 0);
    }

    void openableCourseware_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("open");
        QTest::newRow("pdf") << "/c/a.pdf" << true;
        // The suffix is compared without regard to case.
        QTest::newRow("upper-case pptx") << "/c/A.PPTX" << true;
        QTest::newRow("video") << "/c/a.m4v" << true;
        QTest::newRow("program") << "/c/a.exe" << false;
        QTest::newRow("script") << "/c/a.sh" << false;
        QTest::newRow("desktop entry") << "/c/a.desktop" << false;
        QTest::newRow("no suffix") << "/c/pdf" << false;
        // Only the last suffix decides, so a script does not pass as a PDF through an earlier
        // ".pdf" in its name.
        QTest::newRow("pdf then something") << "/c/a.pdf.sh" << false;
    }

    void openableCourseware()
    {
        QFETCH(QString, path);
        QFETCH(bool, open);
        QCOMPARE(CourseReplies::isOpenableCourseware(path), open);
    }

    void autoOpenDelays_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<qint64>("delay");
        const QDate today(2024, 3, 13);
        const QDateTime ten(today, QTime(10, 0));
        // The open time is 10:00 less 5 minutes, and from 9:00 to 9:55 there are 55 * 60 * 1000 =
        // 3300000 ms.
        QTest::newRow("listed at 9") << ten << 5 << QDateTime(today, QTime(9, 0)) << qint64(3300000);
        QTest::newRow("listed at 9:56") << ten << 5 << QDateTime(today, QTime(9, 56)) << qint64(-1);
        // The open time itself already counts as past and gives -1, while one second earlier still
        // gives 1000. A delay of 0 is therefore not expected at the boundary.
        QTest::newRow("at the open time") << ten << 5 << QDateTime(today, QTime(9, 55)) << qint64(-1);
        QTest::newRow("a second before") << ten << 5 << QDateTime(today, QTime(9, 54, 59)) << qint64(1000);
        QTest::newRow("at the start itself") << ten << 0 << QDateTime(today, QTime(9, 59)) << qint64(60000);
        // A course on another day gets -1 although its open time lies ahead: only today's courses
        // are given a delay.
        QTest::newRow("tomorrow") << ten.addDays(1) << 5 << QDateTime(today, QTime(9, 0)) << qint64(-1);
    }

    void autoOpenDelays()
    {
        QFETCH(QDateTime, start);
        QFETCH(int, minutes);
        QFETCH(QDateTime, now);
        QFETCH(qint64, delay);
        QCOMPARE(CourseReplies::autoOpenDelayMs(start, start.addSecs(-60 * minutes), now), delay);
    }
};

QTEST_GUILESS_MAIN(TestCourseApi)
#include "tst_courseapi.moc"
