#pragma once

#include <QImage>
#include <QString>

// A teacher's own background picture: checked, fitted to the design canvas, squeezed under the
// size limit and written in place of the previous one. No widgets: tests call it directly.
namespace BackgroundPicture
{

inline constexpr qint64 MaxSourceBytes = 104857600; // 100 MiB
inline constexpr qint64 MaxTargetBytes = 5242880;   // 5 MiB
inline constexpr int MaxWidth = 3840;
inline constexpr int MaxHeight = 2040;
inline constexpr int ScaledQuality = 100;
// Tried in order while the picture is still over MaxTargetBytes.
inline constexpr int SqueezeQualities[] = {75, 50, 25, 0};

enum class Outcome {
    Copied,      // small enough: the file's own bytes
    Encoded,     // re-encoded as JPEG (scaled down and/or squeezed)
    TooLarge,    // over MaxSourceBytes: nothing written
    Undecodable, // not a picture: nothing written
    WriteFailed, // the target could not be written: the old one is kept
};

struct Result {
    Outcome outcome = Outcome::Undecodable;
    // The last JPEG quality used; -1 when the file was copied as it is.
    int quality = -1;
    qint64 bytes = 0;
    // The picture as written to the target (null unless written).
    QImage image;
    bool written() const { return outcome == Outcome::Copied || outcome == Outcome::Encoded; }
};

// Reads source and replaces target with it (a temporary file renamed into place).
Result install(const QString &source, const QString &target);

} // namespace BackgroundPicture
