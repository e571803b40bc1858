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

// The one file of an unpacked settings archive in folder, named as target's file and passing
// check(), copied beside target as "<target>.restore", ready to be renamed over it. Empty when
// folder holds anything else or the copy failed; verdict (when given) says why.
QString prepare(const QString &folder, const QString &target, qint64 maxBytes, Verdict *verdict = nullptr);

// The table names and column names of a "create table name(col type, ...)" statement.
QString tableOf(const QString &createStatement);
QStringList columnsOf(const QString &createStatement);

} // namespace StoreCandidate
