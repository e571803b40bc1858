#pragma once

#include <QString>
#include <QStringList>

// The application font: "SourceHanSansCN-Regular-2.otf" from the program's fonts folder when
// it is there, else the system's Noto Sans CJK (the same design), at 18 pixels without hinting.
namespace AppFont {

inline constexpr int kPixelSize = 18;
inline constexpr const char *kFallbackFamily = "Noto Sans CJK SC";

QString fontPath(const QString &appDir);
// The family to use: the first one the font file registered, else the fallback when the
// system has it, else none (Qt's default font stays).
QString chooseFamily(const QStringList &registered, const QStringList &available);
// Loads the file and sets the application font; returns the family used or an empty text.
QString install(const QString &fontFile);

} // namespace AppFont
