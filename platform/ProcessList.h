#pragma once

#include <QList>
#include <QString>

// A snapshot of the running processes, read from /proc.
class ProcessList
{
public:
    struct Entry
    {
        qint64 pid = 0;
        // The program's file name, as a process snapshot shows it ("erl.exe", "mosquitto").
        QString name;
    };

    // procRoot is for tests; the live list comes from "/proc".
    static QList<Entry> snapshot(const QString &procRoot = QStringLiteral("/proc"));
    static bool isRunning(const QString &name, Qt::CaseSensitivity cs = Qt::CaseSensitive);
    static QList<qint64> pidsOf(const QString &name, Qt::CaseSensitivity cs = Qt::CaseSensitive);

    // The kernel cuts "comm" to 15 bytes; the first word of the command line then gives the
    // whole file name when it starts with the cut one.
    static QString nameFrom(const QByteArray &comm, const QByteArray &cmdline);
};
