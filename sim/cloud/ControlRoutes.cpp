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
        const QString e = call.server.seed(call.json());
        return e.isEmpty() ? CloudReply::ok() : CloudReply::fail(400, e);
    }, ApiFlag::AnyClient | ApiFlag::SecretBody);

    // Body: {"path": "/gateway/...", "delayMs", "status", "code" + "msg", "body", "drop", "times"}.
    server.api(Verb::Post, "/__standin/fault", [](CloudCall &call) {
        const QString path = call.text("path");
        if (!path.startsWith(QLatin1Char('/')))
            return CloudReply::fail(400, QStringLiteral("path missing"));
        CloudServer::Fault fault;
        fault.delayMs = int(call.integer("delayMs"));
        fault.httpStatus = int(call.integer("status"));
        fault.hasCode = call.has("code");
        fault.code = int(call.integer("code"));
        fault.msg = call.text("msg");
        fault.hasBody = call.has("body");
        fault.body = call.text("body").toStdString();
        fault.drop = call.boolean("drop");
        fault.times = call.has("times") ? int(call.integer("times")) : -1;
        if (fault.times == 0)
            return CloudReply::fail(400, QStringLiteral("times must be positive or -1"));
        call.server.setFault(path.toStdString(), fault);
        return CloudReply::ok();
    }, ApiFlag::AnyClient);

    server.api(Verb::Post, "/__standin/faults/clear", [](CloudCall &call) {
        call.server.clearFaults();
        return CloudReply::ok();
    }, ApiFlag::AnyClient);

    // Requests held by a fault's delayMs go on now, e.g. once the test has seen them arrive.
    server.api(Verb::Post, "/__standin/faults/release", [](CloudCall &call) {
        call.server.releaseDelayed();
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
