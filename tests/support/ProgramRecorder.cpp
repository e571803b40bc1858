/*
 * Writes a shell script that logs the arguments of each run to a file, and reads a text file back
 * as lines.
 */
#include "support/ProgramRecorder.h"

#include <QFile>

QString writeRecorder(const QString &scriptPath, const QString &logPath)
{
    QFile f(scriptPath);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    // Arguments a and "b c" become the line [a][b c].
    f.write("#!/bin/sh\nline=''\nfor a in \"$@\"; do line=\"$line[$a]\"; done\nprintf '%s\\n' \"$line\" >> '");
    f.write(logPath.toUtf8());
    f.write("'\n");
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return scriptPath;
}

QStringList readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // The closing line break leaves an empty last element: "x\n" splits into "x" and "".
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
