// Saves and reloads a desktop of 2,000 entries and 50 pages through the store, and compares the save
// with the same rows written by the sqlite3 command-line tool in one transaction. Every entry has
// an icon of its own; the store encodes each picture once, so the first save pays for all of
// them (shown on its own line) and the later ones, the median of kRuns, write the kept bytes.
#include "core/DataBase.h"
#include "core/DesktopItemInfo.h"
#include "core/PublicUtils.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace
{

constexpr int kItems = 2000;
constexpr int kPages = 50;
constexpr int kRuns = 5;
constexpr int kIconSize = 96;
const QString kUid = QStringLiteral("bench-uid-0001");

// Both gradient hues derive from n: 100 gives 700 % 360 = 340 and 1300 % 360 = 220. QPixmap needs
// a running QGuiApplication.
QPixmap icon(int n)
{
    QImage image(kIconSize, kIconSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    QLinearGradient g(0, 0, kIconSize, kIconSize);
    g.setColorAt(0, QColor::fromHsv(n * 7 % 360, 200, 230));
    g.setColorAt(1, QColor::fromHsv(n * 13 % 360, 120, 120));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(6, 6, kIconSize - 12, kIconSize - 12, 18, 18);
    // The painter must let go of the image before it is converted.
    p.end();
    return QPixmap::fromImage(image);
}

// The items belong to the QObject given to makeDesktop, not to this struct, so copying it is cheap
// and shares them. pageIds and pageNames run in parallel.
struct Desktop {
    QList<DesktopItemInfo *> items;
    QList<qint64> pageIds;
    QStringList pageNames;
};

// Entries fill a grid of 16 columns and 7 rows that wraps around. Item 100 gets x = 240 * 4 = 960,
// y = 255 * 6 = 1530, type 12 and page 0.
Desktop makeDesktop(QObject *owner, bool withIcons)
{
    Desktop d;
    for (int i = 0; i < kItems; ++i) {
        auto *item = new DesktopItemInfo(owner);
        item->setId(1700000000000LL + i);
        item->setName(QStringLiteral("课件 %1.pptx").arg(i));
        item->setPath(QStringLiteral("/home/teacher/Desktop/课件 %1.pptx").arg(i));
        item->setUrl(QStringLiteral("https://127.0.0.1/resDir/%1").arg(i));
        item->setFileId(QStringLiteral("file-%1").arg(i));
        item->setType(i % 22);
        item->setX(240 * (i % 16));
        item->setY(255 * (i / 16 % 7));
        item->setWidth(240);
        item->setHeight(255);
        item->setPage(i % kPages);
        if (withIcons)
            item->setIcon(icon(i));
        d.items << item;
    }
    for (int p = 0; p < kPages; ++p) {
        // Page ids start 100000 above the first entry id, clear of the 2000 entry ids.
        d.pageIds << 1700000100000LL + p;
        d.pageNames << QStringLiteral("第%1页").arg(p + 1);
    }
    return d;
}

// Needs at least one value. With kRuns odd this is the true middle, the third of five.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// Doubling each single quote is how SQL escapes it inside a literal, so it's becomes 'it''s'.
QString sqlText(const QString &s)
{
    QString out = s;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// The same rows as the store writes, as one script for the command-line tool.
QString cliScript(const Desktop &d)
{
    QString script;
    QTextStream out(&script);
    // The tables are created ahead of BEGIN, so the transaction holds the rows alone.
    for (const QString &statement : DataBase::createStatements().mid(0, 4))
        out << statement << ";\n";
    out << "BEGIN;\n";
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const DesktopItemInfo *item : d.items) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // A null pixmap writes nothing, which leaves png empty and the literal below as X''.
        // Encoding happens here, while the script is built, so it never enters the tool's time.
        item->getIcon().save(&buffer, "png");
        out << "insert into desktop(id,uid,hashcode,x,y,width,height,page,type,name,path,icon,updatetime,url,fileid) "
               "values("
            << item->getId() << ',' << sqlText(kUid) << ",12345," << item->getX() << ',' << item->getY() << ','
            << item->getWidth() << ',' << item->getHeight() << ',' << item->getPage() << ',' << item->getType() << ','
            << sqlText(item->getName()) << ',' << sqlText(item->getPath()) << ",X'" << png.toHex() << "'," << now << ','
            << sqlText(item->getUrl()) << ',' << sqlText(item->getFileId()) << ");\n";
    }
    for (int p = 0; p < d.pageIds.size(); ++p)
        out << "insert into pageInfo(id,pageName) values(" << d.pageIds.at(p) << ',' << sqlText(d.pageNames.at(p))
            << ");\n";
    out << "COMMIT;\n";
    return script;
}

// Returns milliseconds, or -1 on failure, which the caller tests as negative. The old file is
// removed first because the script creates its tables anew. The time includes starting the tool
// and parsing the script.
double runCli(const QString &sqlite3, const QString &dbPath, const QString &scriptPath)
{
    QFile::remove(dbPath);
    QProcess p;
    p.setStandardInputFile(scriptPath);
    QElapsedTimer t;
    t.start();
    p.start(sqlite3, {dbPath});
    // No time limit; the wait also returns false if the tool could not be started.
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 failed: %s\n", p.readAllStandardError().constData());
        return -1;
    }
    return t.nsecsElapsed() / 1e6;
}

// All in milliseconds. save, reload and cli are medians, firstSave is the first of the same save
// runs, and saveEach comes from a single run.
struct Figures {
    double firstSave = 0, save = 0, reload = 0, saveEach = 0, cli = 0;
};

// Saves and reloads the desktop kRuns times; the tool writes the same rows from one script.
bool measure(const QString &folder, const QString &sqlite3, const Desktop &desktop, Figures *f)
{
    QList<double> save, reload, cli;
    // This has to be the file the store opens for the user name set in main; otherwise the
    // removals do nothing and rows pile up between runs.
    const QString userFile = folder + QStringLiteral("/bench_1.db");
    for (int run = 0; run < kRuns; ++run) {
        QFile::remove(userFile);
        DataBase db;
        db.setFolder(folder);
        if (!db.ensureOpen())
            return false;
        QElapsedTimer t;
        // Started after ensureOpen, so opening the database is not part of the save.
        t.start();
        db.beginTransaction();
        for (DesktopItemInfo *item : desktop.items)
            db.insertDesktopItem(kUid, item);
        db.commitTransaction();
        // Pages are written after the entries' commit but still inside the timed save.
        db.replacePages(desktop.pageIds, desktop.pageNames);
        save << t.nsecsElapsed() / 1e6;

        t.restart();
        QList<DesktopItemInfo *> items;
        QObject loaded;
        QList<qint64> ids;
        QStringList names;
        db.selectDesktopItems(kUid, &items, &loaded);
        db.selectPages(&ids, &names);
        reload << t.nsecsElapsed() / 1e6;
        // Checks the counts, so a save that dropped rows cannot pass as a fast one.
        if (items.size() != kItems || ids.size() != kPages) {
            std::fprintf(stderr, "reload gave %d items and %d pages\n", int(items.size()), int(ids.size()));
            return false;
        }
        // Closed before the next run removes the file underneath it.
        db.closeDatabases();
    }
    {
        // One commit per entry, as a caller that does not group its writes gets.
        QFile::remove(userFile);
        DataBase db;
        db.setFolder(folder);
        db.ensureOpen();
        QElapsedTimer t;
        t.start();
        for (DesktopItemInfo *item : desktop.items)
            db.insertDesktopItem(kUid, item);
        for (int p = 0; p < kPages; ++p)
            db.insertPage(desktop.pageIds.at(p), desktop.pageNames.at(p));
        f->saveEach = t.nsecsElapsed() / 1e6;
        db.closeDatabases();
    }
    const QString scriptPath = folder + QStringLiteral("/rows.sql");
    {
        QFile file(scriptPath);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // The enclosing block closes the file, which flushes it before the tool reads it.
        file.write(cliScript(desktop).toUtf8());
    }
    for (int run = 0; run < kRuns; ++run) {
        const double ms = runCli(sqlite3, folder + QStringLiteral("/cli.db"), scriptPath);
        if (ms < 0)
            return false;
        cli << ms;
    }
    f->firstSave = save.first();
    f->save = median(save);
    f->reload = median(reload);
    f->cli = median(cli);
    return true;
}

// Microseconds per entry are ms * 1000 / 2000, so a 40 ms save shows as 20.0. Page writes are
// included in that share.
void report(const Figures &f)
{
    std::printf("  first save, pictures new:  %8.1f ms  %7.1f us per entry\n", f.firstSave,
                f.firstSave * 1000 / kItems);
    std::printf("  save, one transaction:     %8.1f ms  %7.1f us per entry\n", f.save, f.save * 1000 / kItems);
    std::printf("  reload:                    %8.1f ms  %7.1f us per entry\n", f.reload, f.reload * 1000 / kItems);
    std::printf("  save, a commit per row:    %8.1f ms  %7.1f us per entry\n", f.saveEach, f.saveEach * 1000 / kItems);
    std::printf("  sqlite3 tool, same rows:   %8.1f ms  %7.1f us per entry\n", f.cli, f.cli * 1000 / kItems);
    std::printf("  ratio save / sqlite3 tool: %8.2f  (target 2.00 or less)\n", f.save / f.cli);
}

} // namespace

int main(int argc, char **argv)
{
    // A platform chosen by the user is kept. Either way the choice must be made before the
    // application object exists.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty()) {
        std::fprintf(stderr, "sqlite3 is not installed\n");
        return 1;
    }
    QTemporaryDir dir;
    // Set before measure opens a store, as the database file name there starts with it.
    PublicUtils::getInstance()->getUserInfo()->username = QStringLiteral("bench");
    // Owns the items of both desktops and lives until main returns, so the raw pointers stay valid
    // through both measurements.
    QObject owner;

    // What the icons alone cost: the tool is handed finished PNG bytes, the store encodes them.
    const Desktop withIcons = makeDesktop(&owner, true);
    QElapsedTimer t;
    t.start();
    for (const DesktopItemInfo *item : withIcons.items) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        item->getIcon().save(&buffer, "png");
    }
    // Nanoseconds / 1000 / 2000 entries: 400 ms in total would be 200 us per icon. The encoded
    // bytes are thrown away, as this figure is only for the printed heading.
    const double encodeUs = t.nsecsElapsed() / 1e3 / kItems;

    Figures plain, icons;
    // Both measurements use the same folder one after the other; each removes the database files
    // before its runs, so the second does not inherit rows.
    if (!measure(dir.path(), sqlite3, makeDesktop(&owner, false), &plain) ||
        !measure(dir.path(), sqlite3, withIcons, &icons))
        return 1;
    std::printf("store: %d entries, %d pages, median of %d runs\n", kItems, kPages, kRuns);
    std::printf("entries without icons:\n");
    report(plain);
    std::printf("entries with %dx%d icons (PNG encoding %.1f us per icon, not done by the tool):\n", kIconSize,
                kIconSize, encodeUs);
    report(icons);
    // The ratio against the tool is only printed; the exit code says that both measurements
    // completed.
    return 0;
}
