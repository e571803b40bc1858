#pragma once

#include <QString>

// Style sheets the settings window's pages share; sizes are already scaled pixels.
namespace SettingStyles
{

// A plain label: no background, border or corner.
QString label(int fontPx, const char *colour);
// The window's red button, for the widget of this object name.
QString redButton(const QString &objectName, int fontPx, int radiusPx);

} // namespace SettingStyles
