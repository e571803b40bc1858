#pragma once

#include <QByteArray>
#include <QString>

// The "fileList" of a folder listing as JSON text, written straight from the directory: a folder
// of ten thousand entries is answered in a few milliseconds, where building JSON objects entry by
// entry took a large part of the reply time.
namespace BoardListing {

// Folders first, then files, each by name; hidden and special entries left out. Every entry has
// "name", "type" ("dir" or "file"), "size", "time" (ms since the epoch), "path" (androidDir +
// name, "/" after a folder) and "icon" (""). "[]" when localDir cannot be read.
QByteArray fileListJson(const QString &localDir, const QString &androidDir);
// A JSON string literal of text.
QByteArray jsonString(const QString &text);

} // namespace BoardListing
