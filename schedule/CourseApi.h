#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The course calls of the gateway: their paths, the bodies the dialogs and the tile send, and
// the time rules those bodies follow. No widgets here, so tables of cases test them directly.
namespace CourseApi
{

inline constexpr const char *kClassListPath = "/basic/edu/cloud/v2/get/myself/allClass";
inline constexpr const char *kRegularAddPath = "/basic/edu/cloud/regularCourse/add/regularCourse";
inline constexpr const char *kRegularModifyPath = "/basic/edu/cloud/regularCourse/modify/regularCourse";
inline constexpr const char *kPairCourseOperatePath = "/basic/pairCourse/client/operate";
// The operate reply's code for a time that overlaps another course.
inline constexpr int kCourseConflictCode = 2005;
// Interactive courses made from this program.
inline constexpr int kCourseSourceType = 2;

// Whole seconds since the epoch times 1000, the way the cloud reads course times.
qint64 epochMs(const QDateTime &time);
// "hh:mm" of an hour and a minute, both zero-padded.
QString clockText(int hour, int minute);
// "yyyy-MM-dd", month and day zero-padded.
QString dateText(QDate date);
// The local time of a date and an "hh:mm" text; invalid when the text is no time.
QDateTime startOf(QDate date, const QString &clock);

// The courseware open-time choices: index 0 to 3 gives 0, 3, 5 or 10 minutes; anything else 0.
int autoOnMinutes(int index);
// The choice for a course's minutes: 3, 5 and 10 give 1, 2 and 3, anything else 0.
int openTimeIndex(int minutes);
// What the open-time label shows for a start: the start itself for choice 0, else the start
// minus the choice's minutes on that date (which may fall on the evening before).
QString openTimeText(QDate date, const QString &clock, int index);

struct PairCourseForm
{
    QString courseName;
    QDateTime start;
    QDateTime end;
    bool autoOnstage = false;
    bool autoSilent = false;
    bool password = false;
    QString coursePassword;
    bool meetingMode = false;
    QString deliverId; // sent only when not empty
    int violenceType = 0;
};
QJsonObject pairCourseBody(const PairCourseForm &form);

struct RegularCourseForm
{
    QString courseName;
    QDateTime start;
    int openTimeIndex = 0;
    QString fileId;
    QStringList classIds;
    QString id; // the modify form only, sent when not empty
};
QJsonObject regularCourseBody(const RegularCourseForm &form);

} // namespace CourseApi
