/*
 * Reads the sign-in settings from the "Cloud" group on each call, trims them and falls back to a
 * default when a value is empty or, for numbers, out of range. Nothing is cached;
 * presenceClientId() is the one function that also writes.
 */
#include "login/LoginSettings.h"

#include "core/AppSettings.h"
#include "core/CloudSettings.h"
#include "core/PortalAddress.h"

#include <QUuid>

namespace LoginSettings
{
namespace
{
QString read(const char *key)
{
    return AppSettings::getConfig(QLatin1String(CloudSettings::kGroup), QLatin1String(key)).trimmed();
}

int readInt(const char *key, int fallback, int min, int max)
{
    bool ok = false;
    const int v = read(key).toInt(&ok);
    // Empty or non-numeric text leaves ok false. For the port, "70000" parses but exceeds 65535,
    // so 1883 is returned.
    return ok && v >= min && v <= max ? v : fallback;
}

QString withoutTrailingSlash(QString text)
{
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QString cloudRoot()
{
    return CloudSettings::serviceRoot(CloudSettings::gatewayBase());
}
} // namespace

QString brokerHost()
{
    const QString host = read(kBrokerHostKey);
    return host.isEmpty() ? QString::fromLatin1(kDefaultBrokerHost) : host;
}

int brokerPort()
{
    return readInt(kBrokerPortKey, kDefaultBrokerPort, 1, 65535);
}

int presenceReconnectMs()
{
    return readInt(kPresenceReconnectKey, kDefaultPresenceReconnectMs, 1, 3600000);
}

QString presenceClientId(const QString &deviceMac)
{
    QString mac = deviceMac;
    // "AA:BB:CC:DD:EE:FF" becomes "AABBCCDDEEFF_sxtLogin".
    mac.remove(QLatin1Char(':'));
    if (!mac.isEmpty())
        return mac + QStringLiteral("_sxtLogin");
    QString id = read(kPresenceClientIdKey);
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral("_sxtLogin");
        // Stored before it is returned, so the next call without a MAC reads this id instead of
        // making another.
        AppSettings::writeIniValue(QLatin1String(CloudSettings::kGroup), QLatin1String(kPresenceClientIdKey), id);
    }
    return id;
}

QString ssoRoot()
{
    // A value of slashes alone is stripped to nothing and so also falls back to the cloud root.
    const QString root = withoutTrailingSlash(read(kSsoRootKey));
    return root.isEmpty() ? cloudRoot() : root;
}

QString ssoAppKey()
{
    const QString key = read(kSsoAppKeyKey);
    return key.isEmpty() ? QString::fromLatin1(kDefaultAppKey) : key;
}

QString appGuid()
{
    const QString guid = read(kAppGuidKey);
    return guid.isEmpty() ? QString::fromLatin1(kDefaultAppGuid) : guid;
}

QString portalAddress()
{
    const QString portal = read(kPortalKey);
    return portal.isEmpty() ? PortalAddress::page(QLatin1String(kPortalPath)) : portal;
}

bool webRemoteDebug()
{
    return read(kWebDebugKey) == QLatin1String("1");
}

} // namespace LoginSettings
