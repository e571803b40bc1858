#pragma once

#include <QString>
#include <QStringList>

// Whether a file may replace the teacher's store: one restored from the cloud's settings archive
// is peer input, and the program reads and writes the store by its tables and columns. Opened
// read-only; nothing of it is changed. Safe to call on any thread.
namespace StoreCandidate
{

enum class Verdict {
    Usable,
    TooLarge,    // over the bound, not even opened
    NotAStore,   // no file, a link, or not SQLite
    Damaged,     // fails SQLite's integrity check
    WrongTables, // a table or column of the store is missing, or triggers or views are there
};

// "Desktop"/"maxRestoreBytes": the largest store a restore accepts.
inline constexpr qint64 kDefaultMaxBytes = 64 * 1024 * 1024;

Verdict check(const QString &path, qint64 maxBytes);

// The table names and column names of a "create table name(col type, ...)" statement.
QString tableOf(const QString &createStatement);
QStringList columnsOf(const QString &createStatement);

} // namespace StoreCandidate
