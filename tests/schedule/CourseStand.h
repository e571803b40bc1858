#pragma once

#include "support/SignedInCloud.h"

#include "schedule/CalendarUtils.h"

#include <QDateTime>
#include <QJsonArray>

// The signed-in stand-in cloud of the schedule tests, with the widgets' clock at a chosen moment.
class CourseStand : public SignedInCloud
{
public:
    // The widgets' clock stands at t until the next call; an invalid t gives back the system clock.
    static void setClock(const QDateTime &t)
    {
        if (!t.isValid()) {
            CalendarUtils::setNowSource({});
            return;
        }
        CalendarUtils::setNowSource([t] { return t; });
    }

    // The stored courses: "regular" and "interactive" rows.
    QJsonObject courses() const
    {
        return m_cloud.api("GET", QStringLiteral("/__standin/courses")).value(QStringLiteral("data")).toObject();
    }
    bool seed(const QString &key, const QJsonArray &rows) const { return m_cloud.seed(QJsonObject{{key, rows}}); }
};
