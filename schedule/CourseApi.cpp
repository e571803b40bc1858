/*
 * Turns dialog input and the tile's choices into request bodies, paths, queries and portal
 * addresses, and sends nothing itself. Times start as a date plus a clock text, become a local
 * QDateTime through startOf, and leave as milliseconds or as formatted text, depending on the
 * call. The kind number selects path and body separately, so a caller must pass the same kind to
 * both. All functions are stateless and depend on their arguments, fixed tables and the local time
 * zone.
 */
#include "schedule/CourseApi.h"

#include <QJsonArray>
#include <QUrl>

#include <iterator>

namespace CourseApi
{

namespace
{
// Position is the choice index and value is the minutes; autoOnMinutes and openTimeIndex both read
// this table, so they stay inverse to each other. Entry 0 must remain 0, since both fall back to
// it.
constexpr int kOpenMinutes[] = {0, 3, 5, 10};
constexpr const char *kSecondsFormat = "yyyy-MM-dd hh:mm:ss";
} // namespace

qint64 epochMs(const QDateTime &time)
{
    // Going through seconds drops the milliseconds, so a time ending in .750 still gives a value
    // ending in 000.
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
    // Seconds are added because the format demands them: "08:30" is parsed as "08:30:00".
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
    // Starts at 1 because choice 0 is already the fallback: 5 gives 2, while 7 matches nothing and
    // gives 0.
    for (int i = 1; i < int(std::size(kOpenMinutes)); ++i)
        if (kOpenMinutes[i] == minutes)
            return i;
    return 0;
}

QString openTimeText(QDate date, const QString &clock, int index)
{
    // Returned before any parsing, so choice 0 shows the text unchanged even if it is no valid
    // time.
    if (autoOnMinutes(index) == 0)
        return clock;
    const QDateTime start = startOf(date, clock);
    // With "00:05" and choice 3, ten minutes are taken off and the label reads "23:55", without
    // the date.
    return start.addSecs(-60 * autoOnMinutes(index)).toString(QStringLiteral("hh:mm"));
}

QJsonObject pairCourseBody(const PairCourseForm &form)
{
    // Millisecond times fit a double exactly. With the password switched off, the text is sent
    // empty even if the form still holds one.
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
    // The minutes are sent, not the choice index: choice 2 goes out as 5.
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

qint64 dayStartMs(QDate date)
{
    return QDateTime(date, QTime(0, 0)).toSecsSinceEpoch() * 1000;
}

qint64 monthStartMs(QDate date)
{
    return dayStartMs(QDate(date.year(), date.month(), 1));
}

const char *monthCountPath(int kind)
{
    switch (kind) {
    case 0:
        return kRegularCountPath;
    case 1:
        return kFarCountPath;
    case 2:
        return kLiveCountPath;
    default:
        return "";
    }
}

QJsonObject monthCountBody(int kind, QDate month)
{
    // The interactive call names the month start "date"; the others "timeStamp".
    return QJsonObject{{kind == 1 ? "date" : "timeStamp", double(monthStartMs(month))}};
}

const char *dayListPath(int kind)
{
    switch (kind) {
    case 0:
        return kRegularDayPath;
    case 1:
        return kFarDayPath;
    case 2:
        return kLiveDayPath;
    default:
        return "";
    }
}

QJsonObject dayListBody(int kind, QDate day)
{
    // Live courses are asked for by a time range, from this midnight to the next. addDays carries
    // over month ends, so 31 January ends at 1 February.
    if (kind == 2) {
        const QString format = QStringLiteral("yyyy-MM-dd");
        return QJsonObject{{"startTime", day.toString(format) + QStringLiteral(" 00:00:00")},
                           {"endTime", day.addDays(1).toString(format) + QStringLiteral(" 00:00:00")},
                           {"pageNum", 1},
                           {"pageSize", kLivePageSize}};
    }
    return QJsonObject{{kind == 1 ? "date" : "timeStamp", double(dayStartMs(day))}};
}

namespace
{
QString encoded(const QString &text)
{
    // Escapes separators such as "&" and "#", so "a&b" becomes "a%26b" and cannot split the query.
    // The result is pure ASCII, which makes fromLatin1 lossless.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}
} // namespace

QString deleteQuery(int kind, const QString &courseId)
{
    // Every kind except 1 gets the live form.
    return (kind == 1 ? QStringLiteral("?deliverId=") : QStringLiteral("?liveId=")) + encoded(courseId);
}

QString liveCreatePage(const QString &serviceRoot, const QString &token)
{
    return serviceRoot + QStringLiteral("/tutornest/#/group/add_curriculum?liveId=&term=0&key=") + encoded(token);
}

QString liveEditPage(const QString &serviceRoot, const QString &liveId, const QString &token)
{
    return serviceRoot + QStringLiteral("/tutornest/#/group/add_curriculum?liveId=") + encoded(liveId) +
           QStringLiteral("&term=1&key=") + encoded(token);
}

QString liveDetailPage(const QString &serviceRoot, const QString &liveId, const QString &token)
{
    return serviceRoot + QStringLiteral("/tutornest/#front/liveDetail?liveId=") + encoded(liveId) +
           QStringLiteral("&key=") + encoded(token);
}

} // namespace CourseApi
