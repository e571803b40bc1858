/*
 * Decodes a picture straight to the number of device pixels it will cover, for both the fitted and
 * the stretched form. An empty path, an empty box or an unreadable file gives a null pixmap.
 */
#include "core/ui/FittedPicture.h"

#include <QImageReader>

namespace {

QPixmap read(const QString &path, const QSize &shownBox, bool keepAspect, qreal dpr)
{
    dpr = qMax<qreal>(dpr, 1.0);
    // Device pixels: a box of 100 x 50 at a ratio of 2 asks for 200 x 100.
    const QSize box = shownBox * dpr;
    if (path.isEmpty() || box.isEmpty())
        return {};
    QImageReader reader(path);
    const QSize full = reader.size();
    if (!full.isValid())
        return {};
    QSize target = box;
    // A 400 x 400 picture in a 200 x 100 box becomes 100 x 100. A 1000 x 1 one in 100 x 100 would
    // round to a height of 0, hence the minimum of 1.
    if (keepAspect)
        target = full.width() <= box.width() && full.height() <= box.height()
                     ? full
                     : full.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    if (target != full)
        reader.setScaledSize(target);
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    QPixmap pm = QPixmap::fromImage(image);
    // Makes 200 x 100 pixels at a ratio of 2 take up 100 x 50 in the layout again.
    pm.setDevicePixelRatio(dpr);
    return pm;
}

} // namespace

QPixmap FittedPicture::within(const QString &path, const QSize &box, qreal dpr)
{
    return read(path, box, true, dpr);
}

QPixmap FittedPicture::stretched(const QString &path, const QSize &size, qreal dpr)
{
    return read(path, size, false, dpr);
}
