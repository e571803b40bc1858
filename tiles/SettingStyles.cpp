/*
 * Fills numbered placeholders in fixed style sheet text with sizes, a colour or an object name.
 */
#include "tiles/SettingStyles.h"

namespace SettingStyles
{

QString label(int fontPx, const char *colour)
{
    return QStringLiteral("font-size:%1px;color:%2;background:#00000000;border:none;border-radius:0px;")
        .arg(fontPx)
        .arg(QLatin1String(colour));
}

QString redButton(const QString &objectName, int fontPx, int radiusPx)
{
    // One arg() call replaces all four uses of %1, so the three calls fill name, font size and
    // radius in that order.
    return QStringLiteral("#%1{font-size:%2px;font-weight:400;color:#FFFFFF;background:#DE6F6F;"
                          "border:none;border-radius:%3px;}"
                          "#%1:pressed,#%1:hover{background:#BA5757;}"
                          "#%1:disabled{background:rgba(204, 204, 204, 0.97);}")
        .arg(objectName)
        .arg(fontPx)
        .arg(radiusPx);
}

} // namespace SettingStyles
