#pragma once

#include "support/CloudFixture.h"

#include "core/AppSettings.h"
#include "core/PublicUtils.h"
#include "schedule/CalendarUtils.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTemporaryDir>

// A real lumora-cloud with the demo teacher signed in through it, the settings file and data root
// in a temporary folder, and the widgets' clock fixed at a chosen moment.
class CourseStand
{
public:
    bool start()
    {
        if (!m_cloud.start({QStringLiteral("--demo")}))
            return false;
        const QString ini = m_dir.filePath(QStringLiteral("Lumora2.ini"));
        m_cloud.writeSettings(ini);
        AppSettings::setSettingsFilePath(ini);
        AppSettings::writeIniValue(QStringLiteral("Setting"), QStringLiteral("dataRoot"),
                                   m_dir.filePath(QStringLiteral("root")));
        const QJsonObject data = m_cloud
                                     .api("POST", QStringLiteral("/gateway/user/user/login"),
                                          {{"username", CloudFixture::kDemoPhone},
                                           {"password", CloudFixture::kDemoPassword},
                                           {"platformCode", 201}})
                                     .value(QStringLiteral("data"))
                                     .toObject();
        token = data.value(QStringLiteral("app_token")).toString();
        PublicUtils::getInstance()->setUserInfo(
            token, data.value(QStringLiteral("user")).toObject().value(QStringLiteral("uuid")).toString(),
            QStringLiteral("demo"), CloudFixture::kDemoPhone, CloudFixture::kDemoPassword, QString(), QString(),
            QString(), QString(), false);
        return !token.isEmpty();
    }

    // The widgets' clock stands at t until the next call; an invalid t gives back the system clock.
    static void setClock(const QDateTime &t)
    {
        if (!t.isValid()) {
            CalendarUtils::setNowSource({});
            return;
        }
        CalendarUtils::setNowSource([t] { return t; });
    }

    CloudFixture &cloud() { return m_cloud; }
    const CloudFixture &cloud() const { return m_cloud; }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // The stored courses: "regular" and "interactive" rows.
    QJsonObject courses() const
    {
        return m_cloud.api("GET", QStringLiteral("/__standin/courses")).value(QStringLiteral("data")).toObject();
    }
    bool seed(const QString &key, const QJsonArray &rows) const { return m_cloud.seed(QJsonObject{{key, rows}}); }

    QString token;

private:
    CloudFixture m_cloud;
    QTemporaryDir m_dir;
};
