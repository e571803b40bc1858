#pragma once

#include <QByteArray>
#include <QJsonDocument>

class QJsonParseError;

// JSON from peers (the broker, the cloud) is looked over before QJsonDocument reads it: Qt 5.15's
// reader keeps the memory of every value whose key comes twice in one object, so a repeated
// message with many duplicate keys would grow the program without bound. Deep nesting is
// refused as well; no message of the system comes near the limit.
namespace JsonGuard {

constexpr int kMaxDepth = 64;

// True when no object of the text has a key twice (keys compared after their escapes are
// decoded) and arrays and objects nest at most maxDepth deep. Text that is no JSON at all may
// pass: the reader refuses it then.
bool isSafe(const QByteArray &utf8, int maxDepth = kMaxDepth);

// QJsonDocument::fromJson for text that passed isSafe(); otherwise a null document, with error
// (when given) set to QJsonParseError::IllegalValue (a duplicate key) or DeepNesting.
QJsonDocument parse(const QByteArray &utf8, QJsonParseError *error = nullptr);

} // namespace JsonGuard
