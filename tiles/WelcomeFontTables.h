#pragma once

#include <QString>

// Colours and pixel sizes (design canvas) of the welcome words, indexed by the stored fontColor
// and fontSize of the appearance settings.
namespace WelcomeFontTables
{

constexpr int kColorCount = 20;
constexpr int kSizeCount = 3;
constexpr int kDefaultColorIndex = 0;
constexpr int kDefaultSizeIndex = 1;

extern const char *const WelcomeFontColorTable[kColorCount];
extern const int WelcomeFontSizeTable[kSizeCount];

// An index outside a table (a store restored from elsewhere) gives the default entry.
QString colorAt(int index);
int sizeAt(int index);

} // namespace WelcomeFontTables
