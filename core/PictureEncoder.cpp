/*
 * Turns pixmaps into stored bytes and keeps the results in one cache, shared by all callers under
 * a mutex. Encoding looks there first and files what it had to make; remembered source bytes enter
 * by the same path and so answer later encodes.
 */
#include "core/PictureEncoder.h"

#include <QBuffer>
#include <QCache>
#include <QMutex>
#include <QMutexLocker>
#include <QPixmap>

namespace PictureEncoder
{
namespace
{

struct Cache
{
    QMutex lock;
    QCache<QByteArray, QByteArray> bytes{kCacheBytes};
};

Cache &cache()
{
    static Cache c;
    return c;
}

// A pixmap's cache key changes whenever its pixels do, and is never given to other contents.
QByteArray keyOf(const QPixmap &picture, const char *format)
{
    return QByteArray::number(picture.cacheKey()) + '/' + QByteArray(format).toLower();
}

void keep(const QByteArray &key, const QByteArray &bytes)
{
    if (bytes.size() > kCacheBytes)
        return;
    Cache &c = cache();
    QMutexLocker locker(&c.lock);
    // The cache owns this copy and deletes it on eviction; its cost is its size in bytes.
    c.bytes.insert(key, new QByteArray(bytes), qMax(1, bytes.size()));
}

} // namespace

QByteArray encode(const QPixmap &picture, const char *format)
{
    if (picture.isNull())
        return {};
    const QByteArray key = keyOf(picture, format);
    {
        // The lock covers just the lookup, not the slow encoding. The result is copied before the
        // lock is released, because another thread's insert could evict the entry.
        Cache &c = cache();
        QMutexLocker locker(&c.lock);
        if (const QByteArray *known = c.bytes.object(key))
            return *known;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, format))
        return {};
    keep(key, bytes);
    return bytes;
}

void remember(const QPixmap &picture, const char *format, const QByteArray &bytes)
{
    if (!picture.isNull() && !bytes.isEmpty())
        keep(keyOf(picture, format), bytes);
}

} // namespace PictureEncoder
