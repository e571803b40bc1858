#pragma once

#include "sim/cloud/CloudReply.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// Ends an api() call with the reply it carries; thrown by the typed readers below and caught by
// CloudServer::api(), so a handler stops at the first member it cannot take.
struct CloudRefusal {
    CloudReply reply;
};

// The typed reader of a JSON object in a request. The gateway refuses a member of another JSON
// type than the call takes (envelope code 400 naming the member), and so does this reader: a
// route that reads its members through it refuses them the same way without a check of its own.
// A missing member reads as empty, 0 or false unless the call needs it.
class CloudMembers
{
public:
    enum class Need { Optional, Required };

    static constexpr int kRefusedCode = 400;

    CloudMembers() = default;
    explicit CloudMembers(QJsonObject object, QString where = QString());

    bool has(const char *key) const;
    // A JSON string.
    QString text(const char *key, Need need = Need::Optional) const;
    // A JSON string, or an integral JSON number: the program sends some ids as numbers (a root
    // folder "0" as 0), and the gateway takes both.
    QString id(const char *key, Need need = Need::Optional) const;
    // An integral JSON number (counts, sizes, flags, areas, codes).
    qint64 integer(const char *key, Need need = Need::Optional) const;
    bool boolean(const char *key, Need need = Need::Optional) const;
    // A JSON array of ids (each as id() takes it).
    QStringList ids(const char *key, Need need = Need::Optional) const;
    // A JSON array of anything; its elements are the caller's to check.
    QJsonArray array(const char *key, Need need = Need::Optional) const;
    // A nested JSON object, read the same way.
    CloudMembers object(const char *key, Need need = Need::Optional) const;
    // A JSON array whose every element is an object.
    QList<CloudMembers> objects(const char *key, Need need = Need::Optional) const;

    // The object as it came, for hooks that keep or pass on the whole document.
    const QJsonObject &json() const { return m_object; }

    // Ends the call with the refusal for this member.
    [[noreturn]] void refuse(const char *key, const char *expected) const;

private:
    QJsonValue member(const char *key, Need need, const char *expected) const;
    QString path(const char *key) const;

    QJsonObject m_object;
    QString m_where; // "user." for a nested object, so a refusal names the member in full
};
