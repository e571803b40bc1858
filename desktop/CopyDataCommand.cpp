/*
 * Turns one line of text into a verb with its argument. The result starts as None and is filled in
 * only after the checks have passed, so a caller never sees a half-read command.
 */
#include "desktop/CopyDataCommand.h"

#include "tiles/LumoraEnum.h"

#include <QStringList>

CopyDataCommand CopyDataCommand::parse(const QString &text)
{
    CopyDataCommand c;
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return c;
    const QString &verb = parts.at(0);
    // Local paths keep everything after the first colon (a drive letter or "send:" inside the
    // path survives); the other verbs take the second part only.
    const QString rest = text.mid(verb.size() + 1);
    // Returns before the check for an empty argument, so "ShowNormal:" is accepted as well.
    if (verb == QLatin1String("ShowNormal")) {
        c.verb = ShowNormal;
        c.argument = parts.at(1);
        return c;
    }
    Verb v = None;
    QString argument = parts.at(1);
    if (verb == QLatin1String("start")) {
        v = Start;
    } else if (verb == QLatin1String("open")) {
        v = Open;
    } else if (verb == QLatin1String("openadir")) {
        v = OpenADir;
    } else if (verb == QLatin1String("openafile")) {
        v = OpenAFile;
    } else if (verb == QLatin1String("send")) {
        v = Send;
        // For "send:C:\a\b.txt" the second part is just "C", while rest gives "C:/a/b.txt".
        argument = QString(rest).replace(QLatin1Char('\\'), QLatin1Char('/'));
    } else if (verb == QLatin1String("install")) {
        v = Install;
        argument = QString(rest).replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    if (v == None || argument.isEmpty())
        return c;
    if (v == Open) {
        bool ok = false;
        const int kind = argument.toInt(&ok);
        // "open:abc" or a kind outside the item types stays None.
        if (!ok || !isDesktopItemType(kind))
            return c;
        c.kind = kind;
    }
    c.verb = v;
    c.argument = argument;
    return c;
}

QString CopyDataCommand::nameOf(const QString &path)
{
    // Without a slash lastIndexOf gives -1, so the whole text is the name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}
