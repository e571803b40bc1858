#pragma once

#include <QList>
#include <QString>

// Runtime files the program expects in its own folder. The installation keeps them two folder
// levels above the program; a first start copies each one that is missing.
namespace InstallRepair {

struct Row
{
    const char *lookedFor;  // application folder + this, a file or a folder
    const char *makeFolder; // folder made in the application folder before copying, or nullptr
    const char *source;     // application folder + this; a ":/" resource path as it is
    const char *target;     // application folder + this; a folder target receives the copy inside it
};

// The fonts folder, repaired on its own before the font is loaded.
const Row &fontsRow();
// The other rows, in the order they are repaired.
const QList<Row> &runtimeRows();

// Repairs one row when its file or folder is missing; false when nothing was needed or the
// copy failed (the caller ignores it, a later user of the file fails in its own way).
bool repairRow(const QString &appDir, const Row &row);
void repairRuntimeFiles(const QString &appDir);

} // namespace InstallRepair
