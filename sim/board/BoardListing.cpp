/*
 * Writes a folder listing as JSON bytes straight from POSIX directory calls: entries are collected
 * with their stat data, sorted, then appended one by one, with names and paths quoted by the
 * string writer.
 */
#include "sim/board/BoardListing.h"

#include <QFile>

#include <algorithm>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace BoardListing {

QByteArray jsonString(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (const char c : utf8) {
        // Plain char may be signed; a byte such as 0xE5 would then be negative and pass for a
        // control character.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

QByteArray fileListJson(const QString &localDir, const QString &androidDir)
{
    DIR *d = ::opendir(QFile::encodeName(localDir).constData());
    if (!d)
        return QByteArrayLiteral("[]");
    struct Item
    {
        QString name;
        bool dir;
        qint64 size;
        qint64 timeMs;
    };
    std::vector<Item> items;
    // The descriptor belongs to d and is closed by closedir(), so it must not be closed
    // separately.
    const int fd = ::dirfd(d);
    while (const dirent *e = ::readdir(d)) {
        if (e->d_name[0] == '.')
            continue; // ".", ".." and hidden entries
        struct stat st;
        // Flag 0 follows links, so a link to a folder is listed as a folder.
        if (::fstatat(fd, e->d_name, &st, 0) != 0)
            continue; // a broken link
        const bool dir = S_ISDIR(st.st_mode);
        if (!dir && !S_ISREG(st.st_mode))
            continue;
        items.push_back({QFile::decodeName(e->d_name), dir, dir ? 0 : qint64(st.st_size),
                         qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000});
    }
    ::closedir(d);
    // Names are compared by code unit, not by locale, so "B" comes before "a".
    std::sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
        if (a.dir != b.dir)
            return a.dir;
        return QString::compare(a.name, b.name) < 0;
    });

    const QString dir = androidDir.endsWith(QLatin1Char('/')) ? androidDir : androidDir + QLatin1Char('/');
    QByteArray out;
    // The 160 bytes per entry are only a starting size; the array still grows when names are
    // longer.
    out.reserve(int(items.size()) * 160 + 2);
    out += '[';
    bool first = true;
    for (const Item &it : items) {
        if (!first)
            out += ',';
        first = false;
        out += "{\"name\":" + jsonString(it.name) + ",\"type\":" + (it.dir ? "\"dir\"" : "\"file\"") +
               ",\"size\":" + QByteArray::number(it.size) + ",\"time\":" + QByteArray::number(it.timeMs) +
               ",\"path\":" + jsonString(dir + it.name + (it.dir ? QStringLiteral("/") : QString())) +
               ",\"icon\":\"\"}";
    }
    out += ']';
    return out;
}

} // namespace BoardListing
