/*
 * Keeps at most one update offer per application id in an SQL table and hands it to clients that
 * ask by id. Registration creates the table before hooking in the seeder that writes it and the
 * GET route that reads it; that table is the only state the two share. The seeder reports success
 * with an empty string and failure with a message.
 */
#include "sim/cloud/CloudRoutes.h"
#include "sim/cloud/CloudServer.h"

#include <QJsonArray>
#include <QSqlQuery>

// The update offer per application id, on the service root (not under "/gateway").
namespace {

// updates: [{"appid", "version" ("V2.0.3"), "desc", "url", "size", "force"}]; replaces the offer.
QString seedUpdates(CloudServer &server, const QJsonValue &value)
{
    if (!value.isArray())
        return QStringLiteral("\"updates\" must be an array");
    // Entries are applied in order and the first bad one ends the run; nothing here undoes the
    // statements already executed for earlier entries.
    for (const QJsonValue &v : value.toArray()) {
        const QJsonObject o = v.toObject();
        const QString appid = o.value(QStringLiteral("appid")).toString();
        if (appid.isEmpty())
            return QStringLiteral("an update needs appid");
        QString error;
        // No version means no offer: {"appid": "a"} alone deletes the row of "a", and deleting an
        // id that has no row is not an error.
        if (o.value(QStringLiteral("version")).toString().isEmpty()) {
            if (!server.exec(QStringLiteral("DELETE FROM app_versions WHERE appid = ?"), {appid}, &error))
                return error;
            continue;
        }
        // appid is the primary key, so this swaps the whole row; a member left out of the entry is
        // stored empty or 0, not kept from the old offer.
        if (!server.exec(QStringLiteral("INSERT OR REPLACE INTO app_versions (appid, version, description, url, size, force)"
                                         " VALUES (?, ?, ?, ?, ?, ?)"),
                         {appid, o.value(QStringLiteral("version")).toString(), o.value(QStringLiteral("desc")).toString(),
                          o.value(QStringLiteral("url")).toString(), qint64(o.value(QStringLiteral("size")).toDouble()),
                          o.value(QStringLiteral("force")).toInt()},
                         &error))
            return error;
    }
    return QString();
}

} // namespace

void registerUpdateRoutes(CloudServer &server)
{
    server.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS app_versions (appid TEXT PRIMARY KEY, version TEXT,"
                               " description TEXT, url TEXT, size INTEGER, force INTEGER)"));
    server.registerSeeder(QStringLiteral("updates"), seedUpdates);

    server.api(Verb::Get, "/classroom/v1/appmanager/getupdate", [](CloudCall &call) {
        const QString appid = call.param("appid");
        if (appid.isEmpty())
            return CloudReply::fail(400, QStringLiteral("appid missing"));
        QSqlQuery q(call.db());
        q.prepare(QStringLiteral("SELECT version, description, url, size, force FROM app_versions WHERE appid = ?"));
        q.addBindValue(appid);
        // An unknown id is a normal answer, not an error, and update_info is present in both
        // cases.
        if (!q.exec() || !q.next())
            return CloudReply::ok(QJsonObject{{"has_update", false}, {"update_info", QJsonObject()}});
        const QJsonObject info{{"app_version", q.value(0).toString()},
                               {"app_update_desc", q.value(1).toString()},
                               {"app_url", q.value(2).toString()},
                               {"app_size", q.value(3).toLongLong()},
                               {"app_force_update", q.value(4).toInt()}};
        return CloudReply::ok(QJsonObject{{"has_update", true}, {"update_info", info}});
    });
}
