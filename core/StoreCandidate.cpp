/*
 * Decides whether a file can serve as the program's store, from the cheapest test to the dearest:
 * file kind, size, header bytes, then SQLite's own check and the schema. prepare() picks the only
 * entry of a folder, runs check() on it and copies it only when the verdict is Usable. The
 * expected tables and columns are read out of DataBase's create statements, so a change there also
 * changes what is accepted here.
 */
#include "core/StoreCandidate.h"

#include "core/DataBase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace StoreCandidate
{
namespace
{

// Fifteen characters plus the terminating zero, which sizeof counts, make the 16 bytes read from
// the file.
constexpr char kSqliteHeader[] = "SQLite format 3";

bool looksLikeSqlite(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray(kSqliteHeader, sizeof kSqliteHeader);
}

QStringList column(QSqlQuery &q, int index)
{
    QStringList out;
    while (q.next())
        out << q.value(index).toString();
    return out;
}

Verdict inspect(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA integrity_check")))
        return Verdict::Damaged;
    // A sound database answers with the single row "ok"; otherwise the rows describe the problems.
    if (column(q, 0) != QStringList{QStringLiteral("ok")})
        return Verdict::Damaged;
    // Triggers or views would act on the program's own writes later.
    if (!q.exec(QStringLiteral("select count(*) from sqlite_master where type not in ('table','index')")) || !q.next()
        || q.value(0).toInt() != 0)
        return Verdict::WrongTables;
    // The user file's tables; the last statement belongs to the task file.
    QStringList statements = DataBase::createStatements();
    statements.removeLast();
    for (const QString &statement : qAsConst(statements)) {
        if (!q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(tableOf(statement))))
            return Verdict::WrongTables;
        const QStringList have = column(q, 1);
        const QSet<QString> present(have.begin(), have.end());
        for (const QString &c : columnsOf(statement))
            if (!present.contains(c))
                return Verdict::WrongTables;
    }
    return Verdict::Usable;
}

} // namespace

QString tableOf(const QString &createStatement)
{
    const int open = createStatement.indexOf(QLatin1Char('('));
    // "create table user(id integer, name text)" is cut to "create table user", whose last word is
    // "user".
    return createStatement.left(open).section(QLatin1Char(' '), -1).trimmed();
}

QStringList columnsOf(const QString &createStatement)
{
    const int open = createStatement.indexOf(QLatin1Char('('));
    const int close = createStatement.lastIndexOf(QLatin1Char(')'));
    QStringList out;
    if (open < 0 || close < open)
        return out;
    // "id integer, name text" gives "id" and "name". Every comma splits, so a type such as
    // decimal(10,2) must not appear in the statements.
    for (const QString &part : createStatement.mid(open + 1, close - open - 1).split(QLatin1Char(',')))
        out << part.trimmed().section(QLatin1Char(' '), 0, 0);
    return out;
}

QString prepare(const QString &folder, const QString &target, qint64 maxBytes, Verdict *verdict)
{
    Verdict dummy;
    Verdict &v = verdict ? *verdict : dummy;
    v = Verdict::NotAStore;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // Hidden and system entries count too, so a stray extra file makes the folder unacceptable.
    if (entries.size() != 1 || entries.first().fileName() != QFileInfo(target).fileName())
        return {};
    v = check(entries.first().absoluteFilePath(), maxBytes);
    if (v != Verdict::Usable)
        return {};
    const QString prepared = target + QStringLiteral(".restore");
    // QFile::copy() does not overwrite, so a leftover from an earlier run would make it fail.
    QFile::remove(prepared);
    if (!QFile::copy(entries.first().absoluteFilePath(), prepared)) {
        QFile::remove(prepared);
        return {};
    }
    return prepared;
}

Verdict check(const QString &path, qint64 maxBytes)
{
    const QFileInfo fi(path);
    if (!fi.isFile() || fi.isSymLink())
        return Verdict::NotAStore;
    if (fi.size() > maxBytes)
        return Verdict::TooLarge;
    if (!looksLikeSqlite(path))
        return Verdict::NotAStore;
    static std::atomic<int> serial{0};
    // Connection names are shared by the whole process; the counter keeps parallel checks from
    // replacing each other's connection.
    const QString name = QStringLiteral("store-candidate-%1").arg(++serial);
    Verdict verdict = Verdict::NotAStore;
    {
        // The handle lives in this block only: removeDatabase() must run after the last
        // QSqlDatabase and query on the connection are gone.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(fi.absoluteFilePath());
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open())
            verdict = inspect(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return verdict;
}

} // namespace StoreCandidate
