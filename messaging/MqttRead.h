#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Reading rules for the members of incoming envelopes.
namespace MqttRead {

// A JSON string, otherwise "".
QString text(const QJsonObject &o, const QString &key);
// A JSON number, otherwise 0 (fractions are cut, values outside int give 0).
int integer(const QJsonObject &o, const QString &key);
// A 64-bit id from a JSON number or a string of decimal digits, otherwise 0.
qint64 id(const QJsonObject &o, const QString &key);

} // namespace MqttRead
