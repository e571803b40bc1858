#pragma once

#include <QString>

// A command handed over the instance channel: "ShowNormal:0", or a verb, a colon and an argument.
struct CopyDataCommand {
    enum Verb {
        None, // malformed or unknown: swallowed, still answered as handled
        ShowNormal,
        Start,
        Open,
        OpenADir,
        OpenAFile,
        Send,
        Install,
    };

    Verb verb = None;
    QString argument;
    // For Open: the desktop item kind, always 0..21.
    int kind = -1;

    static CopyDataCommand parse(const QString &text);
    // The last element of a path with forward slashes: the name a sent shortcut gets.
    static QString nameOf(const QString &path);
};
