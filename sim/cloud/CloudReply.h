/*
 * Carries the code, message and data that CloudServer::envelope() turns into JSON, with ok() and
 * fail() as shorthands for building them.
 */
#pragma once

#include <QJsonValue>
#include <QString>

// The envelope an api() route answers with.
struct CloudReply {
    int code = 200;
    QString msg = QStringLiteral("success");
    QJsonValue data;

    static CloudReply ok(const QJsonValue &data = QJsonValue()) { return {200, QStringLiteral("success"), data}; }
    static CloudReply fail(int code, const QString &msg) { return {code, msg, QJsonValue()}; }
};
