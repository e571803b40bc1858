/*
 * Keeps the data of one live course as a record that is filled by its constructor and changed
 * field by field through setters, without checks or change signals.
 */
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

// One live course.
class CourseLiveInfo final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CourseLiveInfo)
public:
    // parent comes first here, while CourseFarInfo takes it last.
    CourseLiveInfo(QObject *parent, const QString &liveId, const QString &liveName, const QDateTime &startTime,
                   const QDateTime &endTime, const QString &gradeName, const QString &subjectName);

    QString getLiveId() const { return liveId; }
    void setLiveId(const QString &v) { liveId = v; }
    QString getLiveName() const { return liveName; }
    void setLiveName(const QString &v) { liveName = v; }
    QDateTime getStartTime() const { return startTime; }
    void setStartTime(const QDateTime &v) { startTime = v; }
    QDateTime getEndTime() const { return endTime; }
    // Does not look at startTime, so an end before the start is stored as given.
    void setEndTime(const QDateTime &v) { endTime = v; }
    QString getGradeName() const { return gradeName; }
    void setGradeName(const QString &v) { gradeName = v; }
    QString getSubjectName() const { return subjectName; }
    void setSubjectName(const QString &v) { subjectName = v; }

private:
    QString liveId;
    QString liveName;
    QDateTime startTime;
    QDateTime endTime;
    QString gradeName;
    QString subjectName;
};
