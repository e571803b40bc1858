#pragma once

#include <QString>

#include <array>

// The welcome words' colours and sizes, indexed by the stored fontColor and fontSize. The
// settings window, the welcome-words band and the desktop read the same tables.
namespace WelcomeFontTables
{

inline constexpr std::array<const char *, 20> Colors = {
    "#FFFFFF", "#F2F2F2", "#D7D7D7", "#AAAAAA", "#EC808D", "#FACE91", "#FFFF81", "#CBF881", "#DA001B", "#F59B23",
    "#FFFF01", "#95F204", "#81FFFE", "#85D1FA", "#8080FD", "#C280FE", "#01FFFF", "#01A7F3", "#0200FA", "#8401FF"};

// Pixel sizes on the design canvas: small, medium, large.
inline constexpr std::array<int, 3> Sizes = {60, 66, 72};
inline constexpr std::array<const char *, 3> SizeNames = {"小", "中", "大"};

// A stored index outside a table falls back to its first row.
inline QString colorAt(int index)
{
    return QString::fromLatin1(index >= 0 && index < int(Colors.size()) ? Colors[size_t(index)] : Colors[0]);
}
inline int sizeAt(int index)
{
    return index >= 0 && index < int(Sizes.size()) ? Sizes[size_t(index)] : Sizes[0];
}

} // namespace WelcomeFontTables
