/*
 * Checks MACs before they end a topic name, picks the payload limit by topic prefix and builds
 * client ids.
 */
#include "messaging/MqttTopic.h"

#include <QRegularExpression>

namespace MqttTopic {

bool isStrictMac(const QString &mac)
{
    // Anchored at both ends, so a valid MAC followed by "/x" fails as a whole.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}")));
    return re.match(mac).hasMatch();
}

QString strictMac(const QString &mac)
{
    return isStrictMac(mac) ? mac : QString();
}

int payloadCap(const QString &topic)
{
    if (topic.startsWith(AppInfo) || topic.startsWith(DirInfo))
        return kIconPayloadCap;
    return kSmallPayloadCap;
}

QString clientIdFor(const QString &windowsMac, const QString &suffix)
{
    QString id = windowsMac;
    id.remove(QLatin1Char(':'));
    return id + suffix;
}

} // namespace MqttTopic
