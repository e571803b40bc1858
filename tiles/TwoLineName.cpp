/*
 * Breaks a name into two lines by measured pixel width, character by character and without regard
 * to word boundaries.
 */
#include "tiles/TwoLineName.h"

#include <QFontMetrics>

namespace TwoLineName
{

QString split(const QString &name, const QFontMetrics &metrics, int limit, int pixelSize)
{
    QString line1;
    QString line2;
    int width = 0;
    bool filling = true;
    for (const QChar c : name) {
        if (filling) {
            const int w = c == QLatin1Char(' ') ? pixelSize / 2 : metrics.horizontalAdvance(c);
            if (width + w <= limit) {
                line1 += c;
                width += w;
                continue;
            }
            filling = false;
        }
        line2 += c;
    }
    if (metrics.horizontalAdvance(line2) > limit) {
        const QString ellipsis = QString(QChar(0x2026));
        line2 = metrics.elidedText(line2, Qt::ElideRight, limit - metrics.horizontalAdvance(ellipsis));
    }
    return line1 + QLatin1Char('\n') + line2;
}

} // namespace TwoLineName
