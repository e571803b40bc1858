// The installed-program scan against `find` plus a plain read of the same desktop entries, and
// the app panel opened over them against an empty one. Run: bench_appscan [entries]
#include "tiles/AppPanelDialog.h"
#include "tiles/GetAppInfosThread.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstdio>

namespace
{
void writeEntries(const QString &folder, int count, const QString &program)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile f(QStringLiteral("%1/app%2.desktop").arg(folder).arg(i));
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Program %1\nName[zh_CN]=程序 %1\n"
                               "Comment=A fixture program\nExec=%2 --n %1 %U\nIcon=fixture-%3\nTerminal=false\n"
                               "Categories=Education;\n")
                    .arg(i)
                    .arg(program)
                    .arg(i % 50)
                    .toUtf8());
    }
}

// What a shell one-liner would do: list the files, then read each and pick its Name line.
qint64 findAndParse(const QString &folder, int *names)
{
    QElapsedTimer t;
    t.start();
    QProcess find;
    find.start(QStringLiteral("find"), {folder, QStringLiteral("-name"), QStringLiteral("*.desktop")});
    find.waitForFinished(-1);
    *names = 0;
    for (const QByteArray &path : find.readAllStandardOutput().split('\n')) {
        if (path.isEmpty())
            continue;
        QFile f(QString::fromLocal8Bit(path));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("Name=")) {
                ++*names;
                break;
            }
    }
    return t.nsecsElapsed();
}

qint64 scan(const QString &folder, int *found)
{
    QElapsedTimer t;
    t.start();
    *found = GetAppInfosThread::scanInstalledApps({folder}).size();
    return t.nsecsElapsed();
}

struct Open {
    qint64 shownNs = 0;   // showPanel until the panel is on screen with its loading picture
    qint64 filledNs = 0;  // until the programs page is filled
    int rows = 0;
};

Open openPanel(AppPanelDialog *panel, const QString &folder)
{
    panel->setScanFolders({folder});
    QSignalSpy shown(panel, &AppPanelDialog::signalProgramsShown);
    QElapsedTimer t;
    t.start();
    panel->showPanel({}, 0, 0, 0.5f, 0.5f);
    QCoreApplication::processEvents();
    Open o;
    o.shownNs = t.nsecsElapsed();
    if (shown.isEmpty())
        shown.wait(60000);
    QCoreApplication::processEvents();
    o.filledNs = t.nsecsElapsed();
    o.rows = panel->shownEntries(0).size();
    return o;
}

template <typename F>
qint64 best(int runs, F f)
{
    qint64 b = -1;
    for (int i = 0; i < runs; ++i) {
        const qint64 ns = f();
        if (b < 0 || ns < b)
            b = ns;
    }
    return b;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? atoi(argv[1]) : 2000;
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("fixture-program"));
    {
        QFile f(program);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString full = dir.filePath(QStringLiteral("applications"));
    const QString empty = dir.filePath(QStringLiteral("none"));
    writeEntries(full, count, program);
    QDir().mkpath(empty);

    int names = 0, found = 0;
    // Warm the page cache and the icon theme once, as a board that has run for a while has.
    findAndParse(full, &names);
    scan(full, &found);
    const qint64 base = best(5, [&] { return findAndParse(full, &names); });
    const qint64 ours = best(5, [&] { return scan(full, &found); });
    std::printf("entries %d: find+parse %.1f ms (%d names), scan %.1f ms (%d programs): ratio %.2f (target <= 2)\n",
                count, base / 1e6, names, ours / 1e6, found, double(ours) / base);

    // The panel is made once and opened again on every click: the best of a few reopenings.
    for (const bool withEntries : {false, true}) {
        AppPanelDialog panel;
        Open bestOpen;
        for (int i = 0; i < 4; ++i) {
            const Open o = openPanel(&panel, withEntries ? full : empty);
            if (i == 0 || o.shownNs < bestOpen.shownNs)
                bestOpen.shownNs = o.shownNs;
            if (i == 0 || o.filledNs < bestOpen.filledNs)
                bestOpen.filledNs = o.filledNs;
            bestOpen.rows = o.rows;
            panel.closeButton()->click();
        }
        std::printf("panel %s: shown %.1f ms, programs filled %.1f ms (%d rows)\n",
                    withEntries ? "with entries" : "empty       ", bestOpen.shownNs / 1e6, bestOpen.filledNs / 1e6,
                    bestOpen.rows);
        static Open emptyOpen;
        if (!withEntries)
            emptyOpen = bestOpen;
        else
            std::printf("panel open ratio %.2f (target < 3); until filled %.2f\n",
                        double(bestOpen.shownNs) / emptyOpen.shownNs, double(bestOpen.filledNs) / emptyOpen.filledNs);
    }
    return 0;
}
