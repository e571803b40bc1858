#pragma once

#include <QString>

// The board's sibling programs that compass commands may start. The table is closed: nothing in
// a message chooses a path or an argument.
namespace SiblingAppTable {

struct Row
{
    const char *appPathsKey;
    const char *executable;
};

constexpr int kRowCount = 8;
constexpr int kFleetPanelRow = 6; // started with "-autorun"
constexpr int kWhiteboardRow = 0; // not raised after the start
constexpr int kLumoraRow = 7;

// Row 0..7, or nullptr outside the table.
const Row *row(int index);
QString appPathsKey(int index);
QString executable(int index);
// The "Name" value of the row's App Paths key; "" when missing.
QString appPathsPath(int index);
// The executable name without the Windows ".exe", as processes are named here.
QString processName(int index);

} // namespace SiblingAppTable
