/*
 * Looks up fixed program entries by index and derives registry paths and process names from them.
 * The lookups go through row(), so an index outside the table ends in an empty string instead of a
 * read past the array.
 */
#include "messaging/SiblingAppTable.h"

#include "platform/Registry.h"

namespace SiblingAppTable {

namespace {
// Order matters: the k...Row constants in the header are positions in this list.
constexpr Row kRows[kRowCount] = {
    {"HmInkpad", "HmInkpad.exe"},         {"HmVisualizer", "HmVisualizer.exe"},
    {"HMLessonCast", "HMLessonCast.exe"}, {"HmMirrorHub", "HmMirrorHub.exe"},
    {"HmSmartDesk", "HmSmartDesk.exe"},   {"HmFarLink", "HmFarLink.exe"},
    {"HmFleetPanel", "HmFleetPanel.exe"}, {"Lumora2", "Lumora.exe"},
};
} // namespace

const Row *row(int index)
{
    return index >= 0 && index < kRowCount ? &kRows[index] : nullptr;
}

QString appPathsKey(int index)
{
    const Row *r = row(index);
    return r ? QString::fromLatin1(r->appPathsKey) : QString();
}

QString executable(int index)
{
    const Row *r = row(index);
    return r ? QString::fromLatin1(r->executable) : QString();
}

QString appPathsPath(int index)
{
    const Row *r = row(index);
    if (!r)
        return QString();
    // The key name need not match the executable: row 7 looks under "Lumora2" but runs
    // "Lumora.exe".
    return Registry::value(QString::fromLatin1(Registry::kAppPathsKey) + QLatin1Char('\\') +
                               QString::fromLatin1(r->appPathsKey),
                           QStringLiteral("Name"))
        .toString();
}

QString processName(int index)
{
    QString name = executable(index);
    // "HmInkpad.exe" gives "HmInkpad"; an empty name stays empty.
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

} // namespace SiblingAppTable
