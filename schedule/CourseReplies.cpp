/*
 * Converts the cloud's JSON replies into course records and count tables, and settles where
 * courseware is stored, which files may be opened and how long to wait before opening one. Small
 * readers at the top turn a missing or unusable field into an empty text, 0 or an invalid date, so
 * a bad field does not stop a reply from being read. The record builders rest on those readers,
 * and names that become part of a local path go through safeName first.
 */
#include "schedule/CourseReplies.h"

#include "core/CourseFarInfo.h"
#include "core/CourseLiveInfo.h"
#include "core/CourseNormalInfo.h"
#include "core/SafeName.h"

#include <QFileInfo>
#include <QStringList>

namespace CourseReplies
{

namespace
{
const char *const kTimeFormat = "yyyy-MM-dd hh:mm:ss";

// Ids and names are read as text; an id the cloud sent as a number still reads.
QString text(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // Only whole numbers are turned into digits: 42 reads as "42", while 1.5 falls through to
    // toString, which yields an empty text for anything but a string.
    if (v.isDouble() && v.toDouble() == double(qint64(v.toDouble())))
        return QString::number(qint64(v.toDouble()));
    return v.toString();
}

int number(const QJsonObject &o, const char *key)
{
    // toInt gives 0 for a missing field, for a fraction and for a number sent as text.
    return o.value(QLatin1String(key)).toInt();
}

QDateTime timeOf(const QJsonObject &o, const char *key)
{
    return QDateTime::fromString(text(o, key), QLatin1String(kTimeFormat));
}

// "yyyy-MM-dd", or the part of a longer text before its first blank.
QDate dateOf(const QString &text)
{
    return QDate::fromString(text.section(QLatin1Char(' '), 0, 0), QStringLiteral("yyyy-MM-dd"));
}

CourseFarInfo *section(const QJsonObject &o, const char *nameKey, const char *startKey, const char *endKey)
{
    // Day lists and the details reply differ only in the keys for name, start and end, so those
    // are passed in and the rest is read alike.
    return new CourseFarInfo(text(o, "courseSectionId"), text(o, nameKey), number(o, "courseSectionLength"),
                             text(o, "lengthString"), number(o, "courseSectionStatus"), text(o, "courseNumber"),
                             text(o, startKey), text(o, endKey), text(o, "deliverId"), text(o, "lecturerName"),
                             number(o, "isLecturer"), number(o, "isCreator"), number(o, "autoOnstageFlag"),
                             number(o, "autoSilentFlag"), number(o, "courseType"), number(o, "passwordFlag"),
                             text(o, "coursePassword"), nullptr);
}
} // namespace

QHash<QDate, int> monthCounts(int kind, const QJsonArray &data)
{
    // Each kind has its own field names; a kind other than 0 or 1 is read with the live ones.
    const char *dateKey = kind == 1 ? "courseDate" : "date";
    const char *countKey = kind == 0 ? "regularCourseCount" : kind == 1 ? "courseNum" : "liveCourseCount";
    QHash<QDate, int> counts;
    for (const QJsonValue &v : data) {
        const QJsonObject o = v.toObject();
        const QDate d = dateOf(text(o, dateKey));
        // An invalid date would otherwise become a key of its own. A readable day without a count
        // is still entered, with 0.
        if (d.isValid())
            counts.insert(d, number(o, countKey));
    }
    return counts;
}

QList<CourseFarInfo *> farSections(const QJsonObject &data)
{
    QList<CourseFarInfo *> out;
    // The limit covers both lists together: if "endList" already fills it, nothing from
    // "noEndList" is added.
    for (const char *list : {"endList", "noEndList"})
        for (const QJsonValue &v : data.value(QLatin1String(list)).toArray())
            if (out.size() < kMaxCoursesPerDay)
                out << section(v.toObject(), "courseSectionName", "periodStime", "periodEtime");
    return out;
}

CourseFarInfo *farDetails(const QJsonObject &data)
{
    return section(data, "courseName", "teachStime", "teachEtime");
}

QList<CourseLiveInfo *> liveCourses(const QJsonObject &data)
{
    QList<CourseLiveInfo *> out;
    for (const QJsonValue &v : data.value(QStringLiteral("list")).toArray()) {
        if (out.size() >= kMaxCoursesPerDay)
            break;
        const QJsonObject o = v.toObject();
        out << new CourseLiveInfo(nullptr, text(o, "liveId"), text(o, "liveName"), timeOf(o, "startTime"),
                                  timeOf(o, "endTime"), text(o, "gradeName"), text(o, "subjectName"));
    }
    return out;
}

CourseNormalInfo *regularCourse(const QJsonObject &course, const QString &gatewayBase, const QString &courseDir)
{
    const QDateTime start = timeOf(course, "startTime");
    const int autoOnTime = number(course, "autoOnTime");
    const QJsonObject file = course.value(QStringLiteral("uploadFile")).toObject();
    QString fileId, fileUrl, fileName, localPath;
    qint64 fileSize = 0;
    // A course without courseware keeps all file texts empty and the size 0, so an empty localPath
    // marks that there is no file.
    if (!file.isEmpty()) {
        fileId = text(file, "id");
        fileUrl = gatewayBase + text(file, "accessUrl");
        // Cleaned before use, because the name becomes the last part of localPath.
        fileName = safeName(text(file, "fileName"));
        // Read as a double since toInt cannot hold sizes of 2 GiB and more.
        fileSize = qint64(file.value(QStringLiteral("fileSize")).toDouble());
        localPath = coursewareFolder(courseDir, text(course, "courseName"), start) + QLatin1Char('/') + fileName;
    }
    QStringList classNames, classIds;
    // Both lists grow by one for each element, even when a field is missing, so a name and its id
    // share an index.
    for (const QJsonValue &v : course.value(QStringLiteral("regularCourseClassList")).toArray()) {
        classNames << text(v.toObject(), "className");
        classIds << text(v.toObject(), "classId");
    }
    // The opening time is the start less autoOnTime minutes: 08:00 with 10 gives 07:50. Widening
    // to qint64 before multiplying keeps a huge value from overflowing int.
    return new CourseNormalInfo(nullptr, text(course, "id"), text(course, "courseName"), start, fileId, fileUrl,
                                fileName, localPath, fileSize, autoOnTime, start.addSecs(-60 * qint64(autoOnTime)),
                                classNames, classIds);
}

QString coursewareFolder(const QString &courseDir, const QString &courseName, const QDateTime &start)
{
    // "Math" starting on 5 March 2024 at 08:00 gives "Math_20240305080000" before cleaning. A
    // changed name or start therefore leads to another folder. Only the folder name is cleaned;
    // courseDir is used as given.
    return courseDir + QLatin1Char('/') +
           safeName(courseName + QLatin1Char('_') + start.toString(QStringLiteral("yyyyMMddhhmmss")));
}

bool isOpenableCourseware(const QString &path)
{
    static const QStringList allowed{
        QStringLiteral("png"),  QStringLiteral("jpg"), QStringLiteral("mp4"), QStringLiteral("mov"),
        QStringLiteral("m4v"),  QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("aac"),
        QStringLiteral("txt"),  QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("xlsx"),
        QStringLiteral("ppt"),  QStringLiteral("pptx"), QStringLiteral("pdf")};
    // Only the part after the last dot counts, in lower case: "Plan.PDF" passes, while
    // "plan.pdf.exe" and a name without a suffix are refused.
    return allowed.contains(QFileInfo(path).suffix().toLower());
}

qint64 autoOpenDelayMs(const QDateTime &start, const QDateTime &openAt, const QDateTime &now)
{
    // The open time itself no longer counts as ahead, so being called exactly then gives -1.
    if (!start.isValid() || start.date() != now.date() || !(now < openAt))
        return -1;
    // Counted in whole seconds: at 07:45:30 with opening at 07:50:00 the wait is 270 seconds,
    // returned as 270000.
    return (openAt.toSecsSinceEpoch() - now.toSecsSinceEpoch()) * 1000;
}

} // namespace CourseReplies
