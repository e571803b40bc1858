#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The apps installed on the stand-in Android side: read once from a JSON file (an array of
// {appname, packagename, appicon}) or a small built-in list, then changed by installs and
// uninstalls. An app without an icon gets a drawn one, so the desktop shows real pictures.
class BoardApps
{
public:
    explicit BoardApps(const QString &file = QString());

    QJsonArray list() const { return m_apps; }
    // Adds the app and returns its record, as the install report carries it.
    QJsonObject install(const QString &packageName, const QString &appName);
    // Removes the first app of that name; false when none.
    bool uninstall(const QString &packageName);

    // A PNG in Base64: a rounded square whose colour follows the package name.
    static QString drawnIcon(const QString &packageName);

private:
    QJsonArray m_apps;
};
