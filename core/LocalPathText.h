#pragma once

#include <QString>

class QMimeData;

// Tells a file of this PC from an entry of the Android side in pasted or dropped text. On this
// platform a local file is a "file://" URL ("file:///home/a%20b" is "/home/a b") naming something
// that exists here; Android paths have no drive letter either, so existence decides.
namespace LocalPathText
{
// The local file or folder the text names, cleaned; "" when it names none on this machine.
QString localPath(const QString &uriText);
// The Android path a "file:///…" text carries when it names no local file ("/storage/…"); "".
QString androidPath(const QString &uriText);
// Every local file or folder the data names, from its URL list or from its text.
QStringList localPaths(const QMimeData *data);
} // namespace LocalPathText
