/*
 * Copies the constructor's arguments into the matching members and hands parent to QObject; the
 * two times are not compared with each other.
 */
#include "core/CourseLiveInfo.h"

CourseLiveInfo::CourseLiveInfo(QObject *parent, const QString &liveId, const QString &liveName,
                               const QDateTime &startTime, const QDateTime &endTime, const QString &gradeName,
                               const QString &subjectName)
    : QObject(parent), liveId(liveId), liveName(liveName), startTime(startTime), endTime(endTime), gradeName(gradeName),
      subjectName(subjectName)
{
}
