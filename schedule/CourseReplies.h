#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class CourseFarInfo;
class CourseLiveInfo;
class CourseNormalInfo;

// How the schedule tile reads the cloud's course replies and where a course's courseware lives
// on this PC. No widgets: tables of cases test these directly. Records come back without a
// parent; the caller owns them.
namespace CourseReplies
{

// No day of a teacher holds more; a longer list from the cloud is cut here.
inline constexpr int kMaxCoursesPerDay = 500;

// The count table of a month-count reply of a kind (0 regular, 1 interactive, 2 live): a later
// element for the same day replaces an earlier one; elements without a readable date are skipped.
QHash<QDate, int> monthCounts(int kind, const QJsonArray &data);

// The sections of an interactive day list: those of "endList" first, then "noEndList".
QList<CourseFarInfo *> farSections(const QJsonObject &data);
// The details reply, whose name and times come as "courseName", "teachStime" and "teachEtime".
CourseFarInfo *farDetails(const QJsonObject &data);
QList<CourseLiveInfo *> liveCourses(const QJsonObject &data);
// One regular course of a day list; the courseware's address is the gateway's plus "accessUrl",
// its local path lies in the course's own folder under courseDir.
CourseNormalInfo *regularCourse(const QJsonObject &course, const QString &gatewayBase, const QString &courseDir);

// The folder of a course's courseware: courseName, "_" and the start as yyyyMMddhhmmss, made one
// safe folder name, since both come from the cloud.
QString coursewareFolder(const QString &courseDir, const QString &courseName, const QDateTime &start);
// Only kinds of courseware a lesson uses are handed to their default program: documents,
// pictures, audio and video, never a program or a script.
bool isOpenableCourseware(const QString &path);
// The wait before a course's courseware opens by itself: only for a course of today whose
// open time still lies ahead; -1 otherwise.
qint64 autoOpenDelayMs(const QDateTime &start, const QDateTime &openAt, const QDateTime &now);

} // namespace CourseReplies
