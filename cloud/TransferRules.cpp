/*
 * Holds the decisions and arithmetic of file transfers, computed from the arguments alone without
 * any state. For a download, resumePosition gives the offset to continue from, and classifyReply
 * then checks the server's answer against that same offset. For an upload, partLength builds on
 * partNumber and partCount, so all three must agree on kPartSize.
 */
#include "cloud/TransferRules.h"

#include "cloud/DownloadState.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace TransferRules {

qint64 resumePosition(qint64 storedProcessed, qint64 tmpSize, bool rangeSent)
{
    if (!rangeSent)
        return 0;
    // With 5000 bytes stored but 3000 in the file, the result is 3000; a negative value becomes 0.
    return qMax<qint64>(0, qMin(storedProcessed, tmpSize));
}

ReplyAction classifyReply(int httpStatus, const QByteArray &contentRange, qint64 position, qint64 announcedSize,
                          qint64 tmpSize)
{
    if (httpStatus == 200)
        return ReplyAction::Restart;
    if (httpStatus == 206) {
        static const QRegularExpression re(QStringLiteral("^bytes (\\d+)-(\\d+)/(\\d+|\\*)$"));
        const auto m = re.match(QString::fromLatin1(contentRange.trimmed()));
        if (!m.hasMatch() || m.captured(1).toLongLong() != position)
            return ReplyAction::Fail;
        // The total is compared only when both sides know it: an announced size of 0 or less, or a
        // "*" from the server, skips the check.
        if (announcedSize > 0 && m.captured(3) != QLatin1String("*") && m.captured(3).toLongLong() != announcedSize)
            return ReplyAction::Fail;
        return ReplyAction::Append;
    }
    if (httpStatus == 416 && announcedSize > 0 && tmpSize == announcedSize && position == announcedSize)
        return ReplyAction::Complete;
    return ReplyAction::Fail;
}

QString uniqueFileName(const QString &name, const QStringList &taken)
{
    const QFileInfo fi(name);
    // Only the last extension counts as the suffix: "a.tar.gz" becomes "a.tar(1).gz".
    const QString base = fi.completeBaseName();
    const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    QString candidate = name;
    for (int n = 1; n <= kUniqueNameTries; ++n) {
        if (!taken.contains(candidate))
            return candidate;
        candidate = base + QLatin1Char('(') + QString::number(n) + QLatin1Char(')') + suffix;
    }
    return candidate;
}

QString takenTargetName(const QString &name, qint64 epochMs)
{
    return QString::number(epochMs) + QLatin1Char('_') + name;
}

qint64 speed(qint64 bytes, qint64 elapsedMs)
{
    // 1000 bytes in 500 ms give 2048.
    return bytes * 1024 / qMax<qint64>(1, elapsedMs);
}

qint64 partNumber(qint64 processed)
{
    return processed / kPartSize + 1;
}

qint64 partCount(qint64 fileSize)
{
    // Rounds up: 2048001 bytes make 2 parts.
    return qMax<qint64>(1, (fileSize + kPartSize - 1) / kPartSize);
}

qint64 partLength(qint64 fileSize, qint64 processed)
{
    const qint64 n = partNumber(processed);
    // For 5000000 bytes with 4096000 processed, part 3 of 3 gets 904000.
    if (n >= partCount(fileSize))
        return qMax<qint64>(0, fileSize - (n - 1) * kPartSize);
    return kPartSize;
}

QString headerFileName(const QString &name)
{
    QString out = name;
    out.remove(QLatin1Char('\r'));
    out.remove(QLatin1Char('\n'));
    out.remove(QLatin1Char('"'));
    return out;
}

int firstStartable(const QList<int> &states)
{
    for (int i = 0; i < states.size(); ++i) {
        if (states.at(i) == Wait || states.at(i) == Fail)
            return i;
    }
    return -1;
}

} // namespace TransferRules
