#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

// A picture read at the size it is shown at. A style sheet's image keeps the whole file's
// pixels for as long as the widget lives; tiles drawn at a fraction of their design size
// only need that fraction.
class FittedPicture
{
public:
    // Fitted into box, aspect kept and never enlarged, as a style sheet's "image" shows it.
    // Sizes are in device-independent pixels; dpr is the screen's device pixel ratio.
    static QPixmap within(const QString &path, const QSize &box, qreal dpr = 1.0);
    // Stretched over size, as a style sheet's "border-image" shows it.
    static QPixmap stretched(const QString &path, const QSize &size, qreal dpr = 1.0);
};
