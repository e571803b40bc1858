#pragma once

#include <QString>

// The style sheet of the desktop's background frame. Values come from the store, the settings
// window and the cloud's archive, so only well-formed ones reach a style sheet.
namespace BackgroundStyle
{
// Type 0: wallpaper "0" to "6"; 1: a colour "#RRGGBB"; 2: a picture file.
bool isValid(int type, const QString &value);
// Empty for an invalid value or an unknown type: the background stays as it is.
QString styleSheet(int type, const QString &value);
} // namespace BackgroundStyle
