/*
 * Decides which installed programs are worth listing, and turns raw scan data into usable names
 * and paths. On the Windows side, candidates are tested against word lists, registry entries are
 * cleaned or matched, and an executable's header shows whether it is a GUI program. On the
 * freedesktop side, an entry's text becomes a DesktopEntry, named by a language list such as
 * nameLanguages builds, and isWindowProgram judges it. The functions share no state beyond
 * constant tables, so each result depends on the arguments and, for isGuiExecutable, on the file
 * it opens.
 */
#include "tiles/AppScanRules.h"

#include "platform/ProgramRunner.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace AppScanRules
{
namespace
{
// The target arrives in lower case, so a word with capitals here could not match. A hit may fall
// anywhere in the path: "nvidia" also drops a program that merely sits in a folder of that name.
const char *const kMenuPathWords[] = {
    "uninstall",        "javaw.exe",        "unins",          "uninst.exe",
    "vs_installer.exe", "c:/windows",       "c:/program files/common files/microsoft shared",
    "appcertui.exe",    "javacpl.exe",      "jmc.exe",        "nvidia",
    "lumora.exe",       "crashsender1403.exe", "appvlp.exe",  "flashcenter.exe",
    "gowebpostdata.exe", "hsyncserver.exe", "interface.exe",  "vc2008redistsp1.exe",
    "setlang.exe",      "msotd.exe",        "msoev.exe",      "overwriteimagetobase.exe",
    "ocpubmgr.exe",     "upgrade_version.exe", "winrar.exe",  "epdeamon.exe",
    "epdetect.exe",     "sogoupinyin"};
const char *const kMenuNameWords[] = {"Uninstall", "卸载"};
const char *const kMenuLastWords[] = {"qqsclauncher.exe"};
const char *const kRegistryPathWords[] = {"uninstall", "office", "package cache", "unins",
                                          "driver",    "javaw.exe", "vs_installer.exe", "lumora.exe"};
const char *const kRegistryNameWords[] = {"Microsoft Azure Compute Emulator"};
const char *const kRegistryLastWords[] = {
    "intel(r) processor graphics", "sogoupinyin",       "c:\\windows",         "azures~1.exe",
    "crashsender1403.exe",         "appvlp.exe",        "flashcenter.exe",     "gowebpostdata.exe",
    "hsyncserver.exe",             "interface.exe",     "vc2008redistsp1.exe", "setlang.exe",
    "msotd.exe",                   "msoev.exe",         "overwriteimagetobase.exe", "ocpubmgr.exe",
    "upgrade_version.exe",         "winrar.exe",        "epdeamon.exe",        "epdetect.exe",
    "qqsclauncher.exe"};
// Each of these contains "c:/windows", so isExcludedFromMenu answers true for them; a caller that
// wants them kept has to ask isMenuWhitelisted too. The whole path must be equal here, not just a
// part.
const char *const kMenuWhitelist[] = {"c:/windows/system32/notepad.exe", "c:/windows/system32/mspaint.exe",
                                      "c:/windows/system32/calc.exe"};

// N is deduced from the array, so a list can grow without a count or an end marker. The comparison
// is case-sensitive, and fromUtf8 is needed for the Chinese word.
template <size_t N>
bool containsAny(const QString &text, const char *const (&words)[N])
{
    for (const char *w : words)
        if (text.contains(QString::fromUtf8(w)))
            return true;
    return false;
}

// Low byte first: 80 01 00 00 gives 0x180, or 384. The quint8 casts stop a byte of 0x80 or more
// from being sign-extended over the higher bits. The caller guarantees that at + 3 lies inside the
// array.
quint32 le32(const QByteArray &b, int at)
{
    return quint32(quint8(b.at(at))) | quint32(quint8(b.at(at + 1))) << 8 | quint32(quint8(b.at(at + 2))) << 16 |
           quint32(quint8(b.at(at + 3))) << 24;
}

bool isTrue(const QString &v)
{
    return v.trimmed() == QLatin1String("true");
}

} // namespace

bool isExcludedFromMenu(const QString &targetLower, const QString &baseName)
{
    return containsAny(targetLower, kMenuPathWords) || containsAny(baseName, kMenuNameWords) ||
           containsAny(targetLower, kMenuLastWords);
}

bool isMenuWhitelisted(const QString &targetLower)
{
    for (const char *w : kMenuWhitelist)
        if (targetLower == QLatin1String(w))
            return true;
    return false;
}

bool isExcludedFromRegistry(const QString &pathLower, const QString &displayName)
{
    return containsAny(pathLower, kRegistryPathWords) || containsAny(displayName, kRegistryNameWords) ||
           containsAny(pathLower, kRegistryLastWords);
}

// For example, "C:\App\a.exe",0 with its quotes becomes C:/App/a.exe. Other icon indexes, such as
// ",1", stay in the result.
QString cleanDisplayIcon(const QString &displayIcon)
{
    QString p = displayIcon;
    p.remove(QLatin1Char('"'));
    p.remove(QLatin1String(",0"));
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

QString storeMatch(const QStringList &storeKeys, const QString &installLocation)
{
    QString folder = installLocation;
    folder.remove(QLatin1Char('"'));
    // Every string contains the empty string, so without this exit a missing location would match
    // the first key.
    if (folder.isEmpty())
        return QString();
    for (const QString &key : storeKeys) {
        QString k = key;
        k.replace(QLatin1Char('/'), QLatin1Char('\\'));
        k.remove(QLatin1Char('"'));
        // A case-sensitive substring test on the normalised copy; the key is returned in its
        // original spelling.
        if (k.contains(folder))
            return key;
    }
    return QString();
}

bool isListedUninstallEntry(const QString &releaseType, const QString &displayName, const QString &uninstallString)
{
    if (releaseType == QLatin1String("Security Update") || releaseType == QLatin1String("Update"))
        return false;
    return !displayName.isEmpty() && !uninstallString.isEmpty();
}

bool isGuiExecutableHeader(const QByteArray &dosHeader, const QByteArray &ntHeaders)
{
    if (dosHeader.size() < 64 || !dosHeader.startsWith("MZ"))
        return false;
    // The explicit length keeps the two NUL bytes of the signature in the comparison. 248 bytes
    // cover the signature (4), the file header (20) and a 32-bit optional header (224), so the
    // reads at 92 and 93 stay in range.
    if (ntHeaders.size() < 248 || !ntHeaders.startsWith(QByteArray("PE\0\0", 4)))
        return false;
    // The subsystem field lies 68 bytes into the optional header, 4 + 20 + 68 = 92, in 32-bit and
    // 64-bit programs alike; 2 means Windows GUI.
    return (quint8(ntHeaders.at(92)) | quint8(ntHeaders.at(93)) << 8) == 2;
}

bool isGuiExecutable(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray dos = f.read(64);
    if (dos.size() < 64 || !dos.startsWith("MZ"))
        return false;
    // The last four bytes of the DOS header hold the file offset of the PE headers. If fewer than
    // 248 bytes follow it, the size check in isGuiExecutableHeader rejects the file.
    const quint32 offset = le32(dos, 60);
    if (offset > quint32(f.size()) || !f.seek(offset))
        return false;
    return isGuiExecutableHeader(dos, f.read(248));
}

DesktopEntry parseDesktopEntry(const QByteArray &text, const QStringList &languages)
{
    DesktopEntry e;
    // Names are collected first and chosen after the loop, because the order of languages decides,
    // not the order of keys. The plain Name is stored under the empty string.
    QHash<QString, QString> names;
    const QMap<QString, QString> keys = ProgramRunner::parseDesktopEntry(text);
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        const QString &key = it.key();
        const QString &value = it.value();
        if (key == QLatin1String("Type"))
            e.type = value;
        else if (key == QLatin1String("Name"))
            names.insert(QString(), value);
        else if (key.startsWith(QLatin1String("Name[")) && key.endsWith(QLatin1Char(']')))
            names.insert(key.mid(5, key.size() - 6), value);
        else if (key == QLatin1String("Exec"))
            e.exec = value;
        else if (key == QLatin1String("TryExec"))
            e.tryExec = value;
        else if (key == QLatin1String("Icon"))
            e.icon = value;
        else if (key == QLatin1String("NoDisplay"))
            e.noDisplay = isTrue(value);
        else if (key == QLatin1String("Hidden"))
            e.hidden = isTrue(value);
        else if (key == QLatin1String("Terminal"))
            e.terminal = isTrue(value);
    }
    // An empty translation counts as absent and the next language is tried. The early return loses
    // nothing, as the other fields are already set.
    for (const QString &lang : languages)
        if (!names.value(lang).isEmpty()) {
            e.name = names.value(lang);
            return e;
        }
    e.name = names.value(QString());
    return e;
}

bool isWindowProgram(const DesktopEntry &entry)
{
    return entry.type == QLatin1String("Application") && !entry.noDisplay && !entry.hidden && !entry.terminal &&
           !entry.name.isEmpty() && !execProgram(entry.exec).isEmpty();
}

QString execProgram(const QString &exec)
{
    const QString s = exec.trimmed();
    if (s.isEmpty())
        return QString();
    // Without quotes the first space ends the program: "firefox %u" gives "firefox". With quotes,
    // spaces belong to it: "/opt/My App/run" %f gives /opt/My App/run.
    if (!s.startsWith(QLatin1Char('"')))
        return s.section(QLatin1Char(' '), 0, 0);
    QString out;
    for (int i = 1; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('"'))
            return out;
        // A backslash is dropped and the character after it taken literally, so an escaped quote
        // does not end the program.
        if (c == QLatin1Char('\\') && i + 1 < s.size())
            out.append(s.at(++i));
        else
            out.append(c);
    }
    return QString(); // an unclosed quote is not a usable line
}

QStringList nameLanguages(const QString &localeName)
{
    // lang_COUNTRY.ENCODING@MODIFIER: the encoding never takes part in the match.
    QString l = localeName.section(QLatin1Char('.'), 0, 0);
    // Taken from the full name, since cutting at the dot has already removed it from l in a case
    // like "sr_RS.UTF-8@latin". That name yields sr_RS@latin, sr_RS, sr@latin, sr.
    const QString modifier = localeName.contains(QLatin1Char('@')) ? localeName.section(QLatin1Char('@'), 1) : QString();
    l = l.section(QLatin1Char('@'), 0, 0);
    const QString lang = l.section(QLatin1Char('_'), 0, 0);
    QStringList out;
    if (!modifier.isEmpty() && l.contains(QLatin1Char('_')))
        out << l + QLatin1Char('@') + modifier;
    if (l.contains(QLatin1Char('_')))
        out << l;
    if (!modifier.isEmpty())
        out << lang + QLatin1Char('@') + modifier;
    // "C" and "POSIX" name no language; "C.UTF-8" gives an empty list, which makes
    // parseDesktopEntry use the plain Name.
    if (!lang.isEmpty() && lang != QLatin1String("C") && lang != QLatin1String("POSIX"))
        out << lang;
    return out;
}

bool lessByName(const ScannedApp &a, const ScannedApp &b)
{
    return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
}

void sortAndDedupe(QList<ScannedApp> *apps)
{
    // Sorting comes first because it decides which duplicate survives: with "Beta" at /opt/x and
    // "Alpha" at /OPT/X, Alpha stays. The folded path serves only as a key; the kept entry has its
    // own spelling.
    std::sort(apps->begin(), apps->end(), lessByName);
    QSet<QString> seen;
    QList<ScannedApp> out;
    out.reserve(apps->size());
    for (const ScannedApp &a : qAsConst(*apps)) {
        const QString key = a.path.toCaseFolded();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out.append(a);
    }
    *apps = out;
}

// Returns ascending indexes into names, not the names: "PAIN" over Paint, Calc, Painter gives 0
// and 2.
QList<int> matchingRows(const QStringList &names, const QString &text)
{
    QList<int> rows;
    const QString needle = text.toLower();
    for (int i = 0; i < names.size(); ++i)
        if (needle.isEmpty() || names.at(i).toLower().contains(needle))
            rows.append(i);
    return rows;
}
} // namespace AppScanRules
