/*
 * Holds the data of one course section as a plain record on top of QObject. The constructor fills
 * it once; afterwards the getters hand out copies and the setters overwrite one field at a time.
 * No setter checks its value, emits a signal or adjusts a related field, so keeping fields in step
 * is up to the caller. Copying and moving are disabled, so records are passed around by pointer.
 */
#pragma once

#include <QObject>
#include <QString>

// One section of an interactive course; the two period times stay the text received.
class CourseFarInfo final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CourseFarInfo)
public:
    // parent has no default: with nullptr the caller has to delete the record itself.
    CourseFarInfo(const QString &courseSectionId, const QString &courseSectionName, int courseSectionLength,
                  const QString &lengthString, int courseSectionStatus, const QString &courseNumber,
                  const QString &periodStime, const QString &periodEtime, const QString &deliverId,
                  const QString &lecturerName, int isLecturer, int isCreator, int autoOnstageFlag, int autoSilentFlag,
                  int courseType, int passwordFlag, const QString &coursePassword, QObject *parent);

    QString getCourseSectionId() const { return courseSectionId; }
    void setCourseSectionId(const QString &v) { courseSectionId = v; }
    QString getCourseSectionName() const { return courseSectionName; }
    void setCourseSectionName(const QString &v) { courseSectionName = v; }
    int getCourseSectionLength() const { return courseSectionLength; }
    // Leaves lengthString as it was; call setLengthString as well when number and text must agree.
    void setCourseSectionLength(int v) { courseSectionLength = v; }
    QString getLengthString() const { return lengthString; }
    void setLengthString(const QString &v) { lengthString = v; }
    int getCourseSectionStatus() const { return courseSectionStatus; }
    void setCourseSectionStatus(int v) { courseSectionStatus = v; }
    QString getCourseNumber() const { return courseNumber; }
    void setCourseNumber(const QString &v) { courseNumber = v; }
    QString getPeriodStime() const { return periodStime; }
    void setPeriodStime(const QString &v) { periodStime = v; }
    QString getPeriodEtime() const { return periodEtime; }
    void setPeriodEtime(const QString &v) { periodEtime = v; }
    QString getDeliverId() const { return deliverId; }
    void setDeliverId(const QString &v) { deliverId = v; }
    QString getLecturerName() const { return lecturerName; }
    void setLecturerName(const QString &v) { lecturerName = v; }
    int getIsLecturer() const { return isLecturer; }
    // The flag is kept as the int given and not narrowed to 0 or 1, so a 2 comes back as 2.
    void setIsLecturer(int v) { isLecturer = v; }
    int getIsCreator() const { return isCreator; }
    void setIsCreator(int v) { isCreator = v; }
    int getAutoOnstageFlag() const { return autoOnstageFlag; }
    void setAutoOnstageFlag(int v) { autoOnstageFlag = v; }
    int getAutoSilentFlag() const { return autoSilentFlag; }
    void setAutoSilentFlag(int v) { autoSilentFlag = v; }
    int getCourseType() const { return courseType; }
    void setCourseType(int v) { courseType = v; }
    int getPasswordFlag() const { return passwordFlag; }
    // Changes the flag alone; coursePassword keeps its text even when the flag becomes 0.
    void setPasswordFlag(int v) { passwordFlag = v; }
    QString getCoursePassword() const { return coursePassword; }
    void setCoursePassword(const QString &v) { coursePassword = v; }

private:
    QString courseSectionId;
    QString courseSectionName;
    // The zeros are a fallback: the constructor overrides them, but an int left out of its
    // initializer list would still start defined.
    int courseSectionLength = 0;
    QString lengthString;
    int courseSectionStatus = 0;
    QString courseNumber;
    QString periodStime;
    QString periodEtime;
    QString deliverId;
    QString lecturerName;
    int isLecturer = 0;
    int isCreator = 0;
    int autoOnstageFlag = 0;
    int autoSilentFlag = 0;
    int courseType = 0;
    int passwordFlag = 0;
    QString coursePassword;
};
