#pragma once

#include <QString>

class QFontMetrics;

// An icon's name on two lines: line 1 takes characters while they fit within limit (a blank
// counts pixelSize / 2), the rest goes to line 2, which is cut with "…" when it is too wide.
// The result is always "line1\nline2".
namespace TwoLineName
{

QString split(const QString &name, const QFontMetrics &metrics, int limit, int pixelSize);

} // namespace TwoLineName
