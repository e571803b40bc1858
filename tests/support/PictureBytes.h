#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QtEndian>

// Pictures as a peer would send them: a real PNG of a size, or a tiny one that only declares a
// size (its header says width × height, its data is one empty row), as a hostile peer would.
namespace PictureBytes
{

inline QByteArray encoded(const QSize &size, const char *format, const QColor &colour = QColor(40, 120, 200))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

inline QByteArray png(const QSize &size)
{
    return encoded(size, "PNG");
}

inline quint32 crc32(const QByteArray &bytes)
{
    quint32 c = 0xffffffffu;
    for (const char ch : bytes) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
}

inline QByteArray bigEndian(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

inline QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32(type + data));
}

// 8-bit RGBA of the declared size; a decoder that trusts the header asks for width × height × 4.
inline QByteArray pngDeclaring(const QSize &size)
{
    const QByteArray header =
        bigEndian(quint32(size.width())) + bigEndian(quint32(size.height())) + QByteArray("\x08\x06\x00\x00\x00", 5);
    const QByteArray zlib = qCompress(QByteArray(1, '\0')).mid(4); // qCompress puts the length first
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", zlib) +
           pngChunk("IEND", QByteArray());
}

} // namespace PictureBytes
