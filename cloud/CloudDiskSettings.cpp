/*
 * Reads two cloud-disk options through AppSettings on each call, trimmed, so blank text counts as
 * unset: the gateway's host, or debugging off.
 */
#include "cloud/CloudDiskSettings.h"

#include "core/AppSettings.h"
#include "core/CloudSettings.h"

#include <QUrl>

namespace CloudDiskSettings
{

QString connectivityHost()
{
    const QString host =
        AppSettings::getConfig(QLatin1String(CloudSettings::kGroup), QLatin1String(kConnectivityHostKey)).trimmed();
    return host.isEmpty() ? QUrl(CloudSettings::gatewayBase()).host() : host;
}

bool webRemoteDebug()
{
    return AppSettings::getConfig(QLatin1String(CloudSettings::kGroup), QLatin1String(kWebDebugKey)).trimmed() ==
           QLatin1String("1");
}

} // namespace CloudDiskSettings
