/*
 * Reads the cloud addresses, CA file and timeout from AppSettings afresh on each call, trims them,
 * and puts the header's defaults in place of an empty address or an unusable timeout.
 */
#include "core/CloudSettings.h"

#include "core/AppSettings.h"

QString CloudSettings::read(const char *key)
{
    return AppSettings::getConfig(QLatin1String(kGroup), QLatin1String(key)).trimmed();
}

QString CloudSettings::gatewayBase()
{
    QString base = read(kGatewayKey);
    if (base.isEmpty())
        base = QString::fromLatin1(kDefaultGateway);
    // A loop, because several slashes may end the value: "host/gateway//" becomes "host/gateway".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString CloudSettings::caFile()
{
    return read(kCaFileKey);
}

int CloudSettings::transferTimeoutMs()
{
    // "5000" gives 5000; an empty text, "abc" or "-1" gives 30000.
    bool ok = false;
    const int ms = read(kTimeoutKey).toInt(&ok);
    return ok && ms > 0 ? ms : kDefaultTimeoutMs;
}

QString CloudSettings::ipPageUrl()
{
    const QString url = read(kIpPageKey);
    return url.isEmpty() ? QString::fromLatin1(kDefaultIpPage) : url;
}

QString CloudSettings::serviceRoot(const QString &gatewayBase)
{
    QString root = gatewayBase;
    root.remove(QStringLiteral("/gateway"), Qt::CaseSensitive);
    return root;
}
