/*
 * Keeps teachers' classes and courses in four SQL tables, fills them from JSON seeds and serves
 * the requests that list classes and store courses. registerCourseRoutes() is the way in: it makes
 * the tables, then registers the seeders, the routes and the demo data. A seeder walks one JSON
 * array and returns an empty string on success, or an error text at the first bad entry without
 * undoing the ones before it. The request handlers write to the same tables but check more, such
 * as who owns a course. Regular and live courses keep their times as text, interactive ones as
 * milliseconds since the epoch.
 */
#include "sim/cloud/CloudRoutes.h"
#include "sim/cloud/CloudServer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

// The teacher's classes and courses: regular courses (with an optional courseware file from the
// single-file upload) and interactive courses, whose times may not overlap unless the teacher
// confirmed the conflict. Member types are checked the way the gateway reads them: a text where
// text is expected, a number where a number is.
namespace {

// Carries no zone, so a text parsed with it is taken as local time.
constexpr const char *kTimeFormat = "yyyy-MM-dd hh:mm:ss";
// Differs from the 400 of the other refusals, so a caller can tell an overlap, which it may
// override with violenceType 1, from bad input.
constexpr int kConflictCode = 2005;
// Compared with QString::size(), which counts UTF-16 units: a common Chinese character counts as
// one, an emoji outside the basic plane as two.
constexpr int kNameMax = 25;
// An upper limit, looked at only when passwordFlag is 1.
constexpr int kCoursePasswordMax = 4;
const QString kConflict = QStringLiteral("所选时间段与其他课程存在冲突");

using Need = CloudMembers::Need;

// An integral member that must be one of the values the gateway knows.
qint64 choice(const CloudCall &call, const char *key, std::initializer_list<qint64> allowed)
{
    const qint64 n = call.integer(key, Need::Required);
    // For autoOnTime the list is 0, 3, 5 and 10, so a 4 is not found and goes to refuse() under
    // its key.
    if (std::find(allowed.begin(), allowed.end(), n) == allowed.end())
        call.refuse(key, "其中一个可选值");
    return n;
}

// Gives an empty string both for an unknown username and for a failed query; the seeders take
// either as an unknown teacher and stop.
QString userUuid(CloudServer &server, const QString &username)
{
    QSqlQuery q(server.db());
    q.prepare(QStringLiteral("SELECT uuid FROM users WHERE username = ?"));
    q.addBindValue(username);
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

// Empty when there is no such user. Its result fills in the lecturer's name where nobody gave one.
QString userName(CloudServer &server, const QString &uuid)
{
    QSqlQuery q(server.db());
    q.prepare(QStringLiteral("SELECT name FROM users WHERE uuid = ?"));
    q.addBindValue(uuid);
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

// True when the query yields at least one row. The binds fill the question marks by position, so
// their order must follow the SQL. A query that fails reads as no row.
bool exists(CloudServer &server, const QString &sql, const QVariantList &binds)
{
    QSqlQuery q(server.db());
    q.prepare(sql);
    for (const QVariant &b : binds)
        q.addBindValue(b);
    return q.exec() && q.next();
}

// Draws five-digit numbers until one is free: bounded(90000) gives 0 to 89999, so the result runs
// from 10000 to 99999. The look-up matters because courseNumber is UNIQUE: a repeated number would
// make a plain INSERT fail, and an INSERT OR REPLACE would delete the other course that holds it.
QString newCourseNumber(CloudServer &server)
{
    for (;;) {
        const QString n = QString::number(10000 + QRandomGenerator::global()->bounded(90000));
        if (!exists(server, QStringLiteral("SELECT 1 FROM interactive_courses WHERE courseNumber = ?"), {n}))
            return n;
    }
}

QString timeText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QLatin1String(kTimeFormat));
}

// --- classes ------------------------------------------------------------------------------------

// {"classes": [{"username", "className", "classId"?}]}
QString seedClasses(CloudServer &server, const QJsonValue &value)
{
    if (!value.isArray())
        return QStringLiteral("\"classes\" must be an array");
    for (const QJsonValue &v : value.toArray()) {
        // An entry that is not an object turns into an empty one here, and its empty className
        // then fails the check below.
        const QJsonObject o = v.toObject();
        const QString uuid = userUuid(server, o.value(QStringLiteral("username")).toString());
        const QString name = o.value(QStringLiteral("className")).toString();
        if (uuid.isEmpty() || name.isEmpty())
            return QStringLiteral("a class needs a known username and a className");
        // A seed gives its own classId when something else must refer to the class, as the demo
        // courses do with "demo-class-1".
        QString id = o.value(QStringLiteral("classId")).toString();
        if (id.isEmpty())
            id = CloudServer::newId();
        QString error;
        // Seeding the same classId again replaces the row instead of failing. The replaced row
        // gets a new rowid, so the class moves to the end of the list that allClasses() returns.
        if (!server.exec(QStringLiteral("INSERT OR REPLACE INTO course_classes (classId, uuid, className) VALUES (?, ?, ?)"),
                         {id, uuid, name}, &error))
            return error;
    }
    return QString();
}

// Lists the teacher's own classes in the order they were stored, which is what rowid gives. A
// teacher without classes gets a successful reply with an empty array.
CloudReply allClasses(CloudCall &call, const QString &uuid)
{
    QSqlQuery q(call.db());
    q.prepare(QStringLiteral("SELECT classId, className FROM course_classes WHERE uuid = ? ORDER BY rowid"));
    q.addBindValue(uuid);
    QJsonArray out;
    if (q.exec())
        while (q.next())
            out.append(QJsonObject{{"classId", q.value(0).toString()}, {"className", q.value(1).toString()}});
    return CloudReply::ok(out);
}

// --- seeding ------------------------------------------------------------------------------------

// A courseware file of a seeded course, stored where the single-file upload keeps its files.
QString storeCourseware(CloudServer &server, const QString &uuid, const QJsonObject &file, QString *id)
{
    // The name is kept in the table only. On disk the file is called by its id, so the name may
    // hold characters that a path could not, and two files of one name do not collide.
    const QString name = file.value(QStringLiteral("name")).toString();
    if (name.isEmpty())
        return QStringLiteral("a course file needs a name");
    // A missing "base64" decodes to no bytes, which stores an empty file of size 0.
    const QByteArray bytes = QByteArray::fromBase64(file.value(QStringLiteral("base64")).toString().toLatin1());
    *id = CloudServer::newId();
    const QString dir = QDir(server.dataDir()).absoluteFilePath(QStringLiteral("resDir/courseware"));
    // QFile::open() does not make folders, so the folder must be there first; mkpath() also
    // succeeds when it already exists.
    QDir().mkpath(dir);
    QFile out(dir + QLatin1Char('/') + *id);
    // A write that takes fewer bytes than given counts as a failure, so no row is made for a file
    // cut short.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return QStringLiteral("cannot store a course file");
    QString error;
    // The accessUrl repeats the file's place below the data folder, so the two must change
    // together. The table is not made by registerCourseRoutes() and has to exist before a course
    // with a file is seeded.
    server.exec(QStringLiteral("INSERT INTO transfer_courseware (id, uuid, fileName, size, accessUrl, headers)"
                               " VALUES (?, ?, ?, ?, ?, '')"),
                {*id, uuid, name, qint64(bytes.size()), QStringLiteral("/resDir/courseware/") + *id}, &error);
    return error;
}

// {"regularCourses": [{"username", "id"?, "courseName", "startTime", "autoOnTime", "classIds",
//   "file": {"name", "base64"}?}]}
QString seedRegularCourses(CloudServer &server, const QJsonValue &value)
{
    if (!value.isArray())
        return QStringLiteral("\"regularCourses\" must be an array");
    for (const QJsonValue &v : value.toArray()) {
        const QJsonObject o = v.toObject();
        const QString uuid = userUuid(server, o.value(QStringLiteral("username")).toString());
        const QString start = o.value(QStringLiteral("startTime")).toString();
        // The parsed time only serves as a check; the text itself is what gets stored.
        if (uuid.isEmpty() || !QDateTime::fromString(start, QLatin1String(kTimeFormat)).isValid())
            return QStringLiteral("a regular course needs a known username and a startTime");
        QString id = o.value(QStringLiteral("id")).toString();
        if (id.isEmpty())
            id = CloudServer::newId();
        // Stays empty for a course without a file, the same way saveRegular() receives a course
        // without courseware.
        QString fileId;
        if (o.contains(QStringLiteral("file"))) {
            // The file is stored before the course, since the course row needs its id. Each
            // seeding makes a new file id, even when the course id is one already in the table.
            const QString e = storeCourseware(server, uuid, o.value(QStringLiteral("file")).toObject(), &fileId);
            if (!e.isEmpty())
                return e;
        }
        // All class ids share one text column as a compact JSON array, such as
        // ["demo-class-1","demo-class-2"]; without "classIds" it reads []. The ids are not looked
        // up in course_classes here, while saveRegular() does look them up.
        const QString classes = QString::fromUtf8(
            QJsonDocument(o.value(QStringLiteral("classIds")).toArray()).toJson(QJsonDocument::Compact));
        QString error;
        // A repeated id replaces the whole course, so members left out of the new seed do not keep
        // their old values: a missing autoOnTime becomes 0.
        if (!server.exec(QStringLiteral("INSERT OR REPLACE INTO regular_courses (id, uuid, courseName, startTime,"
                                        " autoOnTime, fileId, classIds) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                         {id, uuid, o.value(QStringLiteral("courseName")).toString(), start,
                          o.value(QStringLiteral("autoOnTime")).toInt(), fileId, classes},
                         &error))
            return error;
    }
    return QString();
}

// {"interactiveCourses": [{"username", "deliverId"?, "courseName", "teachStime", "teachEtime" (texts
//   "yyyy-MM-dd hh:mm:ss"), "autoOnstageFlag", "autoSilentFlag", "passwordFlag", "coursePassword",
//   "courseType", "creator" (false: someone else made it), "lecturerName"}]}
QString seedInteractiveCourses(CloudServer &server, const QJsonValue &value)
{
    if (!value.isArray())
        return QStringLiteral("\"interactiveCourses\" must be an array");
    for (const QJsonValue &v : value.toArray()) {
        const QJsonObject o = v.toObject();
        const QString uuid = userUuid(server, o.value(QStringLiteral("username")).toString());
        // Seeds write these times as text for the reader's sake, but the table holds milliseconds.
        // They are converted below so that operatePairCourse() can compare them with the integers
        // a request sends.
        const QDateTime start =
            QDateTime::fromString(o.value(QStringLiteral("teachStime")).toString(), QLatin1String(kTimeFormat));
        const QDateTime end =
            QDateTime::fromString(o.value(QStringLiteral("teachEtime")).toString(), QLatin1String(kTimeFormat));
        // isValid() is false for a missing text as well as for a malformed one, so both times are
        // in effect required.
        if (uuid.isEmpty() || !start.isValid() || !end.isValid())
            return QStringLiteral("an interactive course needs a known username, teachStime and teachEtime");
        QString id = o.value(QStringLiteral("deliverId")).toString();
        if (id.isEmpty())
            id = CloudServer::newId();
        // A missing "creator" counts as true. With false the course still sits in this teacher's
        // schedule and counts for overlaps, but the stored creator is not the teacher's uuid, so
        // operatePairCourse() refuses to edit it.
        const QString creator = o.value(QStringLiteral("creator")).toBool(true) ? uuid : QStringLiteral("someone-else");
        // The teacher's own name stands in when the seed names no lecturer.
        QString lecturer = o.value(QStringLiteral("lecturerName")).toString();
        if (lecturer.isEmpty())
            lecturer = userName(server, uuid);
        QString error;
        // Seeding a known deliverId again replaces the course and gives it a new courseSectionId
        // and courseNumber. No overlap check is made, so a seed can set up courses that clash. A
        // missing courseType becomes 1, the missing flags 0.
        if (!server.exec(
                QStringLiteral("INSERT OR REPLACE INTO interactive_courses (deliverId, courseSectionId, uuid, creator,"
                               " courseName, teachStime, teachEtime, autoOnstageFlag, autoSilentFlag, passwordFlag,"
                               " coursePassword, courseType, courseNumber, lecturerName)"
                               " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {id, CloudServer::newId(), uuid, creator, o.value(QStringLiteral("courseName")).toString(),
                 start.toMSecsSinceEpoch(), end.toMSecsSinceEpoch(), o.value(QStringLiteral("autoOnstageFlag")).toInt(),
                 o.value(QStringLiteral("autoSilentFlag")).toInt(), o.value(QStringLiteral("passwordFlag")).toInt(),
                 o.value(QStringLiteral("coursePassword")).toString(), o.value(QStringLiteral("courseType")).toInt(1),
                 newCourseNumber(server), lecturer},
                &error))
            return error;
    }
    return QString();
}

// {"liveCourses": [{"username", "liveId"?, "liveName", "startTime", "endTime" (yyyy-MM-dd hh:mm:ss),
//   "gradeName", "subjectName"}]}: live courses are made in the portal, so only seeded here.
QString seedLiveCourses(CloudServer &server, const QJsonValue &value)
{
    if (!value.isArray())
        return QStringLiteral("\"liveCourses\" must be an array");
    for (const QJsonValue &v : value.toArray()) {
        const QJsonObject o = v.toObject();
        const QString uuid = userUuid(server, o.value(QStringLiteral("username")).toString());
        const QString start = o.value(QStringLiteral("startTime")).toString();
        const QString end = o.value(QStringLiteral("endTime")).toString();
        // Both texts must parse, and they are then stored unchanged, not as the milliseconds that
        // interactive courses use.
        if (uuid.isEmpty() || !QDateTime::fromString(start, QLatin1String(kTimeFormat)).isValid()
            || !QDateTime::fromString(end, QLatin1String(kTimeFormat)).isValid())
            return QStringLiteral("a live course needs a known username, a startTime and an endTime");
        QString id = o.value(QStringLiteral("liveId")).toString();
        if (id.isEmpty())
            id = CloudServer::newId();
        QString error;
        // A repeated liveId replaces the stored live course; without a liveId each seeding adds
        // another one.
        if (!server.exec(QStringLiteral("INSERT OR REPLACE INTO live_courses (liveId, uuid, liveName, startTime, endTime,"
                                        " gradeName, subjectName) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                         {id, uuid, o.value(QStringLiteral("liveName")).toString(), start, end,
                          o.value(QStringLiteral("gradeName")).toString(),
                          o.value(QStringLiteral("subjectName")).toString()},
                         &error))
            return error;
    }
    return QString();
}

// The demo teacher's four classes.
QJsonObject demoClasses()
{
    const QString demo = QLatin1String(CloudServer::kDemoPhone);
    QJsonArray classes;
    // The array's size before each append numbers the class: it is 0 for the first, giving
    // demo-class-1, and 3 for the last, giving demo-class-4. demoCourses() names the first two, so
    // a change of order here changes which classes its lesson is for.
    for (const char *name : {"一年级1班", "一年级2班", "二年级1班", "三年级2班"})
        classes.append(QJsonObject{{"username", demo},
                                   {"classId", QStringLiteral("demo-class-%1").arg(classes.size() + 1)},
                                   {"className", QString::fromUtf8(name)}});
    return QJsonObject{{"classes", classes}};
}

// The demo teacher's day: a lesson of two of the demo classes with its slides later today and
// one tomorrow, an interactive course going on now and one over, and a live course later.
QJsonObject demoCourses()
{
    const QString demo = QLatin1String(CloudServer::kDemoPhone);
    const QDateTime now = QDateTime::currentDateTime();
    // The other times count from the start of the current hour. At 14:35 this is 14:00: the lesson
    // with slides starts at 16:00, the other one at 16:00 tomorrow, the running interactive course
    // lasts from 14:00 to 15:00, the finished one lasted from 11:00 to 12:00, and the live course
    // runs from 17:00 to 18:00.
    const QDateTime hour(now.date(), QTime(now.time().hour(), 0));
    const auto at = [](const QDateTime &t) { return t.toString(QLatin1String(kTimeFormat)); };
    // A one-page PDF, so the slides open in a viewer.
    const QByteArray pdf = "%PDF-1.1\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                           "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                           "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 200]>>endobj\n"
                           "trailer<</Root 1 0 R>>\n%%EOF\n";
    // Seeds are JSON, which cannot hold raw bytes, so the PDF travels as base64 and
    // storeCourseware() decodes it again.
    const QJsonObject slides{{"name", QStringLiteral("春晓.pdf")}, {"base64", QString::fromLatin1(pdf.toBase64())}};
    // The keys must match the names given to registerSeeder(). The courses carry no ids, so each
    // time this seed is applied they become new rows, while the demo classes replace themselves.
    return QJsonObject{
        {"regularCourses",
         QJsonArray{QJsonObject{{"username", demo},
                                {"courseName", QStringLiteral("语文：春晓")},
                                {"startTime", at(hour.addSecs(2 * 3600))},
                                {"autoOnTime", 5},
                                {"classIds", QJsonArray{"demo-class-1", "demo-class-2"}},
                                {"file", slides}},
                    QJsonObject{{"username", demo},
                                {"courseName", QStringLiteral("数学：分数的意义")},
                                {"startTime", at(hour.addSecs(26 * 3600))},
                                {"autoOnTime", 3}}}},
        {"interactiveCourses",
         QJsonArray{QJsonObject{{"username", demo},
                                {"courseName", QStringLiteral("八年级物理：浮力")},
                                {"teachStime", at(hour)},
                                {"teachEtime", at(hour.addSecs(3600))},
                                {"autoOnstageFlag", 1}},
                    QJsonObject{{"username", demo},
                                {"courseName", QStringLiteral("英语：Unit 3 复习")},
                                {"teachStime", at(hour.addSecs(-3 * 3600))},
                                {"teachEtime", at(hour.addSecs(-2 * 3600))}}}},
        {"liveCourses",
         QJsonArray{QJsonObject{{"username", demo},
                                {"liveName", QStringLiteral("直播：二次函数")},
                                {"startTime", at(hour.addSecs(3 * 3600))},
                                {"endTime", at(hour.addSecs(4 * 3600))},
                                {"gradeName", QStringLiteral("高一")},
                                {"subjectName", QStringLiteral("数学")}}}},
    };
}

// Turns each row into an object keyed by column name, so with SELECT * a new column shows up
// without a change here. A failed query gives an empty array, the same as an empty table.
QJsonArray tableRows(CloudServer &server, const QString &sql)
{
    QSqlQuery q(server.db());
    QJsonArray out;
    if (!q.exec(sql))
        return out;
    while (q.next()) {
        QJsonObject row;
        // fromVariant() keeps numbers as numbers. The millisecond times stay exact even as
        // doubles, since they are far below 2^53.
        for (int i = 0; i < q.record().count(); ++i)
            row.insert(q.record().fieldName(i), QJsonValue::fromVariant(q.value(i)));
        out.append(row);
    }
    return out;
}

// --- regular courses ----------------------------------------------------------------------------

// The add and modify bodies; modify also names the course by "id".
CloudReply saveRegular(CloudCall &call, const QString &uuid, bool modify)
{
    // Every member is read before the first check of its content, so the checks below can rely on
    // all of them.
    const QString name = call.text("courseName", Need::Required);
    const QString start = call.text("startTime", Need::Required);
    const qint64 autoOnTime = choice(call, "autoOnTime", {0, 3, 5, 10});
    // The member must be present but may be empty, which means a course without courseware.
    const QString fileId = call.text("fileId", Need::Required);
    const QStringList classIds = call.ids("classIdList", Need::Required);
    // The id decides which row the INSERT OR REPLACE below hits: a new one adds a course, the one
    // sent with a modify replaces that course.
    const QString id = modify ? call.id("id", Need::Required) : CloudServer::newId();
    if (name.isEmpty())
        return CloudReply::fail(400, QStringLiteral("课程名称不能为空"));
    if (!QDateTime::fromString(start, QLatin1String(kTimeFormat)).isValid())
        return CloudReply::fail(400, QStringLiteral("\"startTime\" must read yyyy-MM-dd hh:mm:ss"));
    // The uuid in the condition limits the course to courseware of this teacher; another teacher's
    // file is answered as if it did not exist.
    if (!fileId.isEmpty()
        && !exists(call.server, QStringLiteral("SELECT 1 FROM transfer_courseware WHERE id = ? AND uuid = ?"),
                   {fileId, uuid}))
        return CloudReply::fail(400, QStringLiteral("课件不存在"));
    // Each class must be the teacher's own. One unknown id refuses the whole request before
    // anything is written, and an empty list passes.
    for (const QString &classId : classIds)
        if (!exists(call.server, QStringLiteral("SELECT 1 FROM course_classes WHERE classId = ? AND uuid = ?"),
                    {classId, uuid}))
            return CloudReply::fail(400, QStringLiteral("班级不存在"));
    // The table's key is the id alone. Without this check a modify with an unknown id would add a
    // course, and one with another teacher's id would replace that teacher's row.
    if (modify && !exists(call.server, QStringLiteral("SELECT 1 FROM regular_courses WHERE id = ? AND uuid = ?"),
                          {id, uuid}))
        return CloudReply::fail(400, QStringLiteral("课程不存在"));
    // The same form that seedRegularCourses() stores, so readers of the column meet one format.
    const QString classes = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(classIds)).toJson(QJsonDocument::Compact));
    // All columns are written, so a modify must send the complete course: nothing of the old row
    // is carried over.
    if (!call.server.exec(QStringLiteral("INSERT OR REPLACE INTO regular_courses (id, uuid, courseName, startTime,"
                                         " autoOnTime, fileId, classIds) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                          {id, uuid, name, start, autoOnTime, fileId, classes}))
        return CloudReply::fail(500, QStringLiteral("cannot store the course"));
    return CloudReply::ok();
}

// --- interactive courses ------------------------------------------------------------------------

CloudReply operatePairCourse(CloudCall &call, const QString &uuid)
{
    // Adds an interactive course or edits one, depending on whether the request names a deliverId.
    // The checks run from the form of the values to ownership and then overlap, and nothing is
    // written until all have passed.
    const QString name = call.text("courseName", Need::Required);
    const qint64 start = call.integer("teachStime", Need::Required);
    const qint64 end = call.integer("teachEtime", Need::Required);
    const qint64 onstage = choice(call, "autoOnstageFlag", {0, 1});
    const qint64 silent = choice(call, "autoSilentFlag", {0, 1});
    const qint64 passwordFlag = choice(call, "passwordFlag", {0, 1});
    const QString password = call.text("coursePassword", Need::Required);
    const qint64 courseType = choice(call, "courseType", {1, 2});
    // The result is dropped on purpose: the member must be present and equal 2, but no column
    // holds it.
    choice(call, "courseSourceType", {2});
    // With 0 an overlap is refused, with 1 the course is stored in spite of it. Two courses
    // overlap when each starts before the other ends. Against a stored 10:00 to 11:00, a new 10:30
    // to 11:30 clashes, while 11:00 to 12:00 does not, because the comparisons are strict.
    const qint64 violenceType = choice(call, "violenceType", {0, 1});
    const bool edit = call.has("deliverId");
    // The overlap query leaves out the course with this id, so an edited course does not clash
    // with its own old times. For a new course there is no id, and IS NOT still compares it with
    // every stored course of the teacher, where != would drop all rows on a NULL.
    const QString deliverId = edit ? call.id("deliverId") : QString();
    if (name.isEmpty() || name.size() > kNameMax)
        return CloudReply::fail(400, QStringLiteral("课程主题不可为空，最多25个字"));
    // The times are milliseconds but must fall on whole seconds: 61000 passes, 61500 is refused. A
    // course of no length is refused too.
    if (start % 1000 != 0 || end % 1000 != 0 || start >= end)
        return CloudReply::fail(400, QStringLiteral("结束时间不能早于开始时间"));
    // With passwordFlag 0 the password must still be sent, but its length does not matter and it
    // is stored as it came.
    if (passwordFlag == 1 && (password.isEmpty() || password.size() > kCoursePasswordMax))
        return CloudReply::fail(400, QStringLiteral("请输入4位密码，支持数字、字母"));
    // Looks at creator, not uuid: having a course in the schedule is not enough to edit it, the
    // teacher must have made it.
    if (edit && !exists(call.server, QStringLiteral("SELECT 1 FROM interactive_courses WHERE deliverId = ? AND creator = ?"),
                        {deliverId, uuid}))
        return CloudReply::fail(400, QStringLiteral("课程不存在"));
    // Another course of the teacher's that shares any moment with this one.
    if (violenceType == 0
        && exists(call.server, QStringLiteral("SELECT 1 FROM interactive_courses WHERE uuid = ? AND teachStime < ?"
                                              " AND teachEtime > ? AND deliverId IS NOT ?"),
                  {uuid, end, start, deliverId}))
        return CloudReply::fail(kConflictCode, kConflict);
    // Kept as sent: the request log masks it, and tests read here what the program sent.
    const QString storedPassword = password;
    bool stored = false;
    if (edit) {
        // An UPDATE leaves courseSectionId, creator, courseNumber and lecturerName as they were,
        // which a replaced row would lose. The WHERE names only the deliverId and relies on the
        // creator check above.
        stored = call.server.exec(
            QStringLiteral("UPDATE interactive_courses SET courseName = ?, teachStime = ?, teachEtime = ?,"
                           " autoOnstageFlag = ?, autoSilentFlag = ?, passwordFlag = ?, coursePassword = ?,"
                           " courseType = ? WHERE deliverId = ?"),
            {name, start, end, onstage, silent, passwordFlag, storedPassword, courseType, deliverId});
    } else {
        // The teacher's uuid goes in twice, as holder of the schedule and as creator, so the
        // teacher can edit the course later.
        stored = call.server.exec(
            QStringLiteral("INSERT INTO interactive_courses (deliverId, courseSectionId, uuid, creator, courseName,"
                           " teachStime, teachEtime, autoOnstageFlag, autoSilentFlag, passwordFlag, coursePassword,"
                           " courseType, courseNumber, lecturerName) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {CloudServer::newId(), CloudServer::newId(), uuid, uuid, name, start, end, onstage, silent, passwordFlag,
             storedPassword, courseType, newCourseNumber(call.server), userName(call.server, uuid)});
    }
    return stored ? CloudReply::ok() : CloudReply::fail(500, QStringLiteral("cannot store the course"));
}

} // namespace

// Run this before seeds are applied or requests arrive, since both need the tables made here.
void registerCourseRoutes(CloudServer &server)
{
    // IF NOT EXISTS keeps the rows of a database that already has these tables. It also means that
    // a column added to a text here does not reach a table made earlier.
    const char *schema[] = {
        "CREATE TABLE IF NOT EXISTS course_classes (classId TEXT PRIMARY KEY, uuid TEXT NOT NULL, className TEXT)",
        "CREATE TABLE IF NOT EXISTS regular_courses (id TEXT PRIMARY KEY, uuid TEXT NOT NULL, courseName TEXT,"
        " startTime TEXT, autoOnTime INTEGER, fileId TEXT, classIds TEXT)",
        // uuid is the teacher whose schedule holds the course; creator is who made it.
        "CREATE TABLE IF NOT EXISTS interactive_courses (deliverId TEXT PRIMARY KEY, courseSectionId TEXT,"
        " uuid TEXT NOT NULL, creator TEXT, courseName TEXT, teachStime INTEGER, teachEtime INTEGER,"
        " autoOnstageFlag INTEGER, autoSilentFlag INTEGER, passwordFlag INTEGER, coursePassword TEXT,"
        " courseType INTEGER, courseNumber TEXT UNIQUE, lecturerName TEXT)",
        "CREATE TABLE IF NOT EXISTS live_courses (liveId TEXT PRIMARY KEY, uuid TEXT NOT NULL, liveName TEXT,"
        " startTime TEXT, endTime TEXT, gradeName TEXT, subjectName TEXT)",
    };
    {
        // The lock covers only the making of the tables; the closing brace releases it before the
        // registrations.
        auto guard = server.lock();
        for (const char *sql : schema)
            server.exec(QString::fromLatin1(sql));
    }
    // The names are the keys under which a seed holds its arrays, as in demoClasses() and
    // demoCourses().
    server.registerSeeder(QStringLiteral("classes"), seedClasses);
    server.registerSeeder(QStringLiteral("regularCourses"), seedRegularCourses);
    server.registerSeeder(QStringLiteral("interactiveCourses"), seedInteractiveCourses);
    server.registerSeeder(QStringLiteral("liveCourses"), seedLiveCourses);

    // Every stored course, for tests: {"regular", "interactive", "live"} with the tables' columns.
    server.api(Verb::Get, "/__standin/courses", [](CloudCall &call) {
        // Returns the rows of all teachers in stored order, with the raw column values: classIds
        // is still a JSON text, and interactive times are milliseconds.
        return CloudReply::ok(QJsonObject{
            {"regular", tableRows(call.server, QStringLiteral("SELECT * FROM regular_courses ORDER BY rowid"))},
            {"interactive", tableRows(call.server, QStringLiteral("SELECT * FROM interactive_courses ORDER BY rowid"))},
            {"live", tableRows(call.server, QStringLiteral("SELECT * FROM live_courses ORDER BY rowid"))},
        });
    }, ApiFlag::AnyClient);

    server.api(Verb::Post, "/gateway/basic/edu/cloud/v2/get/myself/allClass", forTeacher(allClasses));
    // Adding and modifying share saveRegular(); only the flag differs, and with it where the
    // course id comes from.
    server.api(Verb::Post, "/gateway/basic/edu/cloud/regularCourse/add/regularCourse",
               forTeacher([](CloudCall &call, const QString &uuid) { return saveRegular(call, uuid, false); }));
    server.api(Verb::Post, "/gateway/basic/edu/cloud/regularCourse/modify/regularCourse",
               forTeacher([](CloudCall &call, const QString &uuid) { return saveRegular(call, uuid, true); }));
    // One address serves both adding and editing, told apart by deliverId.
    server.api(Verb::Post, "/gateway/basic/pairCourse/client/operate", forTeacher(operatePairCourse));

    // The classes go in whatever hasDemoCourses() says, and ahead of the courses whose classIds
    // refer to them.
    server.addDemoSeed(demoClasses());
    if (server.hasDemoCourses())
        server.addDemoSeed(demoCourses());
}
