#pragma once

#include <QImage>
#include <QProcess>
#include <QString>

// What an independent decoder (zbarimg) reads from a saved picture of a QR code; "" when it finds
// none, a text in angle brackets when it did not run.
inline QString decodeQrFile(const QString &path)
{
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    if (!zbar.waitForFinished(20000))
        return QStringLiteral("<zbarimg hung>");
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// The same for a picture, saved first at path.
inline QString decodeQrImage(const QImage &image, const QString &path)
{
    return image.save(path) ? decodeQrFile(path) : QStringLiteral("<not saved>");
}
