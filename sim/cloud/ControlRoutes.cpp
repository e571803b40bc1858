#include "sim/cloud/CloudRoutes.h"
#include "sim/cloud/CloudServer.h"

#include <QJsonArray>

// Test hooks. They answer in the usual envelope and need no device_type header.
void registerControlRoutes(CloudServer &server)
{
    server.api(Verb::Get, "/__standin/ping", [](CloudCall &) { return CloudReply::ok(QStringLiteral("pong")); },
               ApiFlag::AnyClient);

    // Body: a seed document, e.g. {"users": [{"username", "password", "name", ...}]}.
    server.api(Verb::Post, "/__standin/seed", [](CloudCall &call) {
        const QString e = call.server.seed(call.body);
        return e.isEmpty() ? CloudReply::ok() : CloudReply::fail(400, e);
    }, ApiFlag::AnyClient | ApiFlag::SecretBody);

    // Body: {"path": "/gateway/...", "delayMs", "status", "code" + "msg", "body", "drop", "times"}.
    server.api(Verb::Post, "/__standin/fault", [](CloudCall &call) {
        const QString path = call.body.value(QStringLiteral("path")).toString();
        if (!path.startsWith(QLatin1Char('/')))
            return CloudReply::fail(400, QStringLiteral("path missing"));
        CloudServer::Fault fault;
        fault.delayMs = call.body.value(QStringLiteral("delayMs")).toInt();
        fault.httpStatus = call.body.value(QStringLiteral("status")).toInt();
        fault.hasCode = call.body.contains(QStringLiteral("code"));
        fault.code = call.body.value(QStringLiteral("code")).toInt();
        fault.msg = call.body.value(QStringLiteral("msg")).toString();
        fault.hasBody = call.body.contains(QStringLiteral("body"));
        fault.body = call.body.value(QStringLiteral("body")).toString().toStdString();
        fault.drop = call.body.value(QStringLiteral("drop")).toBool();
        fault.times = call.body.value(QStringLiteral("times")).toInt(-1);
        if (fault.times == 0)
            return CloudReply::fail(400, QStringLiteral("times must be positive or -1"));
        call.server.setFault(path.toStdString(), fault);
        return CloudReply::ok();
    }, ApiFlag::AnyClient);

    server.api(Verb::Post, "/__standin/faults/clear", [](CloudCall &call) {
        call.server.clearFaults();
        return CloudReply::ok();
    }, ApiFlag::AnyClient);

    // The requests received outside "/__standin/", oldest first; ?path= keeps one path only.
    server.api(Verb::Get, "/__standin/requests", [](CloudCall &call) {
        return CloudReply::ok(call.server.requestLog(call.param("path")));
    }, ApiFlag::AnyClient);

    server.api(Verb::Post, "/__standin/requests/clear", [](CloudCall &call) {
        call.server.clearRequestLog();
        return CloudReply::ok();
    }, ApiFlag::AnyClient);
}
