#include "core/AndroidClipboardRecord.h"

#include <QDataStream>

QByteArray AndroidClipboardRecord::toBytes() const
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_5_15);
    s << path << name << kind << icon;
    return out;
}

std::optional<AndroidClipboardRecord> AndroidClipboardRecord::fromBytes(const QByteArray &bytes)
{
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_5_15);
    AndroidClipboardRecord r;
    s >> r.path >> r.name >> r.kind >> r.icon;
    // A cut-off record would otherwise come back as an entry without a path.
    if (s.status() != QDataStream::Ok || r.path.isEmpty())
        return std::nullopt;
    return r;
}
