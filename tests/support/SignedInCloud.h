#pragma once

#include "support/CloudFixture.h"

#include "core/AppSettings.h"
#include "core/PublicUtils.h"

#include <QTemporaryDir>

// A real lumora-cloud with the demo teacher signed in through it as the program would be: the
// settings file pointing at the stand-in and the data root in a temporary folder.
class SignedInCloud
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
        const QJsonObject data = m_cloud.signIn();
        token = data.value(QStringLiteral("app_token")).toString();
        uuid = data.value(QStringLiteral("user")).toObject().value(QStringLiteral("uuid")).toString();
        PublicUtils::getInstance()->setUserInfo(token, uuid, QStringLiteral("demo"), CloudFixture::kDemoPhone,
                                                CloudFixture::kDemoPassword, QString(), QString(), QString(),
                                                QString(), false);
        return !token.isEmpty();
    }

    CloudFixture &cloud() { return m_cloud; }
    const CloudFixture &cloud() const { return m_cloud; }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QString token;
    QString uuid;

protected:
    QTemporaryDir m_dir;
    CloudFixture m_cloud;
};
