#include "support/CloudFixture.h"

#include <QDateTime>
#include <QJsonArray>
#include <QtTest>

namespace
{
// This route both makes and edits interactive courses: a body with the deliverId of an existing
// course edits that one, a body without it makes a new one.
const QString kOperate = QStringLiteral("/gateway/basic/pairCourse/client/operate");
const QString kAdd = QStringLiteral("/gateway/basic/edu/cloud/regularCourse/add/regularCourse");
const QString kClasses = QStringLiteral("/gateway/basic/edu/cloud/v2/get/myself/allClass");

// Gives milliseconds since the epoch for a local time, always on a whole second. It is a double
// because JSON numbers are; values of this size are far below 2^53, so even adding a single
// millisecond stays exact.
double ms(const char *text)
{
    return double(QDateTime::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd hh:mm:ss")).toSecsSinceEpoch()) *
           1000;
}

// A form the route accepts when the times are in order and free. Tests change one member of it, so
// that a refusal can only come from that change. A violence of 1 asks for the course to be made in
// spite of an overlap.
QJsonObject pairBody(double start, double end, int violence = 0)
{
    return {{"courseName", "课"},      {"teachStime", start},   {"teachEtime", end},     {"autoOnstageFlag", 1},
            {"autoSilentFlag", 0},    {"passwordFlag", 0},     {"coursePassword", ""},  {"courseType", 1},
            {"courseSourceType", 2},  {"violenceType", violence}};
}
} // namespace

// The stand-in's course area: classes, regular and interactive courses, with the member types
// and the time-conflict rule the gateway applies.
class TestCourseRoutes : public QObject
{
    Q_OBJECT

    CloudFixture m_cloud;
    QString m_token;
    // Filled by classesOfTheTeacherOnly() and read by regularForms(); when the latter runs by
    // itself the list is empty and its class id becomes an empty text.
    QStringList m_classes;

    // Returns the code member of the answer, not a transport status. An answer without one gives
    // 0, which none of the tests expects.
    int code(const QString &path, const QJsonObject &body) const
    {
        return m_cloud.api("POST", path, body, m_token).value("code").toInt();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_cloud.start({QStringLiteral("--demo")}), qPrintable(m_cloud.error()));
        // The second teacher and the class 别班 exist so that the class list has something to leave
        // out.
        QVERIFY(m_cloud.seed({{"users", QJsonArray{QJsonObject{
                                            {"username", "13900000011"}, {"password", "other-pass"}, {"name", "别人"}}}}}));
        QVERIFY(m_cloud.seed({{"classes", QJsonArray{QJsonObject{{"username", "13900000011"}, {"className", "别班"}}}}}));
        m_token = m_cloud.signIn().value("app_token").toString();
        // Without a token the calls would be turned away for want of a sign-in. A failure here
        // makes Qt Test skip all the test functions.
        QVERIFY(!m_token.isEmpty());
    }

    void classesOfTheTeacherOnly()
    {
        const QJsonObject reply = m_cloud.api("POST", kClasses, {}, m_token);
        QCOMPARE(reply.value("code").toInt(), 200);
        QStringList names;
        for (const QJsonValue &v : reply.value("data").toArray()) {
            // The id has to be JSON text because regularForms() sends it back as it is, and that
            // route refuses class ids given as numbers.
            QVERIFY(v.toObject().value("classId").isString());
            names << v.toObject().value("className").toString();
            m_classes << v.toObject().value("classId").toString();
        }
        // Compares the order as well as the names, and the absence of 别班 shows that classes are
        // kept apart by teacher.
        QCOMPARE(names, (QStringList{"一年级1班", "一年级2班", "二年级1班", "三年级2班"}));
        QCOMPARE(m_cloud.api("POST", kClasses, {}).value("code").toInt(), 401);
    }

    // Each row holds only what differs from the accepted form in regularForms(), with the code the
    // changed form must get.
    void regularForms_data()
    {
        QTest::addColumn<QJsonObject>("change");
        QTest::addColumn<int>("code");
        QTest::newRow("as the dialog sends it") << QJsonObject{} << 200;
        QTest::newRow("minutes as text") << QJsonObject{{"autoOnTime", "5"}} << 400;
        // The type is right here and the value is not: 4 is refused where the unchanged form's 5
        // is taken.
        QTest::newRow("minutes off the list") << QJsonObject{{"autoOnTime", 4}} << 400;
        QTest::newRow("start without seconds") << QJsonObject{{"startTime", "2030-05-20 10:00"}} << 400;
        QTest::newRow("class ids as numbers") << QJsonObject{{"classIdList", QJsonArray{1}}} << 400;
        QTest::newRow("another teacher's class") << QJsonObject{{"classIdList", QJsonArray{"nope"}}} << 400;
        QTest::newRow("unknown courseware") << QJsonObject{{"fileId", "missing"}} << 400;
        QTest::newRow("empty name") << QJsonObject{{"courseName", ""}} << 400;
        // The null makes regularForms() drop the member. An empty fileId is accepted, a missing
        // one is not.
        QTest::newRow("file id missing") << QJsonObject{{"fileId", QJsonValue::Null}} << 400;
    }

    void regularForms()
    {
        QFETCH(QJsonObject, change);
        QFETCH(int, code);
        QJsonObject body{{"courseName", "常规"},
                         {"startTime", "2030-05-20 10:00:00"},
                         {"autoOnTime", 5},
                         {"fileId", ""},
                         {"classIdList", QJsonArray{m_classes.value(0)}}};
        // A null in the change leaves the member out.
        for (auto it = change.begin(); it != change.end(); ++it) {
            if (it.value().isNull())
                body.remove(it.key());
            else
                body.insert(it.key(), it.value());
        }
        // The fetched column is a local int that hides the method of the same name, hence the
        // this.
        QCOMPARE(this->code(kAdd, body), code);
    }

    void modifyNeedsAnOwnCourse()
    {
        QJsonObject body{{"courseName", "改"},       {"startTime", "2030-05-20 10:00:00"}, {"autoOnTime", 0},
                         {"fileId", ""},            {"classIdList", QJsonArray()},        {"id", "no-such-course"}};
        const QString modify = QStringLiteral("/gateway/basic/edu/cloud/regularCourse/modify/regularCourse");
        // The same body is sent twice, and only the id changes between the two calls, so the
        // different answers come from whether the teacher has such a course.
        QCOMPARE(code(modify, body), 400);
        QVERIFY(m_cloud.seed({{"regularCourses", QJsonArray{QJsonObject{{"username", CloudFixture::kDemoPhone},
                                                                         {"id", "mine"},
                                                                         {"courseName", "原"},
                                                                         {"startTime", "2030-05-20 09:00:00"}}}}}));
        body.insert("id", "mine");
        QCOMPARE(code(modify, body), 200);
    }

    void interactiveTypes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("start as text") << "teachStime" << QJsonValue("1700000000000");
        QTest::newRow("flag as text") << "autoOnstageFlag" << QJsonValue("1");
        // Both flags in the accepted form are 0 or 1; 2 has the right type but lies outside that
        // range.
        QTest::newRow("flag out of range") << "autoSilentFlag" << QJsonValue(2);
        QTest::newRow("unknown mode") << "courseType" << QJsonValue(3);
        QTest::newRow("source type") << "courseSourceType" << QJsonValue(1);
        QTest::newRow("password as number") << "coursePassword" << QJsonValue(12);
        // pairBody() has no deliverId, so this row adds a member where the others replace one.
        QTest::newRow("deliverId as number") << "deliverId" << QJsonValue(7);
        // One millisecond past a full second: a proper number in the right range, refused for its
        // value alone.
        QTest::newRow("start not whole seconds") << "teachStime" << QJsonValue(ms("2031-01-01 10:00:00") + 1);
    }

    void interactiveTypes()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject body = pairBody(ms("2031-01-01 10:00:00"), ms("2031-01-01 11:00:00"));
        body.insert(key, value);
        QCOMPARE(code(kOperate, body), 400);
    }

    // The steps build on each other: each accepted course takes up time that the later ones are
    // measured against.
    void conflicts()
    {
        const double ten = ms("2031-02-01 10:00:00");
        const double eleven = ms("2031-02-01 11:00:00");
        const double noon = ms("2031-02-01 12:00:00");
        QCOMPARE(code(kOperate, pairBody(ten, eleven)), 200);
        // 1800000 ms is half an hour, so this asks for 10:30 to 12:00 and runs into the course
        // from 10:00 to 11:00.
        QCOMPARE(code(kOperate, pairBody(ten + 1800000, noon)), 2005);
        // From 9:30 to 10:01, an overlap of one minute at the other end.
        QCOMPARE(code(kOperate, pairBody(ten - 1800000, ten + 60000)), 2005);
        QCOMPARE(code(kOperate, pairBody(eleven, noon)), 200); // touching is no overlap
        QCOMPARE(code(kOperate, pairBody(ten, noon, 1)), 200); // confirmed: made anyway
        // The end lies before the start. The form is refused as wrong with 400, before any talk of
        // a conflict.
        QCOMPARE(code(kOperate, pairBody(noon, ten)), 400);
        // The next day is free, so the answers below depend on the password alone.
        QJsonObject withPassword = pairBody(ms("2031-02-02 10:00:00"), ms("2031-02-02 11:00:00"));
        withPassword.insert("passwordFlag", 1);
        QCOMPARE(code(kOperate, withPassword), 400);
        withPassword.insert("coursePassword", "a1");
        // The refused try above must have left no course behind, or this one would meet it and get
        // 2005.
        QCOMPARE(code(kOperate, withPassword), 200);
    }

    void editKeepsItsOwnTime()
    {
        // The seed takes its times as text, while the route takes milliseconds; both have to mean
        // the same local time for the edit below to fall inside the seeded hour.
        QVERIFY(m_cloud.seed({{"interactiveCourses",
                               QJsonArray{QJsonObject{{"username", CloudFixture::kDemoPhone},
                                                      {"deliverId", "edit-me"},
                                                      {"courseName", "旧"},
                                                      {"teachStime", "2031-03-01 10:00:00"},
                                                      {"teachEtime", "2031-03-01 11:00:00"}},
                                          QJsonObject{{"username", CloudFixture::kDemoPhone},
                                                      {"deliverId", "not-mine"},
                                                      {"creator", false},
                                                      {"courseName", "别人的"},
                                                      {"teachStime", "2031-03-02 10:00:00"},
                                                      {"teachEtime", "2031-03-02 11:00:00"}}}}}));
        // 10:00 to 10:30 lies within the course's own old hour. With no confirmation in the body,
        // a check that counted the course against itself would answer 2005.
        QJsonObject body = pairBody(ms("2031-03-01 10:00:00"), ms("2031-03-01 10:30:00"));
        body.insert("deliverId", "edit-me");
        QCOMPARE(code(kOperate, body), 200);
        body.insert("deliverId", "not-mine"); // only its maker edits a course
        QCOMPARE(code(kOperate, body), 400);
        const QJsonArray stored =
            m_cloud.api("GET", QStringLiteral("/__standin/courses")).value("data").toObject().value("interactive").toArray();
        QVERIFY(std::any_of(stored.begin(), stored.end(), [](const QJsonValue &v) {
            const QJsonObject o = v.toObject();
            // An end time listed as text would read as 0 here and not match, so this checks the
            // stored type as well as the new end.
            return o.value("deliverId") == "edit-me" && o.value("teachEtime").toDouble() == ms("2031-03-01 10:30:00");
        }));
    }
};

QTEST_GUILESS_MAIN(TestCourseRoutes)
#include "tst_courseroutes.moc"
