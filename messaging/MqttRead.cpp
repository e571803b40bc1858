/*
 * Reads members of a JSON object without failing: a missing member or one of the wrong type gives
 * an empty string or 0, so callers can't tell these from a real empty text or 0.
 */
#include "messaging/MqttRead.h"

#include <cmath>

namespace MqttRead {

QString text(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    return v.isString() ? v.toString() : QString();
}

int integer(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (!v.isDouble())
        return 0;
    const double d = std::trunc(v.toDouble());
    // Written as a negation so that NaN is refused too.
    if (!(d >= double(INT_MIN) && d <= double(INT_MAX)))
        return 0;
    return int(d);
}

qint64 id(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (v.isDouble()) {
        const double d = std::trunc(v.toDouble());
        // 2^63 as a double; anything beyond does not fit a qint64.
        if (!(d > -9.2233720368547758e18 && d < 9.2233720368547758e18))
            return 0;
        return qint64(d);
    }
    if (v.isString()) {
        const QString s = v.toString();
        // The largest qint64 has 19 digits; a string of nineteen nines passes this check but
        // overflows in toLongLong and gives 0.
        if (s.isEmpty() || s.size() > 19)
            return 0;
        for (const QChar c : s)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return 0;
        bool ok = false;
        const qint64 n = s.toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

} // namespace MqttRead
