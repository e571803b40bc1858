/*
 * Moves a full set of course and courseware values into a new record through the initializer list.
 */
#include "core/CourseNormalInfo.h"

// The two class lists are stored without comparing their lengths, so the caller must pass them
// with matching order and size.
CourseNormalInfo::CourseNormalInfo(QObject *parent, const QString &id, const QString &courseName,
                                   const QDateTime &startTime, const QString &fileId, const QString &fileUrl,
                                   const QString &fileName, const QString &localFilePath, qint64 fileSize,
                                   int autoOnTime, const QDateTime &autoOpenTime, const QStringList &classNames,
                                   const QStringList &classIds)
    : QObject(parent), id(id), courseName(courseName), startTime(startTime), fileId(fileId), fileUrl(fileUrl),
      fileName(fileName), localFilePath(localFilePath), fileSize(fileSize), autoOnTime(autoOnTime),
      autoOpenTime(autoOpenTime), classNames(classNames), classIds(classIds)
{
}
