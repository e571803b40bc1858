/*
 * Builds the record of a course section in one step: the constructor copies its arguments
 * unchanged into the members and leaves its body nothing to do.
 */
#include "core/CourseFarInfo.h"

// Parameters and members share their names, so in each initializer the outer name is the member
// and the inner one the argument. A non-null parent owns the object and deletes it along with
// itself.
CourseFarInfo::CourseFarInfo(const QString &courseSectionId, const QString &courseSectionName, int courseSectionLength,
                             const QString &lengthString, int courseSectionStatus, const QString &courseNumber,
                             const QString &periodStime, const QString &periodEtime, const QString &deliverId,
                             const QString &lecturerName, int isLecturer, int isCreator, int autoOnstageFlag,
                             int autoSilentFlag, int courseType, int passwordFlag, const QString &coursePassword,
                             QObject *parent)
    : QObject(parent), courseSectionId(courseSectionId), courseSectionName(courseSectionName),
      courseSectionLength(courseSectionLength), lengthString(lengthString), courseSectionStatus(courseSectionStatus),
      courseNumber(courseNumber), periodStime(periodStime), periodEtime(periodEtime), deliverId(deliverId),
      lecturerName(lecturerName), isLecturer(isLecturer), isCreator(isCreator), autoOnstageFlag(autoOnstageFlag),
      autoSilentFlag(autoSilentFlag), courseType(courseType), passwordFlag(passwordFlag), coursePassword(coursePassword)
{
}
