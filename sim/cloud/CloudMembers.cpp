/*
 * Reads typed values out of a request's JSON object and ends the call with a refusal when a value
 * has the wrong type. Each reader fetches its value through member(), which deals with absence,
 * and then checks the type itself. Nested readers carry the path walked so far, so a refusal deep
 * inside can name the full member.
 */
#include "sim/cloud/CloudMembers.h"

#include <cmath>

namespace
{

// Integral numbers JSON carries exactly (a double's 53 bits).
constexpr double kExactLimit = 9007199254740992.0;

// 3 and 3.0 pass, 1.5 does not. The limit is 2^53, beyond which neighbouring integers share one
// double; it also keeps the later casts to qint64 in range.
bool isIntegral(const QJsonValue &v)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    return std::isfinite(d) && std::floor(d) == d && std::fabs(d) <= kExactLimit;
}

// The value must have passed the callers' check for a string or integral number. The number 0 and
// the string "0" give the same id.
QString idText(const QJsonValue &v)
{
    return v.isString() ? v.toString() : QString::number(qint64(v.toDouble()));
}

} // namespace

CloudMembers::CloudMembers(QJsonObject object, QString where) : m_object(std::move(object)), m_where(std::move(where))
{
}

bool CloudMembers::has(const char *key) const
{
    return m_object.contains(QLatin1String(key));
}

// With the prefix "user." the key "name" becomes "user.name".
QString CloudMembers::path(const char *key) const
{
    return m_where + QLatin1String(key);
}

void CloudMembers::refuse(const char *key, const char *expected) const
{
    throw CloudRefusal{CloudReply::fail(
        kRefusedCode, QStringLiteral("参数格式错误：%1 应为%2").arg(path(key), QString::fromUtf8(expected)))};
}

// Only a missing key counts as absent. An explicit JSON null is a value, so the readers refuse it
// even for an optional member.
QJsonValue CloudMembers::member(const char *key, Need need, const char *expected) const
{
    const QJsonValue v = m_object.value(QLatin1String(key));
    if (v.isUndefined() && need == Need::Required)
        refuse(key, expected);
    return v;
}

QString CloudMembers::text(const char *key, Need need) const
{
    const QJsonValue v = member(key, need, "字符串");
    if (v.isUndefined())
        return QString();
    if (!v.isString())
        refuse(key, "字符串");
    return v.toString();
}

QString CloudMembers::id(const char *key, Need need) const
{
    const QJsonValue v = member(key, need, "编号");
    if (v.isUndefined())
        return QString();
    if (!v.isString() && !isIntegral(v))
        refuse(key, "编号");
    return idText(v);
}

qint64 CloudMembers::integer(const char *key, Need need) const
{
    const QJsonValue v = member(key, need, "整数");
    if (v.isUndefined())
        return 0;
    if (!isIntegral(v))
        refuse(key, "整数");
    return qint64(v.toDouble());
}

bool CloudMembers::boolean(const char *key, Need need) const
{
    const QJsonValue v = member(key, need, "布尔值");
    if (v.isUndefined())
        return false;
    if (!v.isBool())
        refuse(key, "布尔值");
    return v.toBool();
}

QJsonArray CloudMembers::array(const char *key, Need need) const
{
    const QJsonValue v = member(key, need, "数组");
    if (v.isUndefined())
        return QJsonArray();
    if (!v.isArray())
        refuse(key, "数组");
    return v.toArray();
}

QStringList CloudMembers::ids(const char *key, Need need) const
{
    QStringList out;
    for (const QJsonValue &v : array(key, need)) {
        // A bad element is reported under the array's name, without its index.
        if (!v.isString() && !isIntegral(v))
            refuse(key, "编号数组");
        out << idText(v);
    }
    return out;
}

CloudMembers CloudMembers::object(const char *key, Need need) const
{
    const QJsonValue v = member(key, need, "对象");
    // A missing object yields an empty reader that keeps the path, so a required member read from
    // it is still refused by its full name.
    if (v.isUndefined())
        return CloudMembers(QJsonObject(), path(key) + QLatin1Char('.'));
    if (!v.isObject())
        refuse(key, "对象");
    return CloudMembers(v.toObject(), path(key) + QLatin1Char('.'));
}

QList<CloudMembers> CloudMembers::objects(const char *key, Need need) const
{
    QList<CloudMembers> out;
    const QJsonArray list = array(key, need);
    for (int i = 0; i < list.size(); ++i) {
        if (!list.at(i).isObject())
            refuse(key, "对象数组");
        // Element 2 of "files" gets the prefix "files[2].".
        out << CloudMembers(list.at(i).toObject(), path(key) + QStringLiteral("[%1].").arg(i));
    }
    return out;
}
