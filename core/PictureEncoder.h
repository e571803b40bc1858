#pragma once

#include <QByteArray>

class QPixmap;

// Pictures as stored bytes. A picture shared by many records (one icon per kind of file, an
// app's icon) or saved again unchanged is encoded once: the bytes are kept for its contents,
// which a pixmap's cache key names, in a cache bounded by kCacheBytes.
namespace PictureEncoder
{

inline constexpr int kCacheBytes = 8 * 1024 * 1024;

// The picture in format ("png", "JPEG"); empty for a null picture or one that cannot be written.
QByteArray encode(const QPixmap &picture, const char *format);
// Bytes a picture was decoded from, so saving it again unchanged writes them as they came.
void remember(const QPixmap &picture, const char *format, const QByteArray &bytes);

} // namespace PictureEncoder
