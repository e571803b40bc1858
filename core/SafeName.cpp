#include "core/SafeName.h"

#include <QFile>

namespace
{
QString underscoresFor(const QString &name)
{
    return QString(name.size(), QLatin1Char('_'));
}

bool isDotName(const QByteArray &encoded)
{
    return encoded == "." || encoded == "..";
}
} // namespace

QString safeName(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("_");
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QString out = name;
    for (int i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        // A lone surrogate has no encoding: the file system would see it dropped or as "?",
        // so "..\ud800" would name the parent folder.
        if (c.isSurrogate() || c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c))
            out[i] = QLatin1Char('_');
    }
    // The checks hold on the bytes the file system sees: a name the locale cannot encode as it
    // stands keeps only its ASCII characters.
    QByteArray encoded = QFile::encodeName(out);
    if (QFile::decodeName(encoded) != out) {
        for (QChar &c : out)
            if (c.unicode() >= 0x80)
                c = QLatin1Char('_');
        encoded = QFile::encodeName(out);
    }
    if (isDotName(encoded))
        return underscoresFor(out);
    return out;
}
