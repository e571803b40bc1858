#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The one way a picture from a peer (the Android side, the cloud, a restored store) or from a
// file of unknown origin becomes an image: the declared size is read first and a picture larger
// than its use allows is refused before any pixel memory is asked for. A tiny file can declare
// 16000×16000 pixels, which a plain decode would allocate at once.
namespace PictureDecoder
{

enum class Use {
    Icon,       // app icons, listing icons, tile icons: a few hundred pixels
    Thumbnail,  // a picture file shown as its tile's icon, decoded to fit kThumbnailSide
    Picture,    // the stored background picture, fitted to the design canvas
    Background, // a picture the teacher picks as background, before it is fitted
};

inline constexpr int kIconMaxSide = 512;
inline constexpr int kThumbnailSide = 256;
inline constexpr QSize kPictureMax{3840, 2160};

// The largest declared size allowed for use (width and height each), and the most pixels.
QSize maxSize(Use use);
qint64 maxPixels(Use use);
// True when a picture of that declared size may be decoded for use.
bool allowed(const QSize &declared, Use use);

// A null image when the bytes are no picture (of format, when given) or declare more than use
// allows.
QImage decode(const QByteArray &bytes, Use use, const char *format = nullptr);
QImage decodeFile(const QString &path, Use use);

} // namespace PictureDecoder
