/*
 * Builds a record without a QObject parent, so its creator must manage its lifetime.
 */
#include "core/AndroidAppInfo.h"

AndroidAppInfo::AndroidAppInfo(const QString &appName, const QString &packageName, const QPixmap &icon)
    : QObject(nullptr), appName(appName), packageName(packageName), icon(icon)
{
}
