/*
 * Answers the schedule's requests from three course tables, working in local calendar days. Month
 * and day requests send milliseconds that become a checked QDate, then text bounds for
 * regular_courses and live_courses or millisecond bounds for interactive_courses, because the
 * tables store times differently; the live list takes its interval as text. Handlers read through
 * query() and shape rows into JSON. The deletes first look the course up for the calling uuid and
 * then write through the server. registerScheduleRoutes ties each handler to its path through
 * forTeacher, and no state is kept here between calls.
 */
#include "sim/cloud/CloudRoutes.h"
#include "sim/cloud/CloudServer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSqlQuery>
#include <QUrl>

// What the schedule tile reads and removes: the month counts and the day lists of the three
// kinds of course, an interactive course's details, and the three deletes. The courses are the
// rows the course routes (and their seeders) keep.
namespace {

using Need = CloudMembers::Need;

// Without an AM/PM marker, hh runs from 00 to 23. Year-first fields of fixed width make text order
// equal time order, which the SQL comparisons on startTime and endTime depend on.
constexpr const char *kTimeFormat = "yyyy-MM-dd hh:mm:ss";
// The upper bound liveDay accepts for pageSize; its refusal text repeats the number, so change
// both together.
constexpr int kMaxPageSize = 10000;

// A day or month start the program sends: a whole local midnight in milliseconds.
QDate midnightDate(const CloudCall &call, const char *key)
{
    // The milliseconds are read in the machine's time zone. At UTC+8, 1704038400000 is 2024-01-01
    // 00:00:00 and passes, while the same value on a UTC machine is 16:00 of the day before and is
    // refused.
    const qint64 ms = call.integer(key, Need::Required);
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms);
    if (t.time() != QTime(0, 0))
        call.refuse(key, "当地零点的毫秒数");
    return t.date();
}

// Narrows midnightDate to the first of a month, so that first.addMonths(1) in the count handlers
// is exactly the start of the next month.
QDate monthStart(const CloudCall &call, const char *key)
{
    const QDate d = midnightDate(call, key);
    if (d.day() != 1)
        call.refuse(key, "当月一日零点的毫秒数");
    return d;
}

// The ISO form serves both as JSON text and as an SQL bound: it compares correctly with stored
// "yyyy-MM-dd hh:mm:ss" text, because a bare date sorts just before any time on that date.
QString dateText(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Turns the epoch milliseconds of interactive_courses into local text, the form in which the other
// two tables already keep their times.
QString timeText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QLatin1String(kTimeFormat));
}

// The way back from midnightDate: local midnight of d as epoch milliseconds. Callers add days or
// months to the QDate before converting, so a bound stays at midnight even when a clock change
// makes a day 23 or 25 hours long.
qint64 ms(const QDate &d)
{
    return QDateTime(d, QTime(0, 0)).toMSecsSinceEpoch();
}

// Runs one read with its values bound by position, so binds must follow the order of the question
// marks in sql. The returned query stands before its first row: call next() before value(). A
// statement that fails yields no rows, so callers handle it like an empty result.
QSqlQuery query(CloudCall &call, const QString &sql, const QVariantList &binds)
{
    QSqlQuery q(call.db());
    q.prepare(sql);
    for (const QVariant &b : binds)
        q.addBindValue(b);
    q.exec();
    return q;
}

// Counts of a month as [{"date": "yyyy-MM-dd 00:00:00", countKey}] from the days the query gives,
// one row a course.
QJsonArray countsOf(QSqlQuery q, const char *countKey)
{
    // The map does the grouping: operator[] starts a new day at 0 before the increment, and
    // iteration runs in date order. Three rows on 5 March and one on 2 March give 2 March with 1,
    // then 5 March with 3. Days without a course are left out, not listed as 0.
    QMap<QDate, int> days;
    while (q.next())
        ++days[q.value(0).toDate()];
    QJsonArray out;
    for (auto it = days.constBegin(); it != days.constEnd(); ++it)
        out.append(QJsonObject{{"date", dateText(it.key()) + QStringLiteral(" 00:00:00")}, {countKey, it.value()}});
    return out;
}

// --- month counts -------------------------------------------------------------------------------

// The regular and live counts: both tables keep start times as text.
CloudReply textDateCount(CloudCall &call, const QString &uuid, const char *table, const char *countKey)
{
    // The table name cannot be a bound value, so it is put into the SQL text; both callers pass a
    // literal. Keep it that way, and never build it from request data.
    const QDate first = monthStart(call, "timeStamp");
    // The range is half open. For March 2024 the bounds are "2024-03-01" and "2024-04-01":
    // "2024-03-31 23:59:59" is inside and "2024-04-01 00:00:00" is out, with no need to know the
    // month's length.
    QSqlQuery q = query(call, QStringLiteral("SELECT date(startTime) FROM %1 WHERE uuid = ?"
                                             " AND startTime >= ? AND startTime < ?")
                                  .arg(QLatin1String(table)),
                        {uuid, dateText(first), dateText(first.addMonths(1))});
    return CloudReply::ok(countsOf(q, countKey));
}

CloudReply interactiveCount(CloudCall &call, const QString &uuid)
{
    // This request names its month start "date", where textDateCount reads "timeStamp".
    const QDate first = monthStart(call, "date");
    QSqlQuery q = query(call, QStringLiteral("SELECT teachStime FROM interactive_courses WHERE uuid = ?"
                                             " AND teachStime >= ? AND teachStime < ?"),
                        {uuid, ms(first), ms(first.addMonths(1))});
    // Days are grouped here and not with SQLite's date(), which works in UTC by default. At UTC+8
    // a course at 00:30 on 5 March is 16:30 on 4 March in UTC and would be counted a day early.
    QMap<QDate, int> days;
    while (q.next())
        ++days[QDateTime::fromMSecsSinceEpoch(q.value(0).toLongLong()).date()];
    QJsonArray out;
    // The entries differ from those of countsOf: the keys are courseDate and courseNum, and the
    // date has no " 00:00:00" after it.
    for (auto it = days.constBegin(); it != days.constEnd(); ++it)
        out.append(QJsonObject{{"courseDate", dateText(it.key())}, {"courseNum", it.value()}});
    return CloudReply::ok(out);
}

// --- day lists ----------------------------------------------------------------------------------

QJsonObject regularJson(CloudCall &call, const QSqlQuery &q)
{
    // Stays an empty object when the course has no fileId or its courseware row is gone, so
    // uploadFile is present in the reply either way.
    QJsonObject file;
    const QString fileId = q.value(4).toString();
    if (!fileId.isEmpty()) {
        // The column numbers on q follow regularDay's SELECT, while those on f follow this one.
        // The size goes out as a double because JSON numbers are doubles; whole values stay exact
        // up to 2^53.
        QSqlQuery f = query(call, QStringLiteral("SELECT fileName, size, accessUrl FROM transfer_courseware WHERE id = ?"),
                            {fileId});
        if (f.next())
            file = QJsonObject{{"id", fileId},
                               {"accessUrl", f.value(2).toString()},
                               {"fileName", f.value(0).toString()},
                               {"fileSize", double(f.value(1).toLongLong())}};
    }
    QJsonArray classes;
    // classIds holds a JSON array as text. Text that does not parse gives an empty array and so no
    // classes, and an id without a course_classes row is dropped; the others keep their stored
    // order.
    for (const QJsonValue &id : QJsonDocument::fromJson(q.value(5).toString().toUtf8()).array()) {
        QSqlQuery c = query(call, QStringLiteral("SELECT className FROM course_classes WHERE classId = ?"), {id.toString()});
        if (c.next())
            classes.append(QJsonObject{{"className", c.value(0).toString()}, {"classId", id.toString()}});
    }
    return QJsonObject{{"id", q.value(0).toString()},
                       {"courseName", q.value(1).toString()},
                       {"startTime", q.value(2).toString()},
                       {"autoOnTime", q.value(3).toInt()},
                       {"uploadFile", file},
                       {"regularCourseClassList", classes}};
}

CloudReply regularDay(CloudCall &call, const QString &uuid)
{
    const QDate day = midnightDate(call, "timeStamp");
    // Here date() needs no zone handling, since startTime is already local text. The rowid settles
    // the order of courses that start at the same time.
    QSqlQuery q = query(call, QStringLiteral("SELECT id, courseName, startTime, autoOnTime, fileId, classIds"
                                             " FROM regular_courses WHERE uuid = ? AND date(startTime) = ?"
                                             " ORDER BY startTime, rowid"),
                        {uuid, dateText(day)});
    QJsonArray out;
    while (q.next())
        out.append(regularJson(call, q));
    return CloudReply::ok(out);
}

// sectionJson reads these by position, 0 for deliverId up to 12 for lecturerName, and
// interactiveDay reads 5 for the end time. Add new columns at the end, or renumber both.
constexpr const char *kSectionColumns =
    "deliverId, courseSectionId, creator, courseName, teachStime, teachEtime, autoOnstageFlag, autoSilentFlag,"
    " passwordFlag, coursePassword, courseType, courseNumber, lecturerName";

// A section as the lists give it; the details name its name and times as the operate call does.
QJsonObject sectionJson(const QSqlQuery &q, const QString &uuid, bool details)
{
    const qint64 start = q.value(4).toLongLong();
    const qint64 end = q.value(5).toLongLong();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Whole minutes, with the rest cut off: a span of 2,700,000 ms gives 45, and so does 2,759,999
    // ms.
    const int minutes = int((end - start) / 60000);
    // The status is 2 for ended, 1 for running and 0 for not yet begun. At 10:00 a section from
    // 09:00 to 09:45 gets 2, one from 09:30 to 10:15 gets 1 and one starting at 10:05 gets 0; one
    // ending at exactly 10:00 still counts as running.
    QJsonObject o{{"courseSectionId", q.value(1).toString()},
                  {"courseSectionLength", minutes},
                  {"lengthString", QStringLiteral("%1分钟").arg(minutes)},
                  {"courseSectionStatus", end < now ? 2 : start <= now ? 1 : 0},
                  {"courseNumber", q.value(11).toString()},
                  {"deliverId", q.value(0).toString()},
                  {"lecturerName", q.value(12).toString()},
                  {"isLecturer", 1},
                  {"isCreator", q.value(2).toString() == uuid ? 1 : 0},
                  {"autoOnstageFlag", q.value(6).toInt()},
                  {"autoSilentFlag", q.value(7).toInt()},
                  {"courseType", q.value(10).toInt()},
                  {"passwordFlag", q.value(8).toInt()},
                  {"coursePassword", q.value(9).toString()}};
    // The same three values go out under different keys: courseName, teachStime and teachEtime for
    // the details, courseSectionName, periodStime and periodEtime for the day list.
    o.insert(details ? "courseName" : "courseSectionName", q.value(3).toString());
    o.insert(details ? "teachStime" : "periodStime", timeText(start));
    o.insert(details ? "teachEtime" : "periodEtime", timeText(end));
    return o;
}

CloudReply interactiveDay(CloudCall &call, const QString &uuid)
{
    const QDate day = midnightDate(call, "date");
    // A section belongs to the day it starts on: one from 23:30 to 00:30 is listed on the first
    // day and not on the second.
    QSqlQuery q = query(call, QStringLiteral("SELECT %1 FROM interactive_courses WHERE uuid = ? AND teachStime >= ?"
                                             " AND teachStime < ? ORDER BY teachStime, rowid")
                                  .arg(QLatin1String(kSectionColumns)),
                        {uuid, ms(day), ms(day.addDays(1))});
    // Splits by the comparison that gives status 2, so a section ending exactly now goes to
    // noEndList. Both lists keep the query's order by start time.
    QJsonArray ended, open;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    while (q.next())
        (q.value(5).toLongLong() < now ? ended : open).append(sectionJson(q, uuid, false));
    return CloudReply::ok(QJsonObject{{"endList", ended}, {"noEndList", open}});
}

CloudReply interactiveDetails(CloudCall &call, const QString &uuid)
{
    const QString deliverId = call.id("deliverId", Need::Required);
    // The uuid in the condition limits the answer to the caller's own row. A course kept for
    // someone else gets the same reply as one that does not exist.
    QSqlQuery q = query(call,
                        QStringLiteral("SELECT %1 FROM interactive_courses WHERE deliverId = ? AND uuid = ?")
                            .arg(QLatin1String(kSectionColumns)),
                        {deliverId, uuid});
    if (!q.next())
        return CloudReply::fail(400, QStringLiteral("课程不存在"));
    return CloudReply::ok(sectionJson(q, uuid, true));
}

CloudReply liveDay(CloudCall &call, const QString &uuid)
{
    const QString from = call.text("startTime", Need::Required);
    const QString to = call.text("endTime", Need::Required);
    const qint64 pageNum = call.integer("pageNum", Need::Required);
    const qint64 pageSize = call.integer("pageSize", Need::Required);
    // The texts go into the query as they came, so they must have the stored format exactly;
    // otherwise the text comparison would not follow time.
    if (!QDateTime::fromString(from, QLatin1String(kTimeFormat)).isValid())
        call.refuse("startTime", "yyyy-MM-dd hh:mm:ss");
    if (!QDateTime::fromString(to, QLatin1String(kTimeFormat)).isValid())
        call.refuse("endTime", "yyyy-MM-dd hh:mm:ss");
    // Page numbers begin at 1, which keeps the offset from going negative: page 3 with 20 a page
    // skips (3 - 1) * 20 = 40 rows.
    if (pageNum < 1 || pageSize < 1 || pageSize > kMaxPageSize)
        call.refuse("pageSize", "1 至 10000");
    // Every course that shares a moment with the interval.
    QSqlQuery q = query(call, QStringLiteral("SELECT liveId, liveName, startTime, endTime, gradeName, subjectName"
                                             " FROM live_courses WHERE uuid = ? AND startTime < ? AND endTime > ?"
                                             " ORDER BY startTime, rowid LIMIT ? OFFSET ?"),
                        {uuid, to, from, pageSize, (pageNum - 1) * pageSize});
    QJsonArray list;
    while (q.next())
        list.append(QJsonObject{{"liveId", q.value(0).toString()},
                                {"liveName", q.value(1).toString()},
                                {"startTime", q.value(2).toString()},
                                {"endTime", q.value(3).toString()},
                                {"gradeName", q.value(4).toString()},
                                {"subjectName", q.value(5).toString()}});
    return CloudReply::ok(QJsonObject{{"list", list}, {"total", list.size()}});
}

// --- deletes ------------------------------------------------------------------------------------

CloudReply removeRegular(CloudCall &call, const QString &uuid)
{
    const QStringList ids = call.ids("regularCourseIdList", Need::Required);
    if (ids.isEmpty())
        call.refuse("regularCourseIdList", "非空数组");
    // All ids are checked before the first delete, so one unknown or foreign id leaves every
    // course in place.
    for (const QString &id : ids)
        if (!query(call, QStringLiteral("SELECT 1 FROM regular_courses WHERE id = ? AND uuid = ?"), {id, uuid}).next())
            return CloudReply::fail(400, QStringLiteral("课程不存在"));
    // An id given twice passes the check twice, and its second delete simply matches no row.
    for (const QString &id : ids)
        call.server.exec(QStringLiteral("DELETE FROM regular_courses WHERE id = ? AND uuid = ?"), {id, uuid});
    return CloudReply::ok();
}

CloudReply deleteInteractive(CloudCall &call, const QString &uuid)
{
    const QString deliverId = call.param("deliverId");
    // Looks for the caller's own row of the course; its creator column then decides whether the
    // caller may delete.
    QSqlQuery q = query(call, QStringLiteral("SELECT creator FROM interactive_courses WHERE deliverId = ? AND uuid = ?"),
                        {deliverId, uuid});
    if (deliverId.isEmpty() || !q.next())
        return CloudReply::fail(400, QStringLiteral("课程不存在"));
    if (q.value(0).toString() != uuid)
        return CloudReply::fail(400, QStringLiteral("只有创建者可以删除课程"));
    // There is no uuid in this condition: the creator's delete takes away the rows of this
    // deliverId for other users as well.
    call.server.exec(QStringLiteral("DELETE FROM interactive_courses WHERE deliverId = ?"), {deliverId});
    return CloudReply::ok();
}

CloudReply deleteLive(CloudCall &call, const QString &uuid)
{
    const QString liveId = call.param("liveId");
    // An empty id is answered before the query runs, since || stops at the first true operand.
    if (liveId.isEmpty()
        || !query(call, QStringLiteral("SELECT 1 FROM live_courses WHERE liveId = ? AND uuid = ?"), {liveId, uuid})
                .next())
        return CloudReply::fail(400, QStringLiteral("课程不存在"));
    call.server.exec(QStringLiteral("DELETE FROM live_courses WHERE liveId = ?"), {liveId});
    return CloudReply::ok();
}

} // namespace

void registerScheduleRoutes(CloudServer &server)
{
    // The lambda fixes the table and the count key, because forTeacher's handlers take just the
    // call and the uuid; the live count below does the same with its own pair.
    server.api(Verb::Post, "/gateway/basic/edu/cloud/regularCourse/get/oneMonth/my/regularCourseCount", forTeacher([](CloudCall &call, const QString &uuid) {
                   return textDateCount(call, uuid, "regular_courses", "regularCourseCount");
               }));
    server.api(Verb::Post, "/gateway/basic/deliverClass/get/month/myCourse/sectionCount", forTeacher(interactiveCount));
    server.api(Verb::Post, "/gateway/basic/tutorNestLiveCourse/get/oneMonth/my/liveCourseCount", forTeacher([](CloudCall &call, const QString &uuid) {
                   return textDateCount(call, uuid, "live_courses", "liveCourseCount");
               }));
    server.api(Verb::Post, "/gateway/basic/edu/cloud/regularCourse/get/oneDay/my/regularCourseList", forTeacher(regularDay));
    server.api(Verb::Post, "/gateway/basic/deliverClass/get/day/myCourse/sectionList", forTeacher(interactiveDay));
    server.api(Verb::Post, "/gateway/basic/tutorNestLiveCourse/v3/get/my/intersection/time/liveCourse", forTeacher(liveDay));
    server.api(Verb::Post, "/gateway/basic/deliverClass/get/courseInfo", forTeacher(interactiveDetails));
    server.api(Verb::Post, "/gateway/basic/edu/cloud/regularCourse/remove/regularCourse", forTeacher(removeRegular));
    server.api(Verb::Post, "/gateway/basic/pairCourse/deletePairCourse", forTeacher(deleteInteractive));
    // The one route here registered with Verb::Delete; a POST to this path is not registered.
    server.api(Verb::Delete, "/gateway/basic/tutorNestLiveCourse/deleteById", forTeacher(deleteLive));
}
