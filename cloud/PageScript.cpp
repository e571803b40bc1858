/*
 * Builds JavaScript source for web pages. literal() is the base: call() and tokenScript() pass
 * their text values through it, so quotes and line breaks in a value cannot end its string early.
 */
#include "cloud/PageScript.h"

#include <QUrl>

namespace PageScript
{

QString literal(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar c : text) {
        const ushort u = c.unicode();
        switch (u) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\'':
            out += QLatin1String("\\'");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            // U+2028 and U+2029 end a line in older engines; controls are written as escapes.
            if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029)
                out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('\'');
    return out;
}

QString call(const QString &name, const QStringList &arguments)
{
    QStringList quoted;
    quoted.reserve(arguments.size());
    for (const QString &a : arguments)
        quoted << literal(a);
    // The name goes in unescaped, so it must be a plain function name; no arguments give name().
    return name + QLatin1Char('(') + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString tokenScript(const QString &token, const QUrl &pageUrl)
{
    QString host = pageUrl.host();
    // location.host carries a port only when the address has one, and port() gives -1 for none.
    if (pageUrl.port() >= 0)
        host += QLatin1Char(':') + QString::number(pageUrl.port());
    // The three texts are filled in by one arg() call, so a "%1" inside the token stays as it is.
    return QStringLiteral("(function(){if(location.protocol===%1&&location.host===%2){"
                          "try{localStorage.access_token=%3;}catch(e){}}})();")
        .arg(literal(pageUrl.scheme() + QLatin1Char(':')), literal(host), literal(token));
}

} // namespace PageScript
