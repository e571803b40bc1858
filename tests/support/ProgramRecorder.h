#pragma once

#include <QString>
#include <QStringList>

// A shell script at scriptPath that appends one line per run to logPath: its arguments, each in
// brackets ("" for a run without arguments). Returns scriptPath, or "" when it cannot be made.
QString writeRecorder(const QString &scriptPath, const QString &logPath);
// The lines of a text file without the last line break; empty when it cannot be read.
QStringList readLines(const QString &path);
