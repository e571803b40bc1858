/*
 * Looks up the colour or pixel size for a stored index, putting a default index in place of one
 * outside the table.
 */
#include "tiles/WelcomeFontTables.h"

namespace WelcomeFontTables
{

const char *const WelcomeFontColorTable[kColorCount] = {
    "#FFFFFF", "#F2F2F2", "#D7D7D7", "#AAAAAA", "#EC808D", "#FACE91", "#FFFF81", "#CBF881", "#DA001B", "#F59B23",
    "#FFFF01", "#95F204", "#81FFFE", "#85D1FA", "#8080FD", "#C280FE", "#01FFFF", "#01A7F3", "#0200FA", "#8401FF",
};

const int WelcomeFontSizeTable[kSizeCount] = {60, 66, 72};

QString colorAt(int index)
{
    // An index of -1 becomes kDefaultColorIndex before the array is read.
    if (index < 0 || index >= kColorCount)
        index = kDefaultColorIndex;
    return QString::fromLatin1(WelcomeFontColorTable[index]);
}

int sizeAt(int index)
{
    if (index < 0 || index >= kSizeCount)
        index = kDefaultSizeIndex;
    // Index 1 gives 66.
    return WelcomeFontSizeTable[index];
}

} // namespace WelcomeFontTables
