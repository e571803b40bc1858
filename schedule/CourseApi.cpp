#include "schedule/CourseApi.h"

#include <QJsonArray>

#include <iterator>

namespace CourseApi
{

namespace
{
constexpr int kOpenMinutes[] = {0, 3, 5, 10};
constexpr const char *kSecondsFormat = "yyyy-MM-dd hh:mm:ss";
} // namespace

qint64 epochMs(const QDateTime &time)
{
    return time.toSecsSinceEpoch() * 1000;
}

QString clockText(int hour, int minute)
{
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

QString dateText(QDate date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QDateTime startOf(QDate date, const QString &clock)
{
    return QDateTime::fromString(date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + clock +
                                     QStringLiteral(":00"),
                                 QLatin1String(kSecondsFormat));
}

int autoOnMinutes(int index)
{
    return index >= 0 && index < int(std::size(kOpenMinutes)) ? kOpenMinutes[index] : 0;
}

int openTimeIndex(int minutes)
{
    for (int i = 1; i < int(std::size(kOpenMinutes)); ++i)
        if (kOpenMinutes[i] == minutes)
            return i;
    return 0;
}

QString openTimeText(QDate date, const QString &clock, int index)
{
    if (autoOnMinutes(index) == 0)
        return clock;
    const QDateTime start = startOf(date, clock);
    return start.addSecs(-60 * autoOnMinutes(index)).toString(QStringLiteral("hh:mm"));
}

QJsonObject pairCourseBody(const PairCourseForm &form)
{
    QJsonObject body{
        {"courseName", form.courseName},
        {"teachStime", double(epochMs(form.start))},
        {"teachEtime", double(epochMs(form.end))},
        {"autoOnstageFlag", form.autoOnstage ? 1 : 0},
        {"autoSilentFlag", form.autoSilent ? 1 : 0},
        {"passwordFlag", form.password ? 1 : 0},
        {"coursePassword", form.password ? form.coursePassword : QString()},
        {"courseType", form.meetingMode ? 2 : 1},
        {"courseSourceType", kCourseSourceType},
        {"violenceType", form.violenceType},
    };
    if (!form.deliverId.isEmpty())
        body.insert(QStringLiteral("deliverId"), form.deliverId);
    return body;
}

QJsonObject regularCourseBody(const RegularCourseForm &form)
{
    QJsonObject body{
        {"courseName", form.courseName},
        {"startTime", form.start.toString(QLatin1String(kSecondsFormat))},
        {"autoOnTime", autoOnMinutes(form.openTimeIndex)},
        {"fileId", form.fileId},
        {"classIdList", QJsonArray::fromStringList(form.classIds)},
    };
    if (!form.id.isEmpty())
        body.insert(QStringLiteral("id"), form.id);
    return body;
}

} // namespace CourseApi
