/*
 * Decodes pictures under limits that depend on their use. Bytes and files end in the same routine,
 * which tests the declared size before decoding and the real size afterwards, both against one
 * side limit and one pixel limit.
 */
#include "core/PictureDecoder.h"

#include <QBuffer>
#include <QImageReader>

namespace PictureDecoder
{
namespace
{

QImage read(QImageReader &reader, Use use)
{
    // A reader that cannot tell the size without decoding gives an invalid one, which allowed()
    // refuses.
    const QSize declared = reader.size();
    if (!allowed(declared, use))
        return {};
    if (use == Use::Thumbnail) {
        // Formats that can decode smaller (JPEG) never hold the full picture.
        const QSize fitted = declared.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio);
        // 4000×3000 is decoded at 256×192; smaller pictures are not enlarged. A strip of 10000×10
        // would fit as 256×0, so each side is raised to at least 1.
        if (fitted.width() < declared.width() && reader.supportsOption(QImageIOHandler::ScaledSize))
            reader.setScaledSize(fitted.expandedTo(QSize(1, 1)));
    }
    const QImage image = reader.read();
    // A handler that decoded more than it declared is not trusted with the result either.
    return image.isNull() || allowed(image.size(), use) ? image : QImage();
}

} // namespace

QSize maxSize(Use use)
{
    switch (use) {
    case Use::Icon:
        return {kIconMaxSide, kIconMaxSide};
    case Use::Thumbnail:
        return {12000, 12000};
    case Use::Picture:
        return kPictureMax;
    case Use::Background:
        return {16384, 16384};
    }
    return {};
}

qint64 maxPixels(Use use)
{
    switch (use) {
    case Use::Thumbnail:
        return qint64(40) * 1000 * 1000;
    case Use::Background:
        return qint64(100) * 1000 * 1000;
    case Use::Icon:
    case Use::Picture:
        break;
    }
    // Icon and Picture have no pixel cap of their own: the full rectangle is allowed. A thumbnail
    // source may be 12000 wide, but then only 3333 high under its 40 million pixels.
    const QSize m = maxSize(use);
    return qint64(m.width()) * m.height();
}

bool allowed(const QSize &declared, Use use)
{
    if (!declared.isValid() || declared.isEmpty())
        return false;
    const QSize m = maxSize(use);
    return declared.width() <= m.width() && declared.height() <= m.height() &&
           qint64(declared.width()) * declared.height() <= maxPixels(use);
}

QImage decode(const QByteArray &bytes, Use use, const char *format)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(false);
    return read(reader, use);
}

QImage decodeFile(const QString &path, Use use)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return read(reader, use);
}

} // namespace PictureDecoder
