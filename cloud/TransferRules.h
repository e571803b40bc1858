#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Rules of the transfer engines that need no socket, stated as pure functions.
namespace TransferRules {

constexpr qint64 kPartSize = 2048000;
constexpr int kUniqueNameTries = 199;

// Where a resumed download continues: never past what the ".tmp" really holds, so a stale
// processed size (or a missing file) cannot leave a hole of zeros.
qint64 resumePosition(qint64 storedProcessed, qint64 tmpSize, bool rangeSent);

// What the first bytes of a download reply mean for the ".tmp" written from position.
enum class ReplyAction {
    Append,   // 206 whose Content-Range starts at position
    Restart,  // 200: the whole body comes, the file starts again at 0
    Complete, // 416 on a ".tmp" that already holds the announced size
    Fail,     // anything else (3xx, 4xx, 5xx, a 206 for another range)
};
ReplyAction classifyReply(int httpStatus, const QByteArray &contentRange, qint64 position, qint64 announcedSize,
                          qint64 tmpSize);

// "name(n).ext" for n = 1..199 until the candidate is not taken; after 199 the last candidate.
QString uniqueFileName(const QString &name, const QStringList &taken);

// The name a finished download gets when its target is taken: "<epoch ms>_name".
QString takenTargetName(const QString &name, qint64 epochMs);

// Rate in bytes x 1024 per millisecond; an interval under 1 ms counts as 1 ms.
qint64 speed(qint64 bytes, qint64 elapsedMs);

// Parts of a chunked upload: part n (from 1) starts at (n - 1) x kPartSize.
qint64 partNumber(qint64 processed);
qint64 partCount(qint64 fileSize); // an empty file still has one (empty) part
// Bytes the part starting at processed adds; the last part counts what is left.
qint64 partLength(qint64 fileSize, qint64 processed);

// A file name for a multipart header: CR, LF and '"' would end or split the header, so they go.
QString headerFileName(const QString &name);

// Index of the first task whose state is wait or fail (the start-next rule), or -1.
int firstStartable(const QList<int> &states);

} // namespace TransferRules
