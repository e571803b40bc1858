#pragma once

#include <QColor>
#include <QImage>

// What a screenshot of the desktop shows, reduced to its mean colour, and how far two colours are.
inline QColor averageColour(const QImage &image)
{
    const QImage small =
        image.convertToFormat(QImage::Format_RGB32).scaled(32, 18, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    qint64 r = 0, g = 0, b = 0;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x) {
            const QColor c = small.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
        }
    const int n = small.width() * small.height();
    return QColor(int(r / n), int(g / n), int(b / n));
}

inline int colourDistance(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}
