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

// The schedule tile's calls: month counts and day lists per kind (0 regular, 1 interactive,
// 2 live), the details of an interactive course before editing, and the three deletes.
inline constexpr const char *kRegularCountPath = "/basic/edu/cloud/regularCourse/get/oneMonth/my/regularCourseCount";
inline constexpr const char *kFarCountPath = "/basic/deliverClass/get/month/myCourse/sectionCount";
inline constexpr const char *kLiveCountPath = "/basic/tutorNestLiveCourse/get/oneMonth/my/liveCourseCount";
inline constexpr const char *kRegularDayPath = "/basic/edu/cloud/regularCourse/get/oneDay/my/regularCourseList";
inline constexpr const char *kFarDayPath = "/basic/deliverClass/get/day/myCourse/sectionList";
inline constexpr const char *kLiveDayPath = "/basic/tutorNestLiveCourse/v3/get/my/intersection/time/liveCourse";
inline constexpr const char *kFarDetailsPath = "/basic/deliverClass/get/courseInfo";
inline constexpr const char *kRegularRemovePath = "/basic/edu/cloud/regularCourse/remove/regularCourse";
inline constexpr const char *kFarDeletePath = "/basic/pairCourse/deletePairCourse";
inline constexpr const char *kLiveDeletePath = "/basic/tutorNestLiveCourse/deleteById";
inline constexpr int kLivePageSize = 10000;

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

// Local midnight of the day, and of the first of its month, in milliseconds since the epoch.
qint64 dayStartMs(QDate date);
qint64 monthStartMs(QDate date);
// The month-count call of a kind and its body; an empty path for another kind.
const char *monthCountPath(int kind);
QJsonObject monthCountBody(int kind, QDate month);
// The day-list call of a kind and its body.
const char *dayListPath(int kind);
QJsonObject dayListBody(int kind, QDate day);
// The query of an interactive (1) or live (2) delete: "?deliverId=" or "?liveId=" and the id,
// percent-encoded, since ids come from the cloud.
QString deleteQuery(int kind, const QString &courseId);

// The portal's live-course pages under the service root; ids and the token are percent-encoded.
QString liveCreatePage(const QString &serviceRoot, const QString &token);
QString liveEditPage(const QString &serviceRoot, const QString &liveId, const QString &token);
QString liveDetailPage(const QString &serviceRoot, const QString &liveId, const QString &token);

} // namespace CourseApi
