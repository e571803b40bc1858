/*
 * Reads the link settings and puts a default in place of a missing or unusable number. Values are
 * read anew on every call, so a change takes effect at the next use unless the caller keeps the
 * old value.
 */
#include "messaging/LinkSettings.h"

#include "core/PublicUtils.h"


namespace LinkSettings {

namespace {
// "0", "70000" and "abc" all give the fallback; only 1 to 65535 is taken.
quint16 portValue(const QString &key, quint16 fallback)
{
    bool ok = false;
    const uint v = value(QStringLiteral("Transfer"), key).toUInt(&ok);
    return ok && v > 0 && v <= 65535 ? quint16(v) : fallback;
}

// Zero and negative numbers give the fallback, so intervals and limits are at least 1.
int positiveValue(const QString &key, int fallback)
{
    bool ok = false;
    const int v = value(QStringLiteral("Transfer"), key).toInt(&ok);
    return ok && v > 0 ? v : fallback;
}
} // namespace

QString value(const QString &group, const QString &key)
{
    QString v;
    PublicUtils::readIniValue(group, key, v);
    return v;
}

quint16 udpPort()
{
    return portValue(QStringLiteral("udpPort"), kDefaultUdpPort);
}

quint16 tcpPort()
{
    return portValue(QStringLiteral("tcpPort"), kDefaultTcpPort);
}

QString broadcastAddress()
{
    const QString v = value(QStringLiteral("Transfer"), QStringLiteral("broadcastAddress")).trimmed();
    // A value of blanks only is trimmed to nothing and counts as not set.
    return v.isEmpty() ? QString::fromLatin1(kDefaultBroadcast) : v;
}

int repeatIntervalMs()
{
    return positiveValue(QStringLiteral("udpRepeatMs"), kDefaultRepeatMs);
}

int receiverTimeoutMs()
{
    return positiveValue(QStringLiteral("receiverTimeoutMs"), kDefaultReceiverTimeoutMs);
}

int maxWaiting()
{
    return positiveValue(QStringLiteral("maxWaiting"), kDefaultMaxWaiting);
}

QString allowedPeer()
{
    const QString v = value(QStringLiteral("Transfer"), QStringLiteral("allowedPeer")).trimmed();
    if (!v.isEmpty())
        return v;
    return value(QStringLiteral("BindAndroid"), QStringLiteral("androidip")).trimmed();
}

} // namespace LinkSettings
