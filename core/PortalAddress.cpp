/*
 * Joins root, path and encoded token as plain text and hands the result to the browser. A
 * configured root wins over the one derived from the gateway.
 */
#include "core/PortalAddress.h"

#include "core/AppSettings.h"
#include "core/CloudSettings.h"
#include "core/TokenMaskScope.h"

#include <QDesktopServices>
#include <QUrl>

QString PortalAddress::webRoot()
{
    QString root =
        AppSettings::getConfig(QLatin1String(CloudSettings::kGroup), QLatin1String(kWebRootKey)).trimmed();
    if (root.isEmpty())
        root = CloudSettings::serviceRoot(CloudSettings::gatewayBase());
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

QString PortalAddress::page(const QString &path)
{
    return webRoot() + path;
}

QString PortalAddress::withToken(const QString &address, const QString &token)
{
    return address + QStringLiteral("?key=") + QString::fromLatin1(QUrl::toPercentEncoding(token));
}

void PortalAddress::openWithToken(const QString &address, const QString &token)
{
    // The mask has to be a named object: it then lasts until the function returns, which covers
    // the openUrl call.
    const TokenMaskScope mask(token);
    QDesktopServices::openUrl(QUrl(withToken(address, token)));
}
