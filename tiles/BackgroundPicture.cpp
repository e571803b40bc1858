/*
 * Installs a picture as the background, keeping the file's own bytes where it can and re-encoding
 * as JPEG only when the size requires it. The source is read whole and decoded, scaled if it
 * exceeds the canvas, then squeezed while its bytes are over the limit. The target is replaced
 * last, so an earlier failure leaves it untouched.
 */
#include "tiles/BackgroundPicture.h"

#include "core/PictureDecoder.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace BackgroundPicture
{
namespace
{

QByteArray jpeg(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", quality))
        return {};
    return bytes;
}

bool writeReplacing(const QString &target, const QByteArray &bytes)
{
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

Result install(const QString &source, const QString &target)
{
    Result r;
    const QFileInfo info(source);
    if (info.size() > MaxSourceBytes) {
        r.outcome = Outcome::TooLarge;
        return r;
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        r.outcome = Outcome::Undecodable;
        return r;
    }
    QByteArray bytes = in.readAll();
    in.close();

    QImage image = PictureDecoder::decode(bytes, PictureDecoder::Use::Background);
    if (image.isNull()) {
        r.outcome = Outcome::Undecodable;
        return r;
    }

    if (image.width() > MaxWidth || image.height() > MaxHeight) {
        // The aspect ratio is kept: 7680 by 4320 becomes 3626 by 2040.
        image = image.scaled(MaxWidth, MaxHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        bytes = jpeg(image, ScaledQuality);
        r.quality = ScaledQuality;
    }
    // Each round encodes from image, not from the previous JPEG, so losses do not add up. After
    // quality 0 the bytes are written whatever their size. A failed encoding is empty, ends the
    // loop and becomes WriteFailed.
    for (int quality : SqueezeQualities) {
        if (bytes.size() <= MaxTargetBytes)
            break;
        bytes = jpeg(image, quality);
        r.quality = quality;
    }
    if (bytes.isEmpty() || !writeReplacing(target, bytes)) {
        r.outcome = Outcome::WriteFailed;
        r.quality = -1;
        return r;
    }
    r.outcome = r.quality < 0 ? Outcome::Copied : Outcome::Encoded;
    r.bytes = bytes.size();
    // Decoded again from the written bytes, so the caller sees the JPEG losses too.
    r.image = r.quality < 0 ? image : QImage::fromData(bytes, "JPEG");
    return r;
}

} // namespace BackgroundPicture
