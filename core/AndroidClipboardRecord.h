#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One entry of the Android side's storage on the clipboard, under "application/lumoradata":
// a QDataStream (Qt 5.15 format) of path, name, kind and the icon as PNG bytes.
struct AndroidClipboardRecord
{
    static constexpr const char *kMimeType = "application/lumoradata";

    QString path;
    QString name;
    QString kind; // "dir" for a folder, else the file's type text
    QByteArray icon;

    QByteArray toBytes() const;
    // None when the bytes do not hold a whole record with a path.
    static std::optional<AndroidClipboardRecord> fromBytes(const QByteArray &bytes);
};
